// GameStats: run submission rules, downloaded views, row cleaning and the achievements it unlocks.
#include "TestSupport.h"
#include "platform/GameStats.h"

#include "platform/LocalOnlineService.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a local online service in its own scratch folder, signed in as "tester". Its
// database online.db lives there. Removing the file before a new service is made gives an empty
// board, and removing it under a running one makes requests fail.
class StatsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The offline variable is cleared so that init can start the service whatever the
        // environment holds.
        unsetenv(LocalOnlineService::OFFLINE_ENV);
        online = std::make_unique<LocalOnlineService>(folder);
        online->setLocalUserName("tester");
        ASSERT_TRUE(online->init());
    }

    // Builds a GameStats whose board is found and whose first views have arrived.
    std::unique_ptr<GameStats> connectedStats()
    {
        auto stats = std::make_unique<GameStats>(online.get());
        stats->findBoard();
        online->runCallbacks(); // board found, views requested
        online->runCallbacks(); // views arrive
        EXPECT_NE(stats->board, 0u);
        return stats;
    }

    // Reads the number after "tester  " in the listing, e.g. "1. tester  4321 31 ..." gives
    // "4321". Returns an empty string when tester has no row.
    std::string myScore()
    {
        const std::string listing = online->listLeaderboard();
        const std::string mine = "tester  ";
        const auto at = listing.find(mine);
        if (at == std::string::npos)
            return "";
        return listing.substr(at + mine.size(), listing.find(' ', at + mine.size()) - at - mine.size());
    }

    // The six details are stored with the score: combo first, kills last and four fixed values
    // between. The listing prints them after the score in the same order.
    void insert(UserId user, const std::string& name, int32_t score, int32_t combo = 30, int32_t kills = 600)
    {
        const int32_t details[6] = {combo, 1, 2, 65, 100, kills};
        online->insertScore(user, name, score, details, 6);
    }

    // scratch is declared before folder, and members are initialised in declaration order, so
    // folder reads a path that already exists.
    ScratchFolder scratch{"qb_stats_"};
    const std::string folder = scratch.path.string();
    std::unique_ptr<LocalOnlineService> online;
};

} // namespace

// The cases pin the check at 10000: combo 25 or kills 500 lets such a score through, while combo
// 24 with kills 499 does not. 9999 needs neither, and UINT32_MAX with neither is refused.
TEST_F(StatsFixture, PlausibilityDecidesWhetherARunIsSubmitted)
{
    struct Case {
        uint32_t score, combo, kills;
        bool submitted;
    };
    const Case cases[] = {
        {10000, 24, 499, false}, {10000, 25, 499, true}, {10000, 24, 500, true},
        {9999, 0, 0, true},      {UINT32_MAX, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.score) + "/" + std::to_string(c.combo) + "/" + std::to_string(c.kills));
        // A fresh database for each case keeps an earlier case's score out of myScore.
        fs::remove(folder + "/online.db");
        online = std::make_unique<LocalOnlineService>(folder);
        online->setLocalUserName("tester");
        ASSERT_TRUE(online->init());
        auto stats = connectedStats();
        stats->resetRun();
        stats->bestCombo = c.combo;
        stats->kills = c.kills;
        // Three submissions with callbacks between them, as three frames of the game-over state
        // would make. At most one upload may come of them.
        for (int frame = 0; frame < 3; ++frame) {
            stats->submitRun(c.score, 75.9f, 0.456f);
            online->runCallbacks();
        }
        EXPECT_EQ(stats->uploaded, c.submitted);
        EXPECT_EQ(myScore(), c.submitted ? std::to_string(c.score) : "");
    }
}

