#pragma once
// One behaviour, two services: cases of the Endless board with the views both online services
// must give. The server's tests run them through HTTP (tests/server/); the game's client of the
// server runs them through the service interface against the local service and the server.
//
// A case: players (a key and the name they choose, hostile ones included), who is the local player
// ("me") and whom they befriended, then uploads in order, each with keep-best. Only "me" uploads
// more than once, so a runner may put the others in place with a test tool that writes a row.
// The expected rows give names as the leaderboard screen shows them (cleaned) and the views the
// game asks for: global 0..10, around -4..+5, friends.
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace leaderboard_cases {

using Details = std::array<int32_t, 6>; // combo, kits caught, kits missed, seconds, progress x 100, kills

// A run any game could have played; combo varies to tell runs apart.
inline Details run(int32_t combo) { return {combo, 1, 0, 300, 40, 60}; }

struct Upload {
    std::string player;
    int32_t score;
    Details details;
};

struct Row {
    int32_t rank;
    std::string name;
    int32_t score;
    int32_t combo; // detail 0 of the kept run
    bool isMe;
};

inline bool operator==(const Row& a, const Row& b)
{
    return a.rank == b.rank && a.name == b.name && a.score == b.score && a.combo == b.combo && a.isMe == b.isMe;
}

inline std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << row.rank << ". " << row.name << " " << row.score << " combo " << row.combo << (row.isMe ? " (me)" : "");
}

struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> players; // key, chosen name
    std::string me;
    std::vector<std::string> friendsOfMe;
    std::vector<Upload> uploads;
    std::vector<Row> global, around, friends;
};

// Twelve players, "p1" highest; `meKey` is one of them.
inline std::vector<std::pair<std::string, std::string>> twelvePlayers()
{
    std::vector<std::pair<std::string, std::string>> players;
    for (int i = 1; i <= 12; ++i)
        players.emplace_back("p" + std::to_string(i), "Player " + std::to_string(i));
    return players;
}

inline std::vector<Upload> twelveUploads()
{
    std::vector<Upload> uploads;
    for (int i = 12; i >= 1; --i)
        uploads.push_back({"p" + std::to_string(i), 2000 - 100 * i, run(i)});
    return uploads;
}

inline std::vector<Row> twelveRows(int first, int last, int meRank)
{
    std::vector<Row> rows;
    for (int i = first; i <= last; ++i)
        rows.push_back({i, "Player " + std::to_string(i), 2000 - 100 * i, i, i == meRank});
    return rows;
}

