// The cost of putting one object into a sorted list of 2,000 (bisection plus the vector's shift).
#include "session/GameStuff.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {
constexpr int LIST_SIZE = 2000;
// The 2,000 objects cycle through these eight kinds, 250 of each, so insertion meets a list of
// several kinds rather than one long run of equal ones.
const Kind MIXED[] = {kind::CloudBig, kind::KillPoof, kind::Seed, kind::Acorn, kind::Scrub,
                      kind::Projectile, kind::HealthKit, kind::Fume};

GameStuff& listSession()
{
    static std::unique_ptr<GameStuff> game = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qbbenchlistXXXXXX").string();
        SessionSetup setup;
        setup.saveFolder = mkdtemp(pattern.data());
        return std::make_unique<GameStuff>(setup);
    }();
    return *game;
}
}

static void BM_AddObjectIntoListOf2000(benchmark::State& state)
{
    GameStuff& game = listSession();
    game.objects.clear();
    for (int i = 0; i < LIST_SIZE; ++i) {
        // Plain Things with only their kind set: only the insertion into the list is measured, not
        // any object's own behaviour.
        auto thing = std::make_unique<Thing>(&game);
        thing->kind = MIXED[i % (sizeof(MIXED) / sizeof(MIXED[0]))];
        game.addObject(std::move(thing));
    }
    size_t i = 0;
    for (auto _ : state) {
        auto thing = std::make_unique<Thing>(&game);
        thing->kind = MIXED[i++ % (sizeof(MIXED) / sizeof(MIXED[0]))];
        // addObject returns the index where it inserted the object, and the object is erased there
        // with timing paused, so every measured insertion meets exactly 2,000 objects.
        const size_t at = game.addObject(std::move(thing));
        benchmark::DoNotOptimize(at);
        state.PauseTiming();
        game.objects.erase(game.objects.begin() + static_cast<long>(at));
        state.ResumeTiming();
    }
    game.objects.clear();
}
BENCHMARK(BM_AddObjectIntoListOf2000);
