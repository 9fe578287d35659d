/*
 * Keeps the schema current and hands out database connections. applyMigrations reads the versions
 * recorded in schema_version and runs each built-in migration whose version is missing. It refuses
 * a database whose newest version is above the highest it knows. ConnectionPool holds at most size
 * connections: lease reuses an idle one or opens a new one, and the Lease destructor returns it
 * through giveBack. open_ counts connections that are open or being opened, under mutex_, and
 * freed_ wakes waiters.
 */
#include "server/Database.h"

#include <algorithm>
#include <set>

namespace {

// Any number that no other program takes the advisory lock on.
constexpr int64_t MIGRATION_LOCK = 0x51b0a7d22;

// Reads the leading digits as the version, so 012_scores.sql gives 12; a name with no leading
// digits, only digits, or no underscore after them throws.
int versionOf(const std::string& name)
{
    size_t digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])))
        ++digits;
    if (digits == 0 || digits >= name.size() || name[digits] != '_')
        throw std::runtime_error("migration " + name + " has no version: name it NNN_what.sql");
    return std::stoi(name.substr(0, digits));
}

} // namespace

const std::vector<Migration>& builtInMigrations()
{
    static const std::vector<Migration> migrations = {
#include "Migrations.inc"
    };
    return migrations;
}

int applyMigrations(pqxx::connection& connection, const std::vector<Migration>& migrations)
{
    pqxx::work tx(connection);
    // The lock is held until tx ends, so a second server blocks here and then sees the first
    // server's versions.
    tx.exec_params("SELECT pg_advisory_xact_lock($1)", MIGRATION_LOCK);
    tx.exec("CREATE TABLE IF NOT EXISTS schema_version (version int PRIMARY KEY, name text NOT NULL, "
            "applied_at timestamptz NOT NULL DEFAULT now())");
    std::set<int> applied;
    for (const auto& row : tx.exec("SELECT version FROM schema_version"))
        applied.insert(row[0].as<int>());
    int known = 0;
    for (const Migration& migration : migrations) {
        const int version = versionOf(migration.name);
        known = std::max(known, version);
        if (applied.count(version))
            continue;
        try {
            tx.exec(migration.sql);
        } catch (const pqxx::sql_error& e) {
            throw std::runtime_error("migration " + migration.name + " failed: " + e.what());
        }
        tx.exec_params("INSERT INTO schema_version(version, name) VALUES ($1, $2)", version, migration.name);
        applied.insert(version);
    }
    const int newest = applied.empty() ? 0 : *applied.rbegin();
    // known is the highest built-in version, so a database migrated by a newer server stops
    // startup here.
    if (newest > known)
        throw std::runtime_error("the database's schema is at version " + std::to_string(newest) +
                                 ", newer than this quillboard knows (" + std::to_string(known) +
                                 "): run the newer server");
    tx.commit();
    return newest;
}

ConnectionPool::ConnectionPool(std::string conninfo, int size, std::function<void(pqxx::connection&)> prepare)
    : conninfo_(std::move(conninfo)), size_(std::max(1, size)), prepare_(std::move(prepare))
{
}

ConnectionPool::Lease::~Lease()
{
    if (connection_)
        pool_->giveBack(std::move(connection_));
}

ConnectionPool::Lease ConnectionPool::lease(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!freed_.wait_for(lock, wait, [this] { return !idle_.empty() || open_ < size_; }))
        throw DatabaseUnavailable("no database connection came free in time");
    if (!idle_.empty()) {
        std::unique_ptr<pqxx::connection> connection = std::move(idle_.back());
        idle_.pop_back();
        return Lease(this, std::move(connection));
    }
    // The slot is reserved before unlocking, so the connect runs outside the lock without
    // concurrent leases passing size_. A failed connect gives the slot back and wakes one waiter.
    ++open_;
    lock.unlock();
    try {
        auto connection = std::make_unique<pqxx::connection>(conninfo_);
        prepare_(*connection);
        return Lease(this, std::move(connection));
    } catch (const std::exception& e) {
        lock.lock();
        --open_;
        freed_.notify_one();
        throw DatabaseUnavailable(std::string("can't connect to the database: ") + e.what());
    }
}

void ConnectionPool::giveBack(std::unique_ptr<pqxx::connection> connection)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (connection->is_open()) {
        idle_.push_back(std::move(connection));
    } else {
        --open_;
    }
    freed_.notify_one();
}
