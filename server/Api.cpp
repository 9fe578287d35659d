/*
 * Serves the leaderboard's JSON HTTP API on an httplib server. Each call except the health check
 * is wrapped by `route`, which rate-limits the client's address (found by `clientAddress` through
 * trusted proxies), turns a Bearer token into the player it names, and then runs the handler with
 * a `Call`. The `Call` leases a pooled database connection only when a step first needs one.
 * Handlers check bodies and query parameters with the helpers at the top and then call the board
 * functions. Every failure, whether an `ApiError` thrown by a check or a database or other
 * exception, is turned into a JSON `{"error": ...}` answer in one place inside `route`.
 */
#include "server/Api.h"

#include "platform/OnlineRules.h"
#include "server/Board.h"
#include "server/Tokens.h"
#include "server/UploadChecks.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <unordered_set>

using nlohmann::json;

namespace {

// Caps the rows that one view request may ask for; the "around" offsets are bounded separately, to
// ±AROUND_REACH_MAX.
constexpr int VIEW_ROWS_MAX = 100;
constexpr int AROUND_REACH_MAX = 100;
// Longest token text accepted after "Bearer "; a longer header is rejected before the token is
// hashed.
constexpr size_t TOKEN_LENGTH_MAX = 128;
constexpr size_t NAME_INPUT_MAX = 256;
// 45 characters is enough for the longest textual IPv6 address; a forwarded hop longer than this
// cannot be an address.
constexpr size_t ADDRESS_LENGTH_MAX = 45;
// An achievement's time may run this far ahead of the server's clock (a player's clock is off).
constexpr int64_t CLOCK_SLACK_SECONDS = 24 * 60 * 60;
// Seconds sent in Retry-After with the 503 answers for database trouble.
constexpr int DATABASE_RETRY_AFTER = 1;

// Thrown by checks and handlers and caught in `route`; a positive `retryAfter` also adds a
// Retry-After header.
struct ApiError {
    int status;
    std::string message;
    int retryAfter = 0;
};

void answer(httplib::Response& response, int status, const json& body)
{
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void answerError(httplib::Response& response, const ApiError& error)
{
    if (error.retryAfter > 0)
        response.set_header("Retry-After", std::to_string(error.retryAfter));
    answer(response, error.status, json{{"error", error.message}});
}

// Rejects a body that does not parse, that is not an object, or that holds any key outside
// `allowed`, echoing at most 40 bytes of the key. Missing keys are not checked here; each caller
// checks for them with `contains`.
json parseObject(const httplib::Request& request, std::initializer_list<const char*> allowed)
{
    json body;
    try {
        body = json::parse(request.body);
    } catch (const json::parse_error&) {
        throw ApiError{400, "the body is not JSON"};
    }
    if (!body.is_object())
        throw ApiError{400, "the body must be a JSON object"};
    for (const auto& item : body.items()) {
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* k) { return item.key() == k; }) ==
            allowed.end())
            throw ApiError{400, "unknown field \"" + item.key().substr(0, 40) + "\""};
    }
    return body;
}

// Only JSON integers pass; floats such as 3.0 are rejected. The unsigned check comes first because
// a value above INT64_MAX, such as 2^63, would wrap to a negative number when read as int64_t and
// could then slip inside a range whose `least` is negative.
int64_t wholeNumber(const json& value, const std::string& what, int64_t least, int64_t most)
{
    const std::string range = " from " + std::to_string(least) + " to " + std::to_string(most);
    if (!value.is_number_integer())
        throw ApiError{400, what + " must be a whole number" + range};
    if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(most))
        throw ApiError{400, what + " must be" + range};
    const int64_t number = value.get<int64_t>();
    if (number < least || number > most)
        throw ApiError{400, what + " must be" + range};
    return number;
}

