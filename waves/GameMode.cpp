/*
 * Title-screen rules: seeds fall at a pace that quickens as progress climbs to 1 over five
 * minutes, and during play a hurt player gets health kits at a shrinking interval. Only update()
 * advances the timers and progress, and each spawn goes through request() into the session's
 * queue. restart() resets progress alone and leaves both timers running.
 */
#include "waves/GameMode.h"

#include "world/Randomness.h"
#include "world/Session.h"
#include "world/Player.h"

#include <algorithm>

namespace {
// The title rules' progress reaches 1 after this many seconds.
constexpr float AMBIENT_RAMP_SECONDS = 300.f;
// Seed interval at progress 0 and at progress 1.
constexpr float AMBIENT_SEED_SLOW = 2.25f;
constexpr float AMBIENT_SEED_FAST = 0.1f;
// Health kits in the base rules: from this progress on, while the player is hurt.
constexpr double AMBIENT_KIT_PROGRESS = 0.15;
constexpr double AMBIENT_KIT_WAIT = 12.0;
constexpr double AMBIENT_KIT_WAIT_PER_PROGRESS = 3.0999999046325684;
constexpr uint32_t FULL_HEALTH = 3;
} // namespace

GameMode::GameMode(Session* game, uint32_t awardsXp)
    : awardsXp(awardsXp), rng(clockSeed()), game(game)
{
}

GameMode::~GameMode() = default;

void GameMode::setLevel(float&) {}

float GameMode::level() const
{
    return 1.f;
}

void GameMode::restart(bool)
{
    progress = 0.0;
}

float GameMode::seedSpeed() const
{
    return 1.f;
}

void GameMode::request(Kind what, float angle, float value, Kind payload)
{
    SpawnRequest req;
    req.kind = what;
    req.angle = angle;
    req.value = value;
    req.payload = payload;
    req.requester = nullptr;
    game->spawn(req);
}

void GameMode::update(float dt)
{
    seedTimer += dt;
    progress += static_cast<double>(dt / AMBIENT_RAMP_SECONDS);

    const float p = static_cast<float>(std::min(progress, 1.0));
    // The interval blends linearly: 2.25 s at progress 0, 1.175 s at 0.5 and 0.1 s from 1 on; the
    // timer restarts at 0, dropping any overshoot.
    if (seedTimer >= (1.f - p) * AMBIENT_SEED_SLOW + p * AMBIENT_SEED_FAST) {
        seedTimer = 0.f;
        request(kind::Seed, static_cast<float>(angleDist(rng)) + 180.f, 0.f, kind::NoPayload);
    }

    // States ordered before Playing, and progress below 0.15 (45 seconds), get no kits.
    if (static_cast<uint32_t>(game->runState()) < static_cast<uint32_t>(SessionState::Playing) ||
        progress < AMBIENT_KIT_PROGRESS)
        return;
    const Player* player = game->findPlayer();
    if (player == nullptr || player->health >= FULL_HEALTH)
        return;
    kitTimer += dt;
    // Progress is not clamped here: the wait is 11.535 s at 0.15 and about 8.9 s at 1, and keeps
    // shrinking past it.
    if (static_cast<double>(kitTimer) >= AMBIENT_KIT_WAIT - progress * AMBIENT_KIT_WAIT_PER_PROGRESS) {
        kitTimer = 0.f;
        request(kind::HealthKit, static_cast<float>(angleDist(rng)) + 180.f);
    }
}
