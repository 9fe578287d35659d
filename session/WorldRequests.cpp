// What world objects and the wave rules ask of the session, and what each request means for the
// statistics, the save record, the HUD, the camera and the controller.
#include "session/GameStuff.h"

#include "audio/SessionAudio.h"
#include "platform/GameStats.h"
#include "session/RunRules.h"
#include "world/Player.h"

#include <algorithm>

namespace {
// The arriving player's touchdown hands the camera over to following it, this quickly.
constexpr float ARRIVAL_FOLLOW_TIME = 0.5f;
// The drill's camera: a slow dive to the far side, close in; back to the usual zoom after.
constexpr float DRILL_CAMERA_TIME = 1.f;
constexpr float DRILL_CAMERA_ZOOM = 3.f;
constexpr float REST_ZOOM = 1.125f;
constexpr int BOSS_SLOT = 7;  // the bestiary's entry for the boss
} // namespace

void GameStuff::playSound(const std::string& event, const std::string& parameter, float value)
{
    if (audio)
        audio->playOneShot(event, parameter, value, false);
}

void GameStuff::attachSound(const std::string& event, Thing* emitter, const std::string& parameter,
                            const float* valueSource)
{
    if (audio)
        audio->attach(event, emitter, parameter, valueSource);
}

void GameStuff::detachSounds(const Thing* emitter)
{
    if (audio)
        audio->detach(emitter);
}

void GameStuff::orphanSounds(const Thing* emitter)
{
    if (audio)
        audio->orphan(emitter);
}

void GameStuff::onKill()
{
    Player* player = findPlayer();
    if (!player)
        return;  // the title scene's plants: nobody to reward
    player->killReward();
    if (stats)
        stats->kills += 1;
}

void GameStuff::creatureKilled(int creature)
{
    settings.kills[creature] += 1;
    settings.changed = true;
}

void GameStuff::playerKilledBy(Kind byKind)
{
    const int group = rules::deathIndexFor(byKind);
    if (group >= 0)
        settings.deaths[group] += 1;
    settings.changed = true;
}

void GameStuff::comboReached(uint32_t combo)
{
    if (stats)
        stats->bestCombo = std::max(stats->bestCombo, combo);
}

void GameStuff::unlockAchievement(const char* id)
{
    if (stats)
        stats->unlockAchievement(id);
}

void GameStuff::kitCaught()
{
    if (stats)
        stats->kitsCaught += 1;
}

void GameStuff::kitMissed()
{
    if (stats)
        stats->kitsMissed += 1;
}

void GameStuff::playerLanded()
{
    camera.moving = false;
    camera.moveElapsed = 0.f;
    camera.moveDuration = ARRIVAL_FOLLOW_TIME;
    camera.shake();
}

void GameStuff::drillStarted()
{
    hud->showDrillStarted();
}

void GameStuff::drillDiving(sf::Vector2f offset, float angle, std::function<void()> onFarSide)
{
    camera.moveDuration = DRILL_CAMERA_TIME;
    camera.moveTo(offset, angle, std::move(onFarSide));
    camera.moveEndZoom = DRILL_CAMERA_ZOOM;
    passingThrough = true;
}

void GameStuff::drillEmerged()
{
    passingThrough = false;
    hud->showDrillEmerged();
    camera.moving = false;
    camera.moveElapsed = 0.f;
    // The dive's close-up must not carry over into the moves between screens.
    camera.moveEndZoom = REST_ZOOM;
}

void GameStuff::bossComing()
{
    hud->showBossComing();
}

void GameStuff::bossBeaten()
{
    settings.kills[BOSS_SLOT] += 1;
    settings.changed = true;
}

void GameStuff::storyWon()
{
    if (audio)
        audio->finishMusic();
    state = SessionState::RunOver;
    if (Player* player = findPlayer())
        player->victoryPending = true;
}

void GameStuff::hardWaveReached()
{
    if (settings.endlessUnlocked)
        return;
    unlockAchievement("UNLOCKED_ENDLESS");
    settings.endlessUnlocked = true;
    settings.changed = true;
    settings.save();
}
