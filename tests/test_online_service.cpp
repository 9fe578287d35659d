// Local online service: asynchronous delivery, keep-best uploads, download ranges, achievements
// and every way the database can fail.
#include "TestSupport.h"
#include "platform/LocalOnlineService.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The game's own listing command, run in `folder` (which holds save/).
int runLeaderboardListing(const std::string& folder)
{
    // The binary path is built from QB_GAME_DIR before changing directory, so the path stays valid
    // after chdir.
    const std::string game = std::string(QB_GAME_DIR) + "/quillbarrow";
    // The listing runs from `folder` so the game finds save/ by a relative path; the tests expect
    // its messages to name "save/online.db" rather than an absolute path.
    if (chdir(folder.c_str()) != 0)
        return 127;
    // execl replaces the process image and returns only when it fails, so reaching the next line
    // means the game binary could not be started.
    execl(game.c_str(), "quillbarrow", "--leaderboard", static_cast<char*>(nullptr));
    return 127;
}

// One downloaded leaderboard entry, flattened so tests can compare plain values; details keeps at
// most six values.
struct Row {
    UserId user;
    int32_t rank;
    int32_t score;
    std::vector<int32_t> details;
};

// Fixture whose tests each work in their own scratch folder; its helpers drive the service and
// pump its callbacks so a test reads results as plain return values.
class OnlineFolder : public ::testing::Test {
protected:
    // Clearing the offline variable keeps a setting from the surrounding environment from making
    // every init() fail.
    OnlineFolder() { unsetenv(LocalOnlineService::OFFLINE_ENV); }

    // An empty `where` means the fixture folder. A failed init is reported through EXPECT_TRUE,
    // but the service is still returned so the test can go on.
    std::unique_ptr<LocalOnlineService> start(const std::string& user = "tester", const std::string& where = "")
    {
        auto service = std::make_unique<LocalOnlineService>(where.empty() ? folder : where);
        service->setLocalUserName(user);
        EXPECT_TRUE(service->init());
        return service;
    }

    // Returns 0 when the result reports an I/O failure or no such board, so callers can test the
    // handle alone.
    LeaderboardHandle findEndless(LocalOnlineService& service)
    {
        // The slot and `board` must outlive runCallbacks(), because the handler writes to `board`
        // by reference during the pump.
        CallResult<LeaderboardFindResult> slot;
        LeaderboardHandle board = 0;
        slot.set(&service, service.findLeaderboard("Endless"),
                 [&](const LeaderboardFindResult& r, bool io) { board = (!io && r.found) ? r.board : 0; });
        service.runCallbacks();
        return board;
    }

    // Uploads and pumps; the result, or nothing when no result came.
    std::optional<std::pair<LeaderboardScoreUploaded, bool>> upload(LocalOnlineService& service, LeaderboardHandle board,
                                                                      int32_t score, std::vector<int32_t> details = {})
    {
        // Every upload uses KeepBest. For empty details, data() may be null, and it is paired with
        // a count of 0.
        CallResult<LeaderboardScoreUploaded> slot;
        std::optional<std::pair<LeaderboardScoreUploaded, bool>> got;
        slot.set(&service,
                 service.uploadLeaderboardScore(board, UploadMethod::KeepBest, score, details.data(),
                                                static_cast<int>(details.size())),
                 [&](const LeaderboardScoreUploaded& r, bool io) { got = std::make_pair(r, io); });
        // `got` stays empty when the pump delivers nothing, so a missing result can be told apart
        // from one that reports failure.
        service.runCallbacks();
        return got;
    }

    // Downloads a range and copies the rows out during the handler; `ioFailure`, when given,
    // receives the handler's I/O flag.
    std::vector<Row> download(LocalOnlineService& service, LeaderboardHandle board, LeaderboardRequest kind, int start,
                              int end, bool* ioFailure = nullptr)
    {
        CallResult<LeaderboardScoresDownloaded> slot;
        std::vector<Row> rows;
        bool delivered = false;
        slot.set(&service, service.downloadLeaderboardEntries(board, kind, start, end),
                 [&](const LeaderboardScoresDownloaded& r, bool io) {
                     delivered = true;
                     if (ioFailure)
                         *ioFailure = io;
                     // The entries are read inside the handler, because the downloaded rows can no
                     // longer be looked up once their result has been delivered.
                     for (int i = 0; i < r.entryCount; ++i) {
                         LeaderboardEntry e;
                         // Zeroed so unused detail slots read as 0. The copy keeps
                         // min(detailCount, 6) values, so an entry with more details still yields
                         // six.
                         int32_t d[6] = {};
                         EXPECT_TRUE(service.getDownloadedLeaderboardEntry(r.entries, i, e, d, 6));
                         rows.push_back({e.user, e.globalRank, e.score,
                                         std::vector<int32_t>(d, d + std::min(e.detailCount, 6))});
                     }
                 });
        service.runCallbacks();
        // Every download here is expected to produce a result in this one pump, even when it holds
        // no rows.
        EXPECT_TRUE(delivered);
        return rows;
    }

