#pragma once
// OnlineService: what the game asks of an online service (achievements, the "Endless" leaderboard,
// friends' names, the overlay callback), whichever one is in use: the local one in the save folder
// (LocalOnlineService) or the shared leaderboard server (ServerOnlineService). Asynchronous results
// and callbacks are delivered only inside runCallbacks(), on the main thread.
#include "platform/CallResult.h"
#include "platform/OnlineTypes.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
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
    static constexpr const char* ENDLESS_BOARD = "Endless";
    static constexpr const char* OFFLINE_ENV = "QUILLBARROW_OFFLINE";
    // Picks the leaderboard server instead of the local service (before `server` in settings.json).
    static constexpr const char* SERVER_ENV = "QUILLBARROW_SERVER";
    static constexpr const char* SERVER_SETTING = "server";
    // Achievement ids the game knows; others are refused.
    static const std::vector<std::string>& achievementIds();

    // How the leaderboard screen describes the service: a local one is always Ready.
    enum class Link { Ready, Connecting, Offline, ServerError };

    OnlineService() = default;
    virtual ~OnlineService();
    OnlineService(const OnlineService&) = delete;
    OnlineService& operator=(const OnlineService&) = delete;

    // --offline on the command line: init() will fail.
    void setOfflineFlag(bool offline) { offlineFlag_ = offline; }
    // Replaces the OS login name as the local user's name (tests and tools); before init().
    void setLocalUserName(const std::string& name) { userNameOverride_ = name; }

    // Starts the service; false when it can't (offline, or its files can't be used: one line on
    // stderr then says why).
    virtual bool init() = 0;
    // As init(), for the listing tools, which may read what can't be written.
    virtual bool initForListing() { return init(); }
    bool isRunning() const { return running_; }
    virtual Link link() const { return Link::Ready; }
    // The per-frame pump: delivers the results of the calls made before it that are ready, and the
    // queued callbacks. Calls made by handlers wait for the next pump.
    void runCallbacks();
    // On the way out: delivers what still waits, as far as it can in a short time, so that nothing
    // the player earned is dropped.
    virtual void flush() = 0;
    // Stops the service; pending calls are dropped and their slots stop waiting.
    virtual void shutdown() = 0;

    // User and friends.
    UserId localUserId() const { return localUser_; }
    const std::string& getPersonaName() const { return localName_; }
    // "[unknown]" for a user the service has never seen.
    virtual std::string getFriendPersonaName(UserId user) = 0;
    // FRIEND_RELATIONSHIP_FRIEND (3) for a friend of the local user, 0 otherwise.
    virtual int getFriendRelationship(UserId user) = 0;

    // Achievements: set marks it, storeStats makes it permanent (with the time it was set).
    virtual bool setAchievement(const std::string& id) = 0;
    virtual bool storeStats() = 0;
    virtual bool isAchievementUnlocked(const std::string& id, int64_t* unlockTime = nullptr) = 0;
    virtual std::vector<AchievementRecord> unlockedAchievements() = 0;

    // Leaderboards. Each returns a call handle (0 when not running); the result arrives through a
    // CallResult registered for that handle.
    virtual CallHandle findLeaderboard(const std::string& name) = 0;
    virtual CallHandle downloadLeaderboardEntries(LeaderboardHandle board, LeaderboardRequest kind, int rangeStart,
                                                  int rangeEnd) = 0;
    virtual CallHandle uploadLeaderboardScore(LeaderboardHandle board, UploadMethod method, int32_t score,
                                              const int32_t* details, int detailCount) = 0;
    // Row `index` of a download, while its result is being delivered. Copies at most maxDetails.
    bool getDownloadedLeaderboardEntry(EntriesHandle entries, int index, LeaderboardEntry& entry,
                                       int32_t* details, int maxDetails) const;

    // The overlay-activated callback: queued here (while running), delivered in the next runCallbacks.
    void postOverlayActivated(bool active);

    // Text listings for the --achievements and --leaderboard tool flags. When reading fails part
    // way, the listing holds what was read, one line goes to stderr and `complete` is false.
    virtual std::string listAchievements(bool* complete = nullptr) = 0;
    virtual std::string listLeaderboard(const std::string& boardName = ENDLESS_BOARD, bool* complete = nullptr) = 0;

protected:
    friend class CallResultBase;
    friend class OverlayCallback;

    struct PendingCall {
        CallHandle handle = 0;
        int kind = 0;
        CallResultBase* listener = nullptr;
        // Set once the result is there; the pump runs it to deliver the result.
        std::function<void(PendingCall&)> run;
    };
    struct StoredEntry {
        LeaderboardEntry entry;
        std::vector<int32_t> details;
    };

    // The service is off (flag or QUILLBARROW_OFFLINE=1).
    bool offlineRequested() const;
    // A call whose result is ready now (run in the next pump), or one whose result comes later
    // through finishCall. Both return 0 when not running.
    CallHandle queueCall(int kind, std::function<void(PendingCall&)> run);
    CallHandle openCall(int kind);
    void finishCall(CallHandle call, std::function<void(PendingCall&)> run);
    // Before the pump delivers: a service with work done elsewhere finishes its calls here.
    virtual void collectFinished() {}
    template <typename Result>
    static void deliver(PendingCall& call, const Result& result, bool ioFailure);
    // Delivers downloaded rows, readable through getDownloadedLeaderboardEntry while the result is.
    void deliverRows(PendingCall& call, LeaderboardHandle board, std::vector<StoredEntry> rows, bool ioFailure);
    bool hasPendingCalls() const { return !pending_.empty(); }
    void stopRunning();

    bool running_ = false;
    UserId localUser_ = 0;
    std::string localName_;
    std::string userNameOverride_;

private:
    bool attachResult(CallResultBase* slot, CallHandle call, int kind);
    void detachResult(CallResultBase* slot);
    void addOverlayListener(OverlayCallback* listener);
    void removeOverlayListener(OverlayCallback* listener);
    void dropPendingCalls();

    bool offlineFlag_ = false;
    CallHandle nextCall_ = 1;
    EntriesHandle nextEntries_ = 1;
    std::deque<PendingCall> pending_;
    std::map<EntriesHandle, std::vector<StoredEntry>> downloads_;
    std::vector<OverlayCallback*> overlayListeners_;
    std::vector<GameOverlayActivated> overlayQueue_;
};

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

// The service the player chose: the leaderboard server named by QUILLBARROW_SERVER, or else by
// `server` in settings.json in `settingsFolder`; the local service in `saveFolder` otherwise.
std::unique_ptr<OnlineService> makeOnlineService(const std::string& saveFolder, const std::string& settingsFolder);
// The server's URL as chosen above; empty for the local service.
std::string chosenLeaderboardServer(const std::string& settingsFolder);
