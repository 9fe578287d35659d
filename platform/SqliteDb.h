#pragma once
// Thin owning wrappers over an SQLite connection and its prepared statements; every failure is a
// false return, never an exception.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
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
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
};

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb() { close(); }
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    bool open(const std::string& path, bool readOnly, int busyTimeoutMs);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // Runs one or more statements without results.
    bool exec(const char* sql);
    const char* lastError() const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};