// A query parameter: a plain decimal integer within [least, most], or `fallback` when absent.
int64_t queryNumber(const httplib::Request& request, const char* key, int64_t fallback, int64_t least, int64_t most)
{
    // An absent key returns `fallback` without checking it against the range.
    if (!request.has_param(key))
        return fallback;
    const std::string text = request.get_param_value(key);
    const std::string problem = std::string("the parameter ") + key + " must be a whole number from " +
                                std::to_string(least) + " to " + std::to_string(most);
    // An optional sign is followed by digits only, with at most 11 characters in all. So `stoll`
    // never sees spaces and never overflows: the largest input, 99999999999, fits easily in
    // int64_t.
    size_t digitsFrom = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (text.size() <= digitsFrom || text.size() > 11 ||
        !std::all_of(text.begin() + static_cast<long>(digitsFrom), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw ApiError{400, problem};
    const int64_t number = std::stoll(text);
    if (number < least || number > most)
        throw ApiError{400, problem};
    return number;
}

// The raw size limit applies before `cleanPlayerName`. A cleaned name that is empty or all spaces
// is a 422, because `none_of` on an empty string is true.
std::string cleanedName(const json& value)
{
    if (!value.is_string())
        throw ApiError{400, "name must be a string"};
    const std::string raw = value.get<std::string>();
    if (raw.size() > NAME_INPUT_MAX)
        throw ApiError{400, "name must be at most " + std::to_string(NAME_INPUT_MAX) + " bytes before cleaning"};
    const std::string clean = cleanPlayerName(raw);
    if (std::none_of(clean.begin(), clean.end(), [](char c) { return c != ' '; }))
        throw ApiError{422, "the name keeps no letter or digit once cleaned (names keep ASCII letters, digits and "
                            "spaces)"};
    return clean;
}

// The player's own row is never marked as a friend, even when `friendIds` contains their id.
json rowJson(const BoardRow& row, int64_t me, const std::unordered_set<int64_t>& friendIds)
{
    return json{{"rank", row.rank},       {"id", row.player},
                {"name", row.name},       {"score", row.score},
                {"details", row.details}, {"uploaded_at", row.uploadedAt},
                {"is_me", row.player == me}, {"is_friend", row.player != me && friendIds.count(row.player) > 0}};
}

json viewJson(const std::string& board, const View& view, int64_t me, const std::unordered_set<int64_t>& friendIds)
{
    json rows = json::array();
    for (const BoardRow& row : view.rows)
        rows.push_back(rowJson(row, me, friendIds));
    return json{{"board", board}, {"total", view.total}, {"rows", rows}};
}

json playerJson(const Player& player)
{
    return json{{"id", player.id}, {"name", player.name}, {"friend_code", player.friendCode}};
}

// A crude shape check that accepts only hex digits, dots and colons. `clientAddress` stops
// trusting the header at the first hop that fails it.
bool looksLikeAddress(const std::string& text)
{
    return !text.empty() && text.size() <= ADDRESS_LENGTH_MAX &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':'; });
}

// Strips spaces and tabs from both ends; a string of blanks only gives "".
std::string trimmed(const std::string& text)
{
    const size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos)
        return "";
    return text.substr(from, text.find_last_not_of(" \t") + 1 - from);
}

// One request: its connection, leased on first use, and the player its token names.
class Call {
public:
    Call(ConnectionPool* pool, int waitMs) : pool_(pool), waitMs_(waitMs) {}
    // Leases a connection on the first call and hands back the same one for the rest of the
    // request. The lease is released when the `Call` goes away, so a request that never touches
    // the database never waits on the pool.
    pqxx::connection& db()
    {
        if (!lease_)
            lease_.emplace(pool_->lease(std::chrono::milliseconds(waitMs_)));
        return **lease_;
    }
    // Set by `route` when a token was sent and found. It stays empty on Open calls that send no
    // Authorization header.
    std::optional<Player> me;

private:
    ConnectionPool* pool_;
    int waitMs_;
    std::optional<ConnectionPool::Lease> lease_;
};

// Returns an empty set for anonymous calls without querying the database.
std::unordered_set<int64_t> friendIdsOf(Call& call)
{
    std::unordered_set<int64_t> ids;
    if (call.me) {
        for (const Player& f : friendsOf(call.db(), call.me->id))
            ids.insert(f.id);
    }
    return ids;
}

} // namespace

// Three rate limiters: requests per address per minute, writes per player per minute, and
// registrations per address per hour.
Api::Api(ConnectionPool* pool, ApiSettings settings)
    : pool_(pool), settings_(std::move(settings)), perAddress_(settings_.perAddressPerMinute, std::chrono::minutes(1)),
      perToken_(settings_.perTokenPerMinute, std::chrono::minutes(1)),
      registrations_(settings_.registrationsPerHour, std::chrono::hours(1))
{
}

