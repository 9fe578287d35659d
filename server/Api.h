#pragma once
// The HTTP API under /v1 (docs/leaderboard-server.md): routes, the checks of every request (size,
// JSON types, token, rate limits) and the answers, in JSON.
#include "server/Database.h"
#include "server/RateLimits.h"

#include <httplib.h>

#include <memory>
#include <set>
#include <string>

struct ApiSettings {
    // Requests a minute from one address (every call but health), writes a minute with one token,
    // registrations an hour from one address; 0 turns a limit off.
    int perAddressPerMinute = 600;
    int perTokenPerMinute = 120;
    int registrationsPerHour = 30;
    // Addresses of reverse proxies whose X-Forwarded-For is believed.
    std::set<std::string> trustedProxies;
    // How long a request waits for a free database connection.
    int connectionWaitMs = 2000;
};

// The largest request body the server reads; larger ones get 413.
constexpr size_t BODY_MAX = 8192;

class Api {
public:
    Api(ConnectionPool* pool, ApiSettings settings);
    // Puts the routes, the size cap and the error answers on `server`.
    void mount(httplib::Server& server);

    // The client's address: the peer, or, when the peer is a trusted proxy, the nearest address in
    // X-Forwarded-For that is not one.
    std::string clientAddress(const httplib::Request& request) const;

private:
    ConnectionPool* pool_;
    ApiSettings settings_;
    RateLimit perAddress_;
    RateLimit perToken_;
    RateLimit registrations_;
};
