/*
 * Talks to an HTTP leaderboard server on behalf of the game. init reads the identity, outbox and
 * cache files from the folder and starts one worker thread that runs posted jobs in order and
 * retries a non-empty outbox on a timer; results come back through `finished` callbacks, which
 * collectFinished runs on its caller's thread. Scores and achievements are first appended to a
 * durable outbox and then drained one item at a time, so a missing server loses nothing, while
 * board views fall back to the cached copy. mutex_ guards the job queues, identity, outbox, cache
 * and delivered replies shared with the worker.
 */
#include "platform/ServerOnlineService.h"

#include "platform/DurableFile.h"
#include "platform/OnlineRules.h"

#include <httplib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// findLeaderboard hands out this handle only for ENDLESS_BOARD; every other handle is treated as
// an unknown board.
constexpr LeaderboardHandle ENDLESS_HANDLE = 1;
constexpr const char* UNKNOWN_NAME = "[unknown]";
// The server gives at most this many rows a call, and the game asks no more.
constexpr size_t ROWS_MAX = 100;
constexpr size_t NAME_BYTES_MAX = 256;
// How often a waiting request looks whether the service is stopping.
constexpr auto STOP_POLL = std::chrono::milliseconds(20);

// Prefers the password entry of the effective user, then USER, then the fixed name "player".
std::string loginName()
{
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name && entry->pw_name[0])
        return entry->pw_name;
    if (const char* user = std::getenv("USER"); user && user[0])
        return user;
    return "player";
}

// Floating-point values fail is_number_integer, and 2147483648 fails the range check.
bool isInt32(const json& value)
{
    return value.is_number_integer() && value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX;
}

// The rows of a view, checked field by field: a server that sends something else gets no say.
bool validRows(const json& body, std::string& problem)
{
    if (!body.is_object() || !body.contains("rows") || !body["rows"].is_array()) {
        problem = "a view without its rows";
        return false;
    }
    if (body["rows"].size() > ROWS_MAX) {
        problem = "more rows than asked for";
        return false;
    }
    for (const json& row : body["rows"]) {
        // Rank, score and every detail must fit in int32, the id must be positive, the name at
        // most NAME_BYTES_MAX bytes, details at most LEADERBOARD_DETAILS_MAX, and is_me/is_friend
        // must be booleans when present; one bad row rejects the whole view.
        const bool ok = row.is_object() && row.contains("rank") && isInt32(row["rank"]) && row.contains("id") &&
                        row["id"].is_number_integer() && row["id"].get<int64_t>() > 0 && row.contains("name") &&
                        row["name"].is_string() && row["name"].get_ref<const std::string&>().size() <= NAME_BYTES_MAX &&
                        row.contains("score") && isInt32(row["score"]) && row.contains("details") &&
                        row["details"].is_array() && row["details"].size() <= LEADERBOARD_DETAILS_MAX &&
                        std::all_of(row["details"].begin(), row["details"].end(), isInt32) &&
                        (!row.contains("is_me") || row["is_me"].is_boolean()) &&
                        (!row.contains("is_friend") || row["is_friend"].is_boolean());
        if (!ok) {
            problem = "a row with a missing or wrongly typed field";
            return false;
        }
    }
    return true;
}

// Builds the cache key of a view: Global 1..10 gives "global 1 10", while every Friends view
// shares the key "friends" whatever its range.
std::string viewKey(LeaderboardRequest kind, int start, int end)
{
    switch (kind) {
    case LeaderboardRequest::Global:
        return "global " + std::to_string(start) + " " + std::to_string(end);
    case LeaderboardRequest::AroundUser:
        return "around " + std::to_string(start) + " " + std::to_string(end);
    case LeaderboardRequest::Friends:
        break;
    }
    return "friends";
}

// `present` separates a file that could not be opened from one that opened; parsing without
// exceptions turns bad JSON into a discarded value, so callers test the type instead of catching.
json readJsonFile(const std::string& path, bool& present)
{
    std::ifstream file(path);
    present = static_cast<bool>(file);
    if (!file)
        return json();
    return json::parse(file, nullptr, false);
}

// A transport or parse problem wins, then the server's own "error" text, then the bare status.
std::string describe(const ServerOnlineService::Answer& answer)
{
    if (!answer.problem.empty())
        return answer.problem;
    if (answer.body.is_object() && answer.body.contains("error") && answer.body["error"].is_string())
        return "HTTP " + std::to_string(answer.status) + ": " + answer.body["error"].get<std::string>();
    return "HTTP " + std::to_string(answer.status);
}

} // namespace

ServerOnlineService::ServerOnlineService(std::string folder, std::string url)
    : folder_(std::move(folder)), url_(std::move(url))
{
    while (!url_.empty() && url_.back() == '/')
        url_.pop_back();
}

ServerOnlineService::~ServerOnlineService()
{
    shutdown();
}

std::string ServerOnlineService::path(const char* name) const
{
    return (fs::path(folder_) / name).string();
}

