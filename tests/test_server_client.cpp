// The game's client of the leaderboard server, against a real quillboard on a throwaway cluster
// (scripts/leaderboard-dev, through tests/server/QuillboardFixture.h) and against small fake
// servers that misbehave. Slow: the cluster takes seconds to make.
#include "LeaderboardCases.h"
#include "OnlineViews.h"
#include "TestSupport.h"
#include "platform/OnlineRules.h"
#include "platform/ServerOnlineService.h"
#include "server/QuillboardFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using nlohmann::json;
using online_views::pumpUntil;

// The parse runs with exceptions turned off (the third argument is false), so a missing or
// malformed file gives a discarded value instead of throwing, and callers check the shape they
// expect.
json readJson(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return json::parse(file, nullptr, false);
}

// Each test talks to the fixture's leaderboard server, to an extra server process, or to a fake
// server started inside the test.
class ServerClient : public quillboard_test::Quillboard {
protected:
    void SetUp() override
    {
        // The variable named by OnlineService::OFFLINE_ENV is removed before the server fixture
        // starts, so a value left in the test's environment cannot carry into the services these
        // tests make.
        unsetenv(OnlineService::OFFLINE_ENV);
        Quillboard::SetUp();
    }

    // A client in its own save folder, registered as `name`.
    std::unique_ptr<ServerOnlineService> player(const std::string& folder, const std::string& name,
                                                const std::string& url = quillboard_test::DevLeaderboard::url)
    {
        // The name is set before init so that the registration init starts already carries it.
        auto service = std::make_unique<ServerOnlineService>(folder, url);
        service->setLocalUserName(name);
        EXPECT_TRUE(service->init());
        // A user id of 0 means not yet registered, so callbacks are pumped until it changes.
        // EXPECT rather than ASSERT lets the service still be returned, and the caller's own
        // checks then report what failed.
        EXPECT_TRUE(pumpUntil(*service, [&] { return service->localUserId() != 0; })) << "never registered";
        return service;
    }
};

TEST_F(ServerClient, TheSharedTableGivesTheSameViewsAsTheLocalService)
{
    // These are the same cases the local service is checked against, so both services must build
    // identical global, around-me and friends views from them.
    for (const leaderboard_cases::Case& c : leaderboard_cases::cases()) {
        SCOPED_TRACE(c.what);
        // The board is emptied for each case, so no case sees scores left by an earlier one.
        quillboard_test::emptyBoard();
        ScratchFolder folder("qb-server-cases-");
        std::map<std::string, std::string> names(c.players.begin(), c.players.end());
        std::map<std::string, quillboard_test::Registered> others;
        // Only the local player goes through the client under test. The other players are
        // registered straight through the fixture, and their tokens and friend codes are kept by
        // case key.
        for (const auto& [key, name] : c.players)
            if (key != c.me)
                others[key] = quillboard_test::registerPlayer(name);
        auto me = player(folder.path.string(), names[c.me]);
        for (const std::string& key : c.friendsOfMe) {
            std::string message;
            ASSERT_TRUE(me->addFriendByCode(others[key].code, message)) << message;
        }
        // A handle of 0 means the board was not found, and every upload and view below would fail
        // with it.
        const LeaderboardHandle board = online_views::findEndless(*me);
        ASSERT_NE(board, 0u);
        for (const leaderboard_cases::Upload& upload : c.uploads) {
            if (upload.player != c.me) {
                // Other players' scores are posted raw with their own tokens, and the details are
                // widened to int32 for the request body. The local player's scores go through the
                // client so that its upload path is the one tested.
                const quillboard_test::Reply reply = quillboard_test::upload(
                    others[upload.player].token, upload.score,
                    std::vector<int32_t>(upload.details.begin(), upload.details.end()));
                ASSERT_EQ(reply.status, 200) << reply.body.dump();
            } else {
                EXPECT_TRUE(online_views::upload(*me, board, upload.score, upload.details).success);
            }
        }
        const online_views::Views views = online_views::gameViews(*me, board);
        EXPECT_EQ(views.global, c.global);
        EXPECT_EQ(views.around, c.around);
        EXPECT_EQ(views.friends, c.friends);
        // An empty outbox shows that every upload made through the client reached the server
        // rather than being kept for later.
        EXPECT_EQ(me->outboxSize(), 0u);
    }
}

