#pragma once
// ServerOnlineService: the online service on the shared leaderboard server (quillboard, see
// docs/leaderboard-server.md). All network work runs on one worker thread; the frame never waits
// for it. What can't be sent (scores, achievements) waits in an outbox in the save folder and goes,
// in order, once the server answers again; the last views read are kept there too, so an offline
// game still shows them.
#include "platform/OnlineService.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class ServerOnlineService final : public OnlineService {
public:
    static constexpr const char* IDENTITY_FILE = "online.json";
    static constexpr const char* OUTBOX_FILE = "outbox.json";
    static constexpr const char* CACHE_FILE = "online-cache.json";
    static constexpr int CONNECT_TIMEOUT_SECONDS = 2;
    static constexpr int READ_WRITE_TIMEOUT_SECONDS = 5;
    // cpp-httplib 0.11 has no whole-request timeout: past this the worker gives the request up.
    static constexpr std::chrono::seconds REQUEST_LIMIT{10};
    // What a process that ends spends delivering what waits.
    static constexpr std::chrono::seconds FLUSH_LIMIT{5};
    // How often a waiting outbox tries the server again.
    static constexpr std::chrono::seconds RETRY_INTERVAL{15};
    // An answer longer than this is not one the server gives: it is cut off and refused.
    static constexpr size_t ANSWER_BYTES_MAX = 256 * 1024;

    struct Identity {
        int64_t id = 0;
        std::string token, friendCode, name;
        bool empty() const { return token.empty(); }
    };
    // An answer from the server: status 0 when there was none (no connection, a timeout).
    struct Answer {
        int status = 0;
        nlohmann::json body;
        std::string problem; // why there is no usable answer, for the one line on stderr
        bool ok() const { return status >= 200 && status < 300; }
    };

    ServerOnlineService(std::string folder, std::string url);
    ~ServerOnlineService() override;

    // Reads the identity, the outbox and the cache, and starts the worker. False when offline, or
    // when the identity file is there but unreadable (one line on stderr).
    bool init() override;
    // As init(), for the listings: nothing is registered or sent.
    bool initForListing() override;
    Link link() const override { return link_.load(); }
    // Waits up to FLUSH_LIMIT for the worker to send what waits; the rest stays in the outbox.
    void flush() override;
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
    std::string listAchievements(bool* complete = nullptr) override;
    std::string listLeaderboard(const std::string& boardName = ENDLESS_BOARD, bool* complete = nullptr) override;

    // The command-line tools: each waits for its answer (at most REQUEST_LIMIT), registering first
    // when the save folder has no identity yet. False with `message` saying why.
    bool friendCode(std::string& code, std::string& message);
    bool addFriendByCode(const std::string& code, std::string& message);
    bool setDisplayName(const std::string& name, std::string& message);
    // Moving an identity between machines: export writes it (mode 600); import checks it with the
    // server, then keeps it in place of this folder's.
    bool exportIdentity(const std::string& path, std::string& message);
    bool importIdentity(const std::string& path, std::string& message);

    size_t outboxSize() const;
    const std::string& url() const { return url_; }

    // One request to `url` on the calling thread, with the service's timeouts and size cap.
    static Answer exchange(const std::string& url, const std::string& token, const std::string& method,
                           const std::string& path, const nlohmann::json* body, const std::atomic<bool>* stop);

private:
    void collectFinished() override;
    std::string path(const char* name) const;
    // Worker side.
    void work();
    // `failed` answers the job's call when the job itself fails (an answer or file of a shape
    // nobody foresaw), so that no slot waits forever.
    void post(std::function<void()> job, std::function<void()> failed = nullptr);
    void finished(std::function<void()> then);
    Answer send(const std::string& method, const std::string& path, const nlohmann::json* body = nullptr);
    bool ensureRegistered();
    // For the command-line calls: registered, or false with the line that says why not.
    bool registeredForCommand(std::string& message);
    void noteAnswer(const Answer& answer);
    // Durably, before anything is sent; returns the item's number.
    int64_t appendToOutbox(nlohmann::json item);
    void drainOutbox();
    bool writeJson(const char* name, const nlohmann::json& value, bool privateFile);

    std::string folder_, url_;
    std::atomic<Link> link_{Link::Connecting};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> abandon_{false};
    bool listingOnly_ = false;
    std::thread worker_;

    // Held while registering, so that a tool and the worker never register twice.
    std::mutex registering_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    struct Job {
        std::function<void()> run, failed;
    };
    std::deque<Job> jobs_;
    bool busy_ = false;
    std::vector<std::function<void()>> finished_;
    // Guarded by mutex_ (the worker writes them, tools read them).
    Identity identity_;
    nlohmann::json outbox_ = nlohmann::json::array();
    int64_t nextOutboxNumber_ = 1;
    std::map<int64_t, nlohmann::json> delivered_; // outbox number -> the server's answer
    nlohmann::json cache_ = nlohmann::json::object();

    // Main thread only.
    std::map<UserId, std::string> names_;
    std::set<UserId> friends_;
    std::map<std::string, int64_t> achievements_;
    std::vector<std::pair<std::string, int64_t>> staged_;
};