bool ServerOnlineService::init()
{
    // A second call while running changes nothing.
    if (running_)
        return true;
    if (offlineRequested())
        return false;
    // The address is checked on a throwaway client before any folder or file is touched.
    if (!httplib::Client(url_).is_valid()) {
        std::fprintf(stderr, "quillbarrow: the leaderboard server address \"%s\" can't be used (give one like "
                             "http://127.0.0.1:8080 in QUILLBARROW_SERVER or settings.json)\n", url_.c_str());
        return false;
    }
    std::error_code error;
    fs::create_directories(folder_, error);
    bool present = false;
    const json identity = readJsonFile(path(IDENTITY_FILE), present);
    // A present but malformed identity stops init, so no registration runs that would write a new
    // identity over it.
    if (present) {
        if (!identity.is_object() || !identity.value("token", json()).is_string() ||
            !identity.value("id", json()).is_number_integer()) {
            std::fprintf(stderr, "quillbarrow: the online identity %s can't be read (restore it with "
                                 "--import-identity, or move it aside to register anew)\n", path(IDENTITY_FILE).c_str());
            return false;
        }
        identity_.id = identity["id"];
        identity_.token = identity["token"];
        if (identity.value("friend_code", json()).is_string())
            identity_.friendCode = identity["friend_code"];
        if (identity.value("name", json()).is_string())
            identity_.name = identity["name"];
    }
    const json outbox = readJsonFile(path(OUTBOX_FILE), present);
    if (outbox.is_array()) {
        // Only items this game writes; a hand-edited one that isn't is left out.
        for (const json& item : outbox) {
            if (!item.is_object() || !item.value("n", json()).is_number_integer() ||
                (item.value("type", json()) != "score" && item.value("type", json()) != "achievements"))
                continue;
            outbox_.push_back(item);
            // The next number is one above the highest kept: items numbered 3 and 7 make it 8.
            nextOutboxNumber_ = std::max<int64_t>(nextOutboxNumber_, item["n"].get<int64_t>() + 1);
        }
    } else if (present) {
        const std::string aside = setDamagedFileAside(path(OUTBOX_FILE));
        std::fprintf(stderr, "quillbarrow: the online outbox %s was damaged and is moved aside to %s\n",
                     path(OUTBOX_FILE).c_str(), aside.c_str());
    }
    const json cache = readJsonFile(path(CACHE_FILE), present);
    if (cache.is_object())
        cache_ = cache;
    // The cache only saves a trip to the server: parts of the wrong shape are dropped.
    if (cache_.contains("views") && !cache_["views"].is_object())
        cache_.erase("views");
    if (cache_.contains("views"))
        for (auto view = cache_["views"].begin(); view != cache_["views"].end();) {
            std::string problem;
            // Each cached view is wrapped as a server answer so the same row checks apply to it.
            if (validRows(json{{"rows", *view}}, problem))
                ++view;
            else
                view = cache_["views"].erase(view);
        }
    if (cache_.contains("best") && !(cache_["best"].is_object() && isInt32(cache_["best"].value("score", json()))))
        cache_.erase("best");
    // Cached unlock times that are integers fill the map; anything else in the section is ignored.
    if (cache_.contains("achievements") && cache_["achievements"].is_object())
        for (const auto& [id, when] : cache_["achievements"].items())
            if (when.is_number_integer())
                achievements_[id] = when.get<int64_t>();

    // The name shown for the local player: the override, then the registered name, then the login
    // name.
    localName_ = !userNameOverride_.empty() ? userNameOverride_ : !identity_.name.empty() ? identity_.name : loginName();
    localUser_ = static_cast<UserId>(identity_.id);
    stopping_ = false;
    abandon_ = false;
    link_ = Link::Connecting;
    running_ = true;
    // The worker starts only after every field it reads has been loaded.
    worker_ = std::thread([this] { work(); });
    // Then the player's achievements, which follow their identity: read what the server holds.
    if (listingOnly_)
        return true;
    // What an earlier run left in the outbox goes first.
    post([this] {
        // Registration comes first so the following requests carry a token.
        if (!ensureRegistered())
            return;
        drainOutbox();
        const Answer answer = send("GET", "/v1/me/achievements");
        if (!answer.ok() || !answer.body.is_object() || !answer.body.value("achievements", json()).is_array())
            return;
        // The server's list is collected on the worker and merged through finished; emplace keeps
        // any unlock time already known locally.
        std::map<std::string, int64_t> held;
        for (const json& record : answer.body["achievements"])
            if (record.is_object() && record.value("id", json()).is_string() &&
                record.value("unlocked_at", json()).is_number_integer())
                held[record["id"]] = record["unlocked_at"];
        finished([this, held] {
            for (const auto& [id, when] : held)
                achievements_.emplace(id, when);
        });
    });
    return true;
}

bool ServerOnlineService::initForListing()
{
    // Set before init so init returns before posting the startup job.
    listingOnly_ = true;
    return init();
}