TEST_F(ServerClient, AnUploadCutOffByAServerKilledMidwayIsDeliveredAfterItsRestart)
{
    ScratchFolder folder("qb-outbox-");
    // The first detail is the run's value, 9 here, and the server row is checked for it after the
    // restart.
    const leaderboard_cases::Details details = leaderboard_cases::run(9);
    {
        quillboard_test::ExtraServer server({});
        ASSERT_FALSE(server.url.empty());
        auto me = player(folder.path.string(), "Kit", server.url);
        const LeaderboardHandle board = online_views::findEndless(*me);
        // The server takes the connection but never answers, then dies with the upload on the wire.
        server.signal(SIGSTOP);
        LeaderboardScoreUploaded answer;
        bool answered = false;
        CallResult<LeaderboardScoreUploaded> slot;
        // The callback ignores its I/O-failure flag, because this test checks the upload's own
        // result fields. The count of 6 is the length of the details array.
        slot.set(me.get(), me->uploadLeaderboardScore(board, UploadMethod::KeepBest, 777, details.data(), 6),
                 [&](const LeaderboardScoreUploaded& result, bool) {
                     answer = result;
                     answered = true;
                 });
        // The upload is written to the outbox when it is asked for, before any request goes out.
        EXPECT_EQ(me->outboxSize(), 1u) << "in the outbox before anything is sent";
        // The pause gives the worker time to put the request on the wire before the kill cuts the
        // connection.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        server.signal(SIGKILL);
        ASSERT_TRUE(pumpUntil(*me, [&] { return answered; }));
        // A cut connection makes the upload count as kept rather than failed. Its rank stays 0
        // because the server never stored it.
        EXPECT_TRUE(answer.success) << "kept for later, not failed";
        EXPECT_EQ(answer.globalRankNew, 0) << "no rank until the server has it";
        EXPECT_EQ(me->link(), OnlineService::Link::Offline);
        // Flush and shutdown happen inside the scope, so the outbox file read below is complete
        // before it is checked.
        me->flush();
        me->shutdown();
    }
    const json outbox = readJson(folder.path / ServerOnlineService::OUTBOX_FILE);
    ASSERT_TRUE(outbox.is_array());
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0]["score"], 777);

    quillboard_test::ExtraServer restarted({});
    // No name is set here. The service starts from what the earlier service left in the folder,
    // and the server row below carries the earlier name.
    auto me = std::make_unique<ServerOnlineService>(folder.path.string(), restarted.url);
    ASSERT_TRUE(me->init());
    ASSERT_TRUE(pumpUntil(*me, [&] { return me->outboxSize() == 0; })) << "the outbox goes at the next start";
    // The board is read straight from the server through the fixture's request helper, so the
    // check does not depend on the client's view.
    const quillboard_test::Reply board = quillboard_test::request("GET", "/v1/boards/Endless/global?from=1&to=10");
    ASSERT_EQ(board.body["rows"].size(), 1u);
    EXPECT_EQ(board.body["rows"][0]["name"], "Kit");
    EXPECT_EQ(board.body["rows"][0]["score"], 777);
    EXPECT_EQ(board.body["rows"][0]["details"][0], 9);
}

