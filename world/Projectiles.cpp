/*
 * Implements the plants' shots and the health kit on top of Thing's polar placement. Each
 * constructor takes its running and death animations from the session, places the object on the
 * rim, then shows the first frame so that `frameHeight()` can size the hit shape. Each update
 * moves the object with `move()` and calls `die()` once it leaves its height band or outlives its
 * time; `hit()` ends a shot the same way. Sounds attached through the session are detached with
 * `stopSounds` when the missile starts dying and when the kit lands or pops.
 */
#include "world/Projectiles.h"

#include "assets/Animation.h"
#include "world/Session.h"
#include "world/Plants.h"
#include "world/Player.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace creature;

namespace {
constexpr float HALF_TURN = 180.f;
constexpr float RIGHT_ANGLE = 90.f;
constexpr float PI_APPROX = 3.14159f;
constexpr float SHOT_SCALE = 0.9f;

constexpr float PROJECTILE_HIT = 3.f;   // divisors of the frame height
constexpr float PIP_HIT = 2.5f;
constexpr float SPINE_HIT = 4.5f;
constexpr float KIT_HIT = 1.5f;
constexpr float SPINE_SIZE = 2.f;       // a sized spine is twice the random size factor

void stopSounds(Thing& thing)
{
    // An object made without a session has no sounds to detach.
    if (thing.game)
        thing.game->detachSounds(&thing);
}

// Unit vector in place; a zero vector stays zero.
void normalise(float& x, float& y)
{
    const float length = std::sqrt(x * x + y * y);
    if (length > 0.f) {
        x /= length;
        y /= length;
    }
}
} // namespace

// ---------------------------------------------------------------- Projectile

float Projectile::drawSpread()
{
    // A uniform draw in [-9, 9) degrees per second from the session's `shotSpread` engine.
    std::uniform_real_distribution<float> spread(-SPREAD, SPREAD);
    return spread(game->randomness().shotSpread);
}

Projectile::Projectile(Session* owner, PolarPair place) : Thing(owner)
{
    kind = kind::Projectile;
    setAnimation(game->findAnimation("projectile/pac_spawn"));
    deathAnim = game->findAnimation("projectile/pac_death");
    setPolarAt(place.first, game->planetRadius() + START_HEIGHT);
    angularSpeed = place.second + drawSpread();
    // This leaves only the random part: with a base of 20 and a draw of +4, `angularSpeed` is 24
    // and `spin` is 4.
    spin = angularSpeed - place.second;
    stompProof = true;
    // Showing frame 0 sets the texture rect; without it, `frameHeight()` would read an empty rect
    // and the hit size would be 0.
    stepAnimation(0.f);
    hitSize = frameHeight() / PROJECTILE_HIT;
    sprite.scale(SHOT_SCALE, SHOT_SCALE);
}

void Projectile::update(float dt)
{
    age += dt;
    // The outward speed is lift plus rise minus gravity over time. At 20 deg/s it starts near 10.5
    // + 70 = 80.5 px/s and turns downward after about 0.42 s.
    move(dt * angularSpeed, dt * (angularSpeed / LIFT_SHARE + RISE_SPEED - GRAVITY * age));
    stepAnimation(dt);
    const float r = game->planetRadius();
    // The shot ends below the ground or more than 120 px above it.
    if (radius > r + CEILING || radius < r)
        die();
}

void Projectile::hit() { die(); }

// ---------------------------------------------------------------- ProjectileH

ProjectileH::ProjectileH(Session* owner, PolarPair place) : Thing(owner)
{
    kind = kind::ProjectileH;
    // Any non-zero value counts as forward, including negative ones.
    forward = place.second != 0.f;
    setAnimation(game->findAnimation("projectile/gall_float"));
    deathAnim = game->findAnimation("projectile/gall_death");
    setPolarAt(place.first, game->planetRadius() + LIFT);
    // The roll starts 5 degrees ahead of the scrub, or 10 degrees behind it.
    move(float(forward ? FORWARD_START : BACKWARD_START), 0.f);
    stepAnimation(0.f);
    hitSize = HIT_SIZE;
    speed = ROLL_SPEED;
    stompProof = true;
}

void ProjectileH::update(float dt)
{
    stepAnimation(dt);
    age += dt;
    move(dt * speed * (forward ? 1.f : -1.f), 0.f);
    stepAnimation(dt);  // the gall tumbles at twice its animation's pace
    if (age >= LIFE)
        die();
}

void ProjectileH::hit() { die(); }

// ---------------------------------------------------------------- ProjectileTemper

ProjectileTemper::ProjectileTemper(Session* owner, PolarPair place, float angularValue) : Thing(owner)
{
    kind = kind::ProjectileTemper;
    setAnimation(game->findAnimation("projectile/pip_spin"));
    deathAnim = game->findAnimation("projectile/pip_death");
    stepAnimation(0.f);
    sprite.scale(SHOT_SCALE, SHOT_SCALE);
    hitSize = frameHeight() / PIP_HIT;
    stand(*this, place.first, place.second);
    // The pip drifts with the opposite sign of the value it was given.
    angularSpeed = -angularValue;
    stompProof = true;
}

