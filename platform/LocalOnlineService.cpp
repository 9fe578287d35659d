/*
 * Keeps users, friends, achievements, named leaderboards and their scores in one SQLite file
 * inside a folder. start opens or creates the file and writes the schema and the local user; for
 * listings it can fall back to read-only. A failure is sorted into a Problem and reported as one
 * line on the error stream. Leaderboard calls are queued with queueCall and do their work when the
 * queue runs, each first checking that the opened file is still the one at the path. Achievements
 * are staged in memory until storeStats writes them together.
 */
#include "platform/LocalOnlineService.h"

#include "platform/OnlineRules.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_set>
#include <utility>

namespace fs = std::filesystem;

namespace {

// IF NOT EXISTS leaves an existing table as it stands, so a file made elsewhere keeps its own
// keys, which scoresKeyedByUser checks. seq numbers each write so that between equal scores the
// earlier one ranks ahead, and scores_by_rank lists a board in that order.
const char* const SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS users(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS friends(
    user INTEGER NOT NULL,
    friend INTEGER NOT NULL,
    PRIMARY KEY(user, friend));
CREATE TABLE IF NOT EXISTS achievements(
    user INTEGER NOT NULL,
    id TEXT NOT NULL,
    unlocked_at INTEGER NOT NULL,
    PRIMARY KEY(user, id));
CREATE TABLE IF NOT EXISTS leaderboards(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS scores(
    board INTEGER NOT NULL,
    user INTEGER NOT NULL,
    score INTEGER NOT NULL,
    details BLOB NOT NULL,
    seq INTEGER NOT NULL,
    PRIMARY KEY(board, user));
CREATE INDEX IF NOT EXISTS scores_by_rank ON scores(board, score DESC, seq);
)sql";

constexpr const char* UNKNOWN_NAME = "[unknown]";
constexpr const char* FALLBACK_LOGIN = "player";
// Keeps ids positive in SQLite's signed 64-bit integers.
constexpr UserId USER_ID_MASK = 0x7FFFFFFFFFFFFFFFull;

// Reinterprets the bits; ids are masked to 63 bits beforehand, so they stay non-negative in
// SQLite.
int64_t asDb(UserId id)
{
    return static_cast<int64_t>(id);
}

std::string loginName()
{
    // The account name comes first, then $USER, then a fixed name, so a login always yields some
    // name.
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name && entry->pw_name[0])
        return entry->pw_name;
    if (const char* user = std::getenv("USER"); user && user[0])
        return user;
    return FALLBACK_LOGIN;
}

// FNV-1a: stable across runs and machines for the same login name.
UserId userIdFor(const std::string& name)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    hash &= USER_ID_MASK;
    // After the mask keeps 63 bits, a zero hash becomes 1, so an id is never 0.
    return hash == 0 ? 1 : hash;
}

std::vector<uint8_t> packDetails(const std::vector<int32_t>& details)
{
    // Each value is stored as four little-endian bytes, e.g. 258 gives 02 01 00 00 and -1 gives FF
    // FF FF FF.
    std::vector<uint8_t> bytes(details.size() * 4);
    for (size_t i = 0; i < details.size(); ++i) {
        const auto value = static_cast<uint32_t>(details[i]);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(value >> (8 * b));
    }
    return bytes;
}

std::vector<int32_t> unpackDetails(const std::vector<uint8_t>& bytes)
{
    // Trailing bytes short of a whole value are dropped, e.g. 10 bytes give two details, and at
    // most LEADERBOARD_DETAILS_MAX values are read.
    std::vector<int32_t> details(std::min<size_t>(bytes.size() / 4, LEADERBOARD_DETAILS_MAX));
    for (size_t i = 0; i < details.size(); ++i) {
        uint32_t value = 0;
        for (int b = 0; b < 4; ++b)
            value |= static_cast<uint32_t>(bytes[i * 4 + static_cast<size_t>(b)]) << (8 * b);
        details[i] = static_cast<int32_t>(value);
    }
    return details;
}

std::vector<int32_t> copyDetails(const int32_t* details, int count)
{
    // Null or a non-positive count gives no details; a count above LEADERBOARD_DETAILS_MAX is cut
    // to that many.
    if (!details || count <= 0)
        return {};
    count = std::min(count, LEADERBOARD_DETAILS_MAX);
    return std::vector<int32_t>(details, details + count);
}

