// Wave generation: choosing a record, the blend, level scaling, the pick ranges, and a walk
// through every progress value a run reaches with the shipped wave file.
#include "TestSupport.h"
#include "world/Randomness.h"
#include "waves/GameMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

namespace {

Wave makeWave(float easy, float hard, std::vector<SpawnEntry> spawns = {{kind::Acorn, 3, 6, 0, 0}})
{
    Wave w;
    w.difficulty = {easy, hard};
    w.spawns = std::move(spawns);
    w.seedRate = {1.f, 2.f};
    w.seedDist = {0.f, 100.f};
    w.seedSpeed = {10.f, 20.f};
    w.leftover = {2u, 4u};
    return w;
}

// A mode holding `waves`, at `progress` and `level`, after one nextWave with its output captured.
WaveMode generated(std::vector<Wave> waves, double progress, float level)
{
    WaveMode mode(nullptr);
    mode.waveList = std::move(waves);
    mode.progress = progress;
    mode.setLevel(level);
    Capture out(std::cout);
    mode.nextWave();
    return mode;
}

TEST(WaveGenerator, BlendDividesByTheHardEnd)
{
    struct Case {
        float easy, hard;
        double progress;
        float t;
    };
    for (const Case& c : {Case{0.f, 0.5f, 0.25, 0.5f}, Case{0.5f, 1.f, 0.75, 0.25f}, Case{0.5f, 1.f, 1.0, 0.5f},
                          Case{0.f, 0.5f, 0.5, 1.f}, Case{0.f, 0.f, 0.0, 0.f}}) {
        WaveMode mode = generated({makeWave(c.easy, c.hard)}, c.progress, 1.f);
        ASSERT_EQ(mode.currentWave, 0);
        const Wave& w = mode.waveList[0];
        EXPECT_FLOAT_EQ(w.seedDist.first, 100.f * c.t) << c.easy << ' ' << c.hard << ' ' << c.progress;
        EXPECT_FLOAT_EQ(w.seedRate.first, 1.f + c.t);
        EXPECT_FLOAT_EQ(mode.seedSpeed(), 10.f + 10.f * c.t);
        EXPECT_FLOAT_EQ(w.difficulty.first, c.hard * c.t + c.easy * (1.f - c.t));
        EXPECT_EQ(w.difficulty.second, c.hard);  // second members stay as read
    }
}

TEST(WaveGenerator, CountsScaleByLevelAndScrubsAreCapped)
{
    struct Case {
        Kind creature;
        uint32_t easy, hard;
        double progress;
        float level;
        uint32_t count;
    };
    for (const Case& c : {Case{kind::Acorn, 3, 6, 0.0, 2.f, 6}, Case{kind::Acorn, 3, 6, 0.0, 1.f, 3},
                          Case{kind::Acorn, 3, 6, 0.5, 1.f, 4}, Case{kind::Scrub, 80, 80, 0.0, 2.f, 100},
                          Case{kind::Acorn, 80, 80, 0.0, 2.f, 160}, Case{kind::Scrub, 40, 40, 0.0, 3.f, 100},
                          Case{kind::Acorn, 3, 6, 0.0, 2.5f, 6}}) {
        WaveMode mode = generated({makeWave(0.f, 1.f, {{c.creature, c.easy, c.hard, 0, 0}})}, c.progress, c.level);
        EXPECT_EQ(mode.waveList[0].spawns[0].count, c.count) << c.easy << ' ' << c.level;
        EXPECT_EQ(mode.waveList[0].spawns[0].countHigh, c.hard);
    }
}

TEST(WaveGenerator, TimedAndUntimedLoadTheirRanges)
{
    // Untimed: rate blended and scaled, an entry pick over the entries, the seed spread.
    Wave untimed = makeWave(0.f, 1.f, {{kind::Acorn, 3, 3, 0, 0}, {kind::Bulb, 2, 2, 0, 0}});
    untimed.seedDist = {30.7f, 30.7f};
    WaveMode mode = generated({untimed}, 0.0, 2.f);
    EXPECT_FALSE(mode.gauntletMode);
    EXPECT_FLOAT_EQ(mode.waveList[0].seedRate.first, 2.f);
    EXPECT_EQ(mode.pickDist.a(), 0);
    EXPECT_EQ(mode.pickDist.b(), 1);
    EXPECT_EQ(mode.angleDist.a(), -61);  // 30.7 at level 2
    EXPECT_EQ(mode.angleDist.b(), 61);
    const WaveMode normal = generated({untimed}, 0.0, 1.f);
    EXPECT_EQ(normal.angleDist.a(), -30);
    EXPECT_EQ(normal.angleDist.b(), 30);

    // Timed: the first rate as read, the duration scaled, a pick over every count slot.
    Wave timed = untimed;
    timed.gauntlet = {10.f, 10.f};
    const WaveMode timedMode = generated({timed}, 0.0, 2.f);
    EXPECT_TRUE(timedMode.gauntletMode);
    EXPECT_FLOAT_EQ(timedMode.waveList[0].gauntlet.first, 20.f);
    EXPECT_FLOAT_EQ(timedMode.waveList[0].seedRate.first, 1.f);
    EXPECT_EQ(timedMode.gauntletTotal, 10u);
    EXPECT_EQ(timedMode.pickDist.a(), 0);
    EXPECT_EQ(timedMode.pickDist.b(), 9);

    // A negative spread still gives an ordered range.
    Wave backwards = untimed;
    backwards.seedDist = {-12.5f, -12.5f};
    const WaveMode backMode = generated({backwards}, 0.0, 1.f);
    EXPECT_EQ(backMode.angleDist.a(), -12);
    EXPECT_EQ(backMode.angleDist.b(), 12);
}

TEST(WaveGenerator, ChoosingARecord)
{
    // One record: chosen whatever its range, and the run may not move on while it lives.
    WaveMode mode = generated({makeWave(0.5f, 0.6f)}, 0.0, 2.f);
    EXPECT_EQ(mode.currentWave, 0);
    EXPECT_EQ(mode.leftoverAllowed, 0u);
    EXPECT_EQ(mode.waveList[0].leftover, (std::pair<uint32_t, uint32_t>(0u, 0u)));

    // Hard play never takes the first record while two remain; normal play takes both.
    std::set<int32_t> hard, normal;
    for (uint32_t seed = 0; seed < 40; ++seed) {
        setClockSeedOverride(true, seed);
        hard.insert(generated({makeWave(0.f, 1.f), makeWave(0.f, 1.f)}, 0.5, 2.f).currentWave);
        normal.insert(generated({makeWave(0.f, 1.f), makeWave(0.f, 1.f)}, 0.5, 1.f).currentWave);
    }
    setClockSeedOverride(false);
    EXPECT_EQ(hard, std::set<int32_t>{1});
    EXPECT_EQ(normal, (std::set<int32_t>{0, 1}));

    // Only records whose range holds the progress are chosen.
    for (uint32_t seed = 0; seed < 20; ++seed) {
        setClockSeedOverride(true, seed);
        EXPECT_EQ(generated({makeWave(0.f, 0.2f), makeWave(0.3f, 0.5f), makeWave(0.6f, 1.f)}, 0.4, 1.f).currentWave, 1);
    }
    setClockSeedOverride(false);
}

TEST(WaveGenerator, NothingToChooseSelectsNoWave)
{
    {
        Capture err(std::cerr);
        WaveMode mode = generated({}, 0.0, 1.f);
        EXPECT_EQ(mode.currentWave, -1);
        EXPECT_EQ(err.text(), "No waves to pick from!\n");
    }
    {
        // No record covers the progress (or only the first one does, in hard play): one line,
        // no wave, and nothing of the list is touched.
        Capture err(std::cerr);
        const WaveMode normal = generated({makeWave(0.f, 0.1f), makeWave(0.f, 0.1f)}, 0.5, 1.f);
        EXPECT_EQ(normal.currentWave, -1);
        const WaveMode hard = generated({makeWave(0.f, 0.1f), makeWave(0.5f, 0.6f)}, 0.05, 2.f);
        EXPECT_EQ(hard.currentWave, -1);
        EXPECT_EQ(hard.waveList[0].spawns[0].count, 3u);
        const std::string text = err.text();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    }
}

TEST(WaveGenerator, PrintsTheGeneratedLine)
{
    WaveMode mode(nullptr);
    mode.waveList = {makeWave(0.f, 0.5f, {{kind::Acorn, 3, 6, 0, 0}, {kind::Bulb, 1, 1, 0, 0}})};
    mode.progress = 0.25;
    Capture out(std::cout);
    mode.nextWave();
    EXPECT_EQ(out.text(), "Generated Wave: 0.25, Spawns: 5, Left: 0, Rate: 1.5, Dist: 50\n\n");
}

// Plays the list as a run does (each chosen record is removed when played) and returns the
// progress values at which no wave was found. Counts the waves that would unlock hard runs.
std::vector<double> walkRun(WaveMode& mode, int* unlocking = nullptr)
{
    std::vector<double> missing;
    mode.restart(false);
    while (true) {
        if (mode.currentWave < 0) {
            missing.push_back(mode.progress);
        } else {
            const Wave& played = mode.waveList[static_cast<size_t>(mode.currentWave)];
            if (unlocking && played.difficulty.first >= 0.5f && (mode.gauntletMode || played.boss != 0))
                ++*unlocking;
            mode.waveList.erase(mode.waveList.begin() + mode.currentWave);
        }
        if (mode.wavesFinished())
            return missing;
        mode.progress += 0.05;
        mode.nextWave();
    }
}

TEST(WaveContent, EveryProgressOfARunFindsAWave)
{
    Capture out(std::cout);
    for (uint32_t seed = 0; seed < 25; ++seed) {
        setClockSeedOverride(true, seed);
        WaveMode normal(nullptr);
        normal.loadWaves();
        ASSERT_GE(normal.waveList.size(), 21u);
        float one = 1.f;
        normal.setLevel(one);
        int unlocking = 0;
        EXPECT_EQ(walkRun(normal, &unlocking), std::vector<double>{}) << "normal, seed " << seed;
        EXPECT_GE(normal.progress, 1.0);
        EXPECT_GE(unlocking, 1) << "a normal run must be able to unlock hard runs";

        // A hard run, then its next loop with the reloaded list appended to what is left.
        WaveMode hard(nullptr);
        hard.loadWaves();
        float two = 2.f;
        hard.setLevel(two);
        EXPECT_EQ(walkRun(hard), std::vector<double>{}) << "hard, seed " << seed;
        hard.loadWaves();
        float three = 3.f;
        hard.setLevel(three);
        EXPECT_EQ(walkRun(hard), std::vector<double>{}) << "hard loop, seed " << seed;
    }
    setClockSeedOverride(false);
}

// The opening teaches: nothing that shoots or flies until the stomp has been learnt on three
// waves of acorns, then at most one creature never met before in each wave up to 0.40 (kits
// aside), every one of those waves untimed but one, and none of them ending with a boss seed.
TEST(WaveContent, TheOpeningBringsOneNewCreatureAtATimeAfterThreeWavesOfAcorns)
{
    constexpr float LEARN_TO_STOMP = 0.12f, OPENING = 0.42f;
    WaveMode mode(nullptr);
    mode.loadWaves();
    std::vector<Wave> opening;
    for (const Wave& w : mode.waveList)
        if (w.difficulty.first < OPENING)
            opening.push_back(w);
    std::stable_sort(opening.begin(), opening.end(),
                     [](const Wave& a, const Wave& b) { return a.difficulty.first < b.difficulty.first; });
    ASSERT_GE(opening.size(), 9u);

    std::set<Kind> met = {kind::Acorn, kind::HealthKit};
    int timed = 0;
    for (const Wave& w : opening) {
        SCOPED_TRACE(w.difficulty.first);
        int fresh = 0;
        for (const SpawnEntry& e : w.spawns) {
            if (w.difficulty.second <= LEARN_TO_STOMP) {
                EXPECT_TRUE(e.kind == kind::Acorn || e.kind == kind::HealthKit) << "only acorns while the stomp is learnt";
            }
            fresh += met.insert(e.kind).second;
        }
        EXPECT_LE(fresh, 1) << "more than one new creature at once";
        timed += w.gauntlet.first > 0.f;
        EXPECT_EQ(w.boss, 0u);
    }
    EXPECT_LE(timed, 1);
    EXPECT_GE(met.size(), 6u) << "the opening meets acorns, scrubs, bulbs, polyles and tempers";
}

} // namespace