void ProjectileTemper::update(float dt)
{
    stepAnimation(dt);
    trailTimer += dt;
    if (trailTimer >= TRAIL_INTERVAL) {
        // Subtracting the interval keeps the remainder, so trails come every 0.2 s on average. A
        // long frame still posts at most one.
        trailTimer -= TRAIL_INTERVAL;
        post(*this, kind::PipTrail, radius);
    }
    move(dt * angularSpeed, -FALL_SPEED * dt);
    if (radius <= game->planetRadius())
        die();
}

void ProjectileTemper::hit() { die(); }

// ---------------------------------------------------------------- Missile

Missile::Missile(Session* owner, float angle) : Thing(owner)
{
    kind = kind::Missile;
    setAnimation(game->findAnimation("projectile/spine_spin"));
    deathAnim = game->findAnimation("projectile/spine_death");
    stand(*this, angle, game->planetRadius() + LIFT);
    stepAnimation(0.f);
    hitSize = frameHeight() / SPINE_HIT;
    dirY = 1.f;
    speed = 1.f;
    stompProof = true;
    // `setScale` replaces the scale and `scale` multiplies it. A factor of 0.8 gives 1.6, which
    // ends as (-1.44, 1.44); without varied sizes the result is (-0.9, 0.9).
    if (variedSizes(*game)) {
        const float f = SPINE_SIZE * randomSizeFactor(*game);
        sprite.setScale(f, f);
    }
    sprite.scale(-SHOT_SCALE, SHOT_SCALE);
    // The alert's "MissileAlive" parameter reads `alive` through this pointer, so it sees 0 until
    // `burst`.
    game->attachSound("Plant/Missile_Alert", this, "MissileAlive", &alive);
    const float level = game->modeLevel();
    // With varied sizes the lifetime scales with the level, e.g. level 2 gives 7.6 s.
    lifetime = LIFETIME * (variedSizes(*game) ? level : 1.f);
}

void Missile::burst()
{
    // `alive` is set before `die()` so the alert sound can see the change before `updateDying`
    // detaches it.
    alive = 1.f;
    die();
}

void Missile::steer(float dt)
{
    const Player* player = game->findPlayer();
    if (!player)
        return;
    // Degrees along the rim and pixels outward mixed as they are: the spine curves wide.
    const float dr = player->radius - radius;
    const float da = wrapHalfTurn(player->polar().first - polar().first);
    float ux = da, uy = dr;
    normalise(ux, uy);
    if (ux == 0.f && uy == 0.f)
        return;  // right on the player: nothing to steer by
    // The turn points from the current heading toward the target. It is normalised so that the
    // turn rate does not grow with the gap.
    float sx = ux - dirX, sy = uy - dirY;
    normalise(sx, sy);
    dirX += sx * dt * STEERING;
    // The outward part shrinks by 5% each frame before renormalising.
    dirY = (dirY + sy * dt * STEERING) * CLIMB_DAMPING;
    normalise(dirX, dirY);
}

void Missile::update(float dt)
{
    stepAnimation(dt);
    age += dt;
    if (age > lifetime || radius <= game->planetRadius()) {
        burst();
        return;
    }
    // Speed grows from 1 at 100/s and reaches 55 after 0.54 s. Until then no steering happens, so
    // the heading stays (0, 1), straight outward.
    if (speed < TOP_SPEED)
        speed = std::min(speed + ACCELERATION * dt, TOP_SPEED);
    else
        steer(dt);
    move(dt * speed * dirX, dt * speed * dirY);
    drawTilt = wrapHalfTurn(-std::atan2(dirY, dirX) * HALF_TURN / PI_APPROX) + RIGHT_ANGLE;
}

void Missile::updateDying(float dt)
{
    stopSounds(*this);
    Thing::updateDying(dt);
    // The spine keeps flying along its last heading while the death animation plays.
    move(dt * speed * dirX, dt * speed * dirY);
}

void Missile::hit() { burst(); }

// ---------------------------------------------------------------- HealthKit

HealthKit::HealthKit(Session* owner, PolarPair place) : Thing(owner)
{
    kind = kind::HealthKit;
    setAnimation(game->findAnimation("projectile/hkit_spin"));
    deathAnim = game->findAnimation("projectile/hkit_burst");
    stand(*this, place.first, place.second);
    stepAnimation(0.f);
    hitSize = frameHeight() / KIT_HIT;
    sprite.setScale(-1.f, 1.f);
    game->attachSound("HealthkitFall", this, "", nullptr);
}

void HealthKit::update(float dt)
{
    stepAnimation(dt);
    const float p = static_cast<float>(game->modeProgress());
    // The fall speed blends between the start and end rates by progress: 17.5 px/s at p = 0, 24.1
    // at p = 0.5, and 30.6 at p = 1.
    move(0.f, -FALL_SPEED * ((1.f - p) + LATE_FALL_FACTOR * p) * dt);
    if (radius <= game->planetRadius()) {
        game->kitMissed();
        // A landing kit swaps to a different death animation than a caught kit.
        deathAnim = game->findAnimation("projectile/hkit_death");
        die();
        stopSounds(*this);
    }
}

void HealthKit::pop()
{
    // A kit that is already dying or removed is not collected twice. `Thing::pop` is never called
    // here, so no kill is counted.
    if (dying || removed)
        return;
    if (Player* player = game->findPlayer())
        if (player->health < MAX_HEALTH)
            player->health += 1;
    // The falling sound stops first, so that it cannot take the pickup sound with it.
    stopSounds(*this);
    game->attachSound("Plant/NPC_POP", this);
    game->playSound("Player/Heal");
    game->kitCaught();
    die();
}
