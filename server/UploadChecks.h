#pragma once
// What a run of the game can and cannot upload. The server refuses a run no game could have
// played (422); a run the game itself would show as "CHEATER" is still stored and served, so the
// server and the local service list the same rows.
#include <cstdint>
#include <string>
#include <vector>

// The six details of a run, in the order the game uploads them.
enum RunDetail { DETAIL_BEST_COMBO, DETAIL_KITS_CAUGHT, DETAIL_KITS_MISSED, DETAIL_RUN_SECONDS, DETAIL_PROGRESS,
                 DETAIL_KILLS, RUN_DETAIL_COUNT };

// Progress grows by 0.05 a wave and stops growing once it reaches 1, so it stays below 1.05;
// the detail is progress x 100, truncated.
constexpr int32_t PROGRESS_DETAIL_MAX = 105;
constexpr int32_t PROGRESS_PER_WAVE = 5;
// The fastest wave the game ships takes 4.4 s to plant out (3 seeds at 0.45 a second); a run
// needs at least this long for each wave its progress counts. Half that, for margin.
constexpr int32_t MIN_SECONDS_PER_WAVE = 2;

// Empty when a run could have been played; otherwise why not, as one sentence for the player.
std::string impossibleRun(int64_t score, const std::vector<int64_t>& details);
