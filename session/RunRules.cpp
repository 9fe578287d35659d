// The combo, score, XP and health rules as plain functions.
#include "session/RunRules.h"


#include <algorithm>
#include <bitset>
#include <cmath>

namespace {
// xpNeeded grows with the square of the level: level 1 needs 1 × 1 × 275 + 744 = 1019 and level 3
// needs 9 × 275 + 744 = 3219.
constexpr uint32_t XP_PER_LEVEL_SQUARED = 275;
constexpr uint32_t XP_BASE = 744;
// scoreLabel only pads labels shorter than this, so a six-digit score such as 123456 keeps all its
// digits.
constexpr size_t SCORE_DIGITS = 5;
constexpr uint32_t COMBO_TENTHS = 10;
// The combo text has no outline below 25, a 2-pixel outline from 25 to 48 and a 4-pixel outline
// from 49 up.
constexpr uint32_t THIN_OUTLINE_COMBO = 25, THICK_OUTLINE_COMBO = 49;
constexpr float THIN_OUTLINE = 2.f, THICK_OUTLINE = 4.f;
// shieldChangeFor compares with ==, so only the exact step onto 6 or 10 plays a gain.
// shieldRestingLook compares with >=, so it covers every combo above them.
constexpr uint32_t SHIELD_COMBO = 6, SPIKE_COMBO = 10;
constexpr int32_t FULL_HEALTH = 3;
constexpr int SECONDS_PER_MINUTE = 60;
} // namespace

namespace rules {

// Counts the set bits of the unlock mask: 0b00000101 gives 1 + 2 = 3, and all eight bits give 9,
// which is MAX_LEVEL.
uint32_t levelOf(uint8_t unlocks) { return 1 + static_cast<uint32_t>(std::bitset<8>(unlocks).count()); }

uint32_t xpNeeded(uint32_t level) { return level * level * XP_PER_LEVEL_SQUARED + XP_BASE; }

std::string scoreLabel(uint32_t score)
{
    std::string digits = std::to_string(score);
    if (digits.size() < SCORE_DIGITS)
        digits.insert(0, SCORE_DIGITS - digits.size(), '0');
    return digits;
}

std::string comboLabel(uint32_t combo)
{
    // (combo + 10) / 10 cut after one decimal; integer arithmetic avoids float rounding (2.3 as 2.29999).
    const uint64_t tenths = static_cast<uint64_t>(combo) + COMBO_TENTHS;
    // Combo 24 gives tenths 34, printed as "x3.4". Combo 0 gives 10, printed as "x1.0".
    return "x" + std::to_string(tenths / COMBO_TENTHS) + "." + std::to_string(tenths % COMBO_TENTHS);
}

float comboOutline(uint32_t combo)
{
    if (combo >= THICK_OUTLINE_COMBO)
        return THICK_OUTLINE;
    if (combo >= THIN_OUTLINE_COMBO)
        return THIN_OUTLINE;
    return 0.f;
}

std::string runTimeLabel(float seconds)
{
    // The cast drops the fraction: 125.9 seconds becomes 125, which is 2 minutes and 5 seconds,
    // shown as "2:05".
    const int whole = static_cast<int>(seconds);
    const int minutes = whole / SECONDS_PER_MINUTE;
    const int rest = whole % SECONDS_PER_MINUTE;
    return std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

ShieldChange shieldChangeFor(uint32_t combo, uint32_t shown)
{
    // A combo other than 0, 6 or 10 returns an empty change, so the current look stays. On a drop
    // to 0, which break plays depends on the combo that was shown before.
    if (combo == SHIELD_COMBO)
        return {"fx/shield/gain", "fx/shield/idle"};
    if (combo == SPIKE_COMBO)
        return {"fx/shield/spike_gain", "fx/shield/spike_idle"};
    if (combo == 0) {
        if (shown >= SPIKE_COMBO)
            return {"fx/shield/spike_break", "fx/shield/no"};
        if (shown >= SHIELD_COMBO)
            return {"fx/shield/break", "fx/shield/no"};
        return {"fx/shield/no", nullptr};
    }
    return {};
}

const char* shieldRestingLook(uint32_t combo)
{
    if (combo >= SPIKE_COMBO)
        return "fx/shield/spike_idle";
    if (combo >= SHIELD_COMBO)
        return "fx/shield/idle";
    return "fx/shield/no";
}

const char* hpAnimationFor(int32_t health, int32_t shown)
{
    // Returns nothing when health is unchanged, above 3 or negative. Otherwise the new value and
    // the direction pick the clip: 3 → 2 gives hurt_a, 1 → 2 gives heal_b, and any rise to 3 gives
    // heal_a.
    if (health == shown || health > FULL_HEALTH || health < 0)
        return nullptr;
    const bool healed = health > shown;
    switch (health) {
    case 0: return healed ? nullptr : "hud/hpcount_hurt_c";
    case 1: return healed ? "hud/hpcount_heal_c" : "hud/hpcount_hurt_b";
    case 2: return healed ? "hud/hpcount_heal_b" : "hud/hpcount_hurt_a";
    default: return healed ? "hud/hpcount_heal_a" : nullptr;
    }
}

int deathIndexFor(Kind byKind)
{
    // Kinds that share an index count as one creature group in the save record. Every kind not
    // listed gives -1.
    switch (byKind) {
    case kind::Acorn: return 0;
    case kind::Scrub:
    case kind::ProjectileH: return 1;
    case kind::Bulb:
    case kind::Projectile: return 2;
    case kind::Polyle: return 3;
    case kind::Temper:
    case kind::ProjectileTemper: return 4;
    case kind::Plume:
    case kind::Fume: return 5;
    case kind::Cactus:
    case kind::Missile: return 6;
    case kind::TentacleSegment:
    case kind::BossRoot:
    case kind::BossPart:
    case kind::TentacleHead: return 7;
    default: return -1;
    }
}

} // namespace rules
