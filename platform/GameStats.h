#pragma once
// GameStats: the session's client of the online service: this run's leaderboard counters, the
// run submission, the three downloaded leaderboard views and the one way to unlock an achievement.
#include "platform/CallResult.h"
#include "platform/OnlineRules.h"
#include "platform/OnlineTypes.h"

#include <cstdint>
#include <string>

class OnlineService;

struct LeaderboardRow {
    int32_t rank = 0;
    std::string name;      // cleaned: ASCII letters, digits and spaces, at most 17 characters
    std::string scoreText; // right-padded to 6 characters, or "CHEATER"
    int32_t bestCombo = 0; // detail 0
    int32_t kills = 0;     // detail 5
    bool isMe = false;
    bool isFriend = false;
    float runTime = 0.0f; // detail 3, seconds
};

class GameStats {
public:
    static constexpr int VIEW_FRIENDS = 0;
    static constexpr int VIEW_AROUND = 1;
    static constexpr int VIEW_GLOBAL = 2;
    static constexpr int VIEW_COUNT = 3;
    static constexpr int MAX_ROWS = 10;
    static constexpr int DETAIL_COUNT = 6;
    static constexpr size_t NAME_MAX = PLAYER_NAME_MAX;
    static constexpr size_t SCORE_WIDTH = 6;
    // A score above this needs a combo or kill count to back it up.
    static constexpr int64_t PLAUSIBLE_SCORE_MAX = 9999;
    static constexpr int32_t PLAUSIBLE_COMBO_MIN = 25;
    static constexpr int32_t PLAUSIBLE_KILLS_MIN = 500;
    static constexpr uint32_t QUORLE_SCORE = 135911;

    // `online` may be null: then nothing is found, submitted, downloaded or unlocked.
    explicit GameStats(OnlineService* online);
    GameStats(const GameStats&) = delete;
    GameStats& operator=(const GameStats&) = delete;

    bool uploaded = false;
    // The run used an assist (slower game, invincible): it posts no score and unlocks nothing.
    bool assisted = false;
    uint32_t bestCombo = 0;
    uint32_t kitsCaught = 0;
    uint32_t kitsMissed = 0;
    uint32_t kills = 0;
    // The player's place on the board once this run's score went up (0: not known). The upload
    // answers a frame or so after the run ends; `rankPending` holds while it is on its way.
    int32_t rank = 0;
    bool rankPending = false;
    LeaderboardHandle board = 0;
    int32_t rowCounts[VIEW_COUNT] = {0, 0, 0};
    LeaderboardRow aroundRows[MAX_ROWS];
    LeaderboardRow friendRows[MAX_ROWS];
    LeaderboardRow globalRows[MAX_ROWS];

    // The rows of view v (VIEW_FRIENDS, VIEW_AROUND, VIEW_GLOBAL); rowCounts[v] of them are filled.
    const LeaderboardRow* rows(int view) const;

    void resetRun();
    // SetAchievement then StoreStats when the online service is up; otherwise nothing.
    void unlockAchievement(const char* id);
    void findBoard();
    void requestViews();
    // Called every frame of the game-over state; acts once per run.
    void submitRun(uint32_t score, float runTime, float progress);

    // The shared rule of platform/OnlineRules.h.
    static std::string cleanName(const std::string& name);
    static std::string scoreText(int32_t score, int32_t bestCombo, int32_t kills);
    static bool plausible(int64_t score, int64_t bestCombo, int64_t kills);

private:
    OnlineService* service() const;
    LeaderboardRow* mutableRows(int view);
    void onDownloaded(int view, const LeaderboardScoresDownloaded& result, bool ioFailure);
    void onUploaded(const LeaderboardScoreUploaded& result, bool ioFailure);

    OnlineService* online_;
    // Declared last: destroyed first, so no result reaches a half-destroyed object.
    CallResult<LeaderboardScoreUploaded> uploadResult_;
    CallResult<LeaderboardFindResult> findResult_;
    CallResult<LeaderboardScoresDownloaded> downloadResults_[VIEW_COUNT];
};