void ServerOnlineService::shutdown()
{
    // Both flags change under the mutex so the worker's wait predicate sees them; abandon_ makes a
    // request in flight give up within one STOP_POLL.
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            abandon_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }
    // Jobs still queued are dropped without running and without their failure handlers, as are
    // uncollected callbacks.
    jobs_.clear();
    finished_.clear();
    stopRunning();
}

void ServerOnlineService::flush()
{
    if (!running_)
        return;
    const auto deadline = std::chrono::steady_clock::now() + FLUSH_LIMIT;
    // One more try at the outbox, not one per wait: a server that limits us is not hammered.
    bool drainAsked = false;
    while (std::chrono::steady_clock::now() < deadline) {
        // Callbacks run on each pass so pending calls can finish and hasPendingCalls can turn
        // false.
        runCallbacks();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const bool idle = jobs_.empty() && !busy_ && finished_.empty();
            // An outbox the server could not take waits for the next start.
            if (idle && !hasPendingCalls() && (outbox_.empty() || link_ != Link::Ready))
                break;
            // An idle service with items left gets exactly one extra drain; seeing it idle a
            // second time ends the wait.
            if (idle && !outbox_.empty()) {
                if (drainAsked)
                    break;
                drainAsked = true;
                jobs_.push_back({[this] { drainOutbox(); }, nullptr});
            }
        }
        wake_.notify_all();
        std::this_thread::sleep_for(STOP_POLL);
    }
    // Achievements set but not stored yet go to the outbox at least.
    if (!staged_.empty())
        storeStats();
}

size_t ServerOnlineService::outboxSize() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return outbox_.size();
}

// ---- the worker ----

void ServerOnlineService::post(std::function<void()> job, std::function<void()> failed)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The job is queued under the lock and the worker woken after it is released.
        jobs_.push_back({std::move(job), std::move(failed)});
    }
    wake_.notify_all();
}

void ServerOnlineService::finished(std::function<void()> then)
{
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.push_back(std::move(then));
}

void ServerOnlineService::collectFinished()
{
    std::vector<std::function<void()>> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The list is swapped out under the lock and run without it, so a callback may call
        // finished or post.
        done.swap(finished_);
    }
    for (auto& then : done)
        then();
}

void ServerOnlineService::work()
{
    // The worker holds the mutex at all times except while a job runs.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (jobs_.empty()) {
            // Whether to retry is decided before the wait, from the outbox as it was then.
            const bool retry = !outbox_.empty();
            // The predicate returns true when woken for a job or stop; a timeout after
            // RETRY_INTERVAL returns false and queues a drain if the outbox held items.
            if (wake_.wait_for(lock, RETRY_INTERVAL, [this] { return stopping_ || !jobs_.empty(); }))
                continue;
            if (retry)
                jobs_.push_back({[this] { drainOutbox(); }, nullptr});
            continue;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // busy_ lets flush tell a running job from an empty, idle queue.
        busy_ = true;
        lock.unlock();
        // Only JSON errors are caught; the job's failure handler then runs so a pending call still
        // completes.
        try {
            job.run();
        } catch (const json::exception& error) {
            // A file of ours edited by hand, or an answer of a shape we did not foresee.
            std::fprintf(stderr, "quillbarrow: the online service skipped a request it couldn't read (%s)\n", error.what());
            if (job.failed)
                job.failed();
        }
        lock.lock();
        busy_ = false;
    }
}