inline std::vector<Case> cases()
{
    std::vector<Case> all;

    all.push_back({"equal scores rank in the order they were set",
                   {{"a", "Ann"}, {"b", "Bo"}, {"c", "Cy"}, {"me", "Me"}},
                   "me",
                   {"c"},
                   {{"b", 300, run(3)}, {"a", 200, run(1)}, {"me", 200, run(2)}, {"c", 200, run(4)}},
                   {{1, "Bo", 300, 3, false}, {2, "Ann", 200, 1, false}, {3, "Me", 200, 2, true}, {4, "Cy", 200, 4, false}},
                   {{1, "Bo", 300, 3, false}, {2, "Ann", 200, 1, false}, {3, "Me", 200, 2, true}, {4, "Cy", 200, 4, false}},
                   {{3, "Me", 200, 2, true}, {4, "Cy", 200, 4, false}}});

    all.push_back({"keep-best: a lower or equal score keeps the old run and its place",
                   {{"me", "Me"}, {"x", "Xi"}},
                   "me",
                   {"x"},
                   {{"me", 500, run(5)}, {"x", 500, run(7)}, {"me", 400, run(9)}, {"me", 500, run(8)}},
                   {{1, "Me", 500, 5, true}, {2, "Xi", 500, 7, false}},
                   {{1, "Me", 500, 5, true}, {2, "Xi", 500, 7, false}},
                   {{1, "Me", 500, 5, true}, {2, "Xi", 500, 7, false}}});

    all.push_back({"keep-best: a higher score replaces the run and sets a new order",
                   {{"me", "Me"}, {"x", "Xi"}},
                   "me",
                   {},
                   {{"me", 500, run(5)}, {"x", 600, run(7)}, {"me", 600, run(9)}},
                   {{1, "Xi", 600, 7, false}, {2, "Me", 600, 9, true}},
                   {{1, "Xi", 600, 7, false}, {2, "Me", 600, 9, true}},
                   {{2, "Me", 600, 9, true}}});

    all.push_back({"around me at the top of the board keeps ten rows",
                   twelvePlayers(), "p1", {}, twelveUploads(),
                   twelveRows(1, 10, 1), twelveRows(1, 10, 1), twelveRows(1, 1, 1)});

    all.push_back({"around me at the bottom of the board keeps ten rows",
                   twelvePlayers(), "p12", {}, twelveUploads(),
                   twelveRows(1, 10, 12), twelveRows(3, 12, 12), twelveRows(12, 12, 12)});

    all.push_back({"around me in the middle: four above, five below",
                   twelvePlayers(), "p6", {"p1", "p12"}, twelveUploads(),
                   twelveRows(1, 10, 6), twelveRows(2, 11, 6),
                   {{1, "Player 1", 1900, 1, false}, {6, "Player 6", 1400, 6, true}, {12, "Player 12", 800, 12, false}}});

    all.push_back({"a player with no score and no friends sees no row around them or among friends",
                   {{"me", "Me"}, {"a", "Ann"}},
                   "me",
                   {},
                   {{"a", 100, run(1)}},
                   {{1, "Ann", 100, 1, false}},
                   {},
                   {}});

    all.push_back({"friends without a score of their own are left out",
                   {{"me", "Me"}, {"a", "Ann"}, {"b", "Bo"}},
                   "me",
                   {"a", "b"},
                   {{"a", 100, run(1)}},
                   {{1, "Ann", 100, 1, false}},
                   {},
                   {{1, "Ann", 100, 1, false}}});

    all.push_back({"hostile names are shown cleaned; a run the game calls CHEATER is listed like any other",
                   {{"sql", "Robert'); DROP TABLE scores;--"},
                    {"html", "<script>alert(1)</script>"},
                    {"utf8", "Zo\xc3\xab \xf0\x9f\x92\xa5 \xe2\x9c\x93"},
                    {"ansi", "\x1b[31mRed\x1b[0m"},
                    {"format", "%s%n%x"},
                    {"long", std::string(40, 'a')},
                    {"me", "Me"}},
                   "me",
                   {"ansi"},
                   {{"sql", 700, run(1)},
                    {"html", 600, run(2)},
                    {"utf8", 500, run(3)},
                    {"ansi", 400, run(4)},
                    {"format", 300, run(5)},
                    {"long", 12000, {10, 0, 0, 300, 40, 100}},
                    {"me", 100, run(7)}},
                   {{1, std::string(17, 'a'), 12000, 10, false},
                    {2, "Robert DROP TABLE", 700, 1, false},
                    {3, "scriptalert1scrip", 600, 2, false},
                    {4, "Zo  ", 500, 3, false},
                    {5, "31mRed0m", 400, 4, false},
                    {6, "snx", 300, 5, false},
                    {7, "Me", 100, 7, true}},
                   {{1, std::string(17, 'a'), 12000, 10, false},
                    {2, "Robert DROP TABLE", 700, 1, false},
                    {3, "scriptalert1scrip", 600, 2, false},
                    {4, "Zo  ", 500, 3, false},
                    {5, "31mRed0m", 400, 4, false},
                    {6, "snx", 300, 5, false},
                    {7, "Me", 100, 7, true}},
                   {{5, "31mRed0m", 400, 4, false}, {7, "Me", 100, 7, true}}});
    return all;
}

} // namespace leaderboard_cases