    // Runs SQL on the database beside the service, as another program (or a hand edit) would.
    void sql(const std::string& statements, const std::string& where = "")
    {
        // A second, independent SQLite connection to online.db, with the same folder default as
        // start().
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(((where.empty() ? folder : where) + "/online.db").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
        // sqlite3_free accepts a null pointer, so this is correct whether or not sqlite3_exec set
        // an error message.
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // A score row written straight into the file: any 64-bit score, sequence number and detail bytes.
    void insertRaw(const std::string& where, UserId user, int64_t score, int64_t seq, const std::vector<int32_t>& details,
                   size_t padding = 0)
    {
        // Details are packed as 4 little-endian bytes each, followed by `padding` zero bytes. For
        // example, 258 becomes 02 01 00 00.
        std::vector<uint8_t> bytes(details.size() * 4 + padding, 0);
        for (size_t i = 0; i < details.size(); ++i)
            for (size_t b = 0; b < 4; ++b)
                bytes[i * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(details[i]) >> (8 * b));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((where + "/online.db").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        // Values are positional: board 1, user, score, details, seq. The column order has to match
        // the table, including the hand-made one created in
        // HostileRowsRankEachUserOnceInEveryView.
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO scores VALUES(1, ?1, ?2, ?3, ?4)", -1, &insert, nullptr), SQLITE_OK);
        sqlite3_bind_int64(insert, 1, static_cast<int64_t>(user));
        sqlite3_bind_int64(insert, 2, score);
        // An empty vector's data() may be null, and a null blob pointer binds SQL NULL, which a
        // NOT NULL details column refuses. A zero-length blob keeps the value empty but not null.
        if (bytes.empty())
            sqlite3_bind_zeroblob(insert, 3, 0);
        else
            sqlite3_bind_blob(insert, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, seq);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    // Projects the user column, keeping the rows' rank order; scores() and ranks() below do the
    // same for their columns.
    std::vector<UserId> users(const std::vector<Row>& rows)
    {
        std::vector<UserId> out;
        for (const Row& r : rows)
            out.push_back(r.user);
        return out;
    }

    std::vector<int32_t> scores(const std::vector<Row>& rows)
    {
        std::vector<int32_t> out;
        for (const Row& r : rows)
            out.push_back(r.score);
        return out;
    }

    std::vector<int32_t> ranks(const std::vector<Row>& rows)
    {
        std::vector<int32_t> out;
        for (const Row& r : rows)
            out.push_back(r.rank);
        return out;
    }

    // Members initialise in declaration order, so `scratch` exists before `folder` copies its
    // path.
    ScratchFolder scratch{"qb_online_"};
    const std::string folder = scratch.path.string();
};

} // namespace

// Results are delivered only by runCallbacks(). An unknown board name still gets a result, with
// found false. A slot stays active until its result is delivered.
TEST_F(OnlineFolder, ResultsArriveOnlyInsideThePump)
{
    auto service = start();
    CallResult<LeaderboardFindResult> endless, missing;
    int calls = 0;
    LeaderboardFindResult got, notFound;
    endless.set(service.get(), service->findLeaderboard("Endless"), [&](const LeaderboardFindResult& r, bool io) {
        ++calls;
        got = r;
        EXPECT_FALSE(io);
    });
    missing.set(service.get(), service->findLeaderboard("Nope"),
                [&](const LeaderboardFindResult& r, bool) { notFound = r; });
    EXPECT_TRUE(endless.isActive());
    EXPECT_EQ(calls, 0);
    service->runCallbacks();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(got.found);
    EXPECT_NE(got.board, 0u);
    EXPECT_FALSE(notFound.found);
    EXPECT_FALSE(endless.isActive());

    // A call made inside a handler waits for the next pump.
    CallResult<LeaderboardFindResult> outer, inner;
    // The inner call is registered while the pump is running, so that pump leaves it alone and the
    // next pump delivers it.
    bool innerDone = false;
    outer.set(service.get(), service->findLeaderboard("Endless"), [&](const LeaderboardFindResult&, bool) {
        inner.set(service.get(), service->findLeaderboard("Endless"),
                  [&](const LeaderboardFindResult&, bool) { innerDone = true; });
    });
    service->runCallbacks();
    EXPECT_FALSE(innerDone);
    service->runCallbacks();
    EXPECT_TRUE(innerDone);
    // A third pump checks that the first handler, already delivered, never fires again.
    service->runCallbacks();
    EXPECT_EQ(calls, 1);
}

// Setting a slot again replaces its earlier registration, so the first call's result is dropped. A
// slot destroyed before the pump never fires.
TEST_F(OnlineFolder, ResultSlotsReregisterAndUnregister)
{
    auto service = start();
    CallResult<LeaderboardFindResult> slot;
    std::vector<int> fired;
    const CallHandle first = service->findLeaderboard("Endless");
    slot.set(service.get(), first, [&](const LeaderboardFindResult&, bool) { fired.push_back(1); });
    slot.set(service.get(), service->findLeaderboard("Endless"),
             [&](const LeaderboardFindResult&, bool) { fired.push_back(2); });
    {
        CallResult<LeaderboardFindResult> gone;
        gone.set(service.get(), service->findLeaderboard("Endless"),
                 [&](const LeaderboardFindResult&, bool) { fired.push_back(3); });
    }
    // A slot of the wrong kind is refused.
    CallResult<LeaderboardScoreUploaded> wrongKind;
    // A handle whose result type differs from the slot's is refused, and set() returns false.
    EXPECT_FALSE(wrongKind.set(service.get(), service->findLeaderboard("Endless"), {}));
    service->runCallbacks();
    EXPECT_EQ(fired, std::vector<int>{2});

    // A slot destroyed inside its own handler, and a slot that outlives the service.
    auto selfDestroying = std::make_unique<CallResult<LeaderboardFindResult>>();
    // The handler destroys its own slot mid-delivery; the pump must cope with that.
    selfDestroying->set(service.get(), service->findLeaderboard("Endless"),
                        [&](const LeaderboardFindResult&, bool) { selfDestroying.reset(); });
    CallResult<LeaderboardFindResult> outliving;
    outliving.set(service.get(), service->findLeaderboard("Endless"), {});
    service->runCallbacks();
    EXPECT_EQ(selfDestroying, nullptr);
    // The slot is re-armed before the service goes away; afterwards it reports inactive rather
    // than waiting forever.
    outliving.set(service.get(), service->findLeaderboard("Endless"), {});
    service.reset();
    EXPECT_FALSE(outliving.isActive());
}

// KeepBest ranking against two other scores, 500 and 50, then the extremes of the score range.
TEST_F(OnlineFolder, KeepBestUploadsAndRanks)
{
    auto service = start();
    const LeaderboardHandle board = findEndless(*service);
    ASSERT_NE(board, 0u);
    service->insertScore(2, "two", 500, nullptr, 0);
    service->insertScore(3, "three", 50, nullptr, 0);

    struct Step {
        int32_t score;
        bool changed;
        int32_t previousRank, newRank;
    };
    // Trace: 100 is a first row, so previous rank 0 and new rank 2 (below 500). 60 is worse and
    // 100 only ties, so neither changes anything and both stay at 2. 700 beats 500 and takes rank
    // 1.
    const Step steps[] = {{100, true, 0, 2}, {60, false, 2, 2}, {100, false, 2, 2}, {700, true, 2, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.score);
        // The last detail repeats the score, so the final row shows which upload's details were
        // kept.
        auto result = upload(*service, board, s.score, {1, 2, 3, 4, 5, s.score});
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->second);
        EXPECT_TRUE(result->first.success);
        EXPECT_EQ(result->first.scoreChanged, s.changed);
        EXPECT_EQ(result->first.globalRankPrevious, s.previousRank);
        EXPECT_EQ(result->first.globalRankNew, s.newRank);
    }
    const auto rows = download(*service, board, LeaderboardRequest::Global, 1, 10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].user, service->localUserId());
    EXPECT_EQ(rows[0].score, 700);
    // The details of the 700 upload survive, so rejected uploads left the stored details alone.
    EXPECT_EQ(rows[0].details, (std::vector<int32_t>{1, 2, 3, 4, 5, 700}));

    // Extremes of the signed range survive the trip, and an unknown board is a plain failure.
    service->insertScore(4, "low", INT32_MIN, nullptr, 0);
    auto top = upload(*service, board, INT32_MAX, {INT32_MIN, INT32_MAX, 0, -1, 0, 0});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->first.globalRankNew, 1);
    const auto extremes = download(*service, board, LeaderboardRequest::Global, 1, 10);
    EXPECT_EQ(extremes.front().score, INT32_MAX);
    EXPECT_EQ(extremes.front().details[0], INT32_MIN);
    EXPECT_EQ(extremes.back().score, INT32_MIN);
    // A handle that names no board still delivers a result: not successful, but not an I/O failure
    // either.
    auto noBoard = upload(*service, board + 99, 5);
    ASSERT_TRUE(noBoard);
    EXPECT_FALSE(noBoard->first.success);
    EXPECT_FALSE(noBoard->second);
}

