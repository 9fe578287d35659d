// The wave mode's rules step on a real session: moving on between waves, planting untimed and
// timed waves, health kits, the hard-mode unlock, the boss phases, the end of a normal run and
// the loop of a hard run, and copying a mode while its reload runs.
#include "SessionFixture.h"

#include "platform/LocalOnlineService.h"
#include "waves/GameMode.h"
#include "waves/WaveParser.h"
#include "world/Player.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <sstream>

namespace {

Wave makeWave(std::vector<SpawnEntry> spawns, float rate, float gauntlet = 0.f, Kind boss = 0)
{
    Wave w;
    w.difficulty = {0.f, 1.f};
    w.spawns = std::move(spawns);
    w.seedRate = {rate, rate};
    w.seedDist = {10.f, 10.f};
    w.seedSpeed = {2.f, 2.f};
    w.gauntlet = {gauntlet, gauntlet};
    w.boss = boss;
    return w;
}

SpawnEntry entry(Kind k, uint32_t count, Kind partner = 0)
{
    return SpawnEntry{k, count, count, partner, 0};
}

// A session with the local online service running, so achievements can be checked.
class WaveRulesTest : public SessionTest {
protected:
    static void SetUpTestSuite() { connectOnlineService(); }
    static void TearDownTestSuite() { disconnectOnlineService(); }
    void SetUp() override
    {
        SessionTest::SetUp();
        game->state = SessionState::Playing;
        std::filesystem::remove(game->settings.path());
        mode = std::make_unique<WaveMode>(game);
        auto player = std::make_unique<Player>(game);
        player->setPolarAt(130.f, 100.f);
        player->move(0.f, 0.f);
        this->player = player.get();
        game->addObject(std::move(player));
    }

    void removeAll(Kind k)
    {
        auto& list = game->objects;
        list.erase(std::remove_if(list.begin(), list.end(), [k](const auto& o) { return o->kind == k; }), list.end());
    }
    std::vector<SpawnRequest> take()
    {
        std::vector<SpawnRequest> out;
        out.swap(game->spawnQueue);
        return out;
    }
    // Loads `waves` and chooses the first, as a run start does.
    void play(std::vector<Wave> waves, double progress = 0.0)
    {
        mode->waveList = std::move(waves);
        mode->progress = progress;
        Capture out(std::cout);
        mode->nextWave();
    }
    void step(float dt)
    {
        Capture out(std::cout);
        mode->update(dt);
    }

