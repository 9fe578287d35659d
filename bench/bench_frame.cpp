// Frame costs: start-up to the first presented frame, one frame of the empty world at 960x540
// (update and draw apart), the session update with 500, 2,000 and 8,000 objects, and the draw of a
// crowded frame. Run from the game folder with a display: `cd build/game && xvfb-run -a ../quillbench`.
// Saves and the online database go to a temporary folder, never to the game folder's save.
#include "app/Display.h"
#include "app/GameShell.h"
#include "session/GameStuff.h"
#include "waves/GameMode.h"
#include "world/Player.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

// Every draw SFML sends to GL goes through glDrawArrays (SFML 2.5 draws nothing any other way).
// The benchmark defines it, so the graphics library's calls land here, are counted and passed on
// to the driver's own: the count is of real draw submissions, whatever code made them.
static std::atomic<long> glDrawCalls{0};

extern "C" void glDrawArrays(unsigned int mode, int first, int count)
{
    using DrawArrays = void (*)(unsigned int, int, int);
    static const DrawArrays driver = reinterpret_cast<DrawArrays>(dlsym(RTLD_NEXT, "glDrawArrays"));
    ++glDrawCalls;
    driver(mode, first, count);
}

namespace {
constexpr float FRAME = 1.f / 60.f;
constexpr int REBUILD_EVERY = 60;  // frames before a crowded world is built afresh
constexpr float SHOT_HEIGHT = 60.f;

const Kind CROWD[] = {kind::Acorn,      kind::Scrub,       kind::Bulb,    kind::Cactus,   kind::Polyle,
                      kind::Temper,     kind::Projectile,  kind::ProjectileH, kind::ProjectileTemper,
                      kind::Missile,    kind::Seed,        kind::HealthKit};

// Rules that plant nothing: the benchmark decides what lives in the world.
class QuietMode : public GameMode {
public:
    explicit QuietMode(GameStuff* game) : GameMode(game) {}
    void update(float) override {}
};

std::string tempFolder(const char* prefix)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    const char* made = mkdtemp(pattern.data());
    return made ? made : "";
}

// One session for the world benchmarks, with its scene texture at the default 960x540.
GameStuff& session()
{
    static const std::string folder = tempFolder("qbbenchframe");
    static std::unique_ptr<GameStuff> game = [] {
        SessionSetup setup;
        setup.saveFolder = folder;
        auto made = std::make_unique<GameStuff>(setup);
        display::createSceneTexture(*made);
        made->resetCamera();
        made->mode = std::make_unique<QuietMode>(made.get());
        return made;
    }();
    return *game;
}

// The world of a run in play: the player standing, and `count` other objects round the planet.
void buildWorld(GameStuff& game, int count)
{
    game.objects.clear();
    game.spawnQueue.clear();
    game.state = SessionState::Playing;
    // newRun lays the HUD out and puts a player in; it joins the run start's rules thread, so
    // give it one that has nothing to do.
    if (!game.rulesThread.joinable())
        game.rulesThread = std::thread([] {});
    game.newRun(false);
    Player* player = game.findPlayer();
    float angle = 0.f, radius = game.planetRadius();
    player->setPolar(angle, radius);
    player->move(0.f, 0.f);
    player->moveState = Player::Grounded;
    player->blinkTime = 1e9f;  // never hurt: a dead player would change what is measured
    game.camera.moving = false;
    for (int i = 0; i < count; ++i) {
        const Kind k = CROWD[static_cast<size_t>(i) % std::size(CROWD)];
        const float at = static_cast<float>((i * 37) % 360) + 180.f;
        SpawnRequest request{k, at, game.planetRadius() + SHOT_HEIGHT, kind::Seed, nullptr};
        if (std::unique_ptr<Thing> made = game.buildFromRequest(request))
            game.addObject(std::move(made));
    }
}

void BM_StartUpToFirstFrame(benchmark::State& state)
{
    // The shell reads and writes beside itself: give it a private folder linked to the content.
    const fs::path content = fs::current_path();
    const fs::path root = tempFolder("qbbenchshell");
    for (const char* entry : {"im", "fonts", "sound", "waves"})
        fs::create_symlink(content / entry, root / entry);
    fs::current_path(root);
    CommandLine options;
    options.fixedDt = FRAME;  // also skips the start-up pause
    options.offline = true;
    for (auto _ : state) {
        GameShell shell(options);
        if (!shell.startUp()) {
            state.SkipWithError("start-up failed");
            break;
        }
        shell.frame(FRAME);
        state.PauseTiming();
        shell.shutDownOnClose();
        state.ResumeTiming();
    }
    fs::current_path(content);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_EmptyWorldUpdate(benchmark::State& state)
{
    GameStuff& game = session();
    buildWorld(game, 0);
    for (auto _ : state)
        game.update(FRAME);
}
BENCHMARK(BM_EmptyWorldUpdate)->Unit(benchmark::kMicrosecond);

void BM_EmptyWorldDraw(benchmark::State& state)
{
    GameStuff& game = session();
    buildWorld(game, 0);
    game.update(FRAME);
    for (auto _ : state) {
        game.draw();
        game.canvas->sceneTexture.display();
    }
}
BENCHMARK(BM_EmptyWorldDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CrowdedUpdate(benchmark::State& state)
{
    GameStuff& game = session();
    const int count = static_cast<int>(state.range(0));
    buildWorld(game, count);
    int frames = 0;
    for (auto _ : state) {
        if (++frames % REBUILD_EVERY == 0) {
            state.PauseTiming();
            buildWorld(game, count);
            state.ResumeTiming();
        }
        game.update(FRAME);
    }
    state.counters["objects"] = static_cast<double>(game.objects.size());
}
BENCHMARK(BM_CrowdedUpdate)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

void BM_CrowdedDraw(benchmark::State& state)
{
    GameStuff& game = session();
    buildWorld(game, static_cast<int>(state.range(0)));
    game.update(FRAME);
    const long callsBefore = glDrawCalls;
    for (auto _ : state) {
        game.draw();
        game.canvas->sceneTexture.display();
    }
    state.counters["objects"] = static_cast<double>(game.objects.size());
    // GL draw calls of one frame of the world into the scene texture (the sky, the objects, the
    // player, the HUD), counted at glDrawArrays.
    state.counters["draw_calls"] =
        static_cast<double>(glDrawCalls - callsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CrowdedDraw)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