// Ranges are inclusive rank numbers for Global, and offsets around the own rank for AroundUser.
TEST_F(OnlineFolder, DownloadRanges)
{
    auto service = start();
    const LeaderboardHandle board = findEndless(*service);
    // Users 100..129 score 3000, 2990, ... so user 100+k holds rank k+1.
    for (int k = 0; k < 30; ++k)
        service->insertScore(100 + static_cast<UserId>(k), "u" + std::to_string(k), 3000 - 10 * k, nullptr, 0);

    // Nothing has been uploaded yet, so AroundUser has no centre and returns no rows. A result is
    // still delivered.
    EXPECT_TRUE(download(*service, board, LeaderboardRequest::AroundUser, -4, 5).empty()) << "no own score yet";

    struct Case {
        const char* what;
        int32_t myScore; // 0: leave as is
        LeaderboardRequest kind;
        int start, end;
        std::vector<int32_t> expected;
    };
    // The global cases run before any upload, so there are 30 rows. Start 0 behaves like 1, ranges
    // past the end are clipped, and start > end is empty. Own score 2855 ranks 16, giving 12..21.
    // Raising it to 5000 makes rank 1, so the window slides down to keep ten rows.
    const std::vector<Case> cases = {
        {"global top ten from 0", 0, LeaderboardRequest::Global, 0, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"global middle", 0, LeaderboardRequest::Global, 5, 7, {5, 6, 7}},
        {"global past the end", 0, LeaderboardRequest::Global, 29, 40, {29, 30}},
        {"global reversed", 0, LeaderboardRequest::Global, 7, 5, {}},
        {"around the middle", 2855, LeaderboardRequest::AroundUser, -4, 5, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
        {"around near the top", 5000, LeaderboardRequest::AroundUser, -4, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 0 means no upload for this case; the upload's result is not checked.
        if (c.myScore)
            upload(*service, board, c.myScore);
        EXPECT_EQ(ranks(download(*service, board, c.kind, c.start, c.end)), c.expected);
    }
    // Own score 2855 sits between 2860 (rank 15) and 2850: rank 16, centred by -4..5.
    const auto around = download(*service, board, LeaderboardRequest::AroundUser, -4, 5);
    // The last case left the own best at 5000, rank 1, so the window opens on the own row.
    EXPECT_EQ(around[0].user, service->localUserId());

    // At the bottom the window slides up to keep its size.
    {
        // A separate folder: the own score 1 ranks 31 of 31. The window -4..5 would cover 27..36,
        // so it slides up to 22..31 to keep ten rows.
        auto low = start("tester", folder + "/bottom");
        const LeaderboardHandle b = findEndless(*low);
        for (int k = 0; k < 30; ++k)
            low->insertScore(100 + static_cast<UserId>(k), "u", 3000 - 10 * k, nullptr, 0);
        upload(*low, b, 1);
        EXPECT_EQ(ranks(download(*low, b, LeaderboardRequest::AroundUser, -4, 5)),
                  (std::vector<int32_t>{22, 23, 24, 25, 26, 27, 28, 29, 30, 31}));
    }
}

// Ranks are 9000 (1), 800 (2), own 500 (3) and 100 (4). The Friends view keeps only the own row
// and friends who have scores, in rank order, and each row carries its global rank.
TEST_F(OnlineFolder, FriendsViewHoldsMeAndFriendsWithScores)
{
    auto service = start();
    const LeaderboardHandle board = findEndless(*service);
    service->insertScore(7, "stranger", 9000, nullptr, 0);
    service->insertScore(8, "pal", 800, nullptr, 0);
    service->insertScore(9, "buddy", 100, nullptr, 0);
    service->addFriend(8, "pal");
    service->addFriend(9, "buddy");
    service->addFriend(10, "no score");
    upload(*service, board, 500);

    const auto rows = download(*service, board, LeaderboardRequest::Friends, -4, 5);
    ASSERT_EQ(rows.size(), 3u);
    // The stranger with the top score is left out, and so is friend 10, who has no score.
    EXPECT_EQ(rows[0].user, 8u);
    EXPECT_EQ(rows[0].rank, 2);
    EXPECT_EQ(rows[1].user, service->localUserId());
    EXPECT_EQ(rows[2].user, 9u);
    EXPECT_EQ(service->getFriendRelationship(8), FRIEND_RELATIONSHIP_FRIEND);
    EXPECT_EQ(service->getFriendRelationship(7), 0);
    EXPECT_EQ(service->getFriendPersonaName(9), "buddy");
    // Unknown ids get a fixed placeholder name, and the local id resolves to the local user name.
    EXPECT_EQ(service->getFriendPersonaName(12345), "[unknown]");
    EXPECT_EQ(service->getFriendPersonaName(service->localUserId()), "tester");
}

// `entries` is kept past its handler, and every lookup after delivery fails, including a negative
// index.
TEST_F(OnlineFolder, DownloadedRowsLiveOnlyDuringTheirResult)
{
    auto service = start();
    const LeaderboardHandle board = findEndless(*service);
    service->insertScore(2, "two", 5, nullptr, 0);
    CallResult<LeaderboardScoresDownloaded> slot;
    EntriesHandle entries = 0;
    slot.set(service.get(), service->downloadLeaderboardEntries(board, LeaderboardRequest::Global, 1, 10),
             [&](const LeaderboardScoresDownloaded& r, bool) { entries = r.entries; });
    service->runCallbacks();
    LeaderboardEntry e;
    EXPECT_FALSE(service->getDownloadedLeaderboardEntry(entries, 0, e, nullptr, 0));
    EXPECT_FALSE(service->getDownloadedLeaderboardEntry(entries, -1, e, nullptr, 0));
}

// Achievements count only once stored. An unknown name is refused and writes to stderr. Here the
// service is destroyed with ULTRA_COMBO staged but not stored, and the reopened service does not
// report it.
TEST_F(OnlineFolder, AchievementsPersistWithTheirFirstUnlockTime)
{
    {
        auto service = start();
        EXPECT_TRUE(service->setAchievement("STORY_COMPLETE"));
        EXPECT_FALSE(service->isAchievementUnlocked("STORY_COMPLETE")) << "only stored stats count";
        EXPECT_TRUE(service->storeStats());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(service->setAchievement("NOT_AN_ACHIEVEMENT"));
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
        service->setAchievement("ULTRA_COMBO"); // set but never stored: lost
    }
    auto service = start();
    int64_t firstTime = 0;
    ASSERT_TRUE(service->isAchievementUnlocked("STORY_COMPLETE", &firstTime));
    EXPECT_GT(firstTime, 0);
    EXPECT_FALSE(service->isAchievementUnlocked("ULTRA_COMBO"));
    // Unlocked an hour ago, so that unlocking again now would give it a different time.
    sql("UPDATE achievements SET unlocked_at = unlocked_at - 3600");
    firstTime -= 3600;
    service->setAchievement("STORY_COMPLETE");
    EXPECT_TRUE(service->storeStats());
    int64_t again = 0;
    service->isAchievementUnlocked("STORY_COMPLETE", &again);
    // Setting and storing an achievement that is already unlocked keeps its first unlock time.
    EXPECT_EQ(again, firstTime);
    ASSERT_EQ(service->unlockedAchievements().size(), 1u);
    // The listing line starts with the name followed by two spaces.
    EXPECT_EQ(service->listAchievements().rfind("STORY_COMPLETE  ", 0), 0u);

    // Another login on the same machine has achievements of its own.
    service.reset();
    auto other = start("someone else");
    // A second user name gets a different id on the same database, and starts with no
    // achievements. Two services are open on the file at this point.
    EXPECT_NE(other->localUserId(), start("tester")->localUserId());
    EXPECT_EQ(other->listAchievements(), "No achievements unlocked.\n");
}

// flush() delivers waiting results, including the upload registered inside the find's handler,
// within the one call. shutdown() then stores the staged achievement, so both appear after a
// restart.
TEST_F(OnlineFolder, TheWayOutRunsWaitingCallsAndStoresStagedAchievements)
{
    {
        auto service = start();
        // The game's chain, caught by a stop signal before the next pump: a find whose result
        // uploads the run's score, and an achievement set but not yet stored.
        CallResult<LeaderboardFindResult> find;
        CallResult<LeaderboardScoreUploaded> uploaded;
        bool uploadDelivered = false;
        find.set(service.get(), service->findLeaderboard("Endless"), [&](const LeaderboardFindResult& r, bool) {
            uploaded.set(service.get(), service->uploadLeaderboardScore(r.board, UploadMethod::KeepBest, 1234, nullptr, 0),
                         [&](const LeaderboardScoreUploaded&, bool) { uploadDelivered = true; });
        });
        service->setAchievement("ULTRA_COMBO");
        service->flush();
        EXPECT_TRUE(uploadDelivered);
        service->shutdown();
    }
    auto service = start();
    EXPECT_TRUE(service->isAchievementUnlocked("ULTRA_COMBO"));
    const std::vector<Row> rows = download(*service, findEndless(*service), LeaderboardRequest::Global, 1, 10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].score, 1234);
}

// Offline mode, by flag or by the environment variable.
TEST_F(OnlineFolder, OfflineByFlagOrEnvironment)
{
    {
        // An offline service fails init, hands out handle 0, refuses achievements and tolerates
        // pumping and shutdown. It never creates online.db.
        LocalOnlineService service(folder);
        service.setOfflineFlag(true);
        EXPECT_FALSE(service.init());
        EXPECT_EQ(service.findLeaderboard("Endless"), 0u);
        EXPECT_FALSE(service.setAchievement("STORY_COMPLETE"));
        service.runCallbacks();
        service.shutdown();
        EXPECT_FALSE(fs::exists(folder + "/online.db"));
    }
    struct Case {
        const char* value;
        bool starts;
    };
    // "1" means offline; "0" and an empty value both start normally.
    for (const Case c : {Case{"1", false}, Case{"0", true}, Case{"", true}}) {
        SCOPED_TRACE(c.value);
        setenv(LocalOnlineService::OFFLINE_ENV, c.value, 1);
        LocalOnlineService service(folder);
        EXPECT_EQ(service.init(), c.starts);
    }
    // Removed again so later tests in this process start online.
    unsetenv(LocalOnlineService::OFFLINE_ENV);
}

// Overlay events are queued by post and handed out in posting order during the pump. A listener
// destroyed before the pump receives nothing; `active` is recorded as 1 or 0.
TEST_F(OnlineFolder, OverlayCallbackDeliveredInThePump)
{
    auto service = start();
    std::vector<int> seen;
    OverlayCallback listener;
    listener.set(service.get(), [&](const GameOverlayActivated& e) { seen.push_back(e.active); });
    {
        OverlayCallback gone;
        gone.set(service.get(), [&](const GameOverlayActivated&) { seen.push_back(99); });
    }
    service->postOverlayActivated(true);
    service->postOverlayActivated(false);
    EXPECT_TRUE(seen.empty());
    service->runCallbacks();
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
    EXPECT_EQ(GameOverlayActivated::CALLBACK_ID, 331);
}

// Each case gets its own numbered subfolder containing an 80-byte `data` file. The file's size
// afterwards shows that a failed start wrote nothing there.
TEST_F(OnlineFolder, UnusableDatabaseFailsStartWithoutTouchingTheSave)
{
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> prepare; // returns the service folder
        const char* said;
    };
    const Case cases[] = {
        {"corrupt file",
         [](const std::string& dir) {
             // 4096 bytes that are not a database file must be reported as damaged.
             std::ofstream(dir + "/online.db") << std::string(4096, 'x');
             return dir;
         },
         "the leaderboard database is damaged: "},
        {"database path is a folder",
         [](const std::string& dir) {
             // A folder at the database path must be reported as unusable rather than damaged.
             fs::create_directories(dir + "/online.db");
             return dir;
         },
         "the leaderboard database can't be used: "},
        {"folder below a plain file",
         [](const std::string& dir) {
             std::ofstream(dir + "/plain") << "x";
             // The service folder lies below a regular file, so it cannot be created.
             return dir + "/plain/save";
         },
         "the leaderboard database can't be used: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = folder + "/" + std::to_string(&c - cases);
        fs::create_directories(dir);
        std::ofstream(dir + "/data") << std::string(80, '\1');
        const std::string serviceFolder = c.prepare(dir);
        testing::internal::CaptureStderr();
        LocalOnlineService service(serviceFolder);
        EXPECT_FALSE(service.init());
        const std::string err = testing::internal::GetCapturedStderr();
        // Exactly one line on stderr, holding the case's message, the database path and an opening
        // parenthesis.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.said + service.databasePath() + " ("), std::string::npos) << err;
        // After a failed start the service hands out handle 0, and pumping it is harmless.
        EXPECT_EQ(service.findLeaderboard("Endless"), 0u);
        service.runCallbacks();
        EXPECT_EQ(fs::file_size(dir + "/data"), 80u);
    }
}

// A writer first creates the board and one score. read-only mode must be set before init().
TEST_F(OnlineFolder, ReadOnlyDatabaseTurnsWritesIntoIoFailures)
{
    {
        auto writer = start();
        findEndless(*writer);
        writer->insertScore(2, "two", 5, nullptr, 0);
    }
    LocalOnlineService service(folder);
    service.setLocalUserName("tester");
    service.setReadOnly(true);
    ASSERT_TRUE(service.init());
    const LeaderboardHandle board = findEndless(service);
    ASSERT_NE(board, 0u);
    // Writes come back as I/O failures (io true, success false), and storing stats fails, while
    // reads and the listing still work.
    auto result = upload(service, board, 10);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->second);
    EXPECT_FALSE(result->first.success);
    service.setAchievement("HARD_COMPLETE");
    EXPECT_FALSE(service.storeStats());
    EXPECT_EQ(download(service, board, LeaderboardRequest::Global, 1, 10).size(), 1u) << "reading still works";
    // The listing format is "rank. name  score", with two spaces before the score.
    EXPECT_EQ(service.listLeaderboard(), "1. two  5\n");

    // A read-only open of a folder without a database cannot start.
    LocalOnlineService empty(folder + "/nothing-here");
    empty.setReadOnly(true);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(empty.init());
    testing::internal::GetCapturedStderr();
}