TEST_F(ServerClient, AnOfflineStartShowsTheLastViewKeptAndKeepsItsScores)
{
    ScratchFolder folder("qb-cache-");
    std::vector<leaderboard_cases::Row> seen;
    {
        auto me = player(folder.path.string(), "Ada");
        const LeaderboardHandle board = online_views::findEndless(*me);
        online_views::upload(*me, board, 500, leaderboard_cases::run(4));
        quillboard_test::upload(quillboard_test::registerPlayer("Bo").token, 900);
        // Both rows are captured while the server is reachable: the client's own score of 500 and
        // the other player's 900.
        seen = online_views::view(*me, board, LeaderboardRequest::Global, 0, 10).rows;
        ASSERT_EQ(seen.size(), 2u);
        me->shutdown();
    }
    // Nothing listens on port 1.
    ServerOnlineService offline(folder.path.string(), "http://127.0.0.1:1");
    ASSERT_TRUE(offline.init());
    const LeaderboardHandle board = online_views::findEndless(offline);
    const online_views::View view = online_views::view(offline, board, LeaderboardRequest::Global, 0, 10);
    // The view has no I/O failure and matches the captured rows, because it is served from what
    // the earlier service kept in the folder.
    EXPECT_FALSE(view.ioFailure);
    EXPECT_EQ(view.rows, seen);
    EXPECT_EQ(offline.link(), OnlineService::Link::Offline);
    // A run played offline waits in the outbox for the next start; the view shows it as the best.
    EXPECT_TRUE(online_views::upload(offline, board, 650, leaderboard_cases::run(5)).success);
    // Worked through: the kept rows are 900 and then the client's 500. The offline 650 replaces
    // only the client's row, with combo 5 from run(5). At 650 it still sits below 900, so the
    // order and ranks stay the same.
    std::vector<leaderboard_cases::Row> expected = seen;
    for (leaderboard_cases::Row& row : expected)
        if (row.isMe) {
            row.score = 650;
            row.combo = 5;
        }
    EXPECT_EQ(online_views::view(offline, board, LeaderboardRequest::Global, 0, 10).rows, expected);
    offline.flush();
    // After the flush, the offline run is the one entry waiting in the outbox.
    EXPECT_EQ(offline.outboxSize(), 1u);
}

