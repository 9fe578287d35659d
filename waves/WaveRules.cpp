// The wave mode's rules step: planting the waves, the health kits, the boss phases, the end
// of a normal run and the loop of a hard run.
#include "waves/GameMode.h"

#include "world/Session.h"
#include "world/Player.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// The world must stay clear this long after the last wave before the boss comes.
constexpr float BOSS_DELAY = 1.0f;
constexpr float DOLLY_INTERVAL = 0.35f;
constexpr int32_t TENTACLE_SPREAD = 110;  // dollies rise within this of the point opposite the player
// Health kits: the wait shrinks from 14 s at progress 0 by 4 s per unit of progress, never below 5 s.
constexpr double KIT_WAIT = 14.0;
constexpr double KIT_WAIT_PER_PROGRESS = 4.0;
constexpr double KIT_WAIT_MIN = 5.0;
constexpr uint32_t FULL_HEALTH = 3;
// Completing a wave this hard unlocks hard runs.
constexpr float UNLOCK_DIFFICULTY = 0.5f;
// The save record's kill counter of beaten bosses.
constexpr Kind PLANT_OR_SEED = kind::PlantMask | kind::Seed;

// Kinds compared as signed numbers: only a real creature kind lies above the seed's.
bool isCreature(Kind k)
{
    return static_cast<int64_t>(k) > static_cast<int64_t>(kind::Seed);
}

} // namespace

bool WaveMode::anyOfKind(Kind mask) const
{
    return game->findFirstOfKinds(mask) != nullptr;
}

// The player's polar angle; without a player the rules aim at angle 0.
float WaveMode::playerAngle() const
{
    const Player* player = game->findPlayer();
    return player ? player->polar().first : 0.f;
}

void WaveMode::update(float dt)
{
    switch (phase) {
    case Waves: updateWaves(dt); break;
    case BossNut: updateBossNut(dt); break;
    case Tentacles: updateTentacles(dt); break;
    case FinalCheck: finalCheck(dt); break;
    default: break;
    }
}

void WaveMode::endWave()
{
    waveList.erase(waveList.begin() + currentWave);
    currentWave = -1;
}

void WaveMode::updateWaves(float dt)
{
    const auto& objects = game->worldObjects();
    size_t first = objects.size();
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->kind & PLANT_OR_SEED) {
            first = i;
            break;
        }
    }
    const bool worldClear = first == objects.size();

    if (wavesFinished() && worldClear) {
        bossDelay += dt;
        if (bossDelay > BOSS_DELAY)
            startBoss();
        return;
    }

    if (!wavesFinished() && !hasCurrentWave()) {
        // The first plant or seed is not counted: one plant more than allowed may remain.
        uint32_t plants = 0;
        for (size_t i = first + 1; i < objects.size() && plants <= leftoverAllowed; ++i) {
            if (objects[i]->kind & kind::PlantMask)
                ++plants;
        }
        if (plants <= leftoverAllowed) {
            progress += PROGRESS_PER_WAVE;
            nextWave();
            if (hasCurrentWave()) {
                Wave& next = waveList[static_cast<size_t>(currentWave)];
                next.spawnTimer = 1.f / next.seedRate.first;  // its first seed falls this step
            }
        }
    }

    if (!hasCurrentWave()) {
        healthKitRule(dt);
        return;
    }

    Wave& wave = waveList[static_cast<size_t>(currentWave)];
    wave.spawnTimer += dt;

    if (gauntletMode) {
        wave.gauntlet.first -= dt;
        if (wave.gauntlet.first <= 0.f) {
            hardModeUnlockCheck();
            endWave();
            gauntletMode = false;
            return;
        }
    }

    if (wave.spawnTimer < 1.f / wave.seedRate.first) {
        healthKitRule(dt);
        return;
    }
    plantSeed(wave, dt);
}

