/*
 * Wraps an SQLite connection and its prepared statements so that each failure becomes a false
 * return plus one recorded code on the connection. A statement that fails to prepare keeps a null
 * handle, so its later binds, steps and runs do nothing and ok() stays false. Binds and steps that
 * fail mark the statement and pass their code to the connection. The connection keeps only the
 * first code, along with the system errno read at that moment, until open() or clearFailure()
 * resets it.
 */
#include "platform/SqliteDb.h"

#include <cstdio>

SqliteStatement::SqliteStatement(SqliteDb& db, const char* sql) : db_(db)
{
    if (!db.handle())
        return;
    // Records the extended code and finalizes any partial statement; the null handle then turns
    // every later call on this statement into a no-op.
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        db.noteFailure(sqlite3_extended_errcode(db.handle()));
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

void SqliteStatement::fail(int code)
{
    failed_ = true;
    db_.noteFailure(code);
}

SqliteStatement& SqliteStatement::bind(int index, int64_t value)
{
    if (stmt_) {
        if (const int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK)
            fail(rc);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::string& value)
{
    if (stmt_) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` may be destroyed once the call
        // returns.
        if (const int rc = sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                                             SQLITE_TRANSIENT);
            rc != SQLITE_OK)
            fail(rc);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, const void* data, int size)
{
    if (!stmt_)
        return *this;
    // A null pointer would bind SQL NULL; an empty blob stays a blob.
    const int rc = (data && size > 0) ? sqlite3_bind_blob(stmt_, index, data, size, SQLITE_TRANSIENT)
                                      : sqlite3_bind_zeroblob(stmt_, index, 0);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

bool SqliteStatement::step()
{
    if (!ok())
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE ends the walk without a failure; any other code is recorded as the connection's
    // extended error code.
    if (rc != SQLITE_DONE)
        fail(sqlite3_extended_errcode(db_.handle()));
    return false;
}

bool SqliteStatement::run()
{
    // The step's own return is ignored: a statement that yields a row still counts as success,
    // since only a failure clears ok().
    step();
    return ok();
}

int64_t SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

std::string SqliteStatement::text(int column) const
{
    const unsigned char* chars = sqlite3_column_text(stmt_, column);
    if (!chars)
        return {};
    // The length comes from sqlite3_column_bytes, read after the text conversion, so embedded NUL
    // characters are kept.
    return std::string(reinterpret_cast<const char*>(chars), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::vector<uint8_t> SqliteStatement::blob(int column) const
{
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    // Both a NULL column and an empty blob give an empty vector.
    if (!data || size <= 0)
        return {};
    return std::vector<uint8_t>(data, data + size);
}

namespace {
// "file:" URI of a path: the characters a URI gives a meaning to are escaped.
std::string immutableUri(const std::string& path)
{
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    // "//" would start an authority part.
    if (uri.compare(0, 7, "file://") == 0)
        uri.insert(5, "/");
    return uri + "?immutable=1";
}
} // namespace

bool SqliteDb::open(const std::string& path, bool readOnly, int busyTimeoutMs, bool immutable)
{
    close();
    clearFailure();
    int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    std::string name = path;
    if (readOnly && immutable) {
        flags |= SQLITE_OPEN_URI;
        name = immutableUri(path);
    }
    // A failed open may still leave a handle; its extended code is read first, then close()
    // releases it.
    if (const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr); rc != SQLITE_OK) {
        noteFailure(db_ ? sqlite3_extended_errcode(db_) : rc);
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    return true;
}

void SqliteDb::close()
{
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

bool SqliteDb::exec(const char* sql)
{
    if (!db_)
        return false;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    noteFailure(sqlite3_extended_errcode(db_));
    return false;
}

void SqliteDb::clearFailure()
{
    failureCode_ = SQLITE_OK;
    failureErrno_ = 0;
}

void SqliteDb::noteFailure(int code)
{
    // Only the first failure is kept, so a later rollback's code cannot overwrite its cause;
    // SQLITE_OK is never recorded.
    if (failureCode_ != SQLITE_OK || code == SQLITE_OK)
        return;
    failureCode_ = code;
    failureErrno_ = db_ ? sqlite3_system_errno(db_) : 0;
}