// The X-Forwarded-For header is believed only when the direct peer is a trusted proxy; otherwise
// the peer's own address is the client.
std::string Api::clientAddress(const httplib::Request& request) const
{
    const std::string peer = request.remote_addr;
    if (!settings_.trustedProxies.count(peer) || !request.has_header("X-Forwarded-For"))
        return peer;
    // Each proxy appends the address it heard from: walk back past our own proxies.
    std::vector<std::string> hops;
    const std::string header = request.get_header_value("X-Forwarded-For");
    // Splits on commas. The `<=` bound keeps a trailing empty part, so "a," gives {"a", ""}; the
    // empty hop then fails `looksLikeAddress` and the peer is used. The loop ends because `start`
    // passes the size once the last part has no comma.
    size_t start = 0;
    while (start <= header.size()) {
        const size_t comma = std::min(header.find(',', start), header.size());
        hops.push_back(trimmed(header.substr(start, comma - start)));
        start = comma + 1;
    }
    // Walks from the nearest hop backwards. The first hop that is not one of our proxies is the
    // client, and a malformed hop makes the function fall back to the peer.
    for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
        if (!looksLikeAddress(*hop))
            return peer;
        if (!settings_.trustedProxies.count(*hop))
            return *hop;
    }
    // Every hop was a trusted proxy, so the leftmost hop is the best guess.
    return hops.empty() ? peer : hops.front();
}

