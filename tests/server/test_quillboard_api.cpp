// quillboard through HTTP on a real throwaway cluster: every call's main path, the shared table of
// Endless cases, hostile input, floods and the forwarded address, and migrations run twice.
#include "LeaderboardCases.h"
#include "QuillboardFixture.h"
#include "server/Api.h"
#include "server/Database.h"
#include "server/Tokens.h"

#include <map>

namespace quillboard_test {
namespace {

// Besides the replies, the test reads the players row directly. The row must hold tokenHash of the
// token, and no token_hash may contain the raw token anywhere in it.
TEST_F(Quillboard, RegisteringGivesAnIdentityWhoseTokenTheServerKeepsOnlyAsAHash)
{
    EXPECT_EQ(request("GET", "/v1/health").body["status"], "ok");
    const Registered ann = registerPlayer("Ann");
    const Registered nameless = registerPlayer();
    EXPECT_EQ(ann.name, "Ann");
    EXPECT_EQ(nameless.name, "Player " + nameless.code) << "a player who gives no name gets one";
    EXPECT_EQ(ann.code.size(), 8u);
    EXPECT_NE(ann.token, nameless.token);

    const Reply me = request("GET", "/v1/me", "", ann.token);
    EXPECT_EQ(me.status, 200);
    EXPECT_EQ(me.body["id"], ann.id);
    EXPECT_EQ(me.body["friend_code"], ann.code);

    pqxx::connection connection(DevLeaderboard::conninfo);
    pqxx::nontransaction tx(connection);
    const pqxx::row stored = tx.exec_params1("SELECT token_hash FROM players WHERE id = $1", ann.id);
    EXPECT_EQ(stored[0].as<std::string>(), tokenHash(ann.token));
    EXPECT_EQ(tx.exec_params1("SELECT count(*) FROM players WHERE token_hash LIKE '%' || $1 || '%'", ann.token)[0]
                  .as<int>(),
              0);
}

TEST_F(Quillboard, NamesAreCleanedByTheGamesRuleAndNeedALetterOrDigit)
{
    const Registered ann = registerPlayer("Ann");
    // Cleaning keeps letters, digits and spaces, then cuts the name to 17 characters. For example,
    // "Ab_c 9!" loses _ and ! to give "Abc 9", and 30 x's become 17. A name left with no letter or
    // digit is refused with 422, such as one made only of bytes above ASCII or only of spaces.
    const struct {
        std::string asked;
        int status;
        std::string kept;
    } cases[] = {
        {"Ab_c 9!", 200, "Abc 9"},
        {std::string(30, 'x'), 200, std::string(17, 'x')},
        {"\xe2\x9c\x93\xe2\x9c\x93", 422, ""},
        {"   ", 422, ""},
    };
    for (const auto& c : cases) {
        const Reply reply = request("PUT", "/v1/me/name", json{{"name", c.asked}}.dump(), ann.token);
        EXPECT_EQ(reply.status, c.status) << c.asked << " " << reply.body.dump();
        if (c.status == 200) {
            EXPECT_EQ(reply.body["name"], c.kept);
        }
    }
    // The refused cases that came after it changed nothing, so the 17 x's from the second case are
    // still the name.
    EXPECT_EQ(request("GET", "/v1/me", "", ann.token).body["name"], std::string(17, 'x'));
}

TEST_F(Quillboard, UploadsKeepTheBestRunStampedByTheServer)
{
    const Registered ann = registerPlayer("Ann");
    const Registered bo = registerPlayer("Bo");
    // Five seconds of slack allow for the server's clock running behind the test's.
    const int64_t before = static_cast<int64_t>(std::time(nullptr)) - 5;
    Reply first = upload(ann.token, 500, {5, 1, 0, 300, 40, 60});
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body["score_changed"], true);
    EXPECT_EQ(first.body["rank"], 1);
    // previous_rank 0 stands for no earlier place on the board.
    EXPECT_EQ(first.body["previous_rank"], 0);
    EXPECT_GE(first.body["uploaded_at"].get<int64_t>(), before);
    // Bo's 900 goes above Ann's 500, so Ann is now 2.
    EXPECT_EQ(upload(bo.token, 900).body["rank"], 1);