    Player* player = nullptr;
    std::unique_ptr<WaveMode> mode;
};

TEST_F(WaveRulesTest, NextWaveWaitsForLeftoverPlants)
{
    struct Case {
        bool seedFirst;
        int acorns;
        bool starts;
    };
    // Two plants allowed: the first plant or seed of the list is not counted.
    for (const Case& c : {Case{false, 3, true}, Case{false, 4, false}, Case{true, 2, true}, Case{true, 3, false}}) {
        SetUp();
        mode->waveList = {makeWave({entry(kind::Acorn, 2)}, 1.f), makeWave({entry(kind::Bulb, 2)}, 1.f)};
        mode->currentWave = -1;
        mode->leftoverAllowed = 2;
        if (c.seedFirst)
            addStandIn(kind::Seed);
        for (int i = 0; i < c.acorns; ++i)
            addStandIn(kind::Acorn);
        step(0.01f);
        const auto requests = take();
        if (c.starts) {
            EXPECT_DOUBLE_EQ(mode->progress, 0.05) << c.seedFirst << ' ' << c.acorns;
            EXPECT_GE(mode->currentWave, 0);
            ASSERT_EQ(requests.size(), 1u);  // the new wave's first seed falls in the same step
            EXPECT_EQ(requests[0].kind, kind::Seed);
        } else {
            EXPECT_EQ(mode->progress, 0.0) << c.seedFirst << ' ' << c.acorns;
            EXPECT_EQ(mode->currentWave, -1);
            EXPECT_TRUE(requests.empty());
        }
    }
}

TEST_F(WaveRulesTest, UntimedWavePlantsItsEntriesThenItsBoss)
{
    for (const Kind boss : {Kind(0), kind::Polyle}) {
        SetUp();
        addStandIn(kind::Acorn);  // the acorn a bulb requires is already there; no scrub is
        play({makeWave({entry(kind::Acorn, 2), entry(kind::Bulb, 1, kind::Scrub), entry(kind::Polyle, 1, kind::Acorn)},
                       10.f, 0.f, boss)});
        const float theta = player->polar().first;
        std::vector<SpawnRequest> all;
        int steps = 0;
        while (mode->currentWave >= 0 && steps < 50) {
            step(0.1f);
            ++steps;
            for (const SpawnRequest& r : take())
                all.push_back(r);
        }
        ASSERT_EQ(mode->currentWave, -1);
        EXPECT_TRUE(mode->waveList.empty());
        EXPECT_EQ(steps, boss ? 5 : 4);  // one planting per step, the boss seed last

        std::map<Kind, int> payloads;
        for (const SpawnRequest& r : all) {
            EXPECT_EQ(r.kind, kind::Seed);
            EXPECT_EQ(r.value, 0.f);
            payloads[r.payload] += 1;
        }
        std::map<Kind, int> expected{{kind::Acorn, 2}, {kind::Bulb, 1}, {kind::Scrub, 1}, {kind::Polyle, 1}};
        if (boss)
            expected[kind::Polyle] += 1;
        EXPECT_EQ(payloads, expected);
        if (boss) {
            EXPECT_EQ(all.back().payload, kind::Polyle);
        }
        // The first seed of a run lands within the wave's spread of the player.
        EXPECT_LE(std::fabs(all.front().angle - 180.f - theta), 11.f);
    }
}

TEST_F(WaveRulesTest, TimedWaveEndsByTimeWithEntriesInProportion)
{
    play({makeWave({entry(kind::Acorn, 3), entry(kind::Bulb, 1)}, 2.f, 10.f)});
    ASSERT_TRUE(mode->gauntletMode);
    int frames = 0, seeds = 0;
    while (mode->currentWave >= 0 && frames < 2000) {
        step(1.f / 60.f);
        ++frames;
        seeds += static_cast<int>(take().size());
    }
    EXPECT_NEAR(frames, 600, 2);
    EXPECT_NEAR(seeds, 20, 1);
    EXPECT_FALSE(mode->gauntletMode);

    // Over many seeds the entries come in proportion to their counts, and nothing is used up.
    SetUp();
    play({makeWave({entry(kind::Acorn, 3), entry(kind::Bulb, 1)}, 20.f, 200.f)});
    std::map<Kind, int> payloads;
    for (int i = 0; i < 60 * 190; ++i) {
        step(1.f / 60.f);
        for (const SpawnRequest& r : take())
            payloads[r.payload] += 1;
    }
    const int total = payloads[kind::Acorn] + payloads[kind::Bulb];
    EXPECT_NEAR(total, 3800, 5);
    EXPECT_NEAR(static_cast<double>(payloads[kind::Acorn]) / total, 0.75, 0.03);
    EXPECT_EQ(mode->waveList[0].spawns[0].count, 3u);
}

TEST_F(WaveRulesTest, HealthKitsComeLaterAtTheStartAndOnlyWhenNeeded)
{
    // The kit rule runs on every step of the boss-nut phase.
    struct Case {
        double progress;
        int steps;  // of 0.25 s until the kit
    };
    for (const Case& c : {Case{0.0, 56}, Case{0.5, 48}, Case{1.0, 40}, Case{3.0, 20}}) {
        SetUp();
        player->health = 2;
        addStandIn(kind::BossNut);
        mode->phase = WaveMode::BossNut;
        mode->progress = c.progress;
        for (int i = 1; i <= c.steps; ++i) {
            step(0.25f);
            const auto requests = take();
            ASSERT_EQ(requests.size(), i == c.steps ? 1u : 0u) << c.progress << " step " << i;
            if (i == c.steps) {
                EXPECT_EQ(requests[0].kind, kind::HealthKit);
            }
        }
    }

    // None outside play, none at full health, none while a kit is in the world.
    enum Refusal { NotPlaying, FullHealth, KitInWorld };
    for (const Refusal refusal : {NotPlaying, FullHealth, KitInWorld}) {
        SetUp();
        player->health = refusal == FullHealth ? 3 : 1;
        if (refusal == NotPlaying)
            game->state = SessionState::RunOver;
        if (refusal == KitInWorld)
            addStandIn(kind::HealthKit);
        addStandIn(kind::BossNut);
        mode->phase = WaveMode::BossNut;
        for (int i = 0; i < 100; ++i)
            step(0.25f);
        EXPECT_TRUE(take().empty()) << refusal;
        EXPECT_EQ(mode->kitTimer, 0.f) << refusal;
    }
}

TEST_F(WaveRulesTest, HardRunsUnlockAfterAWaveOfHalfDifficulty)
{
    struct Case {
        float easy, hard;
        double progress;
        float gauntlet;
        Kind boss;
        bool unlocks;
    };
    // Negative cases first: the achievement, once set, stays set in the service.
    for (const Case& c : {Case{0.4f, 0.45f, 0.45, 5.f, 0, false}, Case{0.6f, 1.f, 0.6, 0.f, 0, false},
                          Case{0.5f, 1.f, 0.5, 5.f, 0, true}, Case{0.5f, 1.f, 0.5, 0.f, kind::Cactus, true}}) {
        SetUp();
        Wave w = makeWave({entry(kind::Acorn, 1)}, 10.f, c.gauntlet, c.boss);
        w.difficulty = {c.easy, c.hard};
        play({w}, c.progress);
        for (int i = 0; i < 100 && mode->currentWave >= 0; ++i) {
            step(0.1f);
            take();
        }
        ASSERT_EQ(mode->currentWave, -1);
        EXPECT_EQ(game->settings.endlessUnlocked, c.unlocks) << c.easy << ' ' << c.gauntlet;
        EXPECT_EQ(online->isAchievementUnlocked("UNLOCKED_ENDLESS"), c.unlocks);
        // The unlock is written at once.
        EXPECT_EQ(std::filesystem::exists(game->settings.path()), c.unlocks);
        if (c.unlocks) {
            EXPECT_FALSE(game->settings.changed);
            SaveData written(folder);
            written.load();
            EXPECT_TRUE(written.endlessUnlocked);
        }
    }
}

TEST_F(WaveRulesTest, NormalRunGoesThroughTheBossToTheEnd)
{
    const uint32_t bossesBefore = game->settings.kills[7];
    mode->currentWave = -1;  // no waves at all: the boss comes once the world is clear for 1 s
    step(0.6f);
    EXPECT_EQ(mode->phase, WaveMode::Waves);
    std::string said;
    {
        Capture out(std::cout);
        mode->update(0.6f);
        said = out.text();
    }
    EXPECT_EQ(said, "No waves found to play! Spawning the boss.\n");
    EXPECT_EQ(mode->phase, WaveMode::BossNut);
    auto requests = take();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, kind::BossNut);
    EXPECT_EQ(game->hud->progressTip.anim, game->findAnimation("hud/bar_pr_tip_fill"));

