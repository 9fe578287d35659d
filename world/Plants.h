#pragma once
// The plants that grow out of the ground and stay on it: the acorn walks towards the player, the
// bulb wanders and lobs a spread of shots, the cactus fires a homing missile and burrows away,
// the scrub turns to face the player and rolls a shot along the ground. Also the few rules that
// every creature shares (crowding pace, kill counters, requests posted at their own place).
#include "world/Thing.h"

#include <cstdint>

// Helpers shared by the plants, the other creatures and the shots.
namespace creature {

// Index of each creature in the save record's kill and death counters (bestiary order).
enum CounterIndex : int {
    AcornCounter = 0, ScrubCounter = 1, BulbCounter = 2, PolyleCounter = 3,
    TemperCounter = 4, PlumeCounter = 5, CactusCounter = 6,
};

// Timer pace in a crowded world: 1 up to `threshold` entries, then easing linearly towards
// `floor`, which it reaches `span` entries further on.
float crowdingPace(uint32_t entries, uint32_t threshold, float span, float floor);
// One more kill of this creature in the save record, marked for the next save point.
void countKill(Session& game, CounterIndex index);
// Whether the run's level asks for randomly sized creatures.
bool variedSizes(const Session& game);
// Seconds one pass of the animation lasts (0 without one).
float passDuration(const Animation* animation);
bool onLastFrame(const Thing& thing);
// Places the object upright on the rim at polar angle angle - 180 (setPolar, then a zero move).
void stand(Thing& thing, float angle, float radius);
// Appends a request at the object's own place (its polar angle + 180, which placement turns back).
void post(Thing& from, Kind what, float value, Thing* requester = nullptr);
// Entries of the session's list from the first one sharing a bit with `mask` to the end.
uint32_t countFromFirst(const Session& game, Kind mask);
// A difference of angles brought into [-180, 180] by one turn either way.
float wrapHalfTurn(float degrees);

} // namespace creature

// Walks at 36 degrees a second (times its size) the shorter way to where the player last stood,
// and shuffles back (backpetal) when the player passes to its other side on the ground.
class Acorn : public Thing {
public:
    enum State : uint32_t { Walking = 0, TurningBack = 1, Sprouting = 2, Resting = 3 };
    static constexpr float WALK_SPEED = 36.f;  // degrees per second at size 1

    Acorn(Session* game, float angle, float radius);
    // Sprouts, then walks or turns; rests once the run is over.
    void update(float dt) override;
    // Kill counter, its walking sound stopped, "Plant/Acon_Death", then the common pop.
    void pop() override;

    bool facing = false;  // true: walking towards smaller angles (sprite mirrored)
    float size = 1.f;
    const Animation* walkAnim = nullptr;
    const Animation* backpetalAnim = nullptr;
    uint32_t state = Sprouting;

private:
    // True when the player's last ground place lies the way a facing acorn walks.
    bool playerOnFacingSide(float playerGroundAngle) const;
    void walkScale();
    const Animation* sproutAnim = nullptr;
    const Animation* idleAnim = nullptr;
};

// Walks back and forth at 18 degrees a second and every few seconds stops to fire five
// lobbed shots; crowding slows its firing.
class Bulb : public Thing {
public:
    enum State : uint32_t { Sprouting = 0, Walking = 1, Firing = 2 };
    static constexpr uint32_t CROWD_THRESHOLD = 7;
    static constexpr float CROWD_SPAN = 30.f;
    static constexpr float CROWD_FLOOR = 0.2f;
    static constexpr uint32_t FIRE_FRAME = 6;   // shots leave on the first frame past this one
    static constexpr int SHOTS = 5;

    Bulb(Session* game, float angle);
    void update(float dt) override;
    void pop() override;  // kill counter, then the common pop

    uint32_t state = Sprouting;
    bool facing = false;  // true: walking towards larger angles
    bool fired = true;
    float fireTimer = 0.f;
    float fireDelay = 0.f;
    const Animation* walkAnim = nullptr;
    const Animation* fireAnim = nullptr;

    // The next pause between volleys, from a process-wide engine with the default seed.
    float drawFireDelay();

private:
    // Fires once past the fire frame; on the last frame goes back to walking.
    void stepFireAnimation();
    void fire();
    void startWalking();
    float sproutDuration = 0.f;
};

// Stands still; every 5.5 s (slower when crowded) fires a homing missile, then burrows away to
// a new place within 90 degrees, never closer than 25 degrees to the player.
class Cactus : public Thing {
public:
    enum State : uint32_t { Sprouting = 0, Firing = 1, Idle = 2 };
    static constexpr uint32_t CROWD_THRESHOLD = 5;
    static constexpr float CROWD_SPAN = 30.f;
    static constexpr float CROWD_FLOOR = 0.3f;
    static constexpr float FIRE_INTERVAL = 5.5f;
    static constexpr uint32_t FIRE_FRAME = 9;  // the missile leaves on the first frame past this one
    static constexpr float JUMP_RANGE = 90.f;
    static constexpr float PLAYER_CLEARANCE = 25.f;
    static constexpr int MAX_JUMP_DRAWS = 16;

    Cactus(Session* game, float angle);
    void update(float dt) override;
    void pop() override;  // kill counter, then the common pop

    uint32_t state = Sprouting;
    bool fired = false;
    float fireTimer = 0.f;
    const Animation* fireAnim = nullptr;
    const Animation* idleAnim = nullptr;
    const Animation* resproutAnim = nullptr;

    // The offset of the burrow jump, in [-90, 90), keeping the new place at least 25 degrees
    // from `playerAngle` when there is a player.
    float drawJump(const float* playerAngle) const;

private:
    void burrow();
};

// Stands, turns to face the player and rolls a shot along the ground towards it.
class Scrub : public Thing {
public:
    enum State : uint32_t { Sprouting = 0, Idle = 1, Turning = 2, Firing = 3 };
    static constexpr uint32_t CROWD_THRESHOLD = 5;
    static constexpr float CROWD_SPAN = 25.f;
    static constexpr float CROWD_FLOOR = 0.5f;
    static constexpr float SPROUT_TIME = 0.43f;
    static constexpr float FIRE_TIME = 0.625f;
    static constexpr float SHOT_AT = 0.3125f;  // the shot leaves once this much is left

    Scrub(Session* game, float angle);
    void update(float dt) override;
    void pop() override;  // kill counter, then the common pop

    uint32_t state = Sprouting;
    bool facing = false;  // true: facing (and firing) towards larger angles
    bool fired = true;
    float fireCountdown = SPROUT_TIME;
    float waitTimer = 0.f;
    float waitDelay = 0.f;
    const Animation* fireAnim = nullptr;
    const Animation* idleAnim = nullptr;
    const Animation* turnAnim = nullptr;

private:
    float drawWait();
    // Idle wait over: turn towards the player or fire.
    void decide();
    float sproutDuration = 0.f;
};
