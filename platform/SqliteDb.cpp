#include "platform/SqliteDb.h"

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql)
{
    if (!db || sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

SqliteStatement& SqliteStatement::bind(int index, int64_t value)
{
    if (stmt_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        failed_ = true;
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::string& value)
{
    if (stmt_ && sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                                   SQLITE_TRANSIENT) != SQLITE_OK)
        failed_ = true;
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
        failed_ = true;
    return *this;
}

bool SqliteStatement::step()
{
    if (!ok())
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        failed_ = true;
    return false;
}

bool SqliteStatement::run()
{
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
    return std::string(reinterpret_cast<const char*>(chars), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::vector<uint8_t> SqliteStatement::blob(int column) const
{
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    if (!data || size <= 0)
        return {};
    return std::vector<uint8_t>(data, data + size);
}

bool SqliteDb::open(const std::string& path, bool readOnly, int busyTimeoutMs)
{
    close();
    const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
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
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

const char* SqliteDb::lastError() const
{
    return db_ ? sqlite3_errmsg(db_) : "no database";
}
