#include "platform/OnlineService.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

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

int64_t asDb(UserId id)
{
    return static_cast<int64_t>(id);
}

std::string loginName()
{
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
    return hash == 0 ? 1 : hash;
}

std::vector<uint8_t> packDetails(const std::vector<int32_t>& details)
{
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
    if (!details || count <= 0)
        return {};
    count = std::min(count, LEADERBOARD_DETAILS_MAX);
    return std::vector<int32_t>(details, details + count);
}

// Terminal-safe copy of a name for the text listings.
std::string printable(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return out;
}

class Transaction {
public:
    explicit Transaction(SqliteDb& db) : db_(db), open_(db.exec("BEGIN IMMEDIATE")) {}
    ~Transaction()
    {
        if (open_)
            db_.exec("ROLLBACK");
    }
    bool ok() const { return open_; }
    bool commit()
    {
        if (!open_)
            return false;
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

} // namespace

// ---- result slots and overlay listeners ----

bool CallResultBase::attach(OnlineService* service, CallHandle call, int kind)
{
    return service && service->attachResult(this, call, kind);
}

void CallResultBase::cancel()
{
    if (service_)
        service_->detachResult(this);
    service_ = nullptr;
    handle_ = 0;
}

void OverlayCallback::set(OnlineService* service, Handler handler)
{
    reset();
    handler_ = std::move(handler);
    if (service)
        service->addOverlayListener(this);
}

void OverlayCallback::reset()
{
    if (service_)
        service_->removeOverlayListener(this);
    service_ = nullptr;
}

// ---- service ----

const std::vector<std::string>& OnlineService::achievementIds()
{
    static const std::vector<std::string> ids = {"BEAT_FRIEND",    "BEAT_QUORLE",    "UNLOCKED_ENDLESS",
                                                 "STORY_COMPLETE", "HARD_COMPLETE", "BESTIARY_COMPLETE",
                                                 "ULTRA_COMBO"};
    return ids;
}

OnlineService::OnlineService(std::string folder) : folder_(std::move(folder)) {}

OnlineService::~OnlineService()
{
    shutdown();
    for (OverlayCallback* listener : overlayListeners_)
        listener->service_ = nullptr;
    overlayListeners_.clear();
}

std::string OnlineService::databasePath() const
{
    return (fs::path(folder_) / DATABASE_NAME).string();
}

bool OnlineService::init()
{
    if (running_)
        return true;
    if (offlineFlag_)
        return false;
    if (const char* env = std::getenv(OFFLINE_ENV); env && std::strcmp(env, "1") == 0)
        return false;
    localName_ = userNameOverride_.empty() ? loginName() : userNameOverride_;
    localUser_ = userIdFor(localName_);
    if (!openDatabase()) {
        std::fprintf(stderr, "The online service database %s can't be used: %s\n", databasePath().c_str(),
                     db_.lastError());
        db_.close();
        return false;
    }
    running_ = true;
    return true;
}

bool OnlineService::openDatabase()
{
    if (!readOnly_) {
        std::error_code error;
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
        SqliteStatement probe(db_.handle(), "SELECT COUNT(*) FROM scores, users, friends, achievements, leaderboards");
        if (!probe.run())
            return false;
    } else {
        Transaction tx(db_);
        if (!tx.ok() || !db_.exec(SCHEMA))
            return false;
        SqliteStatement me(db_.handle(), "INSERT OR REPLACE INTO users(id, name) VALUES(?1, ?2)");
        if (!me.bind(1, asDb(localUser_)).bind(2, localName_).run() || !tx.commit())
            return false;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    dbDevice_ = info.st_dev;
    dbInode_ = info.st_ino;
    return true;
}

bool OnlineService::databaseStillThere() const
{
    struct stat info {};
    return ::stat(databasePath().c_str(), &info) == 0 && info.st_dev == dbDevice_ && info.st_ino == dbInode_;
}

void OnlineService::flush()
{
    // A find leads to an upload, whose result may lead to a download: three rounds cover the game's
    // chains with room to spare.
    constexpr int FLUSH_ROUNDS = 4;
    for (int round = 0; round < FLUSH_ROUNDS && running_ && !pending_.empty(); ++round)
        runCallbacks();
    if (running_ && !stagedAchievements_.empty())
        storeStats();
}

void OnlineService::shutdown()
{
    dropPendingCalls();
    downloads_.clear();
    overlayQueue_.clear();
    stagedAchievements_.clear();
    db_.close();
    running_ = false;
}

void OnlineService::dropPendingCalls()
{
    for (PendingCall& call : pending_) {
        if (call.listener) {
            call.listener->service_ = nullptr;
            call.listener->handle_ = 0;
        }
    }
    pending_.clear();
}

// ---- pump ----

template <typename Result>
void OnlineService::deliver(PendingCall& call, const Result& result, bool ioFailure)
{
    CallResultBase* listener = call.listener;
    if (!listener)
        return;
    call.listener = nullptr;
    listener->service_ = nullptr;
    listener->handle_ = 0;
    listener->deliver(&result, ioFailure);
}

void OnlineService::runCallbacks()
{
    if (!running_)
        return;
    std::vector<GameOverlayActivated> events;
    events.swap(overlayQueue_);
    for (const GameOverlayActivated& event : events) {
        const std::vector<OverlayCallback*> listeners = overlayListeners_;
        for (OverlayCallback* listener : listeners) {
            // A handler may have removed another listener.
            if (std::find(overlayListeners_.begin(), overlayListeners_.end(), listener) == overlayListeners_.end())
                continue;
            OverlayCallback::Handler handler = listener->handler_;
            if (handler)
                handler(event);
        }
    }
    // Only the calls made before this pump; handlers' new calls wait for the next one.
    for (size_t count = pending_.size(); count > 0 && running_ && !pending_.empty(); --count) {
        PendingCall call = std::move(pending_.front());
        pending_.pop_front();
        call.run(call);
    }
}

CallHandle OnlineService::queueCall(int kind, std::function<void(PendingCall&)> run)
{
    if (!running_)
        return 0;
    PendingCall call;
    call.handle = nextCall_++;
    call.kind = kind;
    call.run = std::move(run);
    pending_.push_back(std::move(call));
    return pending_.back().handle;
}

bool OnlineService::attachResult(CallResultBase* slot, CallHandle call, int kind)
{
    if (!running_ || call == 0)
        return false;
    for (PendingCall& pending : pending_) {
        if (pending.handle != call)
            continue;
        if (pending.kind != kind)
            return false;
        if (pending.listener && pending.listener != slot) {
            pending.listener->service_ = nullptr;
            pending.listener->handle_ = 0;
        }
        pending.listener = slot;
        slot->service_ = this;
        slot->handle_ = call;
        return true;
    }
    return false;
}

void OnlineService::detachResult(CallResultBase* slot)
{
    for (PendingCall& pending : pending_) {
        if (pending.listener == slot)
            pending.listener = nullptr;
    }
}

void OnlineService::addOverlayListener(OverlayCallback* listener)
{
    listener->service_ = this;
    overlayListeners_.push_back(listener);
}

void OnlineService::removeOverlayListener(OverlayCallback* listener)
{
    overlayListeners_.erase(std::remove(overlayListeners_.begin(), overlayListeners_.end(), listener),
                            overlayListeners_.end());
}

void OnlineService::postOverlayActivated(bool active)
{
    // Nothing pumps a stopped service; queuing would only grow.
    if (!running_)
        return;
    GameOverlayActivated event;
    event.active = active ? 1 : 0;
    overlayQueue_.push_back(event);
}

// ---- users and friends ----

std::string OnlineService::getFriendPersonaName(UserId user)
{
    if (user == localUser_ && running_)
        return localName_;
    SqliteStatement query(db_.handle(), "SELECT name FROM users WHERE id = ?1");
    if (query.bind(1, asDb(user)).step())
        return query.text(0);
    return UNKNOWN_NAME;
}

int OnlineService::getFriendRelationship(UserId user)
{
    SqliteStatement query(db_.handle(), "SELECT 1 FROM friends WHERE user = ?1 AND friend = ?2");
    if (query.bind(1, asDb(localUser_)).bind(2, asDb(user)).step())
        return FRIEND_RELATIONSHIP_FRIEND;
    return 0;
}

bool OnlineService::addUser(UserId user, const std::string& name)
{
    if (!running_)
        return false;
    SqliteStatement insert(db_.handle(), "INSERT OR REPLACE INTO users(id, name) VALUES(?1, ?2)");
    return insert.bind(1, asDb(user)).bind(2, name).run();
}

bool OnlineService::addFriend(UserId user, const std::string& name)
{
    if (!addUser(user, name))
        return false;
    SqliteStatement insert(db_.handle(), "INSERT OR IGNORE INTO friends(user, friend) VALUES(?1, ?2)");
    return insert.bind(1, asDb(localUser_)).bind(2, asDb(user)).run();
}

// ---- achievements ----

bool OnlineService::setAchievement(const std::string& id)
{
    if (!running_)
        return false;
    const auto& known = achievementIds();
    if (std::find(known.begin(), known.end(), id) == known.end()) {
        std::fprintf(stderr, "Unknown achievement id \"%s\" ignored.\n", printable(id).c_str());
        return false;
    }
    for (const auto& staged : stagedAchievements_) {
        if (staged.first == id)
            return true;
    }
    stagedAchievements_.emplace_back(id, static_cast<int64_t>(std::time(nullptr)));
    return true;
}

bool OnlineService::storeStats()
{
    if (!running_ || !databaseStillThere())
        return false;
    Transaction tx(db_);
    if (!tx.ok())
        return false;
    for (const auto& staged : stagedAchievements_) {
        // OR IGNORE: the first unlock keeps its time.
        SqliteStatement insert(db_.handle(),
                               "INSERT OR IGNORE INTO achievements(user, id, unlocked_at) VALUES(?1, ?2, ?3)");
        if (!insert.bind(1, asDb(localUser_)).bind(2, staged.first).bind(3, staged.second).run())
            return false;
    }
    if (!tx.commit())
        return false; // staged achievements stay for the next store
    stagedAchievements_.clear();
    return true;
}

bool OnlineService::isAchievementUnlocked(const std::string& id, int64_t* unlockTime)
{
    SqliteStatement query(db_.handle(), "SELECT unlocked_at FROM achievements WHERE user = ?1 AND id = ?2");
    if (!query.bind(1, asDb(localUser_)).bind(2, id).step())
        return false;
    if (unlockTime)
        *unlockTime = query.integer(0);
    return true;
}

std::vector<AchievementRecord> OnlineService::unlockedAchievements()
{
    std::vector<AchievementRecord> records;
    SqliteStatement query(db_.handle(),
                          "SELECT id, unlocked_at FROM achievements WHERE user = ?1 ORDER BY unlocked_at, id");
    query.bind(1, asDb(localUser_));
    while (query.step())
        records.push_back({query.text(0), query.integer(1)});
    return records;
}

// ---- leaderboards ----

int64_t OnlineService::findOrCreateBoard(const std::string& name, bool& ioFailure)
{
    ioFailure = false;
    SqliteStatement query(db_.handle(), "SELECT id FROM leaderboards WHERE name = ?1");
    if (query.bind(1, name).step())
        return query.integer(0);
    if (!query.ok()) {
        ioFailure = true;
        return 0;
    }
    // Only the game's own board comes into being on first use.
    if (name != ENDLESS_BOARD)
        return 0;
    SqliteStatement insert(db_.handle(), "INSERT INTO leaderboards(name) VALUES(?1)");
    if (!insert.bind(1, name).run()) {
        ioFailure = true;
        return 0;
    }
    return sqlite3_last_insert_rowid(db_.handle());
}

bool OnlineService::boardExists(LeaderboardHandle board)
{
    SqliteStatement query(db_.handle(), "SELECT 1 FROM leaderboards WHERE id = ?1");
    return query.bind(1, static_cast<int64_t>(board)).step();
}

bool OnlineService::rankOf(LeaderboardHandle board, UserId user, int32_t& rank)
{
    rank = 0;
    SqliteStatement own(db_.handle(), "SELECT score, seq FROM scores WHERE board = ?1 AND user = ?2");
    if (!own.bind(1, static_cast<int64_t>(board)).bind(2, asDb(user)).step())
        return own.ok();
    SqliteStatement above(db_.handle(),
                          "SELECT COUNT(*) FROM scores WHERE board = ?1 AND (score > ?2 OR (score = ?2 AND seq < ?3))");
    if (!above.bind(1, static_cast<int64_t>(board)).bind(2, own.integer(0)).bind(3, own.integer(1)).step())
        return false;
    rank = static_cast<int32_t>(above.integer(0) + 1);
    return true;
}

bool OnlineService::countEntries(LeaderboardHandle board, int32_t& count)
{
    SqliteStatement query(db_.handle(), "SELECT COUNT(*) FROM scores WHERE board = ?1");
    if (!query.bind(1, static_cast<int64_t>(board)).step())
        return false;
    count = static_cast<int32_t>(query.integer(0));
    return true;
}

bool OnlineService::readRanked(LeaderboardHandle board, int64_t firstRank,
                               int64_t lastRank, std::vector<StoredEntry>& out)
{
    SqliteStatement query(db_.handle(), "SELECT user, score, details FROM scores WHERE board = ?1 "
                                        "ORDER BY score DESC, seq LIMIT ?2 OFFSET ?3");
    query.bind(1, static_cast<int64_t>(board)).bind(2, lastRank - firstRank + 1).bind(3, firstRank - 1);
    int64_t rank = firstRank;
    while (query.step()) {
        StoredEntry stored;
        stored.entry.user = static_cast<UserId>(query.integer(0));
        stored.entry.score = static_cast<int32_t>(query.integer(1));
        stored.entry.globalRank = static_cast<int32_t>(rank++);
        stored.details = unpackDetails(query.blob(2));
        stored.entry.detailCount = static_cast<int32_t>(stored.details.size());
        out.push_back(std::move(stored));
    }
    return query.ok();
}

bool OnlineService::doDownload(LeaderboardHandle board, LeaderboardRequest kind, int start, int end,
                               std::vector<StoredEntry>& out)
{
    int32_t total = 0;
    if (!countEntries(board, total))
        return false;
    int64_t first = start;
    int64_t last = end;
    if (kind == LeaderboardRequest::Global) {
        first = std::max<int64_t>(first, 1);
        last = std::min<int64_t>(last, total);
    } else if (kind == LeaderboardRequest::AroundUser) {
        int32_t mine = 0;
        if (!rankOf(board, localUser_, mine))
            return false;
        if (mine == 0 || first > last)
            return true;
        first += mine;
        last += mine;
        // The window keeps its size at either end of the board.
        if (first < 1) {
            last += 1 - first;
            first = 1;
        }
        if (last > total) {
            first -= last - total;
            last = total;
        }
        first = std::max<int64_t>(first, 1);
    } else {
        // Friends: the local user and every friend with a score, in rank order; the range is not used.
        SqliteStatement query(db_.handle(),
                              "SELECT user FROM scores WHERE board = ?1 AND "
                              "(user = ?2 OR user IN (SELECT friend FROM friends WHERE user = ?2))");
        query.bind(1, static_cast<int64_t>(board)).bind(2, asDb(localUser_));
        std::vector<UserId> users;
        while (query.step())
            users.push_back(static_cast<UserId>(query.integer(0)));
        if (!query.ok())
            return false;
        for (UserId user : users) {
            int32_t rank = 0;
            if (!rankOf(board, user, rank))
                return false;
            if (rank > 0 && !readRanked(board, rank, rank, out))
                return false;
        }
        std::sort(out.begin(), out.end(),
                  [](const StoredEntry& a, const StoredEntry& b) { return a.entry.globalRank < b.entry.globalRank; });
        return true;
    }
    if (last < first)
        return true;
    return readRanked(board, first, last, out);
}

bool OnlineService::doUpload(LeaderboardHandle board, UploadMethod method, int32_t score,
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
    if (previousRank > 0 && method == UploadMethod::KeepBest) {
        SqliteStatement own(db_.handle(), "SELECT score FROM scores WHERE board = ?1 AND user = ?2");
        if (!own.bind(1, static_cast<int64_t>(board)).bind(2, asDb(localUser_)).step())
            return false;
        replace = score > own.integer(0);
    }
    if (replace) {
        const std::vector<uint8_t> packed = packDetails(details);
        SqliteStatement write(db_.handle(),
                              "INSERT OR REPLACE INTO scores(board, user, score, details, seq) VALUES(?1, ?2, ?3, ?4, "
                              "(SELECT COALESCE(MAX(seq), 0) + 1 FROM scores))");
        write.bind(1, static_cast<int64_t>(board)).bind(2, asDb(localUser_)).bind(3, score);
        write.bindBlob(4, packed.data(), static_cast<int>(packed.size()));
        if (!write.run())
            return false;
    }
    int32_t newRank = 0;
    if (!rankOf(board, localUser_, newRank) || !tx.commit())
        return false;
    result.success = true;
    result.scoreChanged = replace;
    result.globalRankPrevious = previousRank;
    result.globalRankNew = newRank;
    return true;
}

CallHandle OnlineService::findLeaderboard(const std::string& name)
{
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

CallHandle OnlineService::downloadLeaderboardEntries(LeaderboardHandle board, LeaderboardRequest kind, int rangeStart,
                                                     int rangeEnd)
{
    return queueCall(LeaderboardScoresDownloaded::CALLBACK_ID, [=](PendingCall& call) {
        LeaderboardScoresDownloaded result;
        result.board = board;
        std::vector<StoredEntry> rows;
        const bool ioFailure = !databaseStillThere() || !doDownload(board, kind, rangeStart, rangeEnd, rows);
        if (ioFailure)
            rows.clear();
        result.entries = nextEntries_++;
        result.entryCount = static_cast<int32_t>(rows.size());
        downloads_[result.entries] = std::move(rows);
        deliver(call, result, ioFailure);
        // Rows live only while their result is delivered.
        downloads_.erase(result.entries);
    });
}

CallHandle OnlineService::uploadLeaderboardScore(LeaderboardHandle board, UploadMethod method, int32_t score,
                                                 const int32_t* details, int detailCount)
{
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

bool OnlineService::getDownloadedLeaderboardEntry(EntriesHandle entries, int index, LeaderboardEntry& entry,
                                                  int32_t* details, int maxDetails) const
{
    const auto found = downloads_.find(entries);
    if (found == downloads_.end() || index < 0 || static_cast<size_t>(index) >= found->second.size())
        return false;
    const StoredEntry& stored = found->second[static_cast<size_t>(index)];
    entry = stored.entry;
    if (details && maxDetails > 0) {
        const size_t copy = std::min(stored.details.size(), static_cast<size_t>(maxDetails));
        std::copy(stored.details.begin(), stored.details.begin() + static_cast<std::ptrdiff_t>(copy), details);
    }
    return true;
}

bool OnlineService::insertScore(UserId user, const std::string& name, int32_t score, const int32_t* details,
                                int detailCount)
{
    if (!running_ || !addUser(user, name))
        return false;
    bool ioFailure = false;
    const int64_t board = findOrCreateBoard(ENDLESS_BOARD, ioFailure);
    if (board == 0)
        return false;
    const std::vector<uint8_t> packed = packDetails(copyDetails(details, detailCount));
    SqliteStatement write(db_.handle(), "INSERT OR REPLACE INTO scores(board, user, score, details, seq) VALUES(?1, ?2, "
                                        "?3, ?4, (SELECT COALESCE(MAX(seq), 0) + 1 FROM scores))");
    write.bind(1, board).bind(2, asDb(user)).bind(3, score);
    write.bindBlob(4, packed.data(), static_cast<int>(packed.size()));
    return write.run();
}

// ---- listings ----

std::string OnlineService::listAchievements()
{
    if (!running_)
        return "The online service isn't running.\n";
    const auto records = unlockedAchievements();
    if (records.empty())
        return "No achievements unlocked.\n";
    std::string text;
    for (const AchievementRecord& record : records) {
        char when[32] = "?";
        const auto seconds = static_cast<std::time_t>(record.unlockTime);
        std::tm utc{};
        if (gmtime_r(&seconds, &utc))
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
        text += printable(record.id) + "  " + when + "\n";
    }
    return text;
}

std::string OnlineService::listLeaderboard(const std::string& boardName)
{
    if (!running_)
        return "The online service isn't running.\n";
    SqliteStatement board(db_.handle(), "SELECT id FROM leaderboards WHERE name = ?1");
    if (!board.bind(1, boardName).step())
        return "No scores on " + printable(boardName) + ".\n";
    SqliteStatement query(db_.handle(),
                          "SELECT COALESCE(u.name, '[unknown]'), s.score, s.details FROM scores s "
                          "LEFT JOIN users u ON u.id = s.user WHERE s.board = ?1 ORDER BY s.score DESC, s.seq");
    query.bind(1, board.integer(0));
    std::string text;
    int rank = 1;
    while (query.step()) {
        text += std::to_string(rank++) + ". " + printable(query.text(0)) + "  " + std::to_string(query.integer(1));
        for (int32_t detail : unpackDetails(query.blob(2)))
            text += " " + std::to_string(detail);
        text += "\n";
    }
    if (text.empty())
        return "No scores on " + printable(boardName) + ".\n";
    return text;
}
