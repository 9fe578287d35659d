// quillboard_load: fills a leaderboard with a million players in SQL, then drives it over HTTP
// with 64 clients of mixed traffic and reports throughput, p50/p99 per call and the CPU that the
// load generator, the server and PostgreSQL used. Not part of the tests:
//
//   QUILLBOARD_ARGS="--limit-address 0 --limit-token 0 --limit-register 0" scripts/leaderboard-dev start
//   build/quillboard_load --dev-dir build/leaderboard-dev [--players 1000000] [--seconds 60] [--rate 200]
//
// Bench players' tokens are "bench-ID", so the generator can act as any of them.
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The order of these values indexes CALL_NAMES, CALL_WEIGHTS, P99_GOALS_MS and both arrays in
// Samples. A new call needs an entry in each table before CALL_COUNT. In drive, the switch's
// default branch sends the friend add.
enum Call { GLOBAL_TOP, AROUND_ME, FRIENDS, UPLOAD, REGISTER, ADD_FRIEND, CALL_COUNT };
const char* const CALL_NAMES[CALL_COUNT] = {"global top 10", "around me", "friends", "upload", "register",
                                            "add friend"};
// Per mille of the traffic: 70 % reads of the three views, 25 % uploads, 5 % registrations and
// friend adds.
constexpr int CALL_WEIGHTS[CALL_COUNT] = {234, 233, 233, 250, 25, 25};
// The goals, p99 in milliseconds (0: none).
constexpr double P99_GOALS_MS[CALL_COUNT] = {10, 25, 25, 20, 0, 0};
// Calls that start before the warm-up ends are sent but never recorded. CPU is also sampled only
// after it, so every figure covers options.seconds alone.
constexpr int WARM_UP_SECONDS = 5;

// Fields keep these defaults unless parseOptions sees their flag. devDir has no default, so
// --dev-dir is required.
struct Options {
    std::string devDir;
    long players = 1000000;
    int clients = 64;
    int seconds = 60;
    // Calls a second offered by all clients together (0: each client calls again as soon as it
    // has its answer, which measures how much the machine can take).
    double rate = 0;
    // Cleared by --no-fill, which drives the board already in the database and skips fillBoard.
    bool fill = true;
};

