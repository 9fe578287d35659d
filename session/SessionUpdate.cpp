// The session's frame update: input, the game-over panel, the camera, the mode's rules, the
// spawn drain, the object pass with its in-place compaction, the music and the HUD.
#include "session/GameStuff.h"

#include "audio/SessionAudio.h"
#include "platform/GameStats.h"
#include "waves/GameMode.h"
#include "world/Player.h"

#include <cmath>

namespace {
constexpr float PROP_DRIFT = 0.125f;        // per frame, not scaled by dt
constexpr float PROP_DRIFT_POWER = 0.125f;
constexpr float TITLE_WORD_DRIFT = 0.075f;  // the two halves of the name drift together
constexpr size_t TITLE_WORD_FIRST = 2, TITLE_WORD_LAST = 3;

// Consecutive objects from the first with the given bit (the list is sorted by kind).
int countRun(const std::vector<std::unique_ptr<Thing>>& objects, Kind bit, bool exact)
{
    int count = 0;
    bool started = false;
    for (const auto& entry : objects) {
        const bool match = exact ? entry->kind == bit : (entry->kind & bit) != 0;
        if (match) {
            started = true;
            ++count;
        } else if (started) {
            break;
        }
    }
    return count;
}
}

void GameStuff::update(float dt, Shown shown)
{
    leaderboardRequest = 0;
    if (shown == Shown::Run) {
        // The assist slows the whole run, its rules with it; the menus keep their pace.
        dt *= static_cast<float>(options.gameSpeed) / 100.f;
        if (options.assisted() && stats && state != SessionState::Idle)
            stats->assisted = true;
    }
    camera.jolts = options.screenShake;
    input.poll(dt);

    if (state == SessionState::RunOver) {
        bool endFrame = false;
        runGameOverSteps(dt, endFrame);
        if (endFrame)
            return;
    } else if (state == SessionState::Idle) {
        for (size_t i = 0; i < TITLE_PROP_COUNT; ++i) {
            titleProps[i].update(dt);
            const bool word = i >= TITLE_WORD_FIRST && i <= TITLE_WORD_LAST;
            const float dx = word ? TITLE_WORD_DRIFT
                                  : PROP_DRIFT * std::pow(static_cast<float>(i + 1), PROP_DRIFT_POWER);
            titleProps[i].sprite.move(dx, 0.f);
        }
        audio->setMusicParameter("Difficulty", 0.f);
    }

    if (shown != Shown::Run)
        audio->stopXpSound();

    if (state == SessionState::Playing || state == SessionState::RunOver)
        hud->stepProgressTip(dt);

    camera.update(dt);

    if (shown == Shown::Pause) {
        audio->update();
        return;
    }

    if (state != SessionState::Starting) {
        mode->update(dt);
        progressMirror = static_cast<float>(mode->progress);
        snapshotMode();
    }

    drainSpawnQueue();
    updateObjects(dt);

    if (state == SessionState::Playing) {
        audio->updateAttached(dt);
        updateMusicParameters();
    }
    audio->update();

    if (state == SessionState::Idle || state == SessionState::Starting)
        return;

    updatePlayerHud(dt);
    if (state == SessionState::Playing)
        runTime += dt;
    if (const Player* player = findPlayer(); player && canvas) {
        canvas->comboShader.setUniform("time", runTime);
        canvas->comboShader.setUniform("combo", static_cast<float>(player->combo.get()));
    }
}

void GameStuff::drainSpawnQueue()
{
    // Requests that constructors post while we build are kept for the next frame.
    std::vector<SpawnRequest> pending;
    pending.swap(spawnQueue);
    for (const SpawnRequest& request : pending)
        if (std::unique_ptr<Thing> built = buildFromRequest(request))
            addObject(std::move(built));
}

void GameStuff::updateObjects(float dt)
{
    // Update every object, then drop the finished ones keeping the others' order. Objects look
    // at the list while they update (the player's contacts, crowding counts), so it stays whole
    // during the walk; finished objects are destroyed only after it.
    const size_t count = objects.size();
    for (size_t i = 0; i < count && i < objects.size(); ++i) {
        Thing* object = objects[i].get();
        if (object->dying)
            object->updateDying(dt);
        else if (!object->removed)
            object->update(dt);
    }
    std::vector<std::unique_ptr<Thing>> finished;
    size_t kept = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->removed)
            finished.push_back(std::move(objects[i]));
        else
            objects[kept++] = std::move(objects[i]);
    }
    objects.resize(kept);
    finished.clear();
}

void GameStuff::updateMusicParameters()
{
    audio->setMusicParameter("Difficulty", static_cast<float>(std::fmod(mode->progress, 1.0)));
    const int plumes = countRun(objects, kind::Plume, false) + (findFirstOfKinds(kind::Fume) ? 1 : 0);
    audio->setMusicParameter("Plumes", static_cast<float>(plumes));
    audio->setMusicParameter("Scrubs", static_cast<float>(countRun(objects, kind::Scrub, true)));
    audio->setMusicParameter("Bulbs", static_cast<float>(countRun(objects, kind::Bulb, true)));
}

HudSnapshot GameStuff::hudSnapshot() const
{
    HudSnapshot run;
    run.runOver = state == SessionState::RunOver;
    run.showsProgress = mode && mode->awardsXp;
    run.progress = modeProgress();
    run.assisted = stats && stats->assisted;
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