ServerOnlineService::Answer ServerOnlineService::exchange(const std::string& url, const std::string& token,
                                                          const std::string& method, const std::string& path,
                                                          const json* body, const std::atomic<bool>* stop)
{
    // Client and state are shared with the detached thread, which keeps them alive after this
    // function has given up and returned.
    auto client = std::make_shared<httplib::Client>(url);
    client->set_connection_timeout(CONNECT_TIMEOUT_SECONDS);
    client->set_read_timeout(READ_WRITE_TIMEOUT_SECONDS);
    client->set_write_timeout(READ_WRITE_TIMEOUT_SECONDS);
    // Without it a small request waits for the server's delayed ack (40 ms) before going out.
    client->set_tcp_nodelay(true);
    struct Exchange {
        httplib::Request request;
        std::string received;
        bool tooLong = false;
        httplib::Result result{nullptr, httplib::Error::Unknown};
    };
    auto state = std::make_shared<Exchange>();
    state->request.method = method;
    state->request.path = path;
    if (!token.empty())
        state->request.headers.emplace("Authorization", "Bearer " + token);
    if (body) {
        state->request.body = body->dump();
        state->request.headers.emplace("Content-Type", "application/json");
    }
    // The receiver captures a raw pointer because the request it sits in is owned by the state;
    // capturing the shared pointer there would make the state own itself.
    Exchange* raw = state.get();
    // Returning false aborts the read as soon as the total would pass ANSWER_BYTES_MAX.
    state->request.content_receiver = [raw](const char* data, size_t length, uint64_t, uint64_t) {
        if (raw->received.size() + length > ANSWER_BYTES_MAX) {
            raw->tooLong = true;
            return false;
        }
        raw->received.append(data, length);
        return true;
    };
    std::promise<void> done;
    std::future<void> answered = done.get_future();
    // The exchange runs on a thread of its own, so that the caller can give it up after the limit;
    // the thread keeps the client and the state alive until it ends.
    std::thread([client, state, promise = std::move(done)]() mutable {
        state->result = client->send(state->request);
        promise.set_value();
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + REQUEST_LIMIT;
    Answer answer;
    // Every STOP_POLL the wait looks at the stop flag and the REQUEST_LIMIT deadline.
    while (answered.wait_for(STOP_POLL) != std::future_status::ready) {
        const bool stopped = stop && stop->load();
        if (stopped || std::chrono::steady_clock::now() >= deadline) {
            // Stopping the client cuts its connection; the detached thread then ends on its own.
            client->stop();
            answer.problem = stopped ? "given up: the game is closing"
                                     : "no answer within " + std::to_string(REQUEST_LIMIT.count()) + " s";
            return answer;
        }
    }
    // Checked before the result, since a read aborted by the receiver also shows up as a failed
    // result.
    if (state->tooLong) {
        answer.status = 0;
        answer.problem = "an answer over " + std::to_string(ANSWER_BYTES_MAX / 1024) + " KiB";
        return answer;
    }
    if (!state->result) {
        switch (state->result.error()) {
        case httplib::Error::Connection:
            answer.problem = "no connection";
            break;
        case httplib::Error::ConnectionTimeout:
            answer.problem = "the connection timed out";
            break;
        case httplib::Error::Read:
            answer.problem = "no answer in time";
            break;
        default:
            answer.problem = httplib::to_string(state->result.error());
        }
        return answer;
    }
    answer.status = state->result->status;
    // The body comes from the collected bytes; an empty or non-JSON body is a problem with the
    // status kept.
    answer.body = json::parse(state->received, nullptr, false);
    if (answer.body.is_discarded()) {
        answer.problem = "an answer that is not JSON (HTTP " + std::to_string(answer.status) + ")";
        answer.body = json();
    }
    return answer;
}

ServerOnlineService::Answer ServerOnlineService::send(const std::string& method, const std::string& where,
                                                      const json* body)
{
    std::string token;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The token is copied under the lock because ensureRegistered may replace identity_
        // meanwhile.
        token = identity_.token;
    }
    // abandon_ lets shutdown cut this request short.
    Answer answer = exchange(url_, token, method, where, body, &abandon_);
    noteAnswer(answer);
    return answer;
}

void ServerOnlineService::noteAnswer(const Answer& answer)
{
    // A request given up on the way out says nothing about the server.
    if (stopping_)
        return;
    Link now = Link::Ready;
    // Status 0 without an "an answer" prefix (no connection, timeout) is Offline; status 0 with
    // it, any 5xx, or a null body is ServerError; a 404 with a JSON body is Ready.
    if (answer.status == 0 && answer.problem.rfind("an answer", 0) != 0)
        now = Link::Offline;
    else if (answer.status == 0 || answer.status >= 500 || answer.body.is_null())
        now = Link::ServerError;
    // The atomic exchange hands back the previous state, so the line below prints only on a
    // change.
    const Link before = link_.exchange(now);
    // One line per change of state, not one per request.
    if (now != before && now != Link::Ready)
        std::fprintf(stderr, "quillbarrow: the leaderboard server at %s %s (%s); scores wait in the outbox\n",
                     url_.c_str(), now == Link::Offline ? "can't be reached" : "gave a bad answer",
                     describe(answer).c_str());
}

bool ServerOnlineService::writeJson(const char* name, const json& value, bool privateFile)
{
    std::string error;
    const std::string where = path(name);
    if (!writeFileDurably(where, value.dump(), error)) {
        std::fprintf(stderr, "quillbarrow: can't write %s (%s); check the save folder\n", where.c_str(), error.c_str());
        return false;
    }
    // Private files are narrowed to the owner after each durable write.
    if (privateFile)
        ::chmod(where.c_str(), 0600);
    return true;
}

bool ServerOnlineService::ensureRegistered()
{
    // registering_ keeps the worker and a command on the game's thread from registering two
    // players at once.
    std::lock_guard<std::mutex> registering(registering_);
    std::string name;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!identity_.empty())
            return true;
        name = cleanPlayerName(userNameOverride_.empty() ? loginName() : userNameOverride_);
    }
    json body = json::object();
    if (!name.empty())
        body["name"] = name;
    const Answer answer = send("POST", "/v1/players", &body);
    const json& reply = answer.body;
    // Only a 201 with all four fields counts as a registration.
    if (answer.status != 201 || !reply.is_object() || !reply.value("token", json()).is_string() ||
        !reply.value("id", json()).is_number_integer() || !reply.value("friend_code", json()).is_string() ||
        !reply.value("name", json()).is_string()) {
        // Transport failures print nothing here; noteAnswer already reported the change of state.
        if (answer.status != 0)
            std::fprintf(stderr, "quillbarrow: the leaderboard server at %s refused to register this player (%s)\n",
                         url_.c_str(), describe(answer).c_str());
        return false;
    }
    Identity made;
    made.id = reply["id"];
    made.token = reply["token"];
    made.friendCode = reply["friend_code"];
    made.name = reply["name"];
    // A failed write is printed, but the new identity is still used for this run.
    writeJson(IDENTITY_FILE, json{{"server", url_}, {"id", made.id}, {"token", made.token},
                                  {"friend_code", made.friendCode}, {"name", made.name}}, true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        identity_ = made;
    }
    // localUser_ and localName_ change only through finished, on the thread that collects
    // callbacks.
    finished([this, made] {
        localUser_ = static_cast<UserId>(made.id);
        if (userNameOverride_.empty())
            localName_ = made.name;
    });
    return true;
}

