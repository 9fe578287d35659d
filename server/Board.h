#pragma once
// What the server keeps and reads in PostgreSQL: players, the boards' rows, friends and
// achievements. Every statement is prepared with parameters (prepareBoardStatements).
#include <pqxx/pqxx>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Player {
    int64_t id = 0;
    std::string name;
    std::string friendCode;
};

struct BoardRow {
    int64_t rank = 0;
    int64_t player = 0;
    std::string name;
    int32_t score = 0;
    std::vector<int32_t> details;
    int64_t uploadedAt = 0; // seconds since the epoch, the server's clock
};

struct UploadOutcome {
    bool scoreChanged = false;
    int32_t keptScore = 0;
    int64_t rank = 0;
    int64_t previousRank = 0; // 0: no score before
    int64_t uploadedAt = 0;
};

enum class FriendAdd { Added, AlreadyFriend, UnknownCode, OwnCode, TooMany };

// A player may follow this many others; the friends view reads them all.
constexpr int FRIENDS_MAX = 100;

void prepareBoardStatements(pqxx::connection& connection);

std::optional<Player> playerByTokenHash(pqxx::connection& connection, const std::string& hash);
// Registers a player; a clash of friend codes picks a new one.
Player registerPlayer(pqxx::connection& connection, const std::string& tokenHash, const std::string& name);
void renamePlayer(pqxx::connection& connection, int64_t player, const std::string& name);
// The player, their scores, friendships both ways and achievements.
void deletePlayer(pqxx::connection& connection, int64_t player);

// 0 when there is no board of that name.
int boardId(pqxx::connection& connection, const std::string& name);
UploadOutcome uploadScore(pqxx::connection& connection, int board, int64_t player, int32_t score,
                          const std::vector<int32_t>& details, bool keepBest);

struct View {
    int64_t total = 0;
    std::vector<BoardRow> rows;
};
// Ranks first..last (first below 1 counts as 1).
View globalView(pqxx::connection& connection, int board, int64_t first, int64_t last);
// The player's rank + from .. rank + to, slid to keep its size at either end; empty without a score.
View aroundView(pqxx::connection& connection, int board, int64_t player, int from, int to);
// The player and every friend with a score, in rank order.
View friendsView(pqxx::connection& connection, int board, int64_t player);

FriendAdd addFriend(pqxx::connection& connection, int64_t player, const std::string& code, Player& added);
bool removeFriend(pqxx::connection& connection, int64_t player, int64_t friendId);
std::vector<Player> friendsOf(pqxx::connection& connection, int64_t player);

struct Achievement {
    std::string id;
    int64_t unlockedAt = 0;
};
// Keeps the earliest time of each.
void storeAchievements(pqxx::connection& connection, int64_t player, const std::vector<Achievement>& achievements);
std::vector<Achievement> achievementsOf(pqxx::connection& connection, int64_t player);

int schemaVersion(pqxx::connection& connection);
