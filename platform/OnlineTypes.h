#pragma once
// Plain values exchanged with the local online service: handles, request kinds and the records
// that asynchronous calls and callbacks deliver.
#include <cstdint>
#include <string>

using CallHandle = uint64_t;        // 0: the call was not made
using LeaderboardHandle = uint64_t; // 0: no board
using EntriesHandle = uint64_t;     // downloaded rows, valid while their result is delivered
using UserId = uint64_t;

constexpr int LEADERBOARD_DETAILS_MAX = 64;
constexpr int FRIEND_RELATIONSHIP_FRIEND = 3;

enum class LeaderboardRequest : int { Global = 0, AroundUser = 1, Friends = 2 };
enum class UploadMethod : int { KeepBest = 1, ForceUpdate = 2 };

struct LeaderboardFindResult {
    static constexpr int CALLBACK_ID = 1104;
    LeaderboardHandle board = 0;
    bool found = false;
};

struct LeaderboardScoresDownloaded {
    static constexpr int CALLBACK_ID = 1105;
    LeaderboardHandle board = 0;
    EntriesHandle entries = 0;
    int32_t entryCount = 0;
};

struct LeaderboardScoreUploaded {
    static constexpr int CALLBACK_ID = 1106;
    bool success = false;
    LeaderboardHandle board = 0;
    int32_t score = 0;
    bool scoreChanged = false;
    int32_t globalRankNew = 0;
    int32_t globalRankPrevious = 0; // 0 when the user had no score before
};

struct GameOverlayActivated {
    static constexpr int CALLBACK_ID = 331;
    uint8_t active = 0; // non-zero: the overlay opened
};

struct LeaderboardEntry {
    UserId user = 0;
    int32_t globalRank = 0;
    int32_t score = 0;
    int32_t detailCount = 0; // details stored with the score (may exceed what was asked for)
};

struct AchievementRecord {
    std::string id;
    int64_t unlockTime = 0; // seconds since the epoch
};