int64_t ServerOnlineService::appendToOutbox(json item)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbers rise under the lock; the whole outbox file is rewritten on each append.
    const int64_t number = nextOutboxNumber_++;
    item["n"] = number;
    outbox_.push_back(std::move(item));
    writeJson(OUTBOX_FILE, outbox_, false);
    return number;
}

void ServerOnlineService::drainOutbox()
{
    if (!ensureRegistered())
        return;
    for (;;) {
        json item;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (outbox_.empty() || stopping_)
                return;
            // The front item is copied and sent without the lock, so the game can keep appending
            // meanwhile.
            item = outbox_.front();
        }
        json body = item;
        // "n" and "type" are local bookkeeping and are not sent.
        body.erase("n");
        body.erase("type");
        const bool score = item.value("type", "") == "score";
        const Answer answer = send("POST", score ? "/v1/boards/Endless/scores" : "/v1/me/achievements", &body);
        // No answer, a flood limit, a server in trouble or a token it doesn't know (yet): the
        // item waits. Anything else the server will never take as it is: it goes, with a line.
        if (answer.status == 0 || answer.status == 401 || answer.status == 429 || answer.status >= 500)
            return;
        if (!answer.ok())
            std::fprintf(stderr, "quillbarrow: the leaderboard server refused a %s (%s); it is dropped\n",
                         score ? "score" : "set of achievements", describe(answer).c_str());
        std::lock_guard<std::mutex> lock(mutex_);
        // A refused run is no best to show either; the next view read from the server tells.
        if (!answer.ok() && score && cache_.contains("best") && cache_["best"].value("score", json()) == item["score"]) {
            cache_.erase("best");
            writeJson(CACHE_FILE, cache_, false);
        }
        // The front is removed only if it is still the item that was sent, matched by its number.
        if (!outbox_.empty() && outbox_.front().value("n", int64_t(0)) == item.value("n", int64_t(0))) {
            outbox_.erase(outbox_.begin());
            writeJson(OUTBOX_FILE, outbox_, false);
        }
        if (answer.ok())
            delivered_[item.value("n", int64_t(0))] = answer.body;
    }
}

// ---- users, friends and achievements ----

std::string ServerOnlineService::getFriendPersonaName(UserId user)
{
    // The local player's id gets the local name while running; other names come from board views.
    if (user == localUser_ && running_)
        return localName_;
    const auto found = names_.find(user);
    return found == names_.end() ? UNKNOWN_NAME : found->second;
}

int ServerOnlineService::getFriendRelationship(UserId user)
{
    // friends_ is filled only from view rows flagged is_friend.
    return friends_.count(user) ? FRIEND_RELATIONSHIP_FRIEND : 0;
}

bool ServerOnlineService::setAchievement(const std::string& id)
{
    if (!running_)
        return false;
    const auto& known = achievementIds();
    if (std::find(known.begin(), known.end(), id) == known.end()) {
        // The id is passed through cleanPlayerName before printing.
        std::fprintf(stderr, "Unknown achievement id \"%s\" ignored.\n", cleanPlayerName(id).c_str());
        return false;
    }
    // Already unlocked or already staged counts as success without a second entry.
    if (achievements_.count(id))
        return true;
    for (const auto& staged : staged_)
        if (staged.first == id)
            return true;
    // Stamped with the wall-clock time now, but sent only when storeStats runs.
    staged_.emplace_back(id, static_cast<int64_t>(std::time(nullptr)));
    return true;
}

bool ServerOnlineService::storeStats()
{
    if (!running_)
        return false;
    if (staged_.empty())
        return true;
    json list = json::array();
    for (const auto& [id, when] : staged_) {
        // emplace keeps an earlier unlock time for an id already known.
        achievements_.emplace(id, when);
        list.push_back({{"id", id}, {"unlocked_at", when}});
    }
    staged_.clear();
    // The worker gets its own copy and never reads achievements_.
    const std::map<std::string, int64_t> all = achievements_;
    // In the outbox at once (a few milliseconds of disk, once per unlock): a crash loses nothing.
    appendToOutbox(json{{"type", "achievements"}, {"achievements", list}});
    // The cache write and the drain happen on the worker, off the caller's thread.
    post([this, all] {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cache_["achievements"] = all;
            writeJson(CACHE_FILE, cache_, false);
        }
        drainOutbox();
    });
    return true;
}