// Characters a terminal acts on or that reorder the line: C0 and C1 controls, DEL, the bidi marks,
// embeddings, overrides and isolates, and the line and paragraph separators.
bool unsafeToPrint(uint32_t point)
{
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x061C || point == 0x200E ||
           point == 0x200F || (point >= 0x2028 && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

// Length of the UTF-8 character at `at` (1 to 4), or 0 when the bytes there are not UTF-8.
size_t utf8Length(const std::string& text, size_t at, uint32_t& point)
{
    // The lead byte's range gives the length. C0, C1 and F5 upward never start a valid character,
    // and a stray continuation byte falls to the final else.
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
    } else {
        return 0;
    }
    // A character cut short by the end of the string counts as invalid.
    if (text.size() - at < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and points past U+10FFFF are not UTF-8.
    const uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // E.g. C3 A9 decodes to U+00E9 with length 2, while E0 80 80 decodes to 0, below 0x800, and is
    // rejected as overlong.
    if (point < smallest || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
        return 0;
    return length;
}

// Terminal-safe copy of a name for the text listings and messages: what a terminal would act on,
// and bytes that are not UTF-8, show as "?"; past `maxChars` characters the text is cut with "...".
std::string printable(const std::string& text, size_t maxChars = std::string::npos)
{
    std::string out;
    size_t chars = 0;
    // chars counts characters, with an invalid byte counting as one. The limit is tested only
    // while text remains, so "abc" with a limit of 3 stays "abc" while "abcdef" becomes "abc...".
    for (size_t at = 0; at < text.size(); ++chars) {
        if (chars == maxChars) {
            out += "...";
            break;
        }
        uint32_t point = 0;
        const size_t length = utf8Length(text, at, point);
        if (length == 0 || unsafeToPrint(point))
            out += '?';
        else
            out.append(text, at, length);
        // An invalid byte moves on by one, so the next byte is tried as a fresh start.
        at += length == 0 ? 1 : length;
    }
    return out;
}

class Transaction {
public:
    // BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here rather than
    // partway through the writes.
    explicit Transaction(SqliteDb& db) : db_(db), open_(db.exec("BEGIN IMMEDIATE")) {}
    ~Transaction()
    {
        // An uncommitted transaction is rolled back when it leaves scope, so every early return in
        // the callers undoes what was written.
        if (open_)
            db_.exec("ROLLBACK");
    }
    bool ok() const { return open_; }
    bool commit()
    {
        if (!open_)
            return false;
        // Cleared before COMMIT so the destructor never rolls back a second time; a failed COMMIT
        // is rolled back here instead.
        open_ = false;
        if (db_.exec("COMMIT"))
            return true;
        db_.exec("ROLLBACK");
        return false;
    }

private:
    SqliteDb& db_;
    bool open_;
};

// Rows are read with at most this many detail bytes, however large a stored blob is.
constexpr int64_t DETAIL_BYTES_MAX = 4 * LEADERBOARD_DETAILS_MAX;
// The listings show names up to this many characters, and the six details the game writes.
constexpr size_t LISTED_NAME_MAX = 40;
constexpr size_t LISTED_DETAILS = 6;

} // namespace

LocalOnlineService::StoredEntry LocalOnlineService::storedEntry(UserId user, int64_t score, int64_t rank,
                                                      const std::vector<uint8_t>& details)
{
    StoredEntry stored;
    stored.entry.user = user;
    // A score beyond an entry's 32 bits shows at the nearest end rather than wrapped.
    stored.entry.score = static_cast<int32_t>(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX));
    // Ranks past INT32_MAX show as INT32_MAX.
    stored.entry.globalRank = static_cast<int32_t>(std::min<int64_t>(rank, INT32_MAX));
    stored.details = unpackDetails(details);
    stored.entry.detailCount = static_cast<int32_t>(stored.details.size());
    return stored;
}

// ---- service ----

LocalOnlineService::LocalOnlineService(std::string folder) : folder_(std::move(folder)) {}

LocalOnlineService::~LocalOnlineService()
{
    shutdown();
}

std::string LocalOnlineService::databasePath() const
{
    return (fs::path(folder_) / DATABASE_NAME).string();
}

bool LocalOnlineService::init()
{
    if (start())
        return true;
    // A start refused because offline play was requested leaves problem_ at None and prints
    // nothing.
    if (problem_ != Problem::None)
        reportProblem(problem_);
    return false;
}

bool LocalOnlineService::initForListing()
{
    if (start())
        return true;
    // Saved because the second start() resets problem_. It is reported even when the read-only
    // open works, so the player learns that new scores can't be kept.
    const Problem writing = problem_;
    if (writing == Problem::ReadOnly || writing == Problem::Locked) {
        readOnly_ = true;
        if (start()) {
            reportProblem(writing);
            return true;
        }
    }
    if (problem_ != Problem::None)
        reportProblem(problem_);
    return false;
}

bool LocalOnlineService::start()
{
    problem_ = Problem::None;
    problemCode_ = SQLITE_OK;
    // Reset even when already running, so a repeated call reports no problem.
    if (running_)
        return true;
    if (offlineRequested())
        return false;
    // The id is derived from the name, so the same login maps to the same user row in every run.
    localName_ = userNameOverride_.empty() ? loginName() : userNameOverride_;
    localUser_ = userIdFor(localName_);
    if (!openDatabase()) {
        // The first failure is the cause; what came after it (a rollback) would hide it.
        problemCode_ = db_.failureCode();
        problem_ = problemOf(problemCode_, db_.failureErrno());
        db_.close();
        return false;
    }
    running_ = true;
    return true;
}

bool LocalOnlineService::openDatabase()
{
    if (!readOnly_) {
        std::error_code error;
        // Errors are ignored here; a folder that couldn't be made shows up as the open's failure.
        fs::create_directories(folder_, error);
    }
    const std::string path = databasePath();
    if (!db_.open(path, readOnly_, BUSY_TIMEOUT_MS))
        return false;
    // Write-ahead log without a sync per commit: an achievement stored mid-run costs no frame.
    // The file stays consistent after a crash; at worst the last commit is lost.
    if (!readOnly_ && (!db_.exec("PRAGMA journal_mode=WAL") || !db_.exec("PRAGMA synchronous=NORMAL")))
        return false;
    if (readOnly_) {
        // Nothing can be created; the tables must already be there and readable.
        const char* const probeSql = "SELECT COUNT(*) FROM scores, users, friends, achievements, leaderboards";
        bool readable = SqliteStatement(db_, probeSql).run();
        // Where SQLite can't make the write-ahead log's lock files (a read-only folder), the file
        // is still read as it stands.
        if (!readable && (db_.failureCode() & 0xFF) == SQLITE_READONLY)
            readable = db_.open(path, true, BUSY_TIMEOUT_MS, true) && SqliteStatement(db_, probeSql).run();
        if (!readable)
            return false;
    } else {
        // The schema and the local user's row go in one transaction, so a failure leaves neither
        // written.
        Transaction tx(db_);
        if (!tx.ok() || !db_.exec(SCHEMA))
            return false;
        SqliteStatement me(db_, "INSERT OR REPLACE INTO users(id, name) VALUES(?1, ?2)");
        // OR REPLACE keeps the stored name in step with the current login or override.
        if (!me.bind(1, asDb(localUser_)).bind(2, localName_).run() || !tx.commit())
            return false;
    }
    // Decides whether ranks and counts use plain row counts or distinct users.
    oneRowPerUser_ = scoresKeyedByUser();
    struct stat info {};
    // Device and inode identify the file just opened; databaseStillThere compares against them
    // later.
    if (::stat(path.c_str(), &info) != 0)
        return false;
    dbDevice_ = info.st_dev;
    dbInode_ = info.st_ino;
    return true;
}

bool LocalOnlineService::scoresKeyedByUser()
{
    // A unique index over no columns but board and user (the primary key is one) allows one row
    // per user and board.
    SqliteStatement keys(db_, "SELECT COUNT(*) FROM pragma_index_list('scores') AS i WHERE i.\"unique\" AND "
                              "NOT i.partial AND NOT EXISTS (SELECT 1 FROM pragma_index_info(i.name) AS c "
                              "WHERE c.name IS NULL OR c.name NOT IN ('board', 'user'))");
    // No row or a failed query gives false, so ranking then counts distinct users.
    return keys.step() && keys.integer(0) > 0;
}

LocalOnlineService::Problem LocalOnlineService::problemOf(int code, int systemErrno) const
{
    // Extended result codes keep the primary code in the low byte, e.g. SQLITE_READONLY_DBMOVED
    // reads as SQLITE_READONLY.
    const int primary = code & 0xFF;
    if (primary == SQLITE_READONLY || systemErrno == EROFS)
        return Problem::ReadOnly;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return Problem::Locked;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return Problem::Damaged;
    // A folder that refuses the new file.
    std::error_code error;
    // A permission failure means the folder only while the file is absent; an existing file that
    // can't be opened is Unusable.
    if (primary == SQLITE_CANTOPEN && (systemErrno == EACCES || systemErrno == EPERM) &&
        !fs::exists(databasePath(), error) && !error)
        return Problem::ReadOnly;
    return Problem::Unusable;
}

void LocalOnlineService::reportProblem(Problem problem) const
{
    // The path may hold any bytes, so it is made printable before it reaches the terminal.
    const std::string path = printable(databasePath());
    switch (problem) {
    case Problem::None:
        return;
    case Problem::ReadOnly:
        std::fprintf(stderr,
                     "quillbarrow: the leaderboard database is read-only: %s (make it and its folder writable to "
                     "keep new scores and achievements)\n",
                     path.c_str());
        return;
    case Problem::Locked:
        std::fprintf(stderr,
                     "quillbarrow: the leaderboard database is locked by another program: %s (close that program, "
                     "then start the game again)\n",
                     path.c_str());
        return;
    case Problem::Damaged:
        std::fprintf(stderr,
                     "quillbarrow: the leaderboard database is damaged: %s (move it aside; the game makes a new "
                     "one at its next start)\n",
                     path.c_str());
        return;
    case Problem::Unusable:
        std::fprintf(stderr, "quillbarrow: the leaderboard database can't be used: %s (%s; check the file and its folder)\n",
                     path.c_str(), problemCode_ != SQLITE_OK ? sqlite3_errstr(problemCode_) : "it could not be opened");
        return;
    }
}

bool LocalOnlineService::databaseStillThere() const
{
    struct stat info {};
    // A file deleted, moved aside or replaced at the path fails this test, because the open handle
    // still refers to the old inode; the calls then report an I/O failure instead of writing to a
    // file no longer at the path.
    return ::stat(databasePath().c_str(), &info) == 0 && info.st_dev == dbDevice_ && info.st_ino == dbInode_;
}

void LocalOnlineService::flush()
{
    // A find leads to an upload, whose result may lead to a download: three rounds cover the game's
    // chains with room to spare.
    constexpr int FLUSH_ROUNDS = 4;
    // The loop stops as soon as nothing is pending or the service has stopped.
    for (int round = 0; round < FLUSH_ROUNDS && running_ && hasPendingCalls(); ++round)
        runCallbacks();
    // Staged achievements are written here as well, so a flush before shutdown keeps them.
    if (running_ && !stagedAchievements_.empty())
        storeStats();
}

void LocalOnlineService::shutdown()
{
    stopRunning();
    // Anything still staged is dropped; only storeStats writes achievements.
    stagedAchievements_.clear();
    db_.close();
}

// ---- users and friends ----

std::string LocalOnlineService::getFriendPersonaName(UserId user)
{
    // The local name comes from memory while running, whatever the users table holds.
    if (user == localUser_ && running_)
        return localName_;
    SqliteStatement query(db_, "SELECT name FROM users WHERE id = ?1");
    if (query.bind(1, asDb(user)).step())
        return query.text(0);
    // Unknown ids and failed queries both read as "[unknown]".
    return UNKNOWN_NAME;
}

int LocalOnlineService::getFriendRelationship(UserId user)
{
    SqliteStatement query(db_, "SELECT 1 FROM friends WHERE user = ?1 AND friend = ?2");
    // Friendship is one-way: only rows owned by the local user count.
    if (query.bind(1, asDb(localUser_)).bind(2, asDb(user)).step())
        return FRIEND_RELATIONSHIP_FRIEND;
    return 0;
}

bool LocalOnlineService::addUser(UserId user, const std::string& name)
{
    if (!running_)
        return false;
    // OR REPLACE renames an id that is already known.
    SqliteStatement insert(db_, "INSERT OR REPLACE INTO users(id, name) VALUES(?1, ?2)");
    return insert.bind(1, asDb(user)).bind(2, name).run();
}

bool LocalOnlineService::addFriend(UserId user, const std::string& name)
{
    if (!addUser(user, name))
        return false;
    // OR IGNORE lets a friend be added again without error, while addUser still updates the name.
    SqliteStatement insert(db_, "INSERT OR IGNORE INTO friends(user, friend) VALUES(?1, ?2)");
    return insert.bind(1, asDb(localUser_)).bind(2, asDb(user)).run();
}

// ---- achievements ----

bool LocalOnlineService::setAchievement(const std::string& id)
{
    if (!running_)
        return false;
    const auto& known = achievementIds();
    // Ids outside achievementIds() are refused with a message, the id made printable first.
    if (std::find(known.begin(), known.end(), id) == known.end()) {
        std::fprintf(stderr, "Unknown achievement id \"%s\" ignored.\n", printable(id).c_str());
        return false;
    }
    for (const auto& staged : stagedAchievements_) {
        // Staging an id twice keeps the first staging time.
        if (staged.first == id)
            return true;
    }
    // The unlock time is taken when the achievement is staged, not when it is stored.
    stagedAchievements_.emplace_back(id, static_cast<int64_t>(std::time(nullptr)));
    return true;
}

bool LocalOnlineService::storeStats()
{
    // Nothing is written to a file no longer at the path, and the staged list is kept.
    if (!running_ || !databaseStillThere())
        return false;
    Transaction tx(db_);
    if (!tx.ok())
        return false;
    for (const auto& staged : stagedAchievements_) {
        // OR IGNORE: the first unlock keeps its time.
        SqliteStatement insert(db_,
                               "INSERT OR IGNORE INTO achievements(user, id, unlocked_at) VALUES(?1, ?2, ?3)");
        // A failed insert returns with the transaction still open, which rolls back every insert
        // of this store.
        if (!insert.bind(1, asDb(localUser_)).bind(2, staged.first).bind(3, staged.second).run())
            return false;
    }
    if (!tx.commit())
        return false; // staged achievements stay for the next store
    stagedAchievements_.clear();
    return true;
}

bool LocalOnlineService::isAchievementUnlocked(const std::string& id, int64_t* unlockTime)
{
    SqliteStatement query(db_, "SELECT unlocked_at FROM achievements WHERE user = ?1 AND id = ?2");
    if (!query.bind(1, asDb(localUser_)).bind(2, id).step())
        return false;
    // unlockTime may be null when only the yes or no is wanted.
    if (unlockTime)
        *unlockTime = query.integer(0);
    return true;
}

std::vector<AchievementRecord> LocalOnlineService::unlockedAchievements()
{
    std::vector<AchievementRecord> records;
    // Oldest first; the id orders unlocks made in the same second.
    SqliteStatement query(db_,
                          "SELECT id, unlocked_at FROM achievements WHERE user = ?1 ORDER BY unlocked_at, id");
    query.bind(1, asDb(localUser_));
    while (query.step())
        records.push_back({query.text(0), query.integer(1)});
    return records;
}

// ---- leaderboards ----

int64_t LocalOnlineService::findOrCreateBoard(const std::string& name, bool& ioFailure)
{
    ioFailure = false;
    SqliteStatement query(db_, "SELECT id FROM leaderboards WHERE name = ?1");
    if (query.bind(1, name).step())
        return query.integer(0);
    // A missing row and a failed query both end step(); ok() tells them apart.
    if (!query.ok()) {
        ioFailure = true;
        return 0;
    }
    // Only the game's own board comes into being on first use.
    if (name != ENDLESS_BOARD)
        return 0;
    // Runs outside any transaction of its own; doUpload and the queued find call it as they are.
    SqliteStatement insert(db_, "INSERT INTO leaderboards(name) VALUES(?1)");
    if (!insert.bind(1, name).run()) {
        ioFailure = true;
        return 0;
    }
    // The new row's id becomes the board handle.
    return sqlite3_last_insert_rowid(db_.handle());
}

bool LocalOnlineService::boardExists(LeaderboardHandle board)
{
    SqliteStatement query(db_, "SELECT 1 FROM leaderboards WHERE id = ?1");
    return query.bind(1, static_cast<int64_t>(board)).step();
}

bool LocalOnlineService::RankKey::ahead(const RankKey& other) const
{
    // Higher score first; between equal scores the lower seq (the earlier write) leads, then the
    // lower rowid. E.g. 100 with seq 3 is ahead of 100 with seq 5.
    if (score != other.score)
        return score > other.score;
    return seq != other.seq ? seq < other.seq : row < other.row;
}

bool LocalOnlineService::bestRowOf(LeaderboardHandle board, UserId user, RankKey& key, bool& found)
{
    SqliteStatement own(db_, "SELECT score, seq, rowid FROM scores WHERE board = ?1 AND user = ?2 "
                             "ORDER BY score DESC, seq, rowid LIMIT 1");
    // `found` and the query's success are separate: no row is success with found false.
    found = own.bind(1, static_cast<int64_t>(board)).bind(2, asDb(user)).step();
    if (found)
        key = RankKey{own.integer(0), own.integer(1), own.integer(2)};
    return own.ok();
}

bool LocalOnlineService::rankAt(LeaderboardHandle board, const RankKey& key, int32_t& rank)
{
    // Every user with a row ahead has their best row ahead too; with several rows per user each
    // user counts once. The rank index holds the rowid, so this reads no table rows.
    const std::string sql = std::string("SELECT ") + (oneRowPerUser_ ? "COUNT(*)" : "COUNT(DISTINCT user)") +
                            " FROM scores WHERE board = ?1 AND "
                            "(score > ?2 OR (score = ?2 AND (seq < ?3 OR (seq = ?3 AND rowid < ?4))))";
    SqliteStatement above(db_, sql.c_str());
    // The condition is ahead() written in SQL, so the count is the rows or users ahead of the key;
    // e.g. three ahead gives rank 4.
    if (!above.bind(1, static_cast<int64_t>(board)).bind(2, key.score).bind(3, key.seq).bind(4, key.row).step())
        return false;
    rank = static_cast<int32_t>(std::min<int64_t>(above.integer(0) + 1, INT32_MAX));
    return true;
}

bool LocalOnlineService::rankOf(LeaderboardHandle board, UserId user, int32_t& rank)
{
    rank = 0;
    RankKey key;
    bool found = false;
    if (!bestRowOf(board, user, key, found))
        return false;
    // A user with no row gets rank 0 and success.
    return !found || rankAt(board, key, rank);
}

bool LocalOnlineService::countEntries(LeaderboardHandle board, int32_t& count)
{
    // Counts users, matching the ranks, whether or not the file allows several rows per user.
    SqliteStatement query(db_, oneRowPerUser_ ? "SELECT COUNT(*) FROM scores WHERE board = ?1"
                                              : "SELECT COUNT(DISTINCT user) FROM scores WHERE board = ?1");
    if (!query.bind(1, static_cast<int64_t>(board)).step())
        return false;
    count = static_cast<int32_t>(std::min<int64_t>(query.integer(0), INT32_MAX));
    return true;
}

bool LocalOnlineService::readRanked(LeaderboardHandle board, int64_t firstRank, int64_t lastRank,
                               std::vector<StoredEntry>& out)
{
    // In rank order a user's first row is their best. With one row per user the rows before the
    // first rank are skipped by SQLite; otherwise every row is walked and the later rows of a user
    // are passed over.
    const char* const sql = "SELECT user, score, substr(details, 1, ?2) FROM scores WHERE board = ?1 "
                            "ORDER BY score DESC, seq, rowid LIMIT ?3 OFFSET ?4";
    // E.g. ranks 5 to 14 with one row per user: LIMIT 10 OFFSET 4, and the first row read becomes
    // rank 5. Otherwise LIMIT -1 reads with no limit and ranks are counted here from the top.
    const int64_t skipped = oneRowPerUser_ ? std::max<int64_t>(firstRank - 1, 0) : 0;
    SqliteStatement query(db_, sql);
    query.bind(1, static_cast<int64_t>(board)).bind(2, DETAIL_BYTES_MAX);
    query.bind(3, oneRowPerUser_ ? lastRank - skipped : -1).bind(4, skipped);
    std::unordered_set<UserId> seen;
    int64_t rank = skipped;
    while (rank < lastRank && query.step()) {
        const auto user = static_cast<UserId>(query.integer(0));
        // A user already seen is skipped before the rank rises, so each user takes one rank, at
        // their best row.
        if (!seen.insert(user).second || ++rank < firstRank)
            continue;
        out.push_back(storedEntry(user, query.integer(1), rank, query.blob(2)));
    }
    return query.ok();
}

bool LocalOnlineService::doDownload(LeaderboardHandle board, LeaderboardRequest kind, int start, int end,
                               std::vector<StoredEntry>& out)
{
    int32_t total = 0;
    if (!countEntries(board, total))
        return false;
    int64_t first = start;
    int64_t last = end;
    if (kind == LeaderboardRequest::Global) {
        first = std::max<int64_t>(first, 1);
        // E.g. 0 to 10 on a board of seven users reads ranks 1 to 7.
        last = std::min<int64_t>(last, total);
    } else if (kind == LeaderboardRequest::AroundUser) {
        int32_t mine = 0;
        if (!rankOf(board, localUser_, mine))
            return false;
        // Without a score of the user's own, or with an empty range, the result is an empty list
        // and success.
        if (mine == 0 || first > last)
            return true;
        first += mine;
        last += mine;
        // The window keeps its size at either end of the board.
        if (first < 1) {
            last += 1 - first;
            first = 1;
        }
        // E.g. rank 7 on a board of 8 with -4..5: the window is 3..12, shifted down by 4 to -1..8,
        // then the floor below makes it 1..8.
        if (last > total) {
            first -= last - total;
            last = total;
        }
        // Needed when the board holds fewer users than the window.
        first = std::max<int64_t>(first, 1);
    } else {
        // Friends: the local user and every friend with a score, each once, in rank order; the
        // range is not used.
        struct Best {
            RankKey key;
            std::vector<uint8_t> details;
        };
        std::map<UserId, Best> best;
        // The local user is included with their friends, and every row of each is read, since a
        // file may hold several per user.
        SqliteStatement query(db_, "SELECT user, score, seq, rowid, substr(details, 1, ?3) FROM scores "
                                   "WHERE board = ?1 AND user IN (SELECT ?2 UNION SELECT friend FROM friends WHERE user = ?2)");
        query.bind(1, static_cast<int64_t>(board)).bind(2, asDb(localUser_)).bind(3, DETAIL_BYTES_MAX);
        while (query.step()) {
            Best row{RankKey{query.integer(1), query.integer(2), query.integer(3)}, query.blob(4)};
            const auto [at, added] = best.emplace(static_cast<UserId>(query.integer(0)), row);
            // The best row per user is chosen by ahead(), the same order the ranks are counted in.
            if (!added && row.key.ahead(at->second.key))
                at->second = std::move(row);
        }
        if (!query.ok())
            return false;
        std::vector<std::pair<UserId, const Best*>> order;
        for (const auto& [user, row] : best)
            order.emplace_back(user, &row);
        std::sort(order.begin(), order.end(),
                  [](const auto& a, const auto& b) { return a.second->key.ahead(b.second->key); });
        for (const auto& [user, row] : order) {
            int32_t rank = 0;
            // Each rank is the place on the whole board, not among friends.
            if (!rankAt(board, row->key, rank))
                return false;
            out.push_back(storedEntry(user, row->key.score, rank, row->details));
        }
        return true;
    }
    // A window wholly outside the board, e.g. Global on an empty board (1..0), gives nothing.
    if (last < first)
        return true;
    return readRanked(board, first, last, out);
}

bool LocalOnlineService::writeScore(int64_t board, UserId user, int32_t score, const std::vector<int32_t>& details)
{
    // Numbered before the old row goes, as a replace in place would be; the delete also clears any
    // further rows a hand-made file held for this user.
    SqliteStatement next(db_, "SELECT COALESCE(MAX(seq), 0) + 1 FROM scores");
    // One past the largest seq on any board, so each write is numbered after every earlier one.
    if (!next.step())
        return false;
    const int64_t seq = next.integer(0);
    SqliteStatement drop(db_, "DELETE FROM scores WHERE board = ?1 AND user = ?2");
    if (!drop.bind(1, board).bind(2, asDb(user)).run())
        return false;
    const std::vector<uint8_t> packed = packDetails(details);
    SqliteStatement write(db_, "INSERT INTO scores(board, user, score, details, seq) VALUES(?1, ?2, ?3, ?4, ?5)");
    write.bind(1, board).bind(2, asDb(user)).bind(3, score).bind(5, seq);
    write.bindBlob(4, packed.data(), static_cast<int>(packed.size()));
    return write.run();
}

bool LocalOnlineService::doUpload(LeaderboardHandle board, UploadMethod method, int32_t score,
                             const std::vector<int32_t>& details, LeaderboardScoreUploaded& result)
{
    Transaction tx(db_);
    if (!tx.ok())
        return false;
    if (!boardExists(board))
        return tx.commit(); // success stays false: no such board
    int32_t previousRank = 0;
    if (!rankOf(board, localUser_, previousRank))
        return false;
    bool replace = true;
    // KeepBest replaces only a strictly higher score, so an equal score keeps the older,
    // earlier-ranked row; any other method always replaces.
    if (previousRank > 0 && method == UploadMethod::KeepBest) {
        RankKey own;
        bool found = false;
        if (!bestRowOf(board, localUser_, own, found))
            return false;
        replace = !found || score > own.score;
    }
    if (replace && !writeScore(static_cast<int64_t>(board), localUser_, score, details))
        return false;
    int32_t newRank = 0;
    // Read inside the transaction, so the new rank reflects exactly this write.
    if (!rankOf(board, localUser_, newRank) || !tx.commit())
        return false;
    result.success = true;
    // Tells whether a row was written.
    result.scoreChanged = replace;
    result.globalRankPrevious = previousRank;
    result.globalRankNew = newRank;
    return true;
}

CallHandle LocalOnlineService::findLeaderboard(const std::string& name)
{
    // The name is captured by value; the lookup runs when the queued call runs, not now.
    return queueCall(LeaderboardFindResult::CALLBACK_ID, [this, name](PendingCall& call) {
        LeaderboardFindResult result;
        bool ioFailure = !databaseStillThere();
        if (!ioFailure) {
            const int64_t id = findOrCreateBoard(name, ioFailure);
            result.board = static_cast<LeaderboardHandle>(id);
            result.found = id != 0;
        }
        deliver(call, result, ioFailure);
    });
}

CallHandle LocalOnlineService::downloadLeaderboardEntries(LeaderboardHandle board, LeaderboardRequest kind, int rangeStart,
                                                     int rangeEnd)
{
    return queueCall(LeaderboardScoresDownloaded::CALLBACK_ID, [=](PendingCall& call) {
        std::vector<StoredEntry> rows;
        // Rows gathered before a failure are still handed over, with ioFailure set.
        const bool ioFailure = !databaseStillThere() || !doDownload(board, kind, rangeStart, rangeEnd, rows);
        deliverRows(call, board, std::move(rows), ioFailure);
    });
}

CallHandle LocalOnlineService::uploadLeaderboardScore(LeaderboardHandle board, UploadMethod method, int32_t score,
                                                 const int32_t* details, int detailCount)
{
    // Copied now, since the caller's array need not outlive the queued call.
    std::vector<int32_t> kept = copyDetails(details, detailCount);
    return queueCall(LeaderboardScoreUploaded::CALLBACK_ID, [=](PendingCall& call) {
        LeaderboardScoreUploaded result;
        result.board = board;
        result.score = score;
        const bool ioFailure = !databaseStillThere() || !doUpload(board, method, score, kept, result);
        if (ioFailure)
            result.success = false;
        deliver(call, result, ioFailure);
    });
}

bool LocalOnlineService::insertScore(UserId user, const std::string& name, int32_t score, const int32_t* details,
                                int detailCount)
{
    // Runs at once rather than through the queue; addUser first gives the user a name row.
    if (!running_ || !addUser(user, name))
        return false;
    bool ioFailure = false;
    const int64_t board = findOrCreateBoard(ENDLESS_BOARD, ioFailure);
    // A board that can't be found or created gives false, and writeScore replaces any earlier
    // score of that user.
    return board != 0 && writeScore(board, user, score, copyDetails(details, detailCount));
}

// ---- listings ----

std::string LocalOnlineService::listAchievements(bool* complete)
{
    if (complete)
        *complete = true;
    if (!running_)
        return "The online service isn't running.\n";
    // Cleared so that listingRead sees only failures from this listing's reads.
    db_.clearFailure();
    const auto records = unlockedAchievements();
    std::string text;
    for (const AchievementRecord& record : records) {
        char when[32] = "?";
        const auto seconds = static_cast<std::time_t>(record.unlockTime);
        std::tm utc{};
        // A time gmtime_r can't convert shows as "?".
        if (gmtime_r(&seconds, &utc))
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
        text += printable(record.id, LISTED_NAME_MAX) + "  " + when + "\n";
    }
    // After a failed read the partial text is returned, so an error never reads as "No
    // achievements unlocked.".
    if (!listingRead(complete))
        return text;
    if (records.empty())
        return "No achievements unlocked.\n";
    return text;
}

std::string LocalOnlineService::listLeaderboard(const std::string& boardName, bool* complete)
{
    if (complete)
        *complete = true;
    if (!running_)
        return "The online service isn't running.\n";
    db_.clearFailure();
    SqliteStatement board(db_, "SELECT id FROM leaderboards WHERE name = ?1");
    std::vector<StoredEntry> rows;
    // Ranks 1 to INT64_MAX cover the whole board; an unknown board leaves no rows.
    if (board.bind(1, boardName).step())
        readRanked(static_cast<LeaderboardHandle>(board.integer(0)), 1, INT64_MAX, rows);
    std::string text;
    for (const StoredEntry& row : rows) {
        text += std::to_string(row.entry.globalRank) + ". " +
                printable(getFriendPersonaName(row.entry.user), LISTED_NAME_MAX) + "  " +
                std::to_string(row.entry.score);
        // The game writes six details; a file may hold more.
        for (size_t i = 0; i < row.details.size() && i < LISTED_DETAILS; ++i)
            text += " " + std::to_string(row.details[i]);
        text += "\n";
    }
    if (!listingRead(complete))
        return text;
    if (text.empty())
        return "No scores on " + printable(boardName, LISTED_NAME_MAX) + ".\n";
    return text;
}

bool LocalOnlineService::listingRead(bool* complete)
{
    // A failure recorded since clearFailure is sorted into a Problem, reported, and marks the
    // listing incomplete.
    if (db_.failureCode() == SQLITE_OK)
        return true;
    problemCode_ = db_.failureCode();
    problem_ = problemOf(problemCode_, db_.failureErrno());
    reportProblem(problem_);
    if (complete)
        *complete = false;
    return false;
}