void Api::mount(httplib::Server& server)
{
    // Open: a token is optional. Token: a token is required. TokenWrite: a token is required and
    // the per-player write limit applies. Register: the hourly registration limit also applies.
    enum class Access { Open, Token, TokenWrite, Register };
    using Work = std::function<void(const httplib::Request&, httplib::Response&, Call&)>;
    auto route = [this](Access access, Work work) {
        return [this, access, work](const httplib::Request& request, httplib::Response& response) {
            try {
                const std::string address = clientAddress(request);
                // `take` returns the seconds to wait, or 0 when the request is allowed. The
                // address limit counts every request, including ones that later fail for another
                // reason.
                if (const int wait = perAddress_.take(address))
                    throw ApiError{429, "too many requests from this address; try again in " + std::to_string(wait) + " s",
                                   wait};
                if (access == Access::Register) {
                    if (const int wait = registrations_.take(address))
                        throw ApiError{429, "too many registrations from this address; try again in " +
                                                std::to_string(wait) + " s",
                                       wait};
                }
                Call call(pool_, settings_.connectionWaitMs);
                // On Open routes a token is checked only when one is sent. A bad token there is a
                // 401 rather than being treated as anonymous.
                if (access == Access::Token || access == Access::TokenWrite ||
                    (access == Access::Open && request.has_header("Authorization"))) {
                    const std::string header = request.get_header_value("Authorization");
                    const std::string prefix = "Bearer ";
                    if (header.empty())
                        throw ApiError{401, "this call needs the player's token: send Authorization: Bearer TOKEN"};
                    if (header.compare(0, prefix.size(), prefix) != 0 || header.size() > prefix.size() + TOKEN_LENGTH_MAX)
                        throw ApiError{401, "the Authorization header must be Bearer TOKEN"};
                    call.me = playerByTokenHash(call.db(), tokenHash(header.substr(prefix.size())));
                    if (!call.me)
                        throw ApiError{401, "the token is not known: register, or import the identity that holds it"};
                    if (access == Access::TokenWrite) {
                        // The write limit is keyed by player id, so it can only run after the
                        // token has been resolved.
                        if (const int wait = perToken_.take(std::to_string(call.me->id)))
                            throw ApiError{429, "too many writes with this token; try again in " + std::to_string(wait) + " s",
                                           wait};
                    }
                }
                // The catch order matters: both database failures must be caught before
                // `std::exception` to give 503 with Retry-After. Any other exception is a 500, and
                // its details go only to the log.
                work(request, response, call);
            } catch (const ApiError& error) {
                answerError(response, error);
            } catch (const DatabaseUnavailable& e) {
                std::fprintf(stderr, "quillboard: %s\n", e.what());
                answerError(response, ApiError{503, "the leaderboard's database is busy or down; try again",
                                               DATABASE_RETRY_AFTER});
            } catch (const pqxx::broken_connection& e) {
                std::fprintf(stderr, "quillboard: lost the database connection: %s\n", e.what());
                answerError(response, ApiError{503, "the leaderboard's database is busy or down; try again",
                                               DATABASE_RETRY_AFTER});
            } catch (const std::exception& e) {
                std::fprintf(stderr, "quillboard: %s %s failed: %s\n", request.method.c_str(), request.path.c_str(),
                             e.what());
                answerError(response, ApiError{500, "the server failed on this request"});
            }
        };
    };

    // Bodies larger than BODY_MAX are refused by httplib itself with 413, which the error handler
    // below explains.
    server.set_payload_max_length(BODY_MAX);
    // Answers httplib gives itself (no route, body too large) get a JSON reason too.
    server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        // A body already set, such as a route's own JSON error, is left as it is.
        if (!response.body.empty())
            return;
        // The default message fits a 404; the branches below replace it for other statuses.
        std::string message = "no such call: " + request.method + " " + request.path.substr(0, 100);
        if (response.status == 413)
            message = "the body is larger than " + std::to_string(BODY_MAX) + " bytes";
        else if (response.status == 400)
            message = "the request is malformed";
        else if (response.status != 404)
            message = "the request failed";
        response.set_content(json{{"error", message}}.dump(), "application/json");
    });

    // Not wrapped by `route`, so it has no rate limit and no token. Any failure, including failing
    // to lease a connection, gives 503.
    server.Get("/v1/health", [this](const httplib::Request&, httplib::Response& response) {
        try {
            Call call(pool_, settings_.connectionWaitMs);
            answer(response, 200, json{{"status", "ok"}, {"schema", schemaVersion(call.db())}});
        } catch (const std::exception& e) {
            // The reason goes to the log, not to whoever asks.
            std::fprintf(stderr, "quillboard: health check failed: %s\n", e.what());
            answer(response, 503, json{{"status", "database unavailable"}, {"error", "the database does not answer"}});
        }
    });

    // The body is optional; with no body, or no "name" field, the name passed on is empty. The
    // plain token appears only in this answer, while the database gets only its hash.
    server.Post("/v1/players", route(Access::Register, [](const httplib::Request& request, httplib::Response& response, Call& call) {
        std::string name;
        if (!request.body.empty()) {
            const json body = parseObject(request, {"name"});
            if (body.contains("name"))
                name = cleanedName(body["name"]);
        }
        const std::string token = newToken();
        const Player player = registerPlayer(call.db(), tokenHash(token), name);
        json out = playerJson(player);
        out["token"] = token;
        answer(response, 201, out);
    }));

    server.Get("/v1/me", route(Access::Token, [](const httplib::Request&, httplib::Response& response, Call& call) {
        answer(response, 200, playerJson(*call.me));
    }));

    // The new name goes into `call.me` before the database update so the answer shows the cleaned
    // name.
    server.Put("/v1/me/name", route(Access::TokenWrite, [](const httplib::Request& request, httplib::Response& response, Call& call) {
        const json body = parseObject(request, {"name"});
        if (!body.contains("name"))
            throw ApiError{400, "the body needs a name"};
        call.me->name = cleanedName(body["name"]);
        renamePlayer(call.db(), call.me->id, call.me->name);
        answer(response, 200, playerJson(*call.me));
    }));

    server.Delete("/v1/me", route(Access::TokenWrite, [](const httplib::Request&, httplib::Response& response, Call& call) {
        deletePlayer(call.db(), call.me->id);
        response.status = 204;
    }));

    // `matches[1]` is the board name captured by the route's regex. A `boardId` of 0 means the
    // board is unknown, and the name is cleaned before it is echoed.
    const auto boardOf = [](const httplib::Request& request, Call& call) {
        const std::string name = request.matches[1];
        const int board = boardId(call.db(), name);
        if (board == 0)
            throw ApiError{404, "no board is called \"" + cleanPlayerName(name) + "\" (there is Endless)"};
        return std::make_pair(board, name);
    };

    // The checks run in this order: fields, score, details, method, plausibility, and only then
    // the board lookup. So a bad upload to an unknown board gets a 400 or 422, not a 404.
    server.Post(R"(/v1/boards/([^/]+)/scores)", route(Access::TokenWrite, [boardOf](const httplib::Request& request, httplib::Response& response, Call& call) {
        const json body = parseObject(request, {"score", "details", "method"});
        if (!body.contains("score") || !body.contains("details"))
            throw ApiError{400, "the body needs a score and its details"};
        // Bounding to the int32 range makes the later `static_cast<int32_t>` exact.
        const int64_t score =
            wholeNumber(body["score"], "score", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        const json& list = body["details"];
        if (!list.is_array() || list.size() != RUN_DETAIL_COUNT)
            throw ApiError{400, "details must be an array of " + std::to_string(RUN_DETAIL_COUNT) + " whole numbers"};
        std::vector<int64_t> details;
        for (size_t i = 0; i < list.size(); ++i)
            details.push_back(wholeNumber(list[i], "detail " + std::to_string(i), std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max()));
        // With no "method" field, the upload keeps the player's best score.
        bool keepBest = true;
        if (body.contains("method")) {
            if (!body["method"].is_string() || (body["method"] != "keep-best" && body["method"] != "force-update"))
                throw ApiError{400, "method must be \"keep-best\" or \"force-update\""};
            keepBest = body["method"] == "keep-best";
        }
        // An empty string means `impossibleRun` found nothing wrong.
        const std::string impossible = impossibleRun(score, details);
        if (!impossible.empty())
            throw ApiError{422, "no run of the game can upload this: " + impossible};
        const auto [board, name] = boardOf(request, call);
        const UploadOutcome outcome = uploadScore(call.db(), board, call.me->id, static_cast<int32_t>(score),
                                                  std::vector<int32_t>(details.begin(), details.end()), keepBest);
        answer(response, 200,
               json{{"board", name},
                    {"score", outcome.keptScore},
                    {"score_changed", outcome.scoreChanged},
                    {"rank", outcome.rank},
                    {"previous_rank", outcome.previousRank},
                    {"uploaded_at", outcome.uploadedAt}});
    }));

    server.Get(R"(/v1/boards/([^/]+)/global)", route(Access::Open, [boardOf](const httplib::Request& request, httplib::Response& response, Call& call) {
        const int64_t from = queryNumber(request, "from", 1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        const int64_t to = queryNumber(request, "to", 10, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        // `from` is clamped to 1 for the count. For example, from=-50 and to=100 counts as 100
        // rows and passes, while from=1 and to=101 is 101 rows and is refused. A `to` below `from`
        // gives a count of zero or less and passes.
        if (to - std::max<int64_t>(from, 1) + 1 > VIEW_ROWS_MAX)
            throw ApiError{400, "ask for at most " + std::to_string(VIEW_ROWS_MAX) + " rows"};
        const auto [board, name] = boardOf(request, call);
        const View view = globalView(call.db(), board, from, to);
        // Anonymous callers use id 0, so no row is marked as theirs.
        answer(response, 200, viewJson(name, view, call.me ? call.me->id : 0, friendIdsOf(call)));
    }));

    server.Get(R"(/v1/boards/([^/]+)/around)", route(Access::Token, [boardOf](const httplib::Request& request, httplib::Response& response, Call& call) {
        // Offsets are relative to the caller's own rank, and the defaults -4..5 give 10 rows. The
        // limits of ±100 allow up to 201 rows, which is why the count check follows.
        const int64_t from = queryNumber(request, "from", -4, -AROUND_REACH_MAX, AROUND_REACH_MAX);
        const int64_t to = queryNumber(request, "to", 5, -AROUND_REACH_MAX, AROUND_REACH_MAX);
        if (to - from + 1 > VIEW_ROWS_MAX)
            throw ApiError{400, "ask for at most " + std::to_string(VIEW_ROWS_MAX) + " rows"};
        const auto [board, name] = boardOf(request, call);
        const View view = aroundView(call.db(), board, call.me->id, static_cast<int>(from), static_cast<int>(to));
        answer(response, 200, viewJson(name, view, call.me->id, friendIdsOf(call)));
    }));

    server.Get(R"(/v1/boards/([^/]+)/friends)", route(Access::Token, [boardOf](const httplib::Request& request, httplib::Response& response, Call& call) {
        const auto [board, name] = boardOf(request, call);
        const View view = friendsView(call.db(), board, call.me->id);
        std::unordered_set<int64_t> everyone;
        for (const BoardRow& row : view.rows)
            everyone.insert(row.player);
        // The set holds every row's player, so every row except the caller's own is marked as a
        // friend.
        answer(response, 200, viewJson(name, view, call.me->id, everyone));
    }));

    server.Get("/v1/me/friends", route(Access::Token, [](const httplib::Request&, httplib::Response& response, Call& call) {
        json list = json::array();
        for (const Player& f : friendsOf(call.db(), call.me->id))
            list.push_back(json{{"id", f.id}, {"name", f.name}});
        answer(response, 200, json{{"friends", list}});
    }));

    server.Post("/v1/me/friends", route(Access::TokenWrite, [](const httplib::Request& request, httplib::Response& response, Call& call) {
        const json body = parseObject(request, {"code"});
        if (!body.contains("code") || !body["code"].is_string())
            throw ApiError{400, "the body needs a code, a string"};
        // `canonicalFriendCode` returns an empty string for a code it cannot read.
        const std::string code = canonicalFriendCode(body["code"].get<std::string>());
        if (code.empty())
            throw ApiError{400, "a friend code is 8 letters and digits, like 7KQ2-M9XD"};
        Player added;
        // Each outcome either throws or answers: a new friend gives 201, and one already present
        // gives 200 with `added` false.
        switch (addFriend(call.db(), call.me->id, code, added)) {
        case FriendAdd::UnknownCode:
            throw ApiError{404, "no player has the code " + code};
        case FriendAdd::OwnCode:
            throw ApiError{422, "that is your own code"};
        case FriendAdd::TooMany:
            throw ApiError{422, "a player can have at most " + std::to_string(FRIENDS_MAX) + " friends"};
        case FriendAdd::Added:
            answer(response, 201, json{{"id", added.id}, {"name", added.name}, {"added", true}});
            return;
        case FriendAdd::AlreadyFriend:
            answer(response, 200, json{{"id", added.id}, {"name", added.name}, {"added", false}});
            return;
        }
    }));

    // The regex allows only 1 to 18 digits, so `stoll` cannot overflow, since 18 digits stay below
    // INT64_MAX.
    server.Delete(R"(/v1/me/friends/([0-9]{1,18}))", route(Access::TokenWrite, [](const httplib::Request& request, httplib::Response& response, Call& call) {
        if (!removeFriend(call.db(), call.me->id, std::stoll(request.matches[1])))
            throw ApiError{404, "that player is not among your friends"};
        response.status = 204;
    }));

    server.Get("/v1/me/achievements", route(Access::Token, [](const httplib::Request&, httplib::Response& response, Call& call) {
        json list = json::array();
        for (const Achievement& a : achievementsOf(call.db(), call.me->id))
            list.push_back(json{{"id", a.id}, {"unlocked_at", a.unlockedAt}});
        answer(response, 200, json{{"achievements", list}});
    }));

    server.Post("/v1/me/achievements", route(Access::TokenWrite, [](const httplib::Request& request, httplib::Response& response, Call& call) {
        const json body = parseObject(request, {"achievements"});
        // A missing "achievements" field becomes JSON null, which fails the array check below with
        // a 400.
        const json& list = body.contains("achievements") ? body["achievements"] : json();
        const auto& known = gameAchievementIds();
        if (!list.is_array() || list.size() > known.size())
            throw ApiError{400, "achievements must be an array of at most " + std::to_string(known.size()) + " objects"};
        // Achievement times may reach up to a day past the server's clock. A missing `unlocked_at`
        // is taken as the current time.
        const int64_t latest = static_cast<int64_t>(std::time(nullptr)) + CLOCK_SLACK_SECONDS;
        std::vector<Achievement> achievements;
        for (const json& item : list) {
            if (!item.is_object() || !item.contains("id") || !item["id"].is_string())
                throw ApiError{400, "each achievement is an object with an id (a string) and unlocked_at"};
            for (const auto& field : item.items()) {
                if (field.key() != "id" && field.key() != "unlocked_at")
                    throw ApiError{400, "unknown field \"" + field.key().substr(0, 40) + "\" in an achievement"};
            }
            const std::string id = item["id"].get<std::string>();
            if (std::find(known.begin(), known.end(), id) == known.end())
                throw ApiError{422, "the game has no achievement \"" + cleanPlayerName(id) + "\""};
            const int64_t when = item.contains("unlocked_at")
                                     ? wholeNumber(item["unlocked_at"], "unlocked_at", 0, latest)
                                     : static_cast<int64_t>(std::time(nullptr));
            achievements.push_back(Achievement{id, when});
        }
        // The answer lists everything stored for the player after the write, not only the
        // achievements this request sent.
        storeAchievements(call.db(), call.me->id, achievements);
        json out = json::array();
        for (const Achievement& a : achievementsOf(call.db(), call.me->id))
            out.push_back(json{{"id", a.id}, {"unlocked_at", a.unlockedAt}});
        answer(response, 200, json{{"achievements", out}});
    }));
}