bool ServerOnlineService::isAchievementUnlocked(const std::string& id, int64_t* unlockTime)
{
    const auto found = achievements_.find(id);
    if (found == achievements_.end())
        return false;
    if (unlockTime)
        *unlockTime = found->second;
    return true;
}

std::vector<AchievementRecord> ServerOnlineService::unlockedAchievements()
{
    std::vector<AchievementRecord> records;
    for (const auto& [id, when] : achievements_)
        records.push_back({id, when});
    // Oldest first, ties broken by id.
    std::sort(records.begin(), records.end(), [](const AchievementRecord& a, const AchievementRecord& b) {
        return a.unlockTime != b.unlockTime ? a.unlockTime < b.unlockTime : a.id < b.id;
    });
    return records;
}

// ---- leaderboards ----

CallHandle ServerOnlineService::findLeaderboard(const std::string& name)
{
    // Answered without the server: only ENDLESS_BOARD is found.
    return queueCall(LeaderboardFindResult::CALLBACK_ID, [name](PendingCall& call) {
        LeaderboardFindResult result;
        result.found = name == ENDLESS_BOARD;
        result.board = result.found ? ENDLESS_HANDLE : 0;
        deliver(call, result, false);
    });
}

CallHandle ServerOnlineService::downloadLeaderboardEntries(LeaderboardHandle board, LeaderboardRequest kind,
                                                           int rangeStart, int rangeEnd)
{
    const CallHandle call = openCall(LeaderboardScoresDownloaded::CALLBACK_ID);
    // openCall giving 0 means no call could be opened, and nothing is posted.
    if (call == 0)
        return 0;
    post([this, call, board, kind, rangeStart, rangeEnd] {
        const std::string key = viewKey(kind, rangeStart, rangeEnd);
        json rows;
        // Any other board starts as a failure and sends no request.
        bool ioFailure = board != ENDLESS_HANDLE;
        if (!ioFailure) {
            std::string where = "/v1/boards/Endless/friends";
            if (kind != LeaderboardRequest::Friends)
                where = std::string("/v1/boards/Endless/") + (kind == LeaderboardRequest::Global ? "global" : "around") +
                        "?from=" + std::to_string(rangeStart) + "&to=" + std::to_string(rangeEnd);
            Answer answer;
            // Global views need no identity; around and friends views need one, and a failed
            // registration leaves a default answer that is not ok, so the cache is used.
            if (kind == LeaderboardRequest::Global || ensureRegistered())
                answer = send("GET", where);
            std::string problem;
            // The lock covers both the cache update and the fallback below.
            std::lock_guard<std::mutex> lock(mutex_);
            if (answer.ok() && validRows(answer.body, problem)) {
                rows = answer.body["rows"];
                cache_["views"][key] = rows;
                writeJson(CACHE_FILE, cache_, false);
            } else {
                // An ok status with invalid rows marks the server as giving bad answers.
                if (answer.ok()) {
                    link_ = Link::ServerError;
                    std::fprintf(stderr, "quillbarrow: the leaderboard server at %s sent %s; showing the last view kept\n",
                                 url_.c_str(), problem.c_str());
                }
                // Offline: the last view read stands in, with the own row at the best run kept here.
                const json views = cache_.value("views", json::object());
                if (views.contains(key))
                    rows = views[key];
                else
                    ioFailure = true;
                const json best = cache_.value("best", json());
                const bool bestKept = best.is_object() && best.value("details", json()).is_array();
                if (rows.is_array() && bestKept)
                    for (json& row : rows)
                        if (row.value("is_me", false) && best["score"] > row["score"]) {
                            row["score"] = best["score"];
                            row["details"] = best["details"];
                        }
            }
        }
        finished([this, call, board, rows, ioFailure] {
            std::vector<StoredEntry> entries;
            for (const json& row : rows.is_array() ? rows : json::array()) {
                StoredEntry stored;
                const bool mine = row.value("is_me", false);
                // The is_me row takes the local id when known, so the game recognises its own
                // entry.
                stored.entry.user = mine && localUser_ != 0 ? localUser_ : static_cast<UserId>(row["id"].get<int64_t>());
                stored.entry.globalRank = row["rank"];
                stored.entry.score = row["score"];
                stored.details = row["details"].get<std::vector<int32_t>>();
                stored.entry.detailCount = static_cast<int32_t>(stored.details.size());
                if (!mine)
                    names_[stored.entry.user] = row["name"].get<std::string>();
                if (row.value("is_friend", false))
                    friends_.insert(stored.entry.user);
                entries.push_back(std::move(stored));
            }
            finishCall(call, [this, board, entries, ioFailure](PendingCall& pending) {
                deliverRows(pending, board, entries, ioFailure);
            });
        });
    }, [this, call, board] {
        finished([this, call, board] {
            finishCall(call, [this, board](PendingCall& pending) { deliverRows(pending, board, {}, true); });
        });
    });
    return call;
}