    addStandIn(kind::BossNut);
    step(1.f);
    EXPECT_EQ(mode->phase, WaveMode::BossNut);
    removeAll(kind::BossNut);
    step(0.01f);
    EXPECT_EQ(mode->phase, WaveMode::Tentacles);
    requests = take();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, kind::TentacleHead);
    EXPECT_EQ(requests[1].kind, kind::TentacleHead);
    EXPECT_NEAR(requests[1].angle - requests[0].angle, 180.f, 1e-3f);
    EXPECT_EQ(mode->angleDist.a(), -110);
    EXPECT_EQ(mode->angleDist.b(), 110);

    addStandIn(kind::TentacleHead);
    addStandIn(kind::TentacleHead);
    step(0.4f);
    requests = take();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, kind::Dolly);
    EXPECT_EQ(requests[0].value, 100.f);
    EXPECT_EQ(mode->phase, WaveMode::Tentacles);
    removeAll(kind::TentacleHead);
    step(0.01f);
    EXPECT_EQ(mode->phase, WaveMode::FinalCheck);

    // A boss nut still about keeps the final check waiting.
    addStandIn(kind::BossNut);
    step(0.01f);
    EXPECT_EQ(mode->phase, WaveMode::FinalCheck);
    removeAll(kind::BossNut);
    step(0.01f);
    EXPECT_EQ(mode->phase, WaveMode::Complete);
    EXPECT_EQ(game->settings.kills[7], bossesBefore + 1);
    EXPECT_TRUE(game->settings.changed);
    EXPECT_EQ(game->state, SessionState::RunOver);
    EXPECT_TRUE(player->victoryPending);
    EXPECT_TRUE(online->isAchievementUnlocked("STORY_COMPLETE"));

    step(1.f);  // nothing more happens
    EXPECT_EQ(mode->phase, WaveMode::Complete);
    EXPECT_EQ(game->settings.kills[7], bossesBefore + 1);
    take();
}

