// The boss fight's frame: the nut with its full entourage, the vine heads' stems and both
// tentacle heads with their chains, all at once; the session update and the scene draw apart.
// Run from the game folder with a display: `cd build/game && xvfb-run -a ../quillbench --benchmark_filter=Boss`.
#include "app/Display.h"
#include "session/GameStuff.h"
#include "waves/GameMode.h"
#include "world/Boss.h"
#include "world/Player.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {
constexpr float FRAME = 1.f / 60.f;
constexpr float SETTLE = 1.8f;  // seconds: the vine heads have laid their stems and charge
constexpr float NUT_ANGLE = 90.f;
constexpr float HEAD_ANGLE = 200.f;

// Rules that plant nothing: the benchmark decides what lives in the world.
class QuietMode : public GameMode {
public:
    explicit QuietMode(GameStuff* game) : GameMode(game) {}
    void update(float) override {}
};

GameStuff& session()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qbbenchbossXXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        return std::string(made ? made : "");
    }();
    static std::unique_ptr<GameStuff> game = [] {
        SessionSetup setup;
        setup.saveFolder = folder;
        auto made = std::make_unique<GameStuff>(setup);
        display::createSceneTexture(*made);
        const sf::Vector2u size = made->canvas->sceneTexture.getSize();
        made->canvas->layerTexture.create(size.x, size.y);
        made->canvas->silhouetteTexture.create(size.x, size.y);
        made->resetCamera();
        made->mode = std::make_unique<QuietMode>(made.get());
        return made;
    }();
    return *game;
}

Player* player(GameStuff& game) { return game.findPlayer(); }

// The whole fight at once: the nut and what it calls, then two tentacle heads beside it.
void buildFight(GameStuff& game)
{
    game.objects.clear();
    game.spawnQueue.clear();
    game.state = SessionState::Playing;
    auto made = std::make_unique<Player>(&game);
    float angle = 0.f, radius = game.planetRadius();
    made->setPolar(angle, radius);
    made->move(0.f, 0.f);
    made->moveState = Player::Grounded;
    game.addObject(std::move(made));
    game.spawnQueue.push_back({kind::BossNut, NUT_ANGLE, 0.f, kind::NoPayload, nullptr});
    game.spawnQueue.push_back({kind::TentacleHead, HEAD_ANGLE, 0.f, kind::NoPayload, nullptr});
    game.spawnQueue.push_back({kind::TentacleHead, HEAD_ANGLE + 180.f, 0.f, kind::NoPayload, nullptr});
    for (float t = 0.f; t < SETTLE; t += FRAME) {
        player(game)->blinkTime = 1.f;
        game.update(FRAME);
    }
}

bool fightGoesOn(GameStuff& game)
{
    return game.findFirstOfKinds(kind::BossNut) && game.findFirstOfKinds(kind::TentacleHead) && player(game);
}

void BM_BossFrameUpdate(benchmark::State& state)
{
    GameStuff& game = session();
    buildFight(game);
    for (auto _ : state) {
        player(game)->blinkTime = 1.f;  // the player must not die and end the fight
        game.update(FRAME);
        if (!fightGoesOn(game)) {
            state.PauseTiming();
            buildFight(game);
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = static_cast<double>(game.objects.size());
    game.objects.clear();
}

void BM_BossFrameDraw(benchmark::State& state)
{
    GameStuff& game = session();
    buildFight(game);
    for (auto _ : state) {
        game.draw();
        game.canvas->sceneTexture.display();
        game.canvas->silhouetteTexture.display();
    }
    state.counters["objects"] = static_cast<double>(game.objects.size());
    game.objects.clear();
}
} // namespace

BENCHMARK(BM_BossFrameUpdate);
BENCHMARK(BM_BossFrameDraw);