    // A lower run is not kept. The stored score stays 500, and the reply still gives Ann's rank,
    // 2.
    const Reply lower = upload(ann.token, 100, {9, 9, 9, 900, 90, 900});
    EXPECT_EQ(lower.body["score_changed"], false);
    EXPECT_EQ(lower.body["score"], 500);
    EXPECT_EQ(lower.body["rank"], 2);
    const Reply higher = upload(ann.token, 1000);
    EXPECT_EQ(higher.body["score_changed"], true);
    EXPECT_EQ(higher.body["previous_rank"], 2);
    EXPECT_EQ(higher.body["rank"], 1);
    // force-update replaces the best run even when it is lower: 10 drops Ann from 1 to 2, behind
    // Bo's 900.
    const Reply forced = request("POST", "/v1/boards/Endless/scores",
                                 json{{"score", 10}, {"details", {1, 0, 0, 30, 0, 2}}, {"method", "force-update"}}.dump(),
                                 ann.token);
    EXPECT_EQ(forced.body["score_changed"], true);
    EXPECT_EQ(forced.body["rank"], 2);

    const Reply top = request("GET", "/v1/boards/Endless/global?from=1&to=10", "", ann.token);
    ASSERT_EQ(top.body["rows"].size(), 2u);
    // Row 1 is Ann's forced run, details included. It is marked is_me because the request carries
    // her token.
    EXPECT_EQ(top.body["rows"][1]["details"], json({1, 0, 0, 30, 0, 2}));
    EXPECT_EQ(top.body["rows"][1]["is_me"], true);
    EXPECT_EQ(top.body["rows"][0]["is_me"], false);
    EXPECT_EQ(top.body["total"], 2);
}

TEST_F(Quillboard, TheViewsMatchTheSharedTableOfCases)
{
    // Each case starts from an empty board. Players are registered under the case's keys, the
    // friends of me are added by code, and the uploads are posted. An ASSERT ends the whole test
    // at the first setup call that fails.
    for (const leaderboard_cases::Case& c : leaderboard_cases::cases()) {
        SCOPED_TRACE(c.what);
        emptyBoard();
        std::map<std::string, Registered> players;
        for (const auto& [key, name] : c.players)
            players[key] = registerPlayer(name);
        for (const std::string& key : c.friendsOfMe)
            ASSERT_EQ(request("POST", "/v1/me/friends", json{{"code", players[key].code}}.dump(), players[c.me].token).status,
                      201);
        for (const leaderboard_cases::Upload& u : c.uploads)
            ASSERT_EQ(upload(players[u.player].token, u.score, {u.details.begin(), u.details.end()}).status, 200);

        const std::string& token = players[c.me].token;
        // Turns each row of a view into one comparable line, with details[0] as the combo. For
        // example, rank 2, Bo, 900, combo 5, as me, gives "2. Bo 900 combo 5 (me)".
        const auto rowsOf = [&](const std::string& path) {
            const Reply reply = request("GET", path, "", token);
            EXPECT_EQ(reply.status, 200) << path << " " << reply.body.dump();
            std::vector<std::string> rows;
            for (const json& r : reply.body["rows"])
                rows.push_back(std::to_string(r["rank"].get<int>()) + ". " + r["name"].get<std::string>() + " " +
                               std::to_string(r["score"].get<int>()) + " combo " +
                               std::to_string(r["details"][0].get<int>()) + (r["is_me"].get<bool>() ? " (me)" : ""));
            return rows;
        };
        // Writes the case's expected rows in the same form, so a mismatch shows both lists line by
        // line.
        const auto expected = [](const std::vector<leaderboard_cases::Row>& rows) {
            std::vector<std::string> out;
            for (const auto& r : rows)
                out.push_back(std::to_string(r.rank) + ". " + r.name + " " + std::to_string(r.score) + " combo " +
                              std::to_string(r.combo) + (r.isMe ? " (me)" : ""));
            return out;
        };
        EXPECT_EQ(rowsOf("/v1/boards/Endless/global?from=0&to=10"), expected(c.global));
        // around asks for the four rows above me and the five below.
        EXPECT_EQ(rowsOf("/v1/boards/Endless/around?from=-4&to=5"), expected(c.around));
        EXPECT_EQ(rowsOf("/v1/boards/Endless/friends"), expected(c.friends));
    }
}

TEST_F(Quillboard, DeepRanksComeFromTheCountsAndAgreeWithTheBoard)
{
    // 600 players on 40 scores (many ties, several bands): every rank read from the counts must be
    // the row's place in the board's own order.
    pqxx::connection connection(DevLeaderboard::conninfo);
    {
        pqxx::work tx(connection);
        // These players are written straight into the tables with made-up hashes and codes; they
        // never call the server.
        tx.exec("INSERT INTO players(token_hash, friend_code, name) SELECT 'h' || i, 'C' || i, 'P' || i "
                "FROM generate_series(1, 600) i");
        // Scores land on 40 values, the multiples of 150 from 0 to 5850. Player 1 gets 7919 % 40 =
        // 39, so 5850; player 2 gets 38, so 5700. The truth queries below read every row of
        // scores, Me's Endless upload included, as one board.
        tx.exec("INSERT INTO scores(board, player, score, details) SELECT 1, id, (id * 7919 % 40) * 150, "
                "'{1,0,0,300,40,9}' FROM players ORDER BY id");
        tx.commit();
    }
    const Registered me = registerPlayer("Me");
    // 3000 is 20 × 150, a score the seeded players also have, so ties are involved. Ties are
    // ordered by seq, and myRank reads Me's place from that same order.
    ASSERT_EQ(upload(me.token, 3000).status, 200);
    // Opened only after the work block above has committed, because pqxx allows one open
    // transaction at a time on a connection.
    pqxx::nontransaction tx(connection);
    const int64_t myRank = tx.exec("SELECT n FROM (SELECT player, row_number() OVER (ORDER BY score DESC, seq) n "
                                   "FROM scores) r WHERE player = " + std::to_string(me.id))[0][0].as<int64_t>();
    const Reply around = request("GET", "/v1/boards/Endless/around?from=-4&to=5", "", me.token);
    ASSERT_EQ(around.body["rows"].size(), 10u);
    // Row 4 is Me: four rows above it, then Me.
    EXPECT_EQ(around.body["rows"][4]["rank"], myRank);
    EXPECT_EQ(around.body["rows"][4]["is_me"], true);

    // The pages cover the top, the middle and the end. 592 to 601 is the last full page, since
    // there are 600 players plus Me.
    for (const int from : {1, 250, 431, 592}) {
        const Reply page = request("GET", "/v1/boards/Endless/global?from=" + std::to_string(from) + "&to=" +
                                              std::to_string(from + 9));
        // The board's own order; the OFFSET is from − 1 because ranks start at 1.
        const pqxx::result truth = tx.exec_params(
            "SELECT player, score FROM scores ORDER BY score DESC, seq OFFSET $1 LIMIT 10", from - 1);
        ASSERT_EQ(page.body["rows"].size(), truth.size()) << from;
        for (size_t i = 0; i < truth.size(); ++i) {
            EXPECT_EQ(page.body["rows"][i]["id"], truth[i][0].as<int64_t>()) << "rank " << from + i;
            EXPECT_EQ(page.body["rows"][i]["rank"], from + static_cast<int64_t>(i));
        }
    }
}

TEST_F(Quillboard, FriendsAreAddedByCodeOneWayAndRemoved)
{
    const Registered ann = registerPlayer("Ann");
    const Registered bo = registerPlayer("Bo");
    upload(ann.token, 100);
    upload(bo.token, 200);
    // Types the code as a player might: lower case, with a dash after four characters, so ABCD1234
    // becomes abcd-1234.
    std::string typed = bo.code.substr(0, 4) + "-" + bo.code.substr(4);
    for (char& c : typed)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Reply added = request("POST", "/v1/me/friends", json{{"code", typed}}.dump(), ann.token);
    EXPECT_EQ(added.status, 201) << "codes are read without case or dashes";
    EXPECT_EQ(added.body["name"], "Bo");
    // Adding the same friend a second time answers with added false.
    EXPECT_EQ(request("POST", "/v1/me/friends", json{{"code", bo.code}}.dump(), ann.token).body["added"], false);
    // Adding oneself is refused with 422, and an unknown code with 404.
    EXPECT_EQ(request("POST", "/v1/me/friends", json{{"code", ann.code}}.dump(), ann.token).status, 422);
    EXPECT_EQ(request("POST", "/v1/me/friends", json{{"code", "ZZZZZZZZ"}}.dump(), ann.token).status, 404);

    // Ann's friends board holds Bo and Ann herself, while Bo's holds only Bo.
    EXPECT_EQ(request("GET", "/v1/boards/Endless/friends", "", ann.token).body["rows"].size(), 2u);
    EXPECT_EQ(request("GET", "/v1/boards/Endless/friends", "", bo.token).body["rows"].size(), 1u)
        << "one-way: Bo did not add Ann";
    const Reply global = request("GET", "/v1/boards/Endless/global", "", ann.token);
    // Row 0 is Bo, whose 200 beats Ann's 100.
    EXPECT_EQ(global.body["rows"][0]["is_friend"], true);
    EXPECT_EQ(request("GET", "/v1/me/friends", "", ann.token).body["friends"][0]["id"], bo.id);

    EXPECT_EQ(request("DELETE", "/v1/me/friends/" + std::to_string(bo.id), "", ann.token).status, 204);
    // Removing Bo again finds no friendship and gives 404.
    EXPECT_EQ(request("DELETE", "/v1/me/friends/" + std::to_string(bo.id), "", ann.token).status, 404);
    EXPECT_EQ(request("GET", "/v1/boards/Endless/friends", "", ann.token).body["rows"].size(), 1u);
}

TEST_F(Quillboard, AchievementsFollowTheTokenAndKeepTheirFirstTime)
{
    const Registered ann = registerPlayer("Ann");
    // The second post gives STORY_COMPLETE a later time and ULTRA_COMBO an earlier one. Each keeps
    // the earlier of its two times, and the list below comes back with the earliest time first.
    const std::string body = json{{"achievements", {{{"id", "STORY_COMPLETE"}, {"unlocked_at", 1700000500}},
                                                    {{"id", "ULTRA_COMBO"}, {"unlocked_at", 1700000900}}}}}.dump();
    EXPECT_EQ(request("POST", "/v1/me/achievements", body, ann.token).status, 200);
    const std::string again = json{{"achievements", {{{"id", "STORY_COMPLETE"}, {"unlocked_at", 1700009999}},
                                                     {{"id", "ULTRA_COMBO"}, {"unlocked_at", 1700000100}}}}}.dump();
    EXPECT_EQ(request("POST", "/v1/me/achievements", again, ann.token).status, 200);
    const Reply listed = request("GET", "/v1/me/achievements", "", ann.token);
    EXPECT_EQ(listed.body["achievements"],
              json::parse(R"([{"id":"ULTRA_COMBO","unlocked_at":1700000100},{"id":"STORY_COMPLETE","unlocked_at":1700000500}])"));

    // WIN_EVERYTHING, sent with no time, is refused with 422. A time far beyond the others is
    // refused with 400.
    const Reply unknown = request("POST", "/v1/me/achievements",
                                  json{{"achievements", {{{"id", "WIN_EVERYTHING"}}}}}.dump(), ann.token);
    EXPECT_EQ(unknown.status, 422);
    const Reply future = request("POST", "/v1/me/achievements",
                                 json{{"achievements", {{{"id", "BEAT_FRIEND"}, {"unlocked_at", 99999999999LL}}}}}.dump(),
                                 ann.token);
    EXPECT_EQ(future.status, 400);
}

TEST_F(Quillboard, DeletingAnAccountTakesItsScoresFriendshipsAndToken)
{
    const Registered ann = registerPlayer("Ann");
    const Registered bo = registerPlayer("Bo");
    upload(ann.token, 100);
    upload(bo.token, 200);
    // The friendship runs both ways, so deleting Bo must remove him from Ann's list as well as
    // clearing his own.
    request("POST", "/v1/me/friends", json{{"code", bo.code}}.dump(), ann.token);
    request("POST", "/v1/me/friends", json{{"code", ann.code}}.dump(), bo.token);

    EXPECT_EQ(request("DELETE", "/v1/me", "", bo.token).status, 204);
    EXPECT_EQ(request("GET", "/v1/me", "", bo.token).status, 401);
    const Reply board = request("GET", "/v1/boards/Endless/global", "", ann.token);
    ASSERT_EQ(board.body["rows"].size(), 1u);
    // Ann was 2, behind Bo's 200; with Bo gone she is 1 of 1.
    EXPECT_EQ(board.body["rows"][0]["rank"], 1) << "the ranks close up";
    EXPECT_EQ(board.body["total"], 1);
    EXPECT_EQ(request("GET", "/v1/me/friends", "", ann.token).body["friends"].size(), 0u);
}

TEST_F(Quillboard, HostileRequestsGetClearRefusalsAndChangeNothing)
{
    const Registered ann = registerPlayer("Ann");
    const Registered bo = registerPlayer("Bo");
    ASSERT_EQ(upload(bo.token, 700).status, 200);
    const std::string scores = "/v1/boards/Endless/scores";
    const std::string goodRun = R"("details":[5,1,0,300,40,60])";
    // Each case names the call, the status it must get and a piece of text that must appear in the
    // reply's error field.
    const struct {
        const char* what;
        std::string method, path, body, token;
        httplib::Headers headers;
        int status;
        const char* says;
    } cases[] = {
        {"no token", "POST", scores, R"({"score":5,)" + goodRun + "}", "", {}, 401, "needs the player's token"},
        {"a wrong token", "POST", scores, R"({"score":5,)" + goodRun + "}", "nope", {}, 401, "not known"},
        {"not a bearer token", "GET", "/v1/me", "", "", {{"Authorization", "Basic YTpi"}}, 401, "Bearer TOKEN"},
        {"a token of SQL", "GET", "/v1/me", "", "' OR '1'='1", {}, 401, "not known"},
        {"a body too large", "POST", scores, std::string(BODY_MAX + 1, ' '), ann.token, {}, 413, "larger than 8192"},
        {"not JSON", "POST", scores, "{score: 5", ann.token, {}, 400, "not JSON"},
        {"an array", "POST", scores, "[5]", ann.token, {}, 400, "JSON object"},
        {"a score as text", "POST", scores, R"({"score":"5",)" + goodRun + "}", ann.token, {}, 400, "whole number"},
        {"a fractional score", "POST", scores, R"({"score":5.5,)" + goodRun + "}", ann.token, {}, 400, "whole number"},
        {"a score as true", "POST", scores, R"({"score":true,)" + goodRun + "}", ann.token, {}, 400, "whole number"},
        {"a score past 32 bits", "POST", scores, R"({"score":4294967296,)" + goodRun + "}", ann.token, {}, 400,
         "to 2147483647"},
        {"five details", "POST", scores, R"({"score":5,"details":[1,2,3,4,5]})", ann.token, {}, 400, "array of 6"},
        {"a detail as text", "POST", scores, R"({"score":5,"details":[1,2,3,"4",5,6]})", ann.token, {}, 400,
         "detail 3"},
        {"another player's id", "POST", scores, R"({"score":5,"player":2,)" + goodRun + "}", ann.token, {}, 400,
         "unknown field \"player\""},
        {"an unknown method", "POST", scores, R"({"score":5,"method":"max",)" + goodRun + "}", ann.token, {}, 400,
         "keep-best"},
        {"a negative score", "POST", scores, R"({"score":-5,)" + goodRun + "}", ann.token, {}, 422, "below zero"},
        {"negative kits", "POST", scores, R"({"score":5,"details":[5,-1,0,300,40,60]})", ann.token, {}, 422,
         "kits caught"},
        {"progress past the end", "POST", scores, R"({"score":5,"details":[5,1,0,3000,140,60]})", ann.token, {}, 422,
         "above the 105"},
        {"all waves in ten seconds", "POST", scores, R"({"score":5,"details":[5,1,0,10,100,60]})", ann.token, {}, 422,
         "too short"},
        {"an unknown board", "POST", "/v1/boards/Daily/scores", R"({"score":5,)" + goodRun + "}", ann.token, {}, 404,
         "no board"},
        {"a board name of SQL", "GET", "/v1/boards/Endless'%3B%20DROP%20TABLE%20scores%3B--/global", "", "", {}, 404,
         "no board"},
        {"a range of text", "GET", "/v1/boards/Endless/global?from=1;DROP&to=10", "", "", {}, 400, "whole number"},
        {"too many rows", "GET", "/v1/boards/Endless/global?from=1&to=5000", "", "", {}, 400, "at most 100"},
        {"around with no token", "GET", "/v1/boards/Endless/around", "", "", {}, 401, "needs the player's token"},
        {"a friend code of SQL", "POST", "/v1/me/friends", R"({"code":"' OR 1=1 --"})", ann.token, {}, 400,
         "8 letters and digits"},
        {"a name that is not text", "PUT", "/v1/me/name", R"({"name":["Ann"]})", ann.token, {}, 400, "string"},
        {"a call that does not exist", "GET", "/v1/players/2", "", "", {}, 404, "no such call"},
    };
    for (const auto& c : cases) {
        const Reply reply = request(c.method, c.path, c.body, c.token, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.dump();
        EXPECT_NE(reply.body.value("error", "").find(c.says), std::string::npos) << c.what << ": " << reply.body.dump();
    }

    // After every refusal the board holds only Bo's 700 and Bo's name is unchanged, so no refused
    // call wrote anything.
    const Reply board = request("GET", "/v1/boards/Endless/global");
    ASSERT_EQ(board.body["rows"].size(), 1u) << "nothing above reached the board";
    EXPECT_EQ(board.body["rows"][0]["id"], bo.id);
    EXPECT_EQ(board.body["rows"][0]["score"], 700);
    EXPECT_EQ(request("GET", "/v1/me", "", bo.token).body["name"], "Bo");

    // A name of SQL and markup is stored as cleaned text and the tables are all still there.
    const Reply renamed =
        request("PUT", "/v1/me/name", json{{"name", "x'); DROP TABLE players;--<b>"}}.dump(), ann.token);
    // Cleaning runs before the 17-character cut. Keeping letters, digits and spaces gives "x DROP
    // TABLE playersb", and its first 17 characters are "x DROP TABLE play".
    EXPECT_EQ(renamed.body["name"], "x DROP TABLE play");
    // The board still answers, so the scores and players tables are still there.
    EXPECT_EQ(request("GET", "/v1/boards/Endless/global").status, 200);
}

TEST_F(Quillboard, FloodsGetTooManyRequestsWithRetryAfter)
{
    const Registered ann = registerPlayer("Ann");
    {
        // This server allows 5 requests per address, so of 8 reads the last 3 get 429. Each server
        // sits in its own block, so it is stopped before the next one starts.
        ExtraServer strict({"--limit-address", "5", "--limit-token", "0"});
        ASSERT_FALSE(strict.url.empty());
        int refused = 0;
        Reply last;
        for (int i = 0; i < 8; ++i) {
            last = request("GET", "/v1/boards/Endless/global", "", "", {}, strict.url);
            refused += last.status == 429;
        }
        EXPECT_EQ(refused, 3);
        // Retry-After on the last refusal is a whole number of seconds from 1 to 60.
        EXPECT_GT(std::stoi(last.retryAfter), 0);
        EXPECT_LE(std::stoi(last.retryAfter), 60);
        EXPECT_EQ(request("GET", "/v1/health", "", "", {}, strict.url).status, 200) << "health is never limited";
    }
    {
        // The address limit is off and each token may make 3 writes, so the fourth rename is
        // refused.
        ExtraServer writes({"--limit-address", "0", "--limit-token", "3"});
        std::vector<int> statuses;
        for (int i = 0; i < 4; ++i)
            statuses.push_back(request("PUT", "/v1/me/name", R"({"name":"Ann"})", ann.token, {}, writes.url).status);
        EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429}));
        EXPECT_EQ(request("GET", "/v1/me", "", ann.token, {}, writes.url).status, 200) << "reads are not writes";
    }
    {
        // Two registrations are allowed; the third gets 429.
        ExtraServer signups({"--limit-address", "0", "--limit-register", "2"});
        std::vector<int> statuses;
        for (int i = 0; i < 3; ++i)
            statuses.push_back(request("POST", "/v1/players", "", "", {}, signups.url).status);
        EXPECT_EQ(statuses, (std::vector<int>{201, 201, 429}));
    }
}