TEST_F(ServerClient, AServerThatNeverAnswersHoldsNoFrameAndItsScoreWaits)
{
    // A listening socket that never accepts: connections succeed, answers never come.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel pick a free port, and getsockname reads the chosen port back into the
    // address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // With a backlog, the kernel completes connections that are never accepted, so the client
    // connects and then waits for an answer that never comes.
    ASSERT_EQ(listen(listener, 16), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    ScratchFolder folder("qb-silent-");
    ServerOnlineService me(folder.path.string(), url);
    ASSERT_TRUE(me.init());
    const LeaderboardHandle board = online_views::findEndless(me);
    online_views::View view;
    CallResult<LeaderboardScoresDownloaded> slot;
    slot.set(&me, me.downloadLeaderboardEntries(board, LeaderboardRequest::Global, 0, 10),
             [&](const LeaderboardScoresDownloaded&, bool ioFailure) {
                 view.answered = true;
                 view.ioFailure = ioFailure;
             });
    const leaderboard_cases::Details details = leaderboard_cases::run(2);
    // Its result is not kept. This upload is here only to show that a stalled request still leaves
    // the score in the outbox.
    me.uploadLeaderboardScore(board, UploadMethod::KeepBest, 321, details.data(), 6);
    // A single pump must return straight away, while both requests are still waiting on the silent
    // socket.
    me.runCallbacks();
    // The pump came back while the worker still waits for its first answer.
    EXPECT_FALSE(view.answered);
    EXPECT_EQ(me.link(), OnlineService::Link::Connecting);
    EXPECT_EQ(me.outboxSize(), 1u);
    // The read timeout gives the requests up: no view to show, nothing kept, no hang.
    ASSERT_TRUE(pumpUntil(me, [&] { return view.answered; }, 30.0));
    EXPECT_TRUE(view.ioFailure);
    EXPECT_EQ(me.link(), OnlineService::Link::Offline);
    // The listener closes only after shutdown, so the worker never sees a reset connection, only
    // the timeout. The outbox file still holds the one upload.
    me.shutdown();
    close(listener);
    EXPECT_EQ(readJson(folder.path / ServerOnlineService::OUTBOX_FILE).size(), 1u);
}

TEST_F(ServerClient, HostileAnswersAreRefusedWithOneLineAndNoCrash)
{
    // This registration is well formed and is used where only the view is hostile, so those cases
    // do register.
    const std::string goodRegistration = R"({"id":7,"token":"t","friend_code":"ABCDEFGH","name":"Me"})";
    struct Hostile {
        const char* what;
        std::string registration, view;
        // Whether the registration is accepted and an identity file is expected in the save folder
        // afterwards.
        bool registers;
    };
    // The huge body pads the rows array with 4 << 20 spaces, which is 4,194,304 bytes.
    const Hostile cases[] = {
        {"not JSON", "<html>oops</html>", "<html>oops</html>", false},
        {"wrong types", R"({"id":"7","token":5,"friend_code":[],"name":null})",
         R"({"rows":[{"rank":"1","id":1,"name":5,"score":1.5,"details":"x","is_me":"yes"}]})", false},
        {"rows out of range", goodRegistration,
         R"({"rows":[{"rank":1,"id":-4,"name":"x","score":99999999999,"details":[1e30]}]})", true},
        {"a huge body", goodRegistration, "{\"rows\":[" + std::string(4 << 20, ' ') + "]}", true},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        httplib::Server fake;
        // Registration answers 201 with the case's body, and every GET, whatever its path, answers
        // with the case's view body.
        fake.Post("/v1/players", [&](const httplib::Request&, httplib::Response& response) {
            response.status = 201;
            response.set_content(c.registration, "application/json");
        });
        fake.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(c.view, "application/json");
        });
        // A free port is picked and bound first, so the URL is known before the server thread
        // starts listening.
        const int port = fake.bind_to_any_port("127.0.0.1");
        std::thread serving([&] { fake.listen_after_bind(); });
        ScratchFolder folder("qb-hostile-");
        // The client's stderr is captured so the single complaint line can be checked.
        testing::internal::CaptureStderr();
        {
            // The service lives in its own scope and is destroyed before stderr is read back.
            ServerOnlineService me(folder.path.string(), "http://127.0.0.1:" + std::to_string(port));
            ASSERT_TRUE(me.init());
            const LeaderboardHandle board = online_views::findEndless(me);
            const online_views::View view = online_views::view(me, board, LeaderboardRequest::Global, 0, 10);
            EXPECT_TRUE(view.ioFailure);
            EXPECT_TRUE(view.rows.empty());
            // ServerError rather than Offline, because the server did answer, only with something
            // unusable.
            EXPECT_EQ(me.link(), OnlineService::Link::ServerError);
            me.shutdown();
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("quillbarrow: the leaderboard server at http://127.0.0.1:"), std::string::npos) << errors;
        // The identity file exists only when the registration body was accepted.
        EXPECT_EQ(std::filesystem::exists(folder.path / ServerOnlineService::IDENTITY_FILE), c.registers);
        // Stop must come before the join, or listen_after_bind never returns.
        fake.stop();
        serving.join();
    }
}