TEST_F(OnlineFolder, WriteProtectedDatabaseFileFailsStart)
{
    // Root ignores permission bits, so the 0444 file would still open for writing.
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    // Creates online.db, then closes it before the mode change.
    start().reset();
    chmod((folder + "/online.db").c_str(), 0444);
    testing::internal::CaptureStderr();
    LocalOnlineService service(folder);
    EXPECT_FALSE(service.init());
    testing::internal::GetCapturedStderr();
}

// Another connection holds an exclusive transaction. Uploads and storeStats fail as I/O, while
// downloads still report no I/O failure.
TEST_F(OnlineFolder, LockedOrDeletedDatabaseGivesIoFailureResults)
{
    auto service = start();
    const LeaderboardHandle board = findEndless(*service);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/online.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto locked = upload(*service, board, 10);
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->second);
    bool io = true;
    download(*service, board, LeaderboardRequest::Global, 1, 10, &io);
    EXPECT_FALSE(io) << "reading goes on beside another writer";
    service->setAchievement("HARD_COMPLETE");
    EXPECT_FALSE(service->storeStats());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // After the rollback, uploads work again, and the achievement staged during the lock is stored
    // by the next storeStats.
    auto unlocked = upload(*service, board, 10);
    ASSERT_TRUE(unlocked);
    EXPECT_FALSE(unlocked->second);
    EXPECT_TRUE(service->storeStats()) << "the staged achievement waited for the lock";
    EXPECT_TRUE(service->isAchievementUnlocked("HARD_COMPLETE"));

    // The file is deleted under a running service; both upload and find then report I/O failures.
    fs::remove(folder + "/online.db");
    auto deleted = upload(*service, board, 20);
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(deleted->second);
    CallResult<LeaderboardFindResult> find;
    bool findIo = false;
    find.set(service.get(), service->findLeaderboard("Endless"), [&](const LeaderboardFindResult&, bool f) { findIo = f; });
    service->runCallbacks();
    EXPECT_TRUE(findIo);
}