void WaveMode::plantSeed(Wave& wave, float dt)
{
    // The first seed of a run lands on the player.
    if (wave.anchorPending && anchorAngle == 0.f && wave.seedDist.first < 360.f) {
        wave.anchorPending = false;
        anchorAngle = playerAngle();
    }
    const float step = static_cast<float>(angleDist(rng));
    anchorAngle = std::trunc(step + anchorAngle);
    const float at = anchorAngle + 180.f;

    if (gauntletMode) {
        // Entries weigh by their counts; nothing is used up.
        uint32_t slot = static_cast<uint32_t>(pickDist(rng));
        const SpawnEntry* chosen = nullptr;
        for (const SpawnEntry& entry : wave.spawns) {
            if (slot < entry.count) {
                chosen = &entry;
                break;
            }
            slot -= entry.count;
        }
        if (chosen == nullptr) {
            healthKitRule(dt);
            return;
        }
        request(kind::Seed, at, 0.f, chosen->kind);
    } else if (wave.spawns.empty()) {
        if (isCreature(wave.boss)) {
            request(kind::Seed, at, 0.f, wave.boss);
            hardModeUnlockCheck();
            endWave();
        }
        healthKitRule(dt);
        return;
    } else {
        pickDist = std::uniform_int_distribution<int32_t>(0, static_cast<int32_t>(wave.spawns.size() - 1));
        const size_t index = static_cast<size_t>(pickDist(rng));
        SpawnEntry& entry = wave.spawns[index];
        if (isCreature(entry.requires) && !anyOfKind(entry.requires))
            request(kind::Seed, at, 0.f, entry.requires);
        request(kind::Seed, at, 0.f, entry.kind);
        entry.spawned += 1;
        if (entry.spawned >= entry.count) {
            wave.spawns.erase(wave.spawns.begin() + static_cast<std::ptrdiff_t>(index));
            if (wave.spawns.empty() && static_cast<int64_t>(wave.boss) < static_cast<int64_t>(kind::Seed)) {
                // The wave is gone: its timer goes with it.
                endWave();
                healthKitRule(dt);
                return;
            }
        }
    }
    wave.spawnTimer -= 1.f / wave.seedRate.first;  // one planting per step; a late timer catches up
    healthKitRule(dt);
}

void WaveMode::startBoss()
{
    joinReload();
    reloadThread = std::thread([this] { loadWaves(); });
    std::cout << "No waves found to play! Spawning the boss.\n";
    phase = BossNut;
    const float r = static_cast<float>(angleDist(rng));
    request(kind::BossNut, r + 180.f + playerAngle() + 90.f + 180.f);  // lands 90 degrees ahead
    game->shake();
    game->bossComing();
}

void WaveMode::updateBossNut(float dt)
{
    if (anyOfKind(kind::BossNut)) {
        healthKitRule(dt);
        return;
    }
    phase = Tentacles;
    const float r = static_cast<float>(angleDist(rng));
    const float b = r + 300.f + playerAngle() + 180.f;
    request(kind::TentacleHead, b);
    request(kind::TentacleHead, b + 180.f);  // the two heads stand opposite each other
    game->shake();
    angleDist = std::uniform_int_distribution<int32_t>(-TENTACLE_SPREAD, TENTACLE_SPREAD);
}

void WaveMode::updateTentacles(float dt)
{
    dollyTimer += dt;
    if (dollyTimer > DOLLY_INTERVAL) {
        dollyTimer -= DOLLY_INTERVAL;
        const float r = static_cast<float>(angleDist(rng));
        request(kind::Dolly, r + playerAngle() + 180.f, game->planetRadius());
    }
    if (anyOfKind(kind::TentacleHead)) {
        healthKitRule(dt);
        return;
    }
    phase = FinalCheck;
    game->shake();
}

void WaveMode::finalCheck(float dt)
{
    if (anyOfKind(kind::BossNut)) {
        updateTentacles(dt);
        return;
    }
    game->bossBeaten();
    phase = Complete;

    if (currentLevel > 1.f) {
        // A hard run loops: the waves again, from the list the reload refilled, one level up.
        restart(false);
        phase = Waves;
        currentLevel += 1.f;
        game->unlockAchievement("HARD_COMPLETE");
        return;
    }
    game->unlockAchievement("STORY_COMPLETE");
    game->storyWon();
}

void WaveMode::healthKitRule(float dt)
{
    if (game->runState() != SessionState::Playing) {
        kitTimer = 0.f;
        return;
    }
    const Player* player = game->findPlayer();
    if (player == nullptr || player->health >= FULL_HEALTH || anyOfKind(kind::HealthKit)) {
        kitTimer = 0.f;
        return;
    }
    kitTimer += dt;
    if (static_cast<double>(kitTimer) >= std::max(KIT_WAIT - progress * KIT_WAIT_PER_PROGRESS, KIT_WAIT_MIN)) {
        kitTimer = 0.f;
        const float r = static_cast<float>(angleDist(rng));
        request(kind::HealthKit, r + playerAngle() + 180.f);
    }
}

void WaveMode::hardModeUnlockCheck()
{
    if (!hasCurrentWave())
        return;
    if (waveList[static_cast<size_t>(currentWave)].difficulty.first >= UNLOCK_DIFFICULTY)
        game->hardWaveReached();
}
