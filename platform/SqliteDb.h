#pragma once
// Thin owning wrappers over an SQLite connection and its prepared statements; every failure is a
// false return, never an exception. The connection remembers the first failure since it was opened
// (or since clearFailure), so the cause survives the rollback that follows it.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

class SqliteDb;

class SqliteStatement {
public:
    SqliteStatement(SqliteDb& db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return stmt_ != nullptr && !failed_; }
    SqliteStatement& bind(int index, int64_t value);
    SqliteStatement& bind(int index, const std::string& value);
    SqliteStatement& bindBlob(int index, const void* data, int size);
    // Advances to the next row: true while a row is there; a failure ends the walk and clears ok().
    bool step();
    // Runs a statement that returns no rows.
    bool run();

    int64_t integer(int column) const;
    std::string text(int column) const;
    std::vector<uint8_t> blob(int column) const;

private:
    void fail(int code);
    SqliteDb& db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
};

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb() { close(); }
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // `immutable` (read-only only) reads the file without locks or its write-ahead log: the way to
    // read a database in a folder where SQLite cannot make its lock files.
    bool open(const std::string& path, bool readOnly, int busyTimeoutMs, bool immutable = false);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // Runs one or more statements without results.
    bool exec(const char* sql);
    sqlite3* handle() const { return db_; }

    // The first failure since open() or clearFailure(): SQLite's extended result code (SQLITE_OK
    // when none) and the operating system's errno that came with it (0 when none).
    int failureCode() const { return failureCode_; }
    int failureErrno() const { return failureErrno_; }
    void clearFailure();
    void noteFailure(int code);

private:
    sqlite3* db_ = nullptr;
    int failureCode_ = SQLITE_OK;
    int failureErrno_ = 0;
};