// shutdown() drops every pending call at once. Its slots go inactive, later pumps deliver nothing,
// and the service reports it is no longer running.
TEST_F(OnlineFolder, ShutdownDropsPendingCalls)
{
    auto service = start();
    CallResult<LeaderboardFindResult> slot;
    bool fired = false;
    slot.set(service.get(), service->findLeaderboard("Endless"), [&](const LeaderboardFindResult&, bool) { fired = true; });
    service->shutdown();
    EXPECT_FALSE(slot.isActive());
    service->runCallbacks();
    EXPECT_FALSE(fired);
    EXPECT_FALSE(service->isRunning());
}

// An empty board gives a fixed sentence. The escape character and the newline in a name each
// become '?', and details follow the score separated by spaces.
TEST_F(OnlineFolder, ListingsAreTerminalSafe)
{
    auto service = start();
    EXPECT_EQ(service->listLeaderboard(), "No scores on Endless.\n");
    const int32_t details[6] = {30, 1, 2, 65, 100, 600};
    service->insertScore(2, "evil\x1b[2Jname\n", 1234, details, 6);
    EXPECT_EQ(service->listLeaderboard(), "1. evil?[2Jname?  1234 30 1 2 65 100 600\n");
}

// The same hostile rows go into the game's own table and into one without a key. The sequence
// number orders equal scores, and the user's rows are replaced rather than added.
TEST_F(OnlineFolder, HostileRowsRankEachUserOnceInEveryView)
{
    for (const bool keyed : {true, false}) {
        // The game's own file, or a hand-made one whose scores table has no key, so that one
        // user can hold several rows.
        SCOPED_TRACE(keyed ? "the game's table" : "a table without a key");
        const std::string where = folder + (keyed ? "/keyed" : "/loose");
        fs::create_directories(where);
        if (!keyed)
            sql("CREATE TABLE scores(board INTEGER NOT NULL, user INTEGER NOT NULL, score INTEGER NOT NULL, "
                "details BLOB NOT NULL, seq INTEGER NOT NULL)",
                where);
        auto service = start("tester", where);
        const LeaderboardHandle board = findEndless(*service);
        // insertRaw always writes board 1, so the Endless handle has to be 1.
        ASSERT_EQ(board, 1u);
        const UserId me = service->localUserId();
        for (const auto& [user, name] : std::vector<std::pair<UserId, std::string>>{{2, "two"}, {3, "three"}, {4, "four"}})
            service->addFriend(user, name);
        for (const auto& [user, name] :
             std::vector<std::pair<UserId, std::string>>{{5, "five"}, {6, "six"}, {7, "seven"}, {8, "eight"}, {9, "nine"}})
            service->addUser(user, name);
        // In the keyless table, user 2 gets a second, worse row; only the 700 row may rank.
        insertRaw(where, 2, 700, 1, {});
        if (!keyed)
            insertRaw(where, 2, 300, 2, {}); // a friend twice: the better row counts, once
        insertRaw(where, 9, 500, 40, {}); // equal scores: the one set earlier first...
        insertRaw(where, 4, 500, 50, {}); // ...and with equal sequence numbers, the row written first
        insertRaw(where, 3, 500, 50, {});
        // Scores outside the 32-bit range are reported as INT32_MAX and INT32_MIN, as the expected
        // scores show.
        insertRaw(where, 5, 5000000000LL, 3, {});
        insertRaw(where, 6, -5000000000LL, 4, {});
        insertRaw(where, 7, -7, 5, {});
        // Six details followed by a megabyte of zero bytes; only the first six values are read
        // back.
        insertRaw(where, 8, 100, 6, {1, 2, 3, 4, 5, 6}, 1 << 20); // a megabyte of details
        ASSERT_TRUE(upload(*service, board, 400));
        // KeepBest raises the own row from 400 to 450; the global view still holds the own user
        // once.
        ASSERT_TRUE(upload(*service, board, 450)); // replaces the own row, never adds one

        const auto global = download(*service, board, LeaderboardRequest::Global, 1, 10);
        // Equal 500s run 9 (seq 40) then 4 and 3 (both seq 50, in insertion order). The own 450
        // ranks 6, below them.
        EXPECT_EQ(users(global), (std::vector<UserId>{5, 2, 9, 4, 3, me, 8, 7, 6}));
        EXPECT_EQ(ranks(global), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(scores(global), (std::vector<int32_t>{INT32_MAX, 700, 500, 500, 500, 450, 100, -7, INT32_MIN}));

        const auto friends = download(*service, board, LeaderboardRequest::Friends, -4, 5);
        // Friends 2, 4 and 3 plus the own row, each with its global rank.
        EXPECT_EQ(users(friends), (std::vector<UserId>{2, 4, 3, me}));
        EXPECT_EQ(ranks(friends), (std::vector<int32_t>{2, 4, 5, 6}));
        const auto around = download(*service, board, LeaderboardRequest::AroundUser, -4, 5);
        // The own rank 6 with -4..5 covers at most ten rows, which takes in all nine, so
        // AroundUser matches Global.
        EXPECT_EQ(users(around), users(global));
        EXPECT_EQ(ranks(around), ranks(global));
        ASSERT_EQ(global.size(), 9u);
        EXPECT_EQ(global[6].details, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));

        // Names come from addUser and addFriend. Each line lists rank, name, clamped score and
        // details.
        EXPECT_EQ(service->listLeaderboard(), "1. five  2147483647\n"
                                              "2. two  700\n"
                                              "3. nine  500\n"
                                              "4. four  500\n"
                                              "5. three  500\n"
                                              "6. tester  450\n"
                                              "7. eight  100 1 2 3 4 5 6\n"
                                              "8. seven  -7\n"
                                              "9. six  -2147483648\n");
    }
}