CallHandle ServerOnlineService::uploadLeaderboardScore(LeaderboardHandle board, UploadMethod method, int32_t score,
                                                       const int32_t* details, int detailCount)
{
    const CallHandle call = openCall(LeaderboardScoreUploaded::CALLBACK_ID);
    if (call == 0)
        return 0;
    std::vector<int32_t> kept;
    // Details beyond LEADERBOARD_DETAILS_MAX are dropped before queueing.
    if (details && detailCount > 0)
        kept.assign(details, details + std::min(detailCount, LEADERBOARD_DETAILS_MAX));
    // In the outbox at once (a few milliseconds of disk, once per run): a crash loses nothing.
    const int64_t number =
        board != ENDLESS_HANDLE ? 0
                                : appendToOutbox(json{{"type", "score"},
                                                      {"score", score},
                                                      {"details", kept},
                                                      {"method", method == UploadMethod::KeepBest ? "keep-best" : "force-update"}});
    post([this, call, board, method, score, kept, number] {
        LeaderboardScoreUploaded result;
        result.board = board;
        result.score = score;
        if (board == ENDLESS_HANDLE) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Keep-best, kept here too while the server can't be reached.
                const json best = cache_.value("best", json::object());
                // ForceUpdate always replaces the kept best; KeepBest only with a higher score:
                // best 500 stays for a 450 keep-best run, becomes 450 when forced.
                if (method == UploadMethod::ForceUpdate || !best.contains("score") || score > best["score"].get<int64_t>())
                    cache_["best"] = json{{"score", score}, {"details", kept}};
                writeJson(CACHE_FILE, cache_, false);
            }
            // The drain runs synchronously here, so an accepted reply is already in delivered_
            // when looked up below.
            drainOutbox();
            std::lock_guard<std::mutex> lock(mutex_);
            // Success means the run is kept, sent or waiting in the outbox.
            result.success = true;
            const auto answered = delivered_.find(number);
            if (answered != delivered_.end()) {
                const json& reply = answered->second;
                result.scoreChanged = reply.value("score_changed", false);
                result.globalRankNew = isInt32(reply.value("rank", json())) ? reply["rank"].get<int32_t>() : 0;
                result.globalRankPrevious =
                    isInt32(reply.value("previous_rank", json())) ? reply["previous_rank"].get<int32_t>() : 0;
                delivered_.erase(answered);
            } else {
                // Waiting in the outbox: the rank is known once the server has it.
                const json best = cache_.value("best", json());
                // While waiting, the score counts as changed when it is now the kept best.
                result.scoreChanged = best.is_object() && best.value("score", json()) == score;
            }
        }
        finished([this, call, result] {
            finishCall(call, [result](PendingCall& pending) { deliver(pending, result, false); });
        });
    }, [this, call, board, score] {
        // The run is in the outbox whatever went wrong here.
        LeaderboardScoreUploaded result;
        result.board = board;
        result.score = score;
        // A failed Endless job still reports success, since the run was queued before it.
        result.success = board == ENDLESS_HANDLE;
        finished([this, call, result] {
            finishCall(call, [result](PendingCall& pending) { deliver(pending, result, false); });
        });
    });
    return call;
}

// ---- listings and tools ----

std::string ServerOnlineService::listAchievements(bool* complete)
{
    if (complete)
        *complete = true;
    if (!running_)
        return "The online service isn't running.\n";
    std::string text;
    for (const AchievementRecord& record : unlockedAchievements()) {
        char when[32] = "?";
        const auto seconds = static_cast<std::time_t>(record.unlockTime);
        std::tm utc{};
        // A time gmtime_r can't convert is shown as "?".
        if (gmtime_r(&seconds, &utc))
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
        text += cleanPlayerName(record.id) + "  " + when + "\n";
    }
    return text.empty() ? "No achievements unlocked.\n" : text;
}

std::string ServerOnlineService::listLeaderboard(const std::string& boardName, bool* complete)
{
    if (complete)
        *complete = true;
    if (!running_)
        return "The online service isn't running.\n";
    std::string text;
    // Pages of ROWS_MAX rows, 1..100 then 101..200, until a page comes back short.
    for (int64_t from = 1;; from += static_cast<int64_t>(ROWS_MAX)) {
        const std::string where = "/v1/boards/" + std::string(boardName == ENDLESS_BOARD ? "Endless" : "-") +
                                  "/global?from=" + std::to_string(from) +
                                  "&to=" + std::to_string(from + static_cast<int64_t>(ROWS_MAX) - 1);
        // Called without token or stop flag and without noteAnswer, this runs on the caller's
        // thread and leaves the link state alone.
        const Answer answer = exchange(url_, "", "GET", where, nullptr, nullptr);
        std::string problem;
        // A 404 on the first page means no such board and gives the "No scores" text.
        if (answer.status == 404 && from == 1)
            break;
        if (!answer.ok() || !validRows(answer.body, problem)) {
            std::fprintf(stderr, "quillbarrow: can't read the leaderboard from %s (%s)\n", url_.c_str(),
                         problem.empty() ? describe(answer).c_str() : problem.c_str());
            if (complete)
                *complete = false;
            return text;
        }
        for (const json& row : answer.body["rows"]) {
            text += std::to_string(row["rank"].get<int32_t>()) + ". " + cleanPlayerName(row["name"]) + "  " +
                    std::to_string(row["score"].get<int32_t>());
            // At most six details are printed per row.
            for (size_t i = 0; i < row["details"].size() && i < 6; ++i)
                text += " " + std::to_string(row["details"][i].get<int32_t>());
            text += "\n";
        }
        if (answer.body["rows"].size() < ROWS_MAX)
            break;
    }
    if (text.empty())
        return "No scores on " + cleanPlayerName(boardName) + ".\n";
    return text;
}

