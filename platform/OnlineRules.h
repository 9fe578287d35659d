#pragma once
// Rules the game and the leaderboard server (server/) share, so that both show the same names and
// know the same achievements. Nothing here may need more than the standard library: the server
// builds this file without the game's library.
#include <cstddef>
#include <string>
#include <vector>

// A display name is at most this long once cleaned.
constexpr size_t PLAYER_NAME_MAX = 17;

// Keeps ASCII letters, digits and spaces (every other byte goes, including all of UTF-8 beyond
// ASCII), then cuts the result to PLAYER_NAME_MAX characters.
std::string cleanPlayerName(const std::string& name);

// The seven achievement ids the game unlocks; others are refused.
const std::vector<std::string>& gameAchievementIds();
