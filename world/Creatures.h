#pragma once
// The seed that every plant arrives as, and three creatures of the wave game: the polyle that
// tunnels through the planet and springs out on the far side, the plume that bursts into
// poisonous fumes when stomped, and the temper that circles in orbit spraying shots.
#include "world/Thing.h"

#include <cstdint>
#include <random>

// Falls from the sky, burrows, rumbles and then asks for its plant. Stomps only knock it
// about, unless the combo is high enough to break it.
class Seed : public Thing {
public:
    enum State : uint32_t { Appearing = 0, Falling = 1, Burrowing = 2, Rumbling = 3 };
    static constexpr float FALL_SPEED = 25.f;     // pixels per second per unit of seed speed
    static constexpr float KNOCK_SPEED = 75.f;    // extra falling speed while knocked
    static constexpr float KNOCK_TIME = 0.3f;
    static constexpr float GROW_TIME = 1.25f;     // rumbling time before the plant comes out
    static constexpr uint32_t BREAK_COMBO = 9;    // a stomp breaks the seed above this combo
    static constexpr int PLANT_CHOICES = 7;
    static constexpr uint32_t PLUME_LIMIT = 8;    // no random plume with this many entries from the first plume

    // Starts at radius R + height; `payload` is the plant to grow (kind::Seed: chosen at random).
    Seed(Session* game, float angle, float height, Kind payload);
    void update(float dt) override;
    // Breaks the seed under a big combo; otherwise knocks it (clink) while it burrows or when
    // the previous knock has run out.
    void pop() override;

    // The plant a random seed grows at this progress, drawn from the process-wide engine (seeded
    // from the clock the first time a session grows a random seed).
    Kind choosePlant();

    const Animation* burrowAnim = nullptr;
    const Animation* rumbleAnim = nullptr;
    const Animation* spinAnim = nullptr;
    Kind payload = kind::Seed;
    float knock = 0.f;   // seconds of extra falling speed; the rumble timer once underground
    uint32_t state = Appearing;
    float speed = 1.f;

private:
    void grow();
    void land();
};

// Idles, springs, digs through the planet and flies out of the far side, then falls back.
class Polyle : public Thing {
public:
    enum State : uint32_t { Sprouting = 0, Idle = 1, Springing = 2, Digging = 3, Flying = 5, Falling = 7 };
    enum AnimIndex : int { SproutAnim, IdleAnim, SpringAnim, DigAnim, BurstAnim, FlyAnim, PeakAnim, FallAnim, AnimCount };
    static constexpr float IDLE_TIME = 2.15f;
    static constexpr float CROWD_SPAN = 25.f;
    static constexpr float CROWD_FLOOR = 0.255f;
    static constexpr float DIG_SPEED = 150.f;      // pixels per second, inward
    static constexpr float FLY_SPEED = 150.f;      // pixels per second, outward
    static constexpr float FLY_DRIFT = 20.f;       // degrees per second sideways
    static constexpr float FALL_SPEED = 75.f;
    static constexpr float FLY_TIME = 1.f;
    static constexpr float UPSIDE_DOWN_TIME = 0.25f;
    static constexpr float TRAIL_INTERVAL = 0.083333f;

    Polyle(Session* game, float angle);
    void update(float dt) override;
    // Kill counter, its sounds stopped, then the common pop.
    void pop() override;
    // Upside down while it bursts out of the ground.
    float drawRotation() const override { return drawTilt; }

    bool sideways = false;  // flies towards smaller angles
    uint32_t state = Sprouting;
    const Animation* anims[AnimCount] = {};
    float drawTilt = 0.f;
    float timer = 0.f;
    float trailTimer = 0.f;

private:
    void dig(float dt);
    void fly(float dt);
    void fall(float dt);
};

// Floats up from the ground; a stomp bloats it and it bursts into 18 fumes 0.3 s after the
// bloat animation ends. It cannot be killed otherwise.
class Plume : public Thing {
public:
    enum State : uint32_t { Sprouting = 0, Floating = 1, Bloated = 2 };
    static constexpr float BURST_DELAY = 0.3f;
    static constexpr int FUMES = 18;
    static constexpr uint32_t UNTOUCHABLE_FRAMES = 4;  // frames after the stomp before it collides again
    static constexpr float RISE_SPEED = 9.f;

    Plume(Session* game, float angle);
    void update(float dt) override;
    // First stomp: kill counter, pop sound, the player's reward (no run kill), bloat. Any
    // stomp while bloated only clinks.
    void pop() override;

    float burstTimer = 0.f;
    uint32_t state = Sprouting;
    const Animation* bloatAnim = nullptr;
    const Animation* floatAnim = nullptr;
    uint32_t bloatFrames = 0;
};

// Rises into a low or high orbit, circles the planet spraying shots and every 5.1 s stops to
// fire a burst.
class Temper : public Thing {
public:
    enum State : uint32_t { Sprouting = 0, Rising = 1, Circling = 2, Firing = 3 };
    static constexpr float RISE_SPEED = 42.f;
    static constexpr float LOW_ORBIT = 30.f;
    static constexpr float HIGH_ORBIT = 62.f;
    static constexpr float CIRCLE_TIME = 5.1f;
    static constexpr uint32_t SHOT_FRAME = 5;    // one shot per pass of the spin animation
    static constexpr float BURST_INTERVAL = 0.08f;
    static constexpr float HIGH_ORBIT_PACE = 0.75f;
    static constexpr double SLOW_WIND_UP = 0.2;  // animation speed of a high orbit's burst wind-up
    static constexpr float SHOT_DROP = 3.f;

    Temper(Session* game, float angle);
    void update(float dt) override;
    // Animation speed back to normal, kill counter, then the common pop.
    void pop() override;

    bool fired = false;
    bool lowOrbit = false;
    bool clockwise = false;
    float timer = 0.f;
    float speed = 0.f;  // degrees per second along the orbit; also the angular speed of its shots
    uint32_t state = Sprouting;
    const Animation* spinAnim = nullptr;
    const Animation* fireAnim = nullptr;

private:
    const Animation* riseAnim = nullptr;
    void rise(float dt);
    void circle(float dt);
    void burst(float dt);
};

// The engine random seeds draw their plants from; exposed so a test can fix its sequence.