// An identity moves to another machine with its achievements; a file that isn't one, or one the
// server doesn't know, changes nothing.
TEST_F(ServerClient, AnIdentityMovesWithItsAchievementsAndABadOneIsRefused)
{
    ScratchFolder first("qb-first-"), second("qb-second-");
    const std::filesystem::path exported = first.path / "me.json";
    std::string code, message;
    {
        auto me = player(first.path.string(), "Mover");
        // The achievement is stored and the outbox drained before export, so the server holds it
        // when the identity moves.
        ASSERT_TRUE(me->setAchievement(gameAchievementIds().front()));
        ASSERT_TRUE(me->storeStats());
        ASSERT_TRUE(pumpUntil(*me, [&] { return me->outboxSize() == 0; }));
        // The friend code is taken here to prove later that the imported identity is the same one.
        ASSERT_TRUE(me->friendCode(code, message)) << message;
        ASSERT_TRUE(me->exportIdentity(exported.string(), message)) << message;
        me->shutdown();
    }
    // The exported file must be readable and writable by its owner only, with every other
    // permission bit clear.
    EXPECT_EQ(std::filesystem::status(exported).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The second folder gets an id of the wrong type and an identity the server does not know. The
    // third bad case, a file that does not exist, is never created.
    std::ofstream(second.path / "not-an-identity.json") << "{\"id\": \"x\"}";
    std::ofstream(second.path / "unknown.json") << R"({"id": 999999, "token": "not-a-token"})";
    {
        auto other = player(second.path.string(), "Other");
        const UserId before = other->localUserId();
        for (const char* bad : {"not-an-identity.json", "unknown.json", "missing.json"}) {
            SCOPED_TRACE(bad);
            EXPECT_FALSE(other->importIdentity((second.path / bad).string(), message));
            EXPECT_FALSE(message.empty());
            // Each refusal must give a message and leave the id that was registered before
            // untouched.
            EXPECT_EQ(other->localUserId(), before);
        }
        ASSERT_TRUE(other->importIdentity(exported.string(), message)) << message;
        other->shutdown();
    }
    // A fresh service in the second folder, started with no name, must come up as the imported
    // identity from the saved files alone.
    ServerOnlineService moved(second.path.string(), quillboard_test::DevLeaderboard::url);
    ASSERT_TRUE(moved.init());
    std::string movedCode;
    ASSERT_TRUE(moved.friendCode(movedCode, message));
    EXPECT_EQ(movedCode, code);
    EXPECT_EQ(moved.getPersonaName(), "Mover");
    // Achievements are not in the exported file. They come back from the server once the callbacks
    // are pumped.
    EXPECT_TRUE(pumpUntil(moved, [&] { return moved.isAchievementUnlocked(gameAchievementIds().front()); }))
        << "the achievements follow the identity";
}

// A run the server will never take (impossible progress) leaves the outbox with one line, so the
// runs after it still go.
TEST_F(ServerClient, ARefusedRunLeavesTheOutboxAndTheNextOneGoes)
{
    ScratchFolder folder("qb-refused-");
    auto me = player(folder.path.string(), "Eve");
    const LeaderboardHandle board = online_views::findEndless(*me);
    testing::internal::CaptureStderr();
    // These details are refused by the server. The client writes a single line about it to stderr.
    online_views::upload(*me, board, 9000, {1, 1, 0, 300, 500, 60});
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("refused a score"), std::string::npos) << errors;
    // The refused run is dropped from the outbox instead of being retried, so it cannot block the
    // runs behind it.
    EXPECT_EQ(me->outboxSize(), 0u);
    // The next run ranks first, and the view below holds only that run.
    EXPECT_EQ(online_views::upload(*me, board, 400, leaderboard_cases::run(3)).globalRankNew, 1);
    const online_views::View view = online_views::view(*me, board, LeaderboardRequest::Global, 0, 10);
    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_EQ(view.rows[0].score, 400);
}

