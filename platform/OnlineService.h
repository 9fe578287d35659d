#pragma once
// OnlineService: the local stand-in for the online platform (achievements, the "Endless"
// leaderboard, friends' names, the overlay callback), kept in one SQLite file in the save folder.
// Asynchronous results and callbacks are delivered only inside runCallbacks(), on the main thread.
#include "platform/CallResult.h"
#include "platform/OnlineTypes.h"
#include "platform/SqliteDb.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class OnlineService;

// Registration of an overlay-activated handler; unregisters itself when destroyed.
class OverlayCallback {
public:
    using Handler = std::function<void(const GameOverlayActivated&)>;
    OverlayCallback() = default;
    ~OverlayCallback() { reset(); }
    OverlayCallback(const OverlayCallback&) = delete;
    OverlayCallback& operator=(const OverlayCallback&) = delete;

    void set(OnlineService* service, Handler handler);
    void reset();
    bool isRegistered() const { return service_ != nullptr; }

private:
    friend class OnlineService;
    OnlineService* service_ = nullptr;
    Handler handler_;
};

class OnlineService {
public:
    static constexpr const char* DATABASE_NAME = "online.db";
    static constexpr const char* ENDLESS_BOARD = "Endless";
    static constexpr const char* OFFLINE_ENV = "QUILLBARROW_OFFLINE";
    // A locked database waits this long before the call reports an I/O failure; keeps frames short.
    static constexpr int BUSY_TIMEOUT_MS = 100;
    // Achievement ids the game knows; others are refused.
    static const std::vector<std::string>& achievementIds();

    explicit OnlineService(std::string folder = "save");
    ~OnlineService();
    OnlineService(const OnlineService&) = delete;
    OnlineService& operator=(const OnlineService&) = delete;

    // --offline on the command line: init() will fail.
    void setOfflineFlag(bool offline) { offlineFlag_ = offline; }
    // Opens the database read-only, as on a read-only medium (tests, and the listing tools). In a
    // folder where SQLite can't make its lock files, the file is read as it stands.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Replaces the OS login name as the local user's name (tests and tools); before init().
    void setLocalUserName(const std::string& name) { userNameOverride_ = name; }

    // Starts the service. False when offline (flag or QUILLBARROW_OFFLINE=1) or when the database
    // cannot be opened, created or written; database problems also write one line to stderr that
    // names the file and says what is wrong with it (read-only, locked, damaged) and what to do.
    bool init();
    // As init(), for the listing tools: a database that can't be written (read-only, or locked by
    // another program) still opens for reading, after its one line on stderr.
    bool initForListing();
    bool isRunning() const { return running_; }
    // The per-frame pump: runs the calls made before it and delivers their results and the
    // queued callbacks. Calls made by handlers wait for the next pump.
    void runCallbacks();
    // On the way out: runs the calls still waiting (and those their handlers make, a few rounds
    // deep) and stores staged achievements, so that nothing the player earned is dropped.
    void flush();
    // Closes the database; pending calls are dropped and their slots stop waiting.
    void shutdown();

    // User and friends.
    UserId getSteamID() const { return localUser_; }
    const std::string& getPersonaName() const { return localName_; }
    // "[unknown]" for a user the service has never seen.
    std::string getFriendPersonaName(UserId user);
    // FRIEND_RELATIONSHIP_FRIEND (3) for a friend of the local user, 0 otherwise.
    int getFriendRelationship(UserId user);

    // Achievements: set marks it, storeStats makes it permanent (with the time it was set).
    bool setAchievement(const std::string& id);
    bool storeStats();
    bool isAchievementUnlocked(const std::string& id, int64_t* unlockTime = nullptr);
    std::vector<AchievementRecord> unlockedAchievements();

    // Leaderboards. Each returns a call handle (0 when not running); the result arrives through a
    // CallResult registered for that handle.
    CallHandle findLeaderboard(const std::string& name);
    CallHandle downloadLeaderboardEntries(LeaderboardHandle board, LeaderboardRequest kind, int rangeStart,
                                          int rangeEnd);
    CallHandle uploadLeaderboardScore(LeaderboardHandle board, UploadMethod method, int32_t score,
                                      const int32_t* details, int detailCount);
    // Row `index` of a download, while its result is being delivered. Copies at most maxDetails.
    bool getDownloadedLeaderboardEntry(EntriesHandle entries, int index, LeaderboardEntry& entry,
                                       int32_t* details, int maxDetails) const;

    // The overlay-activated callback: queued here (while running), delivered in the next runCallbacks.
    void postOverlayActivated(bool active);

    // Tests and tools: other users, friends and their scores on "Endless".
    bool addUser(UserId user, const std::string& name);
    bool addFriend(UserId user, const std::string& name);
    bool insertScore(UserId user, const std::string& name, int32_t score, const int32_t* details,
                     int detailCount);

    // Text listings for the --achievements and --leaderboard tool flags. When the database fails
    // part way, the listing holds what was read, one line goes to stderr and `complete` is false.
    std::string listAchievements(bool* complete = nullptr);
    std::string listLeaderboard(const std::string& boardName = ENDLESS_BOARD, bool* complete = nullptr);

    std::string databasePath() const;

private:
    friend class CallResultBase;
    friend class OverlayCallback;

    struct PendingCall {
        CallHandle handle = 0;
        int kind = 0;
        CallResultBase* listener = nullptr;
        std::function<void(PendingCall&)> run;
    };
    struct StoredEntry {
        LeaderboardEntry entry;
        std::vector<int32_t> details;
    };

    static StoredEntry storedEntry(UserId user, int64_t score, int64_t rank, const std::vector<uint8_t>& details);
    bool attachResult(CallResultBase* slot, CallHandle call, int kind);
    void detachResult(CallResultBase* slot);
    void addOverlayListener(OverlayCallback* listener);
    void removeOverlayListener(OverlayCallback* listener);
    CallHandle queueCall(int kind, std::function<void(PendingCall&)> run);
    template <typename Result>
    static void deliver(PendingCall& call, const Result& result, bool ioFailure);
    void dropPendingCalls();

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
    bool offlineFlag_ = false;
    bool readOnly_ = false;
    // The file's scores table keeps one row per user and board (the game's own schema does). A
    // hand-made table may not: then reads pick each user's best row, at a higher cost.
    bool oneRowPerUser_ = true;
    Problem problem_ = Problem::None;
    int problemCode_ = SQLITE_OK;
    std::string userNameOverride_;
    bool running_ = false;
    SqliteDb db_;
    dev_t dbDevice_ = 0;
    ino_t dbInode_ = 0;
    UserId localUser_ = 0;
    std::string localName_;
    std::vector<std::pair<std::string, int64_t>> stagedAchievements_;

    CallHandle nextCall_ = 1;
    EntriesHandle nextEntries_ = 1;
    std::deque<PendingCall> pending_;
    std::map<EntriesHandle, std::vector<StoredEntry>> downloads_;
    std::vector<OverlayCallback*> overlayListeners_;
    std::vector<GameOverlayActivated> overlayQueue_;
};
