#pragma once
// The server's PostgreSQL: a pool of connections for this process, and the schema's migrations.
#include <pqxx/pqxx>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

struct Migration {
    std::string name; // NNN_what.sql; NNN is its version
    std::string sql;
};

// The migrations built into this server, in order.
const std::vector<Migration>& builtInMigrations();

// Applies the migrations the database lacks, in one transaction (so a failure leaves the schema as
// it was) and under an advisory lock (so servers starting together take turns). Returns the
// schema's version; throws std::runtime_error with the reason.
int applyMigrations(pqxx::connection& connection, const std::vector<Migration>& migrations);

// No connection came free in time, or none could be made.
struct DatabaseUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ConnectionPool {
public:
    // `prepare` runs on every new connection (the prepared statements).
    ConnectionPool(std::string conninfo, int size, std::function<void(pqxx::connection&)> prepare);

    // A connection for one request; it goes back to the pool when the lease ends. A lease whose
    // connection broke is dropped, and the next lease makes a new one.
    class Lease {
    public:
        Lease(ConnectionPool* pool, std::unique_ptr<pqxx::connection> connection)
            : pool_(pool), connection_(std::move(connection)) {}
        Lease(Lease&&) = default;
        ~Lease();
        pqxx::connection& operator*() { return *connection_; }

    private:
        ConnectionPool* pool_;
        std::unique_ptr<pqxx::connection> connection_;
    };

    Lease lease(std::chrono::milliseconds wait);
    const std::string& conninfo() const { return conninfo_; }

private:
    void giveBack(std::unique_ptr<pqxx::connection> connection);

    std::string conninfo_;
    int size_;
    std::function<void(pqxx::connection&)> prepare_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    int open_ = 0;
};