TEST_F(StatsFixture, SubmittedRunCarriesItsDetailsAndRefreshesTheViews)
{
    auto stats = connectedStats();
    EXPECT_EQ(stats->rowCounts[GameStats::VIEW_GLOBAL], 0);
    stats->resetRun();
    stats->bestCombo = 31;
    stats->kitsCaught = 4;
    stats->kitsMissed = 2;
    stats->kills = 77;
    testing::internal::CaptureStdout();
    stats->submitRun(4321, 125.9f, 0.459f);
    online->runCallbacks(); // upload result: rank on stdout, views requested
    // The rank, 1, is printed on standard output when the upload result arrives.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1\n");
    // Second round: the refreshed views arrive.
    online->runCallbacks();
    EXPECT_EQ(online->listLeaderboard(), "1. tester  4321 31 4 2 125 45 77\n");
    for (int view = 0; view < GameStats::VIEW_COUNT; ++view) {
        SCOPED_TRACE(view);
        ASSERT_EQ(stats->rowCounts[view], 1);
        const LeaderboardRow& row = stats->rows(view)[0];
        EXPECT_TRUE(row.isMe);
        EXPECT_FALSE(row.isFriend);
        EXPECT_EQ(row.name, "tester");
        EXPECT_EQ(row.scoreText, "4321  ");
        EXPECT_EQ(row.rank, 1);
        EXPECT_EQ(row.bestCombo, 31);
        EXPECT_EQ(row.kills, 77);
        EXPECT_FLOAT_EQ(row.runTime, 125.0f);
    }
    // Once per run: later frames of the game-over state do nothing.
    stats->submitRun(9000, 1, 1);
    online->runCallbacks();
    EXPECT_EQ(online->listLeaderboard(), "1. tester  4321 31 4 2 125 45 77\n");
}

// A score of 500 between 900 and 100 is second. That rank arrives only with the callback round,
// and rankPending is set until then.
TEST_F(StatsFixture, TheRunsRankArrivesWithItsUpload)
{
    insert(2, "ahead", 900);
    insert(3, "behind", 100);
    auto stats = connectedStats();
    stats->resetRun();
    stats->submitRun(500, 10, 0.5f);
    EXPECT_TRUE(stats->rankPending);
    EXPECT_EQ(stats->rank, 0);
    testing::internal::CaptureStdout();
    online->runCallbacks();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(stats->rankPending);
    EXPECT_EQ(stats->rank, 2);

    // A worse run keeps the best score on the board: the rank is the player's place there.
    stats->resetRun();
    EXPECT_EQ(stats->rank, 0) << "a new run knows no rank yet";
    stats->submitRun(50, 10, 0.5f);
    testing::internal::CaptureStdout();
    online->runCallbacks();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(stats->rank, 2);

    // Runs that are not posted have no rank and wait for none.
    stats->resetRun();
    stats->assisted = true;
    stats->submitRun(5000, 10, 0.5f);
    EXPECT_FALSE(stats->rankPending);
    // This stats was never given a board, so its upload is handled without a post and no rank is
    // awaited.
    GameStats noBoard(online.get());
    noBoard.submitRun(500, 10, 0.5f);
    online->runCallbacks();
    EXPECT_FALSE(noBoard.rankPending);
    EXPECT_EQ(noBoard.rank, 0);
}

