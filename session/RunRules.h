#pragma once
// The combo, score, XP and health rules as plain functions, so the session's HUD steps, the
// player and the tests share one answer.
#include "world/Kinds.h"

#include <cstdint>
#include <string>

namespace rules {

// The highest bestiary level: every entry unlocked, nothing left to fill.
constexpr uint32_t MAX_LEVEL = 9;

// 1 + the number of unlocked bestiary entries.
uint32_t levelOf(uint8_t unlocks);
// Experience needed to unlock the next entry at a level.
uint32_t xpNeeded(uint32_t level);

// "00042": the score padded with zeros to five characters.
std::string scoreLabel(uint32_t score);
// "x3.4": the multiplier (combo + 10) / 10 with one decimal.
std::string comboLabel(uint32_t combo);
// Outline thickness of the combo text: thicker as the combo grows.
float comboOutline(uint32_t combo);
// "2:05": whole minutes and two-digit seconds.
std::string runTimeLabel(float seconds);

// What the shield shows when the combo changes from `shown` to `combo`.
struct ShieldChange {
    const char* play = nullptr;    // animation to play, null for no change
    const char* thenShow = nullptr;  // animation once it ends, null for none
};
ShieldChange shieldChangeFor(uint32_t combo, uint32_t shown);
// The shield's resting look for a combo (after the drill's own look ends).
const char* shieldRestingLook(uint32_t combo);

// The hit-point counter's animation when health goes from `shown` to `health`; null for none.
const char* hpAnimationFor(int32_t health, int32_t shown);

// The save record's creature group for a kind that hurt the player; -1 for none.
int deathIndexFor(Kind byKind);

} // namespace rules