bool ServerOnlineService::registeredForCommand(std::string& message)
{
    // Registration may make a blocking request on the caller's thread.
    if (running_ && ensureRegistered())
        return true;
    message = "can't reach the leaderboard server at " + url_ + " to register this player";
    return false;
}

bool ServerOnlineService::friendCode(std::string& code, std::string& message)
{
    if (!registeredForCommand(message))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    code = identity_.friendCode;
    return true;
}

bool ServerOnlineService::addFriendByCode(const std::string& code, std::string& message)
{
    if (!registeredForCommand(message))
        return false;
    const json body{{"code", code}};
    const Answer answer = send("POST", "/v1/me/friends", &body);
    if (!answer.ok() || !answer.body.is_object() || !answer.body.value("name", json()).is_string()) {
        message = "the friend code " + cleanPlayerName(code) + " wasn't added (" + describe(answer) + ")";
        return false;
    }
    message = cleanPlayerName(answer.body["name"]) +
              (answer.body.value("added", false) ? " is now among your friends" : " was already among your friends");
    return true;
}

bool ServerOnlineService::setDisplayName(const std::string& name, std::string& message)
{
    if (!registeredForCommand(message))
        return false;
    const json body{{"name", name}};
    const Answer answer = send("PUT", "/v1/me/name", &body);
    if (!answer.ok() || !answer.body.is_object() || !answer.body.value("name", json()).is_string()) {
        message = "the name wasn't changed (" + describe(answer) + ")";
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Memory and the identity file are updated together under the lock.
    identity_.name = answer.body["name"];
    writeJson(IDENTITY_FILE, json{{"server", url_}, {"id", identity_.id}, {"token", identity_.token},
                                  {"friend_code", identity_.friendCode}, {"name", identity_.name}}, true);
    message = "your name on the leaderboard is now " + identity_.name;
    return true;
}

bool ServerOnlineService::exportIdentity(const std::string& file, std::string& message)
{
    if (!registeredForCommand(message))
        return false;
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes = json{{"server", url_}, {"id", identity_.id}, {"token", identity_.token},
                     {"friend_code", identity_.friendCode}, {"name", identity_.name}}.dump();
    }
    std::string error;
    if (!writeFileDurably(file, bytes, error)) {
        message = "can't write " + file + " (" + error + ")";
        return false;
    }
    ::chmod(file.c_str(), 0600);
    message = "the online identity is in " + file + "; keep it private, it holds the key to your scores";
    return true;
}

bool ServerOnlineService::importIdentity(const std::string& file, std::string& message)
{
    bool present = false;
    const json identity = readJsonFile(file, present);
    if (!identity.is_object() || !identity.value("token", json()).is_string() ||
        !identity.value("id", json()).is_number_integer()) {
        message = present ? file + " is not an online identity" : "can't read " + file;
        return false;
    }
    // The token is checked with the server before anything local changes, and the id it answers
    // with must match the file's.
    const Answer answer = exchange(url_, identity["token"], "GET", "/v1/me", nullptr, nullptr);
    if (!answer.ok() || !answer.body.is_object() || answer.body.value("id", json()) != identity["id"] ||
        !answer.body.value("friend_code", json()).is_string() || !answer.body.value("name", json()).is_string()) {
        message = "the leaderboard server at " + url_ + " doesn't know that identity (" + describe(answer) + ")";
        return false;
    }
    Identity imported;
    imported.id = identity["id"];
    imported.token = identity["token"];
    imported.friendCode = answer.body["friend_code"];
    imported.name = answer.body["name"];
    std::lock_guard<std::mutex> lock(mutex_);
    // The file is written first; if that fails the identity in memory is left as it was.
    if (!writeJson(IDENTITY_FILE, json{{"server", url_}, {"id", imported.id}, {"token", imported.token},
                                       {"friend_code", imported.friendCode}, {"name", imported.name}}, true)) {
        message = "can't write " + path(IDENTITY_FILE);
        return false;
    }
    identity_ = imported;
    // Set directly, not through finished, since this runs on the caller's thread.
    localUser_ = static_cast<UserId>(imported.id);
    localName_ = imported.name;
    message = "this game now plays as " + imported.name;
    return true;
}