// Returns the file's first line without its newline, or an empty string when the file can't be
// read. main takes an empty string as "no running leaderboard".
std::string readLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Fills the board in SQL: players, a score each (log-normal: most runs short, a long tail), friend
// lists of 0-50 (exponential, mean 10), then the rank counts as the trigger would have kept them.
void fillBoard(const std::string& conninfo, long players)
{
    // One connection serves every step. Each step opens its own nontransaction, so each statement
    // takes effect at once. Each insert sets session_replication_role again before it runs.
    pqxx::connection connection(conninfo);
    // Times one SQL string and prints its name and elapsed seconds. A failing statement throws a
    // pqxx exception out of fillBoard, and main doesn't catch it.
    const auto step = [&](const char* what, const std::string& sql) {
        const auto start = Clock::now();
        pqxx::nontransaction tx(connection);
        tx.exec(sql);
        std::printf("  %-34s %6.1f s\n", what, std::chrono::duration<double>(Clock::now() - start).count());
        std::fflush(stdout);
    };
    const std::string n = std::to_string(players);
    std::printf("filling %ld players\n", players);
    // RESTART IDENTITY resets the tables' sequences. CASCADE also empties any table that
    // references these.
    step("empty", "TRUNCATE players, scores, score_counts, score_bands, friends, achievements RESTART IDENTITY CASCADE");
    // The fill checks no keys and fires no trigger; the counts are built once at the end.
    step("players",
         "SET session_replication_role = replica; "
         "INSERT INTO players(id, token_hash, friend_code, name) SELECT i, "
         "encode(sha256(convert_to('bench-' || i, 'UTF8')), 'hex'), 'B' || lpad(i::text, 7, '0'), 'Bench ' || i "
         "FROM generate_series(1, " + n + ") i; "
         "SELECT setval('players_id_seq', " + n + ")");
    // Each player gets a normal draw z = sqrt(-2 ln(1-u)) cos(2 pi v) (1 - random() keeps ln away
    // from zero). The score is floor(exp(7 + 1.3 z)), capped at 2,000,000, so z = 0 gives 1096.
    // The run time is t = 30 + s/8, so 1096 gives 167 s. The details array is built from s and t
    // with integer division, and seq is the player's id.
    step("scores",
         "SET session_replication_role = replica; "
         "INSERT INTO scores(board, player, score, details, seq) "
         "SELECT 1, i, s, ARRAY[least(s / 40, 400), (t / 40)::int, (t / 60)::int, t, least(100, s / 300), s / 12]::int[], i "
         "FROM (SELECT i, s, 30 + s / 8 AS t FROM (SELECT i, least(2000000, floor(exp(7.0 + 1.3 * "
         "sqrt(-2 * ln(1 - random())) * cos(2 * pi() * random()))))::int AS s "
         "FROM generate_series(1, " + n + ") i) a) b; "
         "SELECT setval('score_seq', " + n + " + 1)");
    // Each player p draws k = least(50, floor(-10.5 ln(1-u))) and then k random ids from 1 to n.
    // DISTINCT drops repeated pairs and f <> p drops the player itself, so a list can hold fewer
    // than k friends.
    step("friends",
         "SET session_replication_role = replica; "
         "INSERT INTO friends(player, friend) SELECT DISTINCT p, f FROM (SELECT p, 1 + floor(random() * " + n +
             ")::bigint AS f FROM (SELECT i AS p, least(50, floor(-10.5 * ln(1 - random())))::int AS k "
             "FROM generate_series(1, " + n + ") i) s, LATERAL generate_series(1, s.k) g) x WHERE f <> p");
    // score_counts holds how many scores each (board, score) has. score_bands holds the same count
    // per band of 256 scores, so score 1096 falls in band 4 (1024 to 1279).
    step("rank counts", "INSERT INTO score_counts SELECT board, score, count(*) FROM scores GROUP BY board, score; "
                        "INSERT INTO score_bands SELECT board, score >> 8, count(*) FROM scores GROUP BY board, score >> 8");
    // VACUUM can't run inside a transaction block, which is one reason step uses a nontransaction.
    // ANALYZE refreshes the planner's statistics after the bulk load.
    step("vacuum analyze", "VACUUM ANALYZE");
}

// The fields of /proc/PID/stat after the command's name, from the third (the state) on; none when
// the process is gone.
std::vector<std::string> statFields(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name sits in parentheses and may itself hold spaces or ')'. Searching from the
    // end for the last ')' finds where the fixed fields begin.
    const size_t close = text.rfind(')');
    std::vector<std::string> fields;
    // Catches both a process that is gone (the file reads as empty, so no ')' is found) and a line
    // with nothing after ") ".
    if (close == std::string::npos || close + 2 > text.size())
        return fields;
    std::istringstream words(text.substr(close + 2));
    for (std::string word; words >> word;)
        fields.push_back(word);
    return fields;
}

// Positions in the vector returned by statFields. The stat line numbers its fields from 1, and the
// vector starts at the third field, so each number is reduced by 3; user time, field 14, is
// fields[11].
constexpr size_t STAT_PARENT = 4 - 3, STAT_USER_TIME = 14 - 3, STAT_SYSTEM_TIME = 15 - 3;

// Clock ticks of user and system time of a process.
long cpuTicks(long pid)
{
    const std::vector<std::string> fields = statFields(pid);
    // Gives 0 for a process that has gone or a short line. std::stol throws if the field isn't a
    // number.
    return fields.size() > STAT_SYSTEM_TIME ? std::stol(fields[STAT_USER_TIME]) + std::stol(fields[STAT_SYSTEM_TIME]) : 0;
}

