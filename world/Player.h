#pragma once
// Player: the character steered round the rim. Runs with momentum, jumps (variable height,
// double and buffered jumps), stomps plants into a combo that shields it, gets hurt and blinks,
// drills through the planet, arrives by spiralling in, strikes a victory pose and dies.
#include "world/Thing.h"

#include <cstdint>

// A counter kept in an encoded form so that a memory editor cannot simply search for the
// shown number; it behaves exactly like an unsigned 32-bit value.
class GuardedCounter {
public:
    explicit GuardedCounter(uint32_t value = 0) { set(value); }
    uint32_t get() const { return (stored ^ key) - salt; }
    void set(uint32_t value)
    {
        key = key * 1664525u + 1013904223u;  // a new key at every write
        stored = (value + salt) ^ key;
    }
    GuardedCounter& operator+=(uint32_t n) { set(get() + n); return *this; }
    GuardedCounter& operator-=(uint32_t n) { set(get() - n); return *this; }
    GuardedCounter& operator=(uint32_t value) { set(value); return *this; }
    operator uint32_t() const { return get(); }

private:
    uint32_t key = 0x9e3779b9u;
    uint32_t salt = 0x7f4a7c15u;
    uint32_t stored = 0;
};

class Player : public Thing {
public:
    // Movement states.
    enum MoveState : uint32_t {
        Grounded = 0, Rising = 1, Falling = 2, DrillRise = 3, DrillDive = 4, DrillEmerge = 5,
        Arriving = 6, VictoryPose = 7,
    };
    // Animation requests.
    enum AnimState : uint32_t {
        AnimIdle = 0, AnimLanding = 1, AnimWalking = 2, AnimJumping = 3, AnimFalling = 4,
        AnimTurning = 5, AnimVictory = 8,
    };

    explicit Player(Session* game);

    void update(float dt) override;
    float angularVelocity() override;

    // Tests the player against one object of the list: stomps it or collects damage.
    void collide(Thing* other);
    void hurt(uint32_t damage, Kind byKind);
    void comboAdd();
    void comboEnd();
    // Score for one kill at the current combo.
    void killReward();
    // Kills the creatures within reach of the drill, silently.
    void drillBlast();
    // The drill dive's camera move has arrived: come out on the far side.
    void emerge();

    const Animation *idleAnim = nullptr, *walkAnim = nullptr, *jumpAnim = nullptr, *fallAnim = nullptr,
                    *turnAnim = nullptr, *landAnim = nullptr, *dieAnim = nullptr, *spinAnim = nullptr;
    bool stomped = false;
    uint32_t hurtDamage = 0;
    Kind hurtBy = 0;
    float stompGrace = 0.f;
    bool jumpHeld = false;
    bool jumpBuffered = false;
    bool canDoubleJump = true;
    bool victoryPending = false;
    float groundAngle = 0.f;
    float blinkTime = 0.f;
    float sinceBounce = 0.f;
    GuardedCounter combo{0};
    GuardedCounter score{0};
    uint32_t drillCharge = 0;
    uint32_t animState = AnimFalling;
    uint32_t prevAnimState = AnimIdle;
    uint32_t moveState = Arriving;
    float angularVel = 0.f;
    float radialVel = 0.f;
    float dustTimer = 0.f;
    float trailTimer = 0.f;
    float drillScoreTimer = 0.f;
    float prevAngle = 0.f;
    float prevRadius = 0.f;
    GuardedCounter health{3};
    bool farSideReached = false;

private:
    void updateDead(float dt);
    void updateArriving(float dt);
    void updateVictory(float dt);
    void updateDrillRise(float dt);
    void updateDrillDive(float dt);
    void updateDrillEmerge(float dt);
    void updateNormal(float dt);
    bool jumpActive() const;
    void startDrill(float dt);
    void run(float dt);
    // Vertical motion by move state; false when the frame ends here (the victory pose began).
    bool vertical(float dt, bool jumpNow);
    void startFalling(float dt);
    void jump(Kind dustKind, float speed);
    void touchDown();
    void chooseAnimation();
    void blink(float dt);
    void collisionPass();
    void trailStep(float dt);
    void request(Kind requestKind, float angle, float value, Kind payload = kind::NoPayload);
    // An effect standing at the player's feet.
    void requestAtFeet(Kind requestKind);
    void playSound(const char* name, const char* parameter = "", float value = 0.f);
};