// Names in the listing are cut to 40 characters plus "...", and problem bytes become '?'. The
// exact results are given in the cases.
TEST_F(OnlineFolder, ListingCutsLongNamesAndShowsNothingATerminalActsOn)
{
    auto service = start();
    const struct {
        std::string name, shown;
    } cases[] = {
        {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},
        {"csi\xC2\x9B" "2J", "csi?2J"},          // C1 control
        {"abc\xE2\x80\xAE" "fed", "abc?fed"},     // right-to-left override
        {"bad\xFF\xC3", "bad??"},                // not UTF-8
        {"long\xC0\xAF", "long??"},              // overlong form of "/"
        {std::string(3000, 'n'), std::string(40, 'n') + "..."},
    };
    std::string expected;
    int32_t score = 1000;
    for (const auto& c : cases) {
        // User ids start at 100 and run in case order. Scores fall from 999, so each case's
        // listing rank is its index plus 1.
        const auto user = static_cast<UserId>(100 + (&c - cases));
        service->insertScore(user, c.name, --score, nullptr, 0);
        expected += std::to_string(&c - cases + 1) + ". " + c.shown + "  " + std::to_string(score) + "\n";
    }
    EXPECT_EQ(service->listLeaderboard(), expected);

    // Only the six details the game writes are listed.
    const std::vector<int32_t> many(LEADERBOARD_DETAILS_MAX, 7);
    service->insertScore(2, "many", 5000, many.data(), static_cast<int>(many.size()));
    EXPECT_EQ(service->listLeaderboard().substr(0, 26), "1. many  5000 7 7 7 7 7 7\n");
}

