#pragma once
// Request counters per address and per token, kept in this process's memory. Behind a load
// balancer each process counts on its own: with N processes a client may make up to N times the
// limit unless the balancer keeps each address on one process (see docs/leaderboard-server.md).
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;
    // `limit` requests per `window`; a limit of 0 lets everything through.
    RateLimit(int limit, std::chrono::seconds window) : limit_(limit), window_(window) {}

    // Counts one request for `key`. 0 when it may go ahead; otherwise the whole seconds until the
    // key's window ends (what Retry-After says).
    int take(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Window {
        Clock::time_point start;
        int count = 0;
    };
    // Drops the windows that have ended, once the table holds this many keys.
    static constexpr size_t SWEEP_AT = 100000;

    int limit_;
    std::chrono::seconds window_;
    std::mutex mutex_;
    std::unordered_map<std::string, Window> windows_;
};
