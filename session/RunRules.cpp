// The combo, score, XP and health rules the session applies every frame of a run, the kill step,
// and the end-of-run experience step with its animated bar.
#include "session/RunRules.h"

#include "audio/SessionAudio.h"
#include "platform/GameStats.h"
#include "session/GameStuff.h"
#include "session/HudLayout.h"
#include "waves/GameMode.h"
#include "world/Player.h"

#include <algorithm>
#include <bitset>
#include <cmath>

namespace {
constexpr uint32_t XP_PER_LEVEL_SQUARED = 275;
constexpr uint32_t XP_BASE = 744;
constexpr size_t SCORE_DIGITS = 5;
constexpr uint32_t COMBO_TENTHS = 10;
constexpr uint32_t THIN_OUTLINE_COMBO = 25, THICK_OUTLINE_COMBO = 49;
constexpr float THIN_OUTLINE = 2.f, THICK_OUTLINE = 4.f;
constexpr uint32_t SHIELD_COMBO = 6, SPIKE_COMBO = 10;
constexpr int32_t FULL_HEALTH = 3;
constexpr int SECONDS_PER_MINUTE = 60;

// The XP bar starts filling a little after the panel appears and takes 2.5 s.
constexpr float XP_FILL_DELAY = 0.1f;
constexpr float XP_FILL_TIME = 2.5f;
constexpr float XP_TIP_UNLOCK_RATIO = 0.9f;
} // namespace

namespace rules {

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
    const int whole = static_cast<int>(seconds);
    const int minutes = whole / SECONDS_PER_MINUTE;
    const int rest = whole % SECONDS_PER_MINUTE;
    return std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

ShieldChange shieldChangeFor(uint32_t combo, uint32_t shown)
{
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

HudSnapshot GameStuff::hudSnapshot() const
{
    HudSnapshot run;
    run.runOver = state == SessionState::RunOver;
    run.showsProgress = mode && mode->awardsXp;
    run.progress = modeProgress();
    if (const Player* player = findPlayer()) {
        run.player = true;
        run.score = player->score;
        run.combo = player->combo;
        run.health = static_cast<int32_t>(player->health.get());
        run.drillCharge = player->drillCharge;
        run.playerPlace = player->polar();
        run.playerRadius = player->radius;
    }
    return run;
}

void GameStuff::updatePlayerHud(float dt)
{
    const HudSnapshot run = hudSnapshot();
    // The counter still showed a hit point and the player has none left: the run is over.
    const bool lastHitPointTaken = run.player && run.health == 0 && run.health < hud->shownHp;
    hud->update(run, hudScale(), dt);
    if (lastHitPointTaken) {
        if (audio)
            audio->stopMusicNow();
        state = SessionState::RunOver;
    }
}

void GameStuff::endOfRunXpStep(float dt)
{
    Player* player = findPlayer();
    const float s = hudScale();

    if (!runEndProcessed) {
        runEndProcessed = true;
        settings.xp += player ? player->score.get() : 0;
        settings.changed = true;
        if (settings.xp > rules::xpNeeded(rules::levelOf(settings.unlocks)))
            settings.unlockNext();
        panel->showResults(stats ? stats->bestCombo : 0, runTime, stats ? stats->kills : 0);
        const uint32_t startLevel = rules::levelOf(static_cast<uint8_t>(unlocksAtStart));
        if (startLevel < rules::MAX_LEVEL && audio) {
            const float need = static_cast<float>(rules::xpNeeded(startLevel));
            audio->xpSound = audio->startLooped("UI/XP", "XPRatio", std::min(static_cast<float>(xpAtStart) / need, 1.f),
                                                audio->xpSound);
        }
        return;
    }

    const uint32_t level = rules::levelOf(static_cast<uint8_t>(unlocksAtStart));
    if (level >= rules::MAX_LEVEL) {
        panel->stepXpTip(dt, false);
        return;
    }
    const uint32_t need = rules::xpNeeded(level);
    const float needF = static_cast<float>(need);
    const float r = std::min((gameOverTimer - hud::PANEL_APPEARS - XP_FILL_DELAY) / XP_FILL_TIME, 1.f);
    // A level was gained when an entry was unlocked in this run; the bar then fills to the top.
    // (Comparing the unlocks, not only the XP, keeps a scoreless run right after an unlock empty.)
    const bool gained = settings.unlocks != unlocksAtStart || xpAtStart > settings.xp;
    const float target = gained ? needF : static_cast<float>(settings.xp);
    const float fraction = (1.f - r) * static_cast<float>(xpAtStart) / needF + r * target / needF;
    const int shown = static_cast<int>((1.f - r) * static_cast<float>(xpAtStart) + r * target);

    panel->showXp(fraction, shown, need, s, hudSceneSize(*this));

    if (audio) {
        if (r < 1.f) {
            if (audio->xpSound)
                audio->xpSound->setParameterValue("XPRatio", fraction);
        } else {
            audio->stopXpSound();
        }
    }
    panel->stepXpTip(dt, r > XP_TIP_UNLOCK_RATIO && gained);
}