// Two ways to make the database read-only: protect the file, or protect its folder. In both,
// starting fails with a fixed message, while the game's listing still prints.
TEST_F(OnlineFolder, ReadOnlyDatabaseSaysSoAndStillLists)
{
    struct Case {
        const char* what;
        mode_t file, folder;
    };
    const Case cases[] = {{"write-protected file", 0444, 0777}, {"read-only folder", 0666, 0555}};
    // Lets a child running as another user enter the scratch folder.
    chmod(folder.c_str(), 0755); // an unprivileged child walks through it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string game = folder + "/" + std::to_string(&c - cases);
        const std::string save = game + "/save";
        {
            auto writer = start("tester", save);
            findEndless(*writer);
            writer->insertScore(2, "two", 5, nullptr, 0);
        }
        chmod((save + "/online.db").c_str(), c.file);
        chmod(save.c_str(), c.folder);
        // An empty result from either child makes the test skip, as the message below says.
        const auto started = runChild(
            [&] {
                LocalOnlineService service(save);
                service.setLocalUserName("tester");
                return service.init() ? 0 : 1;
            },
            true);
        const auto listed = runChild([&] { return runLeaderboardListing(game); }, true);
        // Write permission is restored on the save folder before any early exit.
        chmod(save.c_str(), 0755);
        if (!started || !listed)
            GTEST_SKIP() << "running as root without a way to become an unprivileged user";
        EXPECT_EQ(started->status, 1);
        // The starting child names the absolute database path. The listing child ran from the game
        // folder, so its warning names "save/online.db", and it still prints the rows with status
        // 0.
        EXPECT_EQ(started->err, "quillbarrow: the leaderboard database is read-only: " + save +
                                    "/online.db (make it and its folder writable to keep new scores and achievements)\n");
        EXPECT_EQ(listed->status, 0) << listed->err;
        EXPECT_EQ(listed->out, "1. two  5\n");
        EXPECT_NE(listed->err.find("the leaderboard database is read-only: save/online.db"), std::string::npos)
            << listed->err;
    }
}