long parentOf(long pid)
{
    const std::vector<std::string> fields = statFields(pid);
    return fields.size() > STAT_PARENT ? std::stol(fields[STAT_PARENT]) : 0;
}

// The postmaster and its children (the backends live as long as the server's pool).
std::map<long, long> postgresTicks(long postmaster)
{
    // Keyed by pid, so the before and after snapshots can be matched process by process. Only
    // direct children of the postmaster are found, and if /proc can't be opened only the
    // postmaster is counted.
    std::map<long, long> ticks{{postmaster, cpuTicks(postmaster)}};
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        // Names in /proc that aren't numbers give 0 from atol and are skipped.
        const long pid = std::atol(entry->d_name);
        if (pid > 0 && parentOf(pid) == postmaster)
            ticks[pid] = cpuTicks(pid);
    }
    if (proc)
        closedir(proc);
    return ticks;
}

double selfCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // RUSAGE_SELF sums user and system time over all of this process's threads, client threads
    // included.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Each client thread fills its own Samples, so no locking is needed. main merges them only after
// every thread has joined.
struct Samples {
    std::vector<double> ms[CALL_COUNT];
    long failures[CALL_COUNT] = {};
};

void drive(const std::string& url, long players, Clock::duration pace, Clock::time_point warmEnd,
           Clock::time_point end, unsigned seed, Samples& out)
{
    // Keep-alive reuses one connection per client across calls.
    httplib::Client client(url);
    client.set_keep_alive(true);
    // A POST's headers and body go out in two writes: without this each waits 40 ms for an ack.
    client.set_tcp_nodelay(true);
    // A call that can't connect within 5 s or gets no answer within 10 s returns an empty result.
    // After the warm-up, that counts as a failure.
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    // Seeds are 1000 + the client's index, so every client draws a different stream and each run
    // repeats the same picks.
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<long> anyone(1, players);
    std::uniform_int_distribution<int> mix(0, 999);
    std::uniform_int_distribution<int> scoreNoise(0, 20000);
    // Staggers the first call by (seed % 64)/64 of a pace, spreading 64 clients over one interval.
    // With 64 clients at 200 calls/s, the pace is 320 ms, so client 0 (seed 1000, 1000 % 64 = 40)
    // starts after 200 ms.
    Clock::time_point next = Clock::now() + pace * (seed % 64) / 64;
    while (Clock::now() < end) {
        if (pace.count() > 0) {
            std::this_thread::sleep_until(next);
            // The schedule advances by whole paces. After a call that runs long, next is already
            // past, so the following call goes at once and the client catches up instead of
            // drifting.
            next += pace;
        }
        int pick = mix(rng), call = 0;
        // pick runs from 0 to 999 and the weights sum to 1000, so the walk always stops inside the
        // table. For example, pick 700 loses 234, 233 and 233, reaches 0 at call 3 and sends an
        // upload.
        while (pick >= CALL_WEIGHTS[call])
            pick -= CALL_WEIGHTS[call++];
        const long me = anyone(rng);
        // The fill stores the SHA-256 of "bench-" followed by the id as each player's token hash,
        // so this bearer token acts as player `me`.
        const httplib::Headers auth = {{"Authorization", "Bearer bench-" + std::to_string(me)}};
        // Timing starts after the pick and the headers. It still includes building an upload's
        // JSON body.
        const auto start = Clock::now();
        httplib::Result result = [&]() {
            switch (call) {
            case GLOBAL_TOP:
                return client.Get("/v1/boards/Endless/global?from=1&to=10");
            case AROUND_ME:
                return client.Get("/v1/boards/Endless/around?from=-4&to=5", auth);
            case FRIENDS:
                return client.Get("/v1/boards/Endless/friends", auth);
            case UPLOAD: {
                const int score = scoreNoise(rng);
                const int seconds = 60 + score / 8;
                const nlohmann::json body = {
                    {"score", score},
                    {"details", {std::min(score / 40, 400), 2, 1, seconds, std::min(100, score / 300), score / 12}}};
                return client.Post("/v1/boards/Endless/scores", auth, body.dump(), "application/json");
            }
            case REGISTER:
                // Sent without authorization. Each registration adds a player, so the board grows
                // during the run.
                return client.Post("/v1/players", "{\"name\":\"Load\"}", "application/json");
            default: {
                char code[16];
                // Builds a friend code like the fill's 'B' || lpad(id, 7, '0'), so id 42 gives
                // "B0000042". The friend may be the caller itself.
                std::snprintf(code, sizeof code, "B%07ld", anyone(rng));
                return client.Post("/v1/me/friends", auth, std::string("{\"code\":\"") + code + "\"}",
                                   "application/json");
            }
            }
        }();
        const auto stop = Clock::now();
        if (start < warmEnd)
            continue;
        // A friend add refused because the list is full (422) is an answer like any other.
        if (!result || (result->status >= 300 && result->status != 422))
            ++out.failures[call];
        else
            out.ms[call].push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
}

// Takes the value at index floor(p * n), capped at n - 1, without interpolating: with 1000
// samples, p99 is the 991st smallest. nth_element reorders the vector, which is why it is passed
// by reference. A later call still works on the reordered vector.
double percentile(std::vector<double>& values, double p)
{
    if (values.empty())
        return 0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}

bool parseOptions(int argc, char** argv, Options& options)
{
    // Every flag except --no-fill consumes the next argument as its value. A missing value or an
    // unknown flag returns false. std::stol, std::stoi and std::stod throw on values that aren't
    // numbers.
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--no-fill") {
            options.fill = false;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        if (flag == "--dev-dir")
            options.devDir = value;
        else if (flag == "--players")
            options.players = std::stol(value);
        else if (flag == "--clients")
            options.clients = std::stoi(value);
        else if (flag == "--seconds")
            options.seconds = std::stoi(value);
        else if (flag == "--rate")
            options.rate = std::stod(value);
        else
            return false;
    }
    // rate isn't checked here. main treats any rate not above 0 as "call again at once".
    return !options.devDir.empty() && options.players > 0 && options.clients > 0 && options.seconds > 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: quillboard_load --dev-dir DIR [--players N] [--clients N] [--seconds N] [--rate CALLS_PER_S]\n"
                             "                       [--no-fill]\n"
                             "  DIR: the state folder of scripts/leaderboard-dev (build/leaderboard-dev)\n");
        return 2;
    }
    const std::string url = readLine(options.devDir + "/url");
    const std::string conninfo = readLine(options.devDir + "/conninfo");
    const long serverPid = std::atol(readLine(options.devDir + "/quillboard.pid").c_str());
    // The cluster file names the PostgreSQL cluster folder. The first line of its postmaster.pid
    // is the postmaster's process id.
    const long postmaster = std::atol(readLine(readLine(options.devDir + "/cluster") + "/data/postmaster.pid").c_str());
    // Any missing state file or unreadable pid stops the run before the board is touched.
    if (url.empty() || conninfo.empty() || serverPid <= 0 || postmaster <= 0) {
        std::fprintf(stderr, "quillboard_load: %s holds no running leaderboard: run scripts/leaderboard-dev start\n",
                     options.devDir.c_str());
        return 1;
    }
    if (options.fill)
        fillBoard(conninfo, options.players);

    std::printf("driving %s with %d clients for %d s (after %d s of warm-up), %s\n", url.c_str(), options.clients,
                options.seconds, WARM_UP_SECONDS,
                options.rate > 0 ? ("offering " + std::to_string(static_cast<int>(options.rate)) + " calls/s").c_str()
                                 : "each calling again at once");
    // Each client waits clients / rate seconds between calls, so together they offer `rate` calls
    // a second. With 64 clients at 200 calls/s, that is 0.32 s.
    const Clock::duration pace =
        options.rate > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.clients / options.rate))
                         : Clock::duration::zero();
    std::fflush(stdout);
    const auto start = Clock::now();
    const auto warmEnd = start + std::chrono::seconds(WARM_UP_SECONDS);
    const auto end = warmEnd + std::chrono::seconds(options.seconds);
    // Sized before any thread starts. Each thread holds a reference into this vector, so it must
    // not be resized until every thread has joined.
    std::vector<Samples> samples(static_cast<size_t>(options.clients));
    std::vector<std::thread> clients;
    for (int i = 0; i < options.clients; ++i)
        clients.emplace_back(drive, url, options.players, pace, warmEnd, end, 1000u + static_cast<unsigned>(i),
                             std::ref(samples[static_cast<size_t>(i)]));
    // CPU is sampled at warmEnd and at end, the same window in which the threads record calls.
    std::this_thread::sleep_until(warmEnd);
    const double selfBefore = selfCpuSeconds();
    const long serverBefore = cpuTicks(serverPid);
    const std::map<long, long> postgresBefore = postgresTicks(postmaster);
    std::this_thread::sleep_until(end);
    const double selfAfter = selfCpuSeconds();
    const long serverAfter = cpuTicks(serverPid);
    const std::map<long, long> postgresAfter = postgresTicks(postmaster);
    for (std::thread& t : clients)
        t.join();

    // Ticks per second, used to turn the /proc tick counts into seconds.
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    long postgresUsed = 0;
    // Sums the processes still alive at the end. A backend missing from the first snapshot counts
    // all of its ticks as used in the window.
    for (const auto& [pid, ticks] : postgresAfter) {
        const auto before = postgresBefore.find(pid);
        postgresUsed += ticks - (before == postgresBefore.end() ? 0 : before->second);
    }
    const double seconds = options.seconds;
    Samples all;
    long total = 0;
    for (Samples& s : samples) {
        for (int c = 0; c < CALL_COUNT; ++c) {
            all.ms[c].insert(all.ms[c].end(), s.ms[c].begin(), s.ms[c].end());
            all.failures[c] += s.failures[c];
            // total counts answered calls only; failures are reported per call in the table.
            total += static_cast<long>(s.ms[c].size());
        }
    }
    std::printf("\n%.0f calls/s in all (%ld calls in %.0f s)\n\n", static_cast<double>(total) / seconds, total, seconds);
    std::printf("| call | calls/s | p50 ms | p99 ms | failed | goal (p99) |\n|---|---|---|---|---|---|\n");
    for (int c = 0; c < CALL_COUNT; ++c) {
        const double p50 = percentile(all.ms[c], 0.50), p99 = percentile(all.ms[c], 0.99);
        std::string goal = "-";
        if (P99_GOALS_MS[c] > 0)
            goal = "<= " + std::to_string(static_cast<int>(P99_GOALS_MS[c])) + " ms: " +
                   (p99 <= P99_GOALS_MS[c] ? "met" : "NOT met");
        std::printf("| %s | %.0f | %.1f | %.1f | %ld | %s |\n", CALL_NAMES[c],
                    static_cast<double>(all.ms[c].size()) / seconds, p50, p99, all.failures[c], goal.c_str());
    }
    // CPU seconds as a percentage of one core over the window, so 90 s of CPU in 60 s shows as 150
    // %.
    const auto share = [&](double cpuSeconds) { return 100.0 * cpuSeconds / seconds; };
    std::printf("\nCPU over the %.0f s (100 %% = one core; the machine has %ld):\n", seconds, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("| process | CPU s | share |\n|---|---|---|\n");
    std::printf("| load generator | %.1f | %.0f %% |\n", selfAfter - selfBefore, share(selfAfter - selfBefore));
    std::printf("| quillboard | %.1f | %.0f %% |\n", (serverAfter - serverBefore) / tick,
                share((serverAfter - serverBefore) / tick));
    std::printf("| PostgreSQL | %.1f | %.0f %% |\n", postgresUsed / tick, share(postgresUsed / tick));
    return 0;
}