TEST_F(Quillboard, TheForwardedAddressCountsOnlyBehindATrustedProxy)
{
    const auto from = [](const std::string& address) { return httplib::Headers{{"X-Forwarded-For", address}}; };
    {
        ExtraServer proxied({"--limit-address", "2", "--trusted-proxy", "127.0.0.1"});
        const std::string path = "/v1/boards/Endless/global";
        EXPECT_EQ(request("GET", path, "", "", from("203.0.113.7"), proxied.url).status, 200);
        EXPECT_EQ(request("GET", path, "", "", from("203.0.113.7"), proxied.url).status, 200);
        // The third request from the same forwarded address is refused.
        EXPECT_EQ(request("GET", path, "", "", from("203.0.113.7"), proxied.url).status, 429);
        // With two addresses in the header, the second one decides. A new one passes, and the one
        // already limited stays refused.
        EXPECT_EQ(request("GET", path, "", "", from("198.51.100.1, 203.0.113.8"), proxied.url).status, 200)
            << "the nearest hop is the client";
        EXPECT_EQ(request("GET", path, "", "", from("198.51.100.1, 203.0.113.7"), proxied.url).status, 429)
            << "a forged first hop does not help";
    }
    {
        // Without --trusted-proxy, every request counts against the connection's own address. So
        // three different forwarded addresses still hit the limit of 2.
        ExtraServer direct({"--limit-address", "2"});
        const std::string path = "/v1/boards/Endless/global";
        std::vector<int> statuses;
        for (const char* forged : {"203.0.113.1", "203.0.113.2", "203.0.113.3"})
            statuses.push_back(request("GET", path, "", "", from(forged), direct.url).status);
        EXPECT_EQ(statuses, (std::vector<int>{200, 200, 429})) << "without a trusted proxy the header is ignored";
    }
}