// A second connection holds an exclusive transaction while the game's own service is still open.
TEST_F(OnlineFolder, LockedDatabaseSaysSoAndStillLists)
{
    const std::string save = folder + "/save";
    auto running = start("tester", save);
    findEndless(*running);
    running->insertScore(2, "two", 5, nullptr, 0);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((save + "/online.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    LocalOnlineService blocked(save);
    blocked.setLocalUserName("tester");
    testing::internal::CaptureStderr();
    // A new service's init fails with the "locked by another program" message, yet the listing
    // still prints with status 0.
    EXPECT_FALSE(blocked.init());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quillbarrow: the leaderboard database is locked by another program: " + save +
                  "/online.db (close that program, then start the game again)\n");
    const auto listed = runChild([&] { return runLeaderboardListing(folder); }, false);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->status, 0) << listed->err;
    EXPECT_EQ(listed->out, "1. two  5\n");
    EXPECT_NE(listed->err.find("locked by another program: save/online.db"), std::string::npos) << listed->err;

    // A lock that keeps readers out as well (taken once the game's connection is gone): nothing
    // to list, and the listing says why.
    running.reset();
    // In SQLite's exclusive locking mode, a connection keeps its lock after committing a write.
    // Readers are then shut out too, so the listing prints nothing and exits with status 1.
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK; PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                  "INSERT INTO users VALUES(77, 'lock'); COMMIT",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto shut = runChild([&] { return runLeaderboardListing(folder); }, false);
    ASSERT_TRUE(shut);
    EXPECT_EQ(shut->status, 1);
    EXPECT_EQ(shut->out, "");
    EXPECT_NE(shut->err.find("locked by another program: save/online.db"), std::string::npos) << shut->err;
    sqlite3_close(other);
}

TEST_F(OnlineFolder, DamagedScoresEndTheListingWithAMessage)
{
    const std::string save = folder + "/save";
    // Root page number of the scores table, as recorded in sqlite_master.
    int64_t scoresPage = 0;
    {
        auto writer = start("tester", save);
        findEndless(*writer);
        writer->insertScore(2, "two", 5, nullptr, 0);
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((save + "/online.db").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'scores'", -1, &query, nullptr);
        ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
        scoresPage = sqlite3_column_int64(query, 0);
        sqlite3_finalize(query);
        sqlite3_close(db);
    }
    // The scores' page is overwritten; the rest of the file, and so the start, is fine.
    constexpr long PAGE_SIZE = 4096;
    {
        std::fstream file(save + "/online.db", std::ios::in | std::ios::out | std::ios::binary);
        // SQLite page numbers start at 1, hence page − 1. The offset assumes 4096-byte pages; the
        // whole page is overwritten with 0xFF bytes.
        file.seekp((scoresPage - 1) * PAGE_SIZE);
        file << std::string(PAGE_SIZE, '\xFF');
    }
    auto service = start("tester", save);
    bool complete = true;
    testing::internal::CaptureStderr();
    // A damaged scores table yields an empty listing rather than the "No scores" sentence.
    // `complete` is set false, and a single message goes to stderr.
    EXPECT_EQ(service->listLeaderboard(LocalOnlineService::ENDLESS_BOARD, &complete), "") << "not \"No scores\"";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quillbarrow: the leaderboard database is damaged: " + save +
                  "/online.db (move it aside; the game makes a new one at its next start)\n");
    EXPECT_FALSE(complete);
    // The service is closed before the listing child runs; the child exits with status 1.
    service.reset();
    const auto listed = runChild([&] { return runLeaderboardListing(folder); }, false);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->status, 1);
}
