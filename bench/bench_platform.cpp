// Costs of the save file and the local online service: a pump carrying leaderboard work must stay
// well inside one frame even on a large board.
#include "platform/GameStats.h"
#include "platform/LocalOnlineService.h"
#include "platform/SaveData.h"


#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string freshFolder()
{
    char pattern[] = "/tmp/qb_bench_XXXXXX";
    return mkdtemp(pattern);
}

std::unique_ptr<LocalOnlineService> boardWith(const std::string& folder, int users)
{
    auto online = std::make_unique<LocalOnlineService>(folder);
    online->setLocalUserName("bencher");
    if (!online->init())
        return nullptr;
    const int32_t details[6] = {30, 1, 2, 65, 100, 600};
    online->insertScore(1, "seed", 0, details, 6);
    // One transaction for the fill keeps setup short.
    for (int i = 0; i < users; ++i)
        online->insertScore(1000 + static_cast<UserId>(i), "user" + std::to_string(i), (i * 7919) % 500000, details, 6);
    return online;
}

} // namespace

static void BM_SaveDataSaveAndLoad(benchmark::State& state)
{
    const std::string folder = freshFolder();
    SaveData data(folder);
    for (auto _ : state) {
        data.xp += 1;
        data.save();
        SaveData back(folder);
        back.load();
        benchmark::DoNotOptimize(back.xp);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_SaveDataSaveAndLoad)->Unit(benchmark::kMicrosecond);

// One run's upload plus the three views it triggers, on a board of range(0) users.
static void BM_UploadAndThreeViews(benchmark::State& state)
{
    const std::string folder = freshFolder();
    auto online = boardWith(folder, static_cast<int>(state.range(0)));
    if (!online) {
        state.SkipWithError("online service did not start");
        return;
    }
    // The rank line of every upload would flood the report: stdout goes to /dev/null meanwhile.
    std::fflush(stdout);
    const int savedStdout = dup(1);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    GameStats stats(online.get());
    stats.findBoard();
    online->runCallbacks();
    online->runCallbacks();
    uint32_t score = 100000;
    for (auto _ : state) {
        stats.resetRun();
        stats.bestCombo = 40;
        stats.submitRun(score += 13, 90, 0.5f);
        online->runCallbacks(); // upload
        online->runCallbacks(); // views
        benchmark::DoNotOptimize(stats.rowCounts[0]);
    }
    std::fflush(stdout);
    dup2(savedStdout, 1);
    close(savedStdout);
    close(devNull);
    online.reset();
    fs::remove_all(folder);
}
BENCHMARK(BM_UploadAndThreeViews)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// The pump with nothing to do: paid every frame.
static void BM_IdlePump(benchmark::State& state)
{
    const std::string folder = freshFolder();
    LocalOnlineService online(folder);
    if (!online.init()) {
        state.SkipWithError("online service did not start");
        return;
    }
    for (auto _ : state)
        online.runCallbacks();
    online.shutdown();
    fs::remove_all(folder);
}
BENCHMARK(BM_IdlePump);