TEST_F(Quillboard, MigrationsAppliedAgainChangeNothingAndAFailedOneLeavesNoTrace)
{
    const Registered ann = registerPlayer("Ann");
    upload(ann.token, 100);
    // Runs the server binary with --migrate-only twice through the shell on the test database,
    // after a score has been stored.
    const std::string again = std::string("'") + QB_QUILLBOARD + "' --migrate-only --database '" +
                              DevLeaderboard::conninfo + "' > /dev/null";
    ASSERT_EQ(std::system(again.c_str()), 0);
    ASSERT_EQ(std::system(again.c_str()), 0);

    pqxx::connection connection(DevLeaderboard::conninfo);
    {
        pqxx::nontransaction tx(connection);
        // After both runs there is one schema_version row per built-in migration, and the stored
        // score survives. The block ends this transaction before applyMigrations uses the
        // connection, because pqxx allows one open transaction per connection.
        EXPECT_EQ(tx.exec1("SELECT count(*) FROM schema_version")[0].as<size_t>(), builtInMigrations().size());
        EXPECT_EQ(tx.exec1("SELECT count(*) FROM scores")[0].as<int>(), 1);
    }
    std::vector<Migration> broken = builtInMigrations();
    // Appended after the built-in migrations, this one creates a table and then calls a function
    // that does not exist, so it fails midway.
    broken.push_back({"900_half_done.sql", "CREATE TABLE half_done(x int); SELECT no_such_function();"});
    EXPECT_THROW(applyMigrations(connection, broken), std::runtime_error);
    pqxx::nontransaction tx(connection);
    // There is no new schema_version row and no half_done table, so the failed migration was
    // undone as a whole.
    EXPECT_EQ(tx.exec1("SELECT count(*) FROM schema_version")[0].as<size_t>(), builtInMigrations().size());
    EXPECT_EQ(tx.exec1("SELECT to_regclass('half_done') IS NULL")[0].as<bool>(), true);
}

} // namespace
} // namespace quillboard_test