TEST_F(WaveRulesTest, HardRunLoopsWithTheReloadedWaves)
{
    game->hardMode = true;
    float hard = 2.f;
    mode->setLevel(hard);
    mode->currentWave = -1;
    mode->progress = 1.0;
    step(1.5f);  // boss: the reload of the wave file starts
    ASSERT_EQ(mode->phase, WaveMode::BossNut);
    step(0.01f);  // no nut: tentacles
    ASSERT_EQ(mode->phase, WaveMode::Tentacles);
    step(0.4f);  // no heads: a dolly on the small planet, then the final check
    const auto requests = take();
    ASSERT_EQ(requests.back().kind, kind::Dolly);
    EXPECT_EQ(requests.back().value, 87.f);
    ASSERT_EQ(mode->phase, WaveMode::FinalCheck);

    step(0.01f);
    EXPECT_EQ(mode->phase, WaveMode::Waves);
    EXPECT_EQ(mode->level(), 3.f);
    EXPECT_EQ(mode->progress, 0.0);
    EXPECT_EQ(game->state, SessionState::Playing);
    EXPECT_FALSE(player->victoryPending);
    EXPECT_TRUE(online->isAchievementUnlocked("HARD_COMPLETE"));
    // The reloaded list is complete and the first record is passed over in hard play.
    std::vector<Wave> file;
    std::ostringstream err;
    parseWaveFile("waves", file, err);
    ASSERT_EQ(mode->waveList.size(), file.size());
    EXPECT_GE(mode->currentWave, 1);
}

TEST_F(WaveRulesTest, CopiesJoinTheReloadAndCarryEveryField)
{
    mode->currentWave = -1;
    step(1.5f);  // boss: the reload runs
    const WaveMode copy(*mode);
    std::vector<Wave> file;
    std::ostringstream err;
    parseWaveFile("waves", file, err);
    EXPECT_EQ(copy.waveList.size(), file.size());
    EXPECT_EQ(copy.phase, WaveMode::BossNut);
    EXPECT_EQ(copy.awardsXp, 1u);
    EXPECT_EQ(copy.game, game);
    WaveMode copyAgain(copy);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(copyAgain.rng(), mode->rng());

    // Destroying a mode whose reload still runs is safe.
    auto doomed = std::make_unique<WaveMode>(game);
    doomed->currentWave = -1;
    Capture out(std::cout);
    doomed->update(1.5f);
    doomed.reset();
    take();
}

TEST_F(WaveRulesTest, TitleRulesRainSeedsFasterOverFiveMinutes)
{
    GameMode title(game);
    game->state = SessionState::Idle;
    int seeds = 0;
    for (int i = 0; i < 9; ++i) {
        title.update(0.25f);
        seeds += static_cast<int>(take().size());
    }
    EXPECT_EQ(seeds, 1);  // every 2.25 s at first
    title.progress = 1.0;
    seeds = 0;
    for (int i = 0; i < 100; ++i) {
        title.update(0.1f);
        for (const SpawnRequest& r : take()) {
            EXPECT_EQ(r.kind, kind::Seed);
            EXPECT_EQ(r.payload, kind::NoPayload);
            ++seeds;
        }
    }
    EXPECT_EQ(seeds, 100);  // every 0.1 s after five minutes
}

} // namespace
