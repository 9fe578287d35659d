#pragma once
// The plants' shots and the falling health kit. Every shot hurts the player who touches it
// (stomp-proof) and bursts when it strikes (Bullet::hit): the bulb's lobbed shot, the scrub's
// rolling shot, the temper's falling pip and the cactus's homing spine.
#include "world/Bullet.h"
#include "world/Thing.h"

#include <cstdint>

// The bulb's shot: lobbed in a ballistic arc at a slightly random sideways speed, spinning.
class Projectile : public Thing, public Bullet {
public:
    static constexpr float START_HEIGHT = 13.f + 3.5f;  // above the ground, where the bulb's mouth is
    static constexpr float SPREAD = 9.f;                // degrees per second either way
    static constexpr float LIFT_SHARE = 1.9f;           // sideways speed over the part added to the rise
    static constexpr float RISE_SPEED = 70.f;
    static constexpr float GRAVITY = 190.f;
    static constexpr float CEILING = 120.f;             // gone this far above the ground

    // place = (angle, base angular speed); placed with setPolar only, so the first move puts it
    // at polar angle angle - 180.
    Projectile(Session* game, PolarPair place);
    // Flies its arc; bursts (no pop) on the ground or far up in the sky.
    void update(float dt) override;
    void hit() override;
    float drawRotation() const override { return spin; }

    float age = 0.f;
    float angularSpeed = 0.f;
    float spin = 0.f;  // angularSpeed less the base: the faster it flies off, the more it spins

    // The random part of a shot's speed, from a process-wide engine with the default seed.
    float drawSpread();
};

// The scrub's shot: rolls 51 degrees along the ground, then bursts.
class ProjectileH : public Thing, public Bullet {
public:
    static constexpr float ROLL_SPEED = 30.f;  // degrees per second
    static constexpr float LIFE = 1.7f;
    static constexpr float HIT_SIZE = 3.65f;
    static constexpr float LIFT = 1.f;
    static constexpr float FORWARD_START = 5.f;    // degrees ahead of the scrub
    static constexpr float BACKWARD_START = -10.f;

    // place = (angle, forward value): a value other than 0 rolls towards larger angles.
    ProjectileH(Session* game, PolarPair place);
    void update(float dt) override;
    void hit() override;

    bool forward = false;
    float age = 0.f;
    float speed = ROLL_SPEED;
};

// The temper's pip: falls at 145 px/s, drifting with the orbit speed of the temper that fired
// it, and leaves a trail.
class ProjectileTemper : public Thing, public Bullet {
public:
    static constexpr float FALL_SPEED = 145.f;
    static constexpr float TRAIL_INTERVAL = 0.2f;

    // place = (angle, radius); angularValue: the firing temper's speed, 0 for none.
    ProjectileTemper(Session* game, PolarPair place, float angularValue);
    // Falls; bursts (no pop) on the ground.
    void update(float dt) override;
    void hit() override;

    float angularSpeed = 0.f;
    float trailTimer = 0.f;
};

// The cactus's spine: climbs straight up while it speeds up to 55, then homes on the player
// until its lifetime ends or it hits the ground. Its alert sound follows `alive`.
class Missile : public Thing, public Bullet {
public:
    static constexpr float LIFT = 12.f;
    static constexpr float TOP_SPEED = 55.f;
    static constexpr float ACCELERATION = 100.f;
    static constexpr float STEERING = 2.5f;
    static constexpr float CLIMB_DAMPING = 0.95f;  // keeps the homing spine from climbing away
    static constexpr float LIFETIME = 3.8f;        // seconds, times the level in hard runs

    Missile(Session* game, float angle);
    void update(float dt) override;
    // Stops the alert sound, plays the death animation and keeps flying meanwhile.
    void updateDying(float dt) override;
    void hit() override;  // alive = 1, then dies
    float drawRotation() const override { return drawTilt; }

    float drawTilt = 0.f;
    float age = 0.f;
    float speed = 1.f;
    float dirX = 0.f;  // heading: degrees along the rim ...
    float dirY = 1.f;  // ... and pixels outward, as a unit vector
    float lifetime = LIFETIME;
    float alive = 0.f;  // 1 once the missile dies; its alert sound's "MissileAlive"

private:
    void steer(float dt);
    void burst();
};

// Falls from the sky, faster late in a run; landing on it heals one point.
class HealthKit : public Thing {
public:
    static constexpr float FALL_SPEED = 17.5f;      // pixels per second at the start of a run
    static constexpr float LATE_FALL_FACTOR = 1.75f; // how much faster at the end of a run
    static constexpr uint32_t MAX_HEALTH = 3;

    // place = (angle, radius); the dispatch gives R + 120.
    HealthKit(Session* game, PolarPair place);
    // Falls; on the ground it counts as missed and bursts with "projectile/hkit_death".
    void update(float dt) override;
    // The player landed on it: heals below full health, counts as caught, bursts. The run's
    // kills do not grow; a kit already bursting is not collected again.
    void pop() override;
};
