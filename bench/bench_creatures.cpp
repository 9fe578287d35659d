// Update cost of the creatures and shots: 200 of one class stepped once, and a whole session
// frame with 300 mixed creatures and 200 shots. Run from the game folder (it loads the content)
// with a display, e.g. `cd build/game && xvfb-run -a ../quillbench`.
#include "audio/SessionAudio.h"
#include "session/GameStuff.h"
#include "waves/GameMode.h"
#include "world/Player.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>

namespace {
constexpr float FRAME = 1.f / 60.f;
constexpr int PER_CLASS = 200;
constexpr int MIXED_CREATURES = 300;
constexpr int MIXED_SHOTS = 200;
constexpr float SHOT_HEIGHT = 150.f;  // radius for the shots that take one from the request

const Kind CREATURES[] = {kind::Acorn, kind::Scrub, kind::Bulb, kind::Cactus, kind::Plume, kind::Polyle, kind::Temper};
const Kind SHOTS[] = {kind::Projectile, kind::ProjectileH, kind::ProjectileTemper, kind::Missile, kind::HealthKit};

GameStuff& session()
{
    static std::unique_ptr<GameStuff> game = [] {
        auto made = std::make_unique<GameStuff>();
        made->state = SessionState::Playing;
        made->mode->progress = 0.6;
        return made;
    }();
    return *game;
}

void addFromRequest(GameStuff& game, Kind k, int i)
{
    // Each object's angle in degrees is (i * 37) % 360: i = 0 gives 0, i = 1 gives 37 and i = 10
    // gives 10 (370 % 360). Since 37 and 360 share no factor, the first 360 indices land on
    // distinct degrees, so the 200 objects of one class never share a spot.
    const float angle = static_cast<float>((i * 37) % 360);
    // Every request places the object SHOT_HEIGHT above the planet's surface and carries
    // kind::Seed as its payload; a request that builds nothing adds nothing.
    SpawnRequest request{k, angle, game.planetRadius() + SHOT_HEIGHT, kind::Seed, nullptr};
    if (std::unique_ptr<Thing> made = game.buildFromRequest(request))
        game.addObject(std::move(made));
}

void addPlayer(GameStuff& game)
{
    auto player = std::make_unique<Player>(&game);
    float angle = 0.f, radius = game.planetRadius();
    player->setPolar(angle, radius);
    player->move(0.f, 0.f);
    // The raw pointer is taken before the move, because `player` no longer owns the object once
    // addObject has it.
    Player* listener = player.get();
    game.addObject(std::move(player));
    if (game.audio)
        game.audio->setListener(listener);  // so that attached sounds are really started
}

size_t living(const GameStuff& game)
{
    size_t n = 0;
    // An object counts as living only when it is neither removed nor dying; the bool adds 0 or 1.
    for (const auto& entry : game.objects)
        n += !entry->removed && !entry->dying;
    return n;
}

// 200 objects of one class, each stepped once per iteration, with a player to look at.
void BM_UpdateClass(benchmark::State& state)
{
    GameStuff& game = session();
    // The argument comes back from the Arg list below, where each Kind was stored as an int64_t.
    const Kind k = static_cast<Kind>(state.range(0));
    auto refill = [&] {
        game.objects.clear();
        game.spawnQueue.clear();
        addPlayer(game);
        for (int i = 0; i < PER_CLASS; ++i)
            addFromRequest(game, k, i);
    };
    refill();
    for (auto _ : state) {
        // Only the class's own objects are stepped, not the whole session: the player is skipped,
        // dying objects run their dying step, and removed ones stay in the list untouched because
        // nothing here erases them.
        for (auto& entry : game.objects) {
            Thing& thing = *entry;
            if (thing.kind == kind::Player)
                continue;
            if (thing.dying)
                thing.updateDying(FRAME);
            else if (!thing.removed)
                thing.update(FRAME);
        }
        // Nothing here spawns what the stepped objects queued, so the queue is emptied every
        // iteration and does not grow.
        game.spawnQueue.clear();
        // Below 100 living objects the world is rebuilt with timing paused, so the measured steps
        // always work on at least half the set.
        if (living(game) < static_cast<size_t>(PER_CLASS) / 2) {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
        }
    }
    // Items count all 200 objects per iteration, even the dying or removed ones.
    state.SetItemsProcessed(state.iterations() * PER_CLASS);
    game.objects.clear();
}

// One whole session frame with 300 mixed creatures and 200 shots.
void BM_MixedFrame(benchmark::State& state)
{
    GameStuff& game = session();
    auto refill = [&] {
        game.objects.clear();
        game.spawnQueue.clear();
        addPlayer(game);
        for (int i = 0; i < MIXED_CREATURES; ++i)
            addFromRequest(game, CREATURES[i % std::size(CREATURES)], i);
        for (int i = 0; i < MIXED_SHOTS; ++i)
            addFromRequest(game, SHOTS[i % std::size(SHOTS)], i);
    };
    refill();
    for (auto _ : state) {
        // The state is forced back to Playing before every frame, so whatever the previous update
        // left it in, the measured frame is a playing one.
        game.state = SessionState::Playing;
        game.update(FRAME);
        // The world is rebuilt below 250 living objects, or once the player is gone.
        if (living(game) < static_cast<size_t>(MIXED_CREATURES + MIXED_SHOTS) / 2 || !game.findPlayer()) {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * (MIXED_CREATURES + MIXED_SHOTS));
    game.objects.clear();
}
} // namespace

// kind::Seed is measured here alone; it is not among the mixed creatures.
BENCHMARK(BM_UpdateClass)
    ->ArgName("kind")
    ->Arg(static_cast<int64_t>(kind::Seed))
    ->Arg(static_cast<int64_t>(kind::Acorn))
    ->Arg(static_cast<int64_t>(kind::Temper))
    ->Arg(static_cast<int64_t>(kind::Scrub))
    ->Arg(static_cast<int64_t>(kind::Bulb))
    ->Arg(static_cast<int64_t>(kind::Cactus))
    ->Arg(static_cast<int64_t>(kind::Plume))
    ->Arg(static_cast<int64_t>(kind::Polyle))
    ->Arg(static_cast<int64_t>(kind::Projectile))
    ->Arg(static_cast<int64_t>(kind::ProjectileH))
    ->Arg(static_cast<int64_t>(kind::ProjectileTemper))
    ->Arg(static_cast<int64_t>(kind::Missile))
    ->Arg(static_cast<int64_t>(kind::HealthKit));
BENCHMARK(BM_MixedFrame);
