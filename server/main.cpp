// quillboard: the shared leaderboard server. Every fact lives in PostgreSQL, so any number of
// these may run behind a load balancer. docs/leaderboard-server.md tells how to run it.
#include "server/Api.h"
#include "server/Board.h"
#include "server/Database.h"
#include "server/Tokens.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Enough threads for 64 clients that keep their connections open, and a few more.
constexpr int DEFAULT_THREADS = 72;
// Defaults for --pool, and the seconds a read, a write or an idle kept-alive connection may take
// before the server gives up on it.
constexpr int DEFAULT_POOL = 16;
constexpr int IO_TIMEOUT_SECONDS = 5;
constexpr int KEEP_ALIVE_SECONDS = 5;

const char* const USAGE =
    "usage: quillboard --database CONNINFO [--listen ADDRESS] [--port N] [--threads N] [--pool N]\n"
    "                  [--trusted-proxy ADDRESS]... [--limit-address N] [--limit-token N]\n"
    "                  [--limit-register N] [--migrate-only]\n"
    "  --database        libpq connection string (or QUILLBOARD_DATABASE)\n"
    "  --listen          address to listen on (127.0.0.1)\n"
    "  --port            port (8080; 0 picks a free one, printed on standard output)\n"
    "  --threads         requests served at once (72)\n"
    "  --pool            database connections of this process (16)\n"
    "  --trusted-proxy   a reverse proxy whose X-Forwarded-For is believed (repeatable)\n"
    "  --limit-address   requests a minute from one address (600; 0: no limit)\n"
    "  --limit-token     writes a minute with one token (120; 0: no limit)\n"
    "  --limit-register  registrations an hour from one address (30; 0: no limit)\n"
    "  --migrate-only    bring the schema up to date and exit\n";

struct Options {
    std::string database;
    std::string listen = "127.0.0.1";
    int port = 8080;
    int threads = DEFAULT_THREADS;
    int pool = DEFAULT_POOL;
    bool migrateOnly = false;
    ApiSettings api;
};

// Reads a base-10 whole number into out and leaves out untouched on failure. Empty text, trailing
// characters ("12x" stops at x), values below least and values above a million fail; the cap keeps
// the cast to int exact.
bool parseCount(const char* text, int least, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < least || value > 1000000)
        return false;
    out = static_cast<int>(value);
    return true;
}

// The environment is read first so a --database flag overrides it. Flags other than --migrate-only
// and --help take the next argument as their value; --help prints the usage and ends the process
// with status 0.
bool parseOptions(int argc, char** argv, Options& options)
{
    if (const char* env = std::getenv("QUILLBOARD_DATABASE"))
        options.database = env;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--migrate-only") {
            options.migrateOnly = true;
            continue;
        }
        if (flag == "--help") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "quillboard: %s needs a value\n", flag.c_str());
            return false;
        }
        const char* value = argv[++i];
        bool ok = true;
        // --port takes 0 to 65535, --threads and --pool at least 1, and the limits 0 and up; each
        // --trusted-proxy value is inserted, so the flag may repeat.
        if (flag == "--database")
            options.database = value;
        else if (flag == "--listen")
            options.listen = value;
        else if (flag == "--port")
            ok = parseCount(value, 0, options.port) && options.port <= 65535;
        else if (flag == "--threads")
            ok = parseCount(value, 1, options.threads);
        else if (flag == "--pool")
            ok = parseCount(value, 1, options.pool);
        else if (flag == "--trusted-proxy")
            options.api.trustedProxies.insert(value);
        else if (flag == "--limit-address")
            ok = parseCount(value, 0, options.api.perAddressPerMinute);
        else if (flag == "--limit-token")
            ok = parseCount(value, 0, options.api.perTokenPerMinute);
        else if (flag == "--limit-register")
            ok = parseCount(value, 0, options.api.registrationsPerHour);
        else {
            std::fprintf(stderr, "quillboard: unknown option %s\n%s", flag.c_str(), USAGE);
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "quillboard: %s %s is not a valid number for it\n", flag.c_str(), value);
            return false;
        }
    }
    if (options.database.empty()) {
        std::fprintf(stderr, "quillboard: no database: give --database CONNINFO or set QUILLBOARD_DATABASE\n");
        return false;
    }
    return true;
}

} // namespace

// Exit status: 2 for bad options; 1 when libsodium, the database, binding or serving fails; 0
// after --migrate-only or when serving ends with success.
int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return 2;
    if (!startTokens()) {
        std::fprintf(stderr, "quillboard: libsodium could not start (no random source?)\n");
        return 1;
    }
    try {
        // The connection lives only inside this block, so it is closed before the pool is built.
        pqxx::connection connection(options.database);
        const int version = applyMigrations(connection, builtInMigrations());
        std::printf("quillboard: schema at version %d\n", version);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillboard: can't prepare the database (%s): check --database and that PostgreSQL runs\n",
                     e.what());
        return 1;
    }
    if (options.migrateOnly)
        return 0;

    // SIGINT and SIGTERM stop the server from a thread of its own, not from a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set before any server or stopper thread exists, so those threads inherit it and
    // the two signals stay pending for sigwait instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a client that has hung up then fails with an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    ConnectionPool pool(options.database, options.pool, prepareBoardStatements);
    Api api(&pool, options.api);
    httplib::Server server;
    const int threads = options.threads;
    // httplib calls this to build its worker pool, so --threads caps the requests handled at once.
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server.set_read_timeout(IO_TIMEOUT_SECONDS, 0);
    server.set_write_timeout(IO_TIMEOUT_SECONDS, 0);
    server.set_keep_alive_timeout(KEEP_ALIVE_SECONDS);
    // An answer goes out at once, not after the client's delayed acknowledgement (40 ms).
    server.set_tcp_nodelay(true);
    api.mount(server);

    int port = options.port;
    // Both binds end as a port number, or -1 on failure; with --port 0 the chosen port comes from
    // bind_to_any_port, while the error message shows the requested one.
    if (port == 0)
        port = server.bind_to_any_port(options.listen);
    else if (!server.bind_to_port(options.listen, port))
        port = -1;
    if (port < 0) {
        std::fprintf(stderr, "quillboard: can't listen on %s:%d (in use, or not an address of this machine)\n",
                     options.listen.c_str(), options.port);
        return 1;
    }
    std::printf("quillboard: listening on http://%s:%d\n", options.listen.c_str(), port);
    // Flushed at once so a process reading standard output through a pipe gets the port without
    // waiting for the buffer to fill.
    std::fflush(stdout);

    std::thread stopper([&server, stopSignals] {
        int signal = 0;
        // sigwait returns when SIGINT or SIGTERM arrives; stop then makes listen_after_bind return
        // on the main thread.
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    const bool served = server.listen_after_bind();
    // A stop that did not come from a signal (listening failed): wake the stopper so it can end.
    if (stopper.joinable()) {
        // SIGTERM is among the signals the stopper waits for, so sending it to that thread ends
        // its sigwait and the join can finish.
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return served ? 0 : 1;
}
