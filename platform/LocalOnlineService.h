#pragma once
// LocalOnlineService: the online service that needs no server (achievements, the "Endless"
// leaderboard, friends' names), kept in one SQLite file in the save folder. Its calls run in the
// pump that delivers them.
#include "platform/OnlineService.h"
#include "platform/SqliteDb.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class LocalOnlineService final : public OnlineService {
public:
    static constexpr const char* DATABASE_NAME = "online.db";
    // A locked database waits this long before the call reports an I/O failure; keeps frames short.
    static constexpr int BUSY_TIMEOUT_MS = 100;

    explicit LocalOnlineService(std::string folder = "save");
    ~LocalOnlineService() override;

    // Opens the database read-only, as on a read-only medium (tests, and the listing tools). In a
    // folder where SQLite can't make its lock files, the file is read as it stands.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // Starts the service. False when offline (flag or QUILLBARROW_OFFLINE=1) or when the database
    // cannot be opened, created or written; database problems also write one line to stderr that
    // names the file and says what is wrong with it (read-only, locked, damaged) and what to do.
    bool init() override;
    // As init(), for the listing tools: a database that can't be written (read-only, or locked by
    // another program) still opens for reading, after its one line on stderr.
    bool initForListing() override;
    // On the way out: runs the calls still waiting (and those their handlers make, a few rounds
    // deep) and stores staged achievements, so that nothing the player earned is dropped.
    void flush() override;
    // Closes the database; pending calls are dropped and their slots stop waiting.
    void shutdown() override;

    std::string getFriendPersonaName(UserId user) override;
    int getFriendRelationship(UserId user) override;

    bool setAchievement(const std::string& id) override;
    bool storeStats() override;
    bool isAchievementUnlocked(const std::string& id, int64_t* unlockTime = nullptr) override;
    std::vector<AchievementRecord> unlockedAchievements() override;

    CallHandle findLeaderboard(const std::string& name) override;
    CallHandle downloadLeaderboardEntries(LeaderboardHandle board, LeaderboardRequest kind, int rangeStart,
                                          int rangeEnd) override;
    CallHandle uploadLeaderboardScore(LeaderboardHandle board, UploadMethod method, int32_t score,
                                      const int32_t* details, int detailCount) override;

    // Tests and tools: other users, friends and their scores on "Endless".
    bool addUser(UserId user, const std::string& name);
    bool addFriend(UserId user, const std::string& name);
    bool insertScore(UserId user, const std::string& name, int32_t score, const int32_t* details,
                     int detailCount);

    std::string listAchievements(bool* complete = nullptr) override;
    std::string listLeaderboard(const std::string& boardName = ENDLESS_BOARD, bool* complete = nullptr) override;

    std::string databasePath() const;

private:
    static StoredEntry storedEntry(UserId user, int64_t score, int64_t rank, const std::vector<uint8_t>& details);

    // What went wrong with the database file, as the player is told.
    enum class Problem { None, ReadOnly, Locked, Damaged, Unusable };

    bool start();
    bool openDatabase();
    bool scoresKeyedByUser();
    Problem problemOf(int code, int systemErrno) const;
    void reportProblem(Problem problem) const;
    // After a listing's reads: false (with the line on stderr) when one of them failed.
    bool listingRead(bool* complete);
    // Where a row stands: higher score first, then the one set earlier (seq), then the row written
    // first (SQLite's rowid; only a hand-made file holds equal sequence numbers).
    struct RankKey {
        int64_t score = 0, seq = 0, row = 0;
        bool ahead(const RankKey& other) const;
    };
    bool bestRowOf(LeaderboardHandle board, UserId user, RankKey& key, bool& found);
    // The rank a row with `key` holds on `board`.
    bool rankAt(LeaderboardHandle board, const RankKey& key, int32_t& rank);
    bool writeScore(int64_t board, UserId user, int32_t score, const std::vector<int32_t>& details);
    bool databaseStillThere() const;
    bool boardExists(LeaderboardHandle board);
    int64_t findOrCreateBoard(const std::string& name, bool& ioFailure);
    bool rankOf(LeaderboardHandle board, UserId user, int32_t& rank);
    bool countEntries(LeaderboardHandle board, int32_t& count);
    bool readRanked(LeaderboardHandle board, int64_t firstRank, int64_t lastRank,
                    std::vector<StoredEntry>& out);
    bool doUpload(LeaderboardHandle board, UploadMethod method, int32_t score, const std::vector<int32_t>& details,
                  LeaderboardScoreUploaded& result);
    bool doDownload(LeaderboardHandle board, LeaderboardRequest kind, int start, int end,
                    std::vector<StoredEntry>& out);

    std::string folder_;
    bool readOnly_ = false;
    // The file's scores table keeps one row per user and board (the game's own schema does). A
    // hand-made table may not: then reads pick each user's best row, at a higher cost.
    bool oneRowPerUser_ = true;
    Problem problem_ = Problem::None;
    int problemCode_ = SQLITE_OK;
    SqliteDb db_;
    dev_t dbDevice_ = 0;
    ino_t dbInode_ = 0;
    std::vector<std::pair<std::string, int64_t>> stagedAchievements_;

};