// scoreText pads to six characters and keeps longer numbers whole ("-2147483648", "1234567").
// Scores of 10000 and above without combo 25 or kills 500 read CHEATER, the same line the
// submission check draws. INT32_MAX with nothing falls under that rule too.
TEST_F(StatsFixture, ScoreTextAndNameCleaning)
{
    struct ScoreCase {
        int32_t score, combo, kills;
        const char* text;
    };
    const ScoreCase scores[] = {
        {12000, 10, 100, "CHEATER"}, {42, 0, 0, "42    "},          {123456, 25, 0, "123456"},
        {9999, 0, 0, "9999  "},      {-5, 0, 0, "-5    "},          {INT32_MAX, 0, 0, "CHEATER"},
        {INT32_MIN, 0, 0, "-2147483648"}, {1234567, 25, 500, "1234567"},
    };
    for (const ScoreCase& c : scores)
        EXPECT_EQ(GameStats::scoreText(c.score, c.combo, c.kills), c.text) << c.score;

    struct NameCase {
        std::string raw, clean;
    };
    // Names keep ASCII letters, digits and spaces and drop everything else, including multi-byte
    // UTF-8 and control bytes. They then stop at 17 characters. The 1000 dropped bytes before
    // "tail" show the limit counts kept characters, not raw bytes.
    const NameCase names[] = {
        {"Ab_c 9!", "Abc 9"},
        {std::string(30, 'x'), std::string(17, 'x')},
        {"J\xC3\xBCrgen \xF0\x9F\x98\x80 z{|}~", "Jrgen  z"},
        {std::string("a\0b\x01\x1b[31mc\x7f\xff\xfe", 13), "ab31mc"},
        {std::string(1000, '\x80') + "tail", "tail"},
        {std::string(1000, 'Q'), std::string(17, 'Q')},
        {"", ""},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(GameStats::cleanName(c.raw), c.clean);
}

TEST_F(StatsFixture, DownloadedRowsAreCleanedAndMarked)
{
    // The raw name cleans to "Abc 9" plus twelve z, 17 characters, and 12000 with combo 10 and
    // kills 100 reads CHEATER.
    insert(2, std::string("Ab_c 9!\n\xff") + std::string(40, 'z'), 12000, 10, 100);
    insert(3, "pal", 42);
    online->addFriend(3, "pal");
    auto stats = connectedStats();
    ASSERT_EQ(stats->rowCounts[GameStats::VIEW_GLOBAL], 2);
    const LeaderboardRow* rows = stats->rows(GameStats::VIEW_GLOBAL);
    EXPECT_EQ(rows[0].name, "Abc 9zzzzzzzzzzzz");
    EXPECT_EQ(rows[0].scoreText, "CHEATER");
    EXPECT_FALSE(rows[0].isFriend);
    EXPECT_EQ(rows[1].scoreText, "42    ");
    EXPECT_TRUE(rows[1].isFriend);
    EXPECT_FALSE(rows[1].isMe);
    EXPECT_EQ(stats->rowCounts[GameStats::VIEW_AROUND], 0) << "no own score yet";
    // A view index past the last view gives nullptr.
    EXPECT_EQ(stats->rows(7), nullptr);
}

// The online database is kept between the two scores, so the second run posts over the first.
// Combo 50 lets these scores past the submission check at 10000.
TEST_F(StatsFixture, QuorleNeedsMoreThan135911)
{
    for (uint32_t score : {135911u, 135912u}) {
        SCOPED_TRACE(score);
        auto stats = connectedStats();
        stats->resetRun();
        stats->bestCombo = 50;
        stats->submitRun(score, 1, 1);
        EXPECT_EQ(online->isAchievementUnlocked("BEAT_QUORLE"), score == 135912u);
    }
}

// The friends view holds the player's own row plus the friend's, never the stranger's. BEAT_FRIEND
// needs a friend on it with a lower score.
TEST_F(StatsFixture, BeatFriendNeedsAFriendBelow)
{
    struct Case {
        const char* what;
        int32_t friendScore; // 0: no friend on the board
        bool unlocked;
    };
    const Case cases[] = {{"alone", 0, false}, {"friend below", 10, true}, {"friend above", 900, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder + "/online.db");
        online = std::make_unique<LocalOnlineService>(folder);
        online->setLocalUserName("tester");
        ASSERT_TRUE(online->init());
        if (c.friendScore) {
            insert(5, "pal", c.friendScore);
            online->addFriend(5, "pal");
        }
        insert(6, "stranger", 1); // never in the friends view
        auto stats = connectedStats();
        stats->resetRun();
        stats->submitRun(500, 10, 0.5f);
        // First round: the upload result with the rank on standard output. Second round: the
        // refreshed views, after which the achievement is checked.
        testing::internal::CaptureStdout();
        online->runCallbacks();
        online->runCallbacks();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(stats->rowCounts[GameStats::VIEW_FRIENDS], c.friendScore ? 2 : 1);
        EXPECT_EQ(online->isAchievementUnlocked("BEAT_FRIEND"), c.unlocked);
    }
}

// Without findBoard, board stays 0. submitRun still marks the run uploaded, yet nothing reaches
// the service.
TEST_F(StatsFixture, NoBoardMeansHandledButNothingUploaded)
{
    GameStats stats(online.get()); // findBoard never called
    stats.submitRun(500, 10, 0.5f);
    EXPECT_TRUE(stats.uploaded);
    online->runCallbacks();
    EXPECT_EQ(online->listLeaderboard(), "No scores on Endless.\n");
}

TEST_F(StatsFixture, WithoutThePlatformNothingHappens)
{
    // No service at all, or one that could not start.
    LocalOnlineService offline(folder + "/offline");
    offline.setOfflineFlag(true);
    EXPECT_FALSE(offline.init());
    // Both a null service and one whose init failed must turn every call into nothing. The
    // fixture's started service is then checked to have received none of it.
    for (LocalOnlineService* service : {static_cast<LocalOnlineService*>(nullptr), &offline}) {
        SCOPED_TRACE(service ? "not started" : "none");
        GameStats stats(service);
        stats.findBoard();
        stats.unlockAchievement("STORY_COMPLETE");
        stats.bestCombo = 50;
        stats.submitRun(200000, 10, 1);
        online->runCallbacks();
        online->runCallbacks();
        EXPECT_EQ(stats.board, 0u);
        EXPECT_FALSE(online->isAchievementUnlocked("STORY_COMPLETE"));
        EXPECT_FALSE(online->isAchievementUnlocked("BEAT_QUORLE"));
    }
}

// UINT32_MAX is stored as 2147483647, the run time 1e30 as 2147483647 and progress -1e30 as
// -2147483648. The run still ranks first, above INT32_MAX - 1.
TEST_F(StatsFixture, ScoresAtTheUnsignedLimitStayOnTop)
{
    insert(2, "max", INT32_MAX - 1);
    auto stats = connectedStats();
    stats->resetRun();
    stats->bestCombo = 100;
    stats->submitRun(UINT32_MAX, 1e30f, -1e30f);
    testing::internal::CaptureStdout();
    online->runCallbacks();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1\n");
    EXPECT_NE(online->listLeaderboard().find("1. tester  2147483647 100 0 0 2147483647 -2147483648 0"),
              std::string::npos);
}

// The stats is destroyed with an upload and view requests in flight. A stats built afterwards on
// the same service must not receive their results, while the service still stores the upload. Its
// details read 30 0 0 1 100: run time 1, and progress 1 times 100.
TEST_F(StatsFixture, ResultsForADestroyedStatsAreDropped)
{
    insert(2, "someone", 50);
    auto first = connectedStats();
    first->requestViews();
    first->bestCombo = 30;
    first->submitRun(100, 1, 1);
    first.reset();
    GameStats rebuilt(online.get());
    testing::internal::CaptureStdout();
    online->runCallbacks();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the old upload result has no owner";
    EXPECT_EQ(rebuilt.rowCounts[GameStats::VIEW_GLOBAL], 0);
    EXPECT_EQ(online->listLeaderboard(), "1. tester  100 30 0 0 1 100 0\n2. someone  50 30 1 2 65 100 600\n")
        << "the upload itself still happened";
}

TEST_F(StatsFixture, PlatformFailuresAreReportedAndKeepTheOldRows)
{
    insert(2, "someone", 50);
    auto stats = connectedStats();
    ASSERT_EQ(stats->rowCounts[GameStats::VIEW_GLOBAL], 1);
    // Deleting the database under a running service makes every request fail with IOFailure: the
    // three view requests and the upload, each reported on standard error.
    fs::remove(folder + "/online.db");
    testing::internal::CaptureStderr();
    stats->requestViews();
    online->runCallbacks();
    stats->bestCombo = 30;
    stats->submitRun(100, 1, 1);
    online->runCallbacks();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR: IOFailure when requesting the globalaroundfriends leaderboards.\n"
              "ERROR: IOFailure when requesting the friends leaderboards.\n"
              "ERROR: IOFailure when requesting the global(top 10) leaderboards.\n"
              "Leaderboard didn't upload for some reason.\n");
    EXPECT_FALSE(stats->rankPending) << "no rank will come";
    EXPECT_EQ(stats->rank, 0);
    // The rows received before the failures stay as they were.
    EXPECT_EQ(stats->rowCounts[GameStats::VIEW_GLOBAL], 1);
    EXPECT_EQ(stats->globalRows[0].name, "someone");
}