// A server that keeps sending a byte now and then never trips the read timeout: the worker's own
// limit gives the request up.
TEST_F(ServerClient, AnAnswerThatNeverEndsIsGivenUpAfterTheLimit)
{
    // The flag lets the chunk provider stop writing, so the server thread can finish at the end.
    std::atomic<bool> stop{false};
    httplib::Server trickle;
    // Registration and achievements answer normally, so init gets through and only the board
    // download hangs.
    trickle.Post("/v1/players", [](const httplib::Request&, httplib::Response& response) {
        response.status = 201;
        response.set_content(R"({"id":7,"token":"t","friend_code":"ABCDEFGH","name":"Me"})", "application/json");
    });
    trickle.Get("/v1/me/achievements", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"achievements":[]})", "application/json");
    });
    trickle.Get("/v1/boards/Endless/global", [&](const httplib::Request&, httplib::Response& response) {
        // One space every 500 ms keeps data arriving, so the read timeout never fires and only the
        // worker's overall limit ends the request.
        response.set_chunked_content_provider("application/json", [&](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return !stop && sink.write(" ", 1);
        });
    });
    const int port = trickle.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { trickle.listen_after_bind(); });
    ScratchFolder folder("qb-trickle-");
    ServerOnlineService me(folder.path.string(), "http://127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(me.init());
    testing::internal::CaptureStderr();
    const LeaderboardHandle board = online_views::findEndless(me);
    const online_views::View view = online_views::view(me, board, LeaderboardRequest::Global, 0, 10);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(view.answered);
    EXPECT_TRUE(view.ioFailure);
    EXPECT_EQ(me.link(), OnlineService::Link::Offline);
    // The stderr line must name the worker's limit, which shows the overall limit ended the
    // request and not the read timeout.
    EXPECT_NE(errors.find("no answer within 10 s"), std::string::npos) << errors;
    me.shutdown();
    // Shutdown comes first, then the flag makes the provider return false so the chunked reply
    // ends, and only after that can stop and join complete.
    stop = true;
    trickle.stop();
    serving.join();
}

TEST_F(ServerClient, TwoGameFoldersUploadThroughSimulateAndAThirdListsBoth)
{
    ScratchFolder scratch("qb-three-");
    // Each game folder is built once, with symlinks to the assets and the game binary. A folder
    // used a second time keeps its save, and with it the identity registered in the first launch.
    auto launch = [&](const std::string& game, const std::string& arguments) {
        const std::filesystem::path root = scratch.path / game;
        if (!std::filesystem::exists(root)) {
            std::filesystem::create_directories(root);
            for (const char* entry : {"im", "fonts", "sound", "waves", "quillbarrow"})
                std::filesystem::create_symlink(std::filesystem::path(QB_GAME_DIR) / entry, root / entry);
        }
        // ALSOFT_DRIVERS=null gives OpenAL Soft its null backend, so no audio device is needed.
        // Stdout and stderr go to files in the game folder.
        const std::string command = "cd '" + root.string() + "' && ALSOFT_DRIVERS=null QUILLBARROW_SERVER='" +
                                    quillboard_test::DevLeaderboard::url + "' ./quillbarrow " + arguments +
                                    " > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << arguments << ": " << readFile(root / "err.txt");
        return readFile(root / "out.txt");
    };
    // The first two launches only register the two names. The next two simulate one run each with
    // fixed seeds. The third folder, which has no runs of its own, only lists the board.
    launch("ann", "--name Ann");
    launch("bo", "--name Bo");
    launch("ann", "--simulate 1 --seed 3");
    launch("bo", "--simulate 1 --seed 4");
    const std::string listing = launch("cy", "--leaderboard");
    EXPECT_NE(listing.find("1. "), std::string::npos) << listing;
    EXPECT_NE(listing.find(". Ann  "), std::string::npos) << listing;
    EXPECT_NE(listing.find(". Bo  "), std::string::npos) << listing;
    // The board starts empty, and the listing has first place and both names but no third line, so
    // only the two simulated runs were stored.
    EXPECT_EQ(listing.find("3. "), std::string::npos) << "only the two players' runs: " << listing;
    for (const char* game : {"ann", "bo"}) {
        const auto identity = scratch.path / game / "save" / ServerOnlineService::IDENTITY_FILE;
        // Each identity the game writes in its save folder must be readable and writable by its
        // owner only.
        EXPECT_EQ(std::filesystem::status(identity).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

} // namespace
