/*
 * Drives the player character each frame, with motion expressed as an angle around the planet and
 * a radius from its centre. update() first checks health, then dispatches on moveState to the
 * arrival, victory, drill or normal handler. updateNormal runs steering, vertical motion,
 * animation, the move itself, blinking, collisions and the trail, in that order. Combo, score and
 * health are GuardedCounter values, read through get(). Effects and sounds go out through the
 * Session as spawn requests and sound calls.
 */
#include "world/Player.h"

#include "assets/Animation.h"
#include "world/Bullet.h"
#include "world/Controls.h"
#include "world/Session.h"

#include <algorithm>
#include <cmath>

namespace {
// Input thresholds.
constexpr float MOVE_DEADZONE = 0.2f;
constexpr float BUTTON_DOWN = 0.5f;
// UP_HELD is the level the vertical axis must pass before it counts as a jump in jumpActive.
constexpr float UP_HELD = 0.9f;

// Running: top speed and acceleration factor by combo (below 3, exactly 3, above 3).
constexpr uint32_t FAST_COMBO = 3;
// Chosen in run(): a combo of 0 to 2 gives 40, exactly 3 gives 80, and 4 or more gives 160.
constexpr float TOP_SPEED_SLOW = 40.f, TOP_SPEED_FAST = 80.f, TOP_SPEED_FASTEST = 160.f;
constexpr float ACCEL_SLOW = 1.f, ACCEL_FAST = 1.1f, ACCEL_FASTEST = 1.45f;
constexpr float ACCEL_REVERSING = 116.f;  // pushing against the current direction turns fast
constexpr float ACCEL_FORWARD = 40.f;
constexpr float ACCEL_SCALE = 5.f;
constexpr float FRICTION = 60.f;
constexpr float STOP_SPEED = 5.15f;
constexpr float WALK_ANIM_SPEED = 40.f;  // rim speed at which the walk plays at its own pace

// Jumping and falling.
constexpr float JUMP_SPEED = 375.f;
constexpr float DOUBLE_JUMP_SPEED = 300.f;
constexpr float DOUBLE_JUMP_SPEED_COMBO = 350.f;
constexpr uint32_t STRONG_JUMP_COMBO = 5;
constexpr float RISE_GRAVITY = 1450.f;
constexpr float FALL_GRAVITY = 1400.f;
// For example, with a 32-pixel frame, a double jump needs 8 pixels of height unless the hero is
// already descending.
constexpr float DOUBLE_JUMP_MIN_HEIGHT = 0.25f;  // in frame heights above the ground
constexpr float JUMP_BUFFER_HEIGHT = 2.125f;     // in frame heights above the ground
constexpr float JUMP_COOLDOWN = 0.1f;            // no jump this soon after a stomp
constexpr float WALK_DUST_INTERVAL = 0.2f;

// Stomps.
constexpr float BOUNCE_SPEED = 295.f;
constexpr float BOUNCE_COMBO_BONUS = 75.f;
constexpr uint32_t BOUNCE_BONUS_COMBO = 5;
// BOUNCE_FLOOR is only checked in the branch where the hero is still rising when it stomps.
constexpr float BOUNCE_FLOOR = 300.f;
constexpr float BOUNCE_FLOOR_SPEED = 305.f;
constexpr float STOMP_GRACE = 0.2f;
constexpr uint32_t SPIN_COMBO = 3;
constexpr uint32_t BANNER_EVERY = 5;
constexpr float BANNER_ANGLE = 180.f;

// Combo and health.
constexpr uint32_t SHIELD_COMBO = 5;       // above this a hit costs no health
constexpr uint32_t QUICK_BLINK_COMBO = 6;  // from here the blink after a hit is shorter
// With this value, the first healing stomp is combo 100.
constexpr uint32_t HEALING_COMBO = 99;     // above this every stomp heals
constexpr uint32_t MAX_HEALTH = 3;
constexpr float BLINK_AFTER_HIT = 1.75f;
constexpr float BLINK_AFTER_HIT_COMBO = 1.45f;
constexpr float BLINK_ON_LANDING = 0.4f;  // landing from a shielding combo
constexpr float BLINK_PERIOD = 0.1f;
constexpr float BLINK_HIDDEN = 0.05f;
// With flashes off the blink is a slow swell of the hero's opacity, well under three a second.
constexpr float SOFT_BLINK_PERIOD = 0.8f;
constexpr float SOFT_BLINK_LOW = 0.35f;  // opacity at the swell's lowest

// The alpha follows a cosine. At blinkTime 0 the swell is 0 and opacity is 1. At 0.4 (half of 0.8)
// the swell is 1 and opacity is 0.35, about alpha 89. That makes 1.25 swells a second.
sf::Color softBlinkColour(float blinkTime)
{
    const float swell = 0.5f - 0.5f * std::cos(blinkTime / SOFT_BLINK_PERIOD * 2.f * 3.14159265f);
    const float opacity = 1.f - (1.f - SOFT_BLINK_LOW) * swell;
    return sf::Color(255, 255, 255, static_cast<sf::Uint8>(opacity * 255.f));
}
constexpr float KNOCK_GROUNDED = 175.f;
constexpr float KNOCK_AIRBORNE = 15.f;
constexpr float KNOCK_SPIN = 1.3f;
constexpr uint32_t COMBO_SOUND_A = 6, COMBO_SOUND_B = 10, COMBO_SOUND_EVERY = 25;
constexpr float KILL_POINTS = 10.f;
constexpr float KILL_BONUS_PER_COMBO = 0.1f;

// Arrival, victory and death.
constexpr float ARRIVE_SPIN = 11.25f;
constexpr float ARRIVE_FALL = 200.f;
constexpr float VICTORY_POSE_DELAY = 0.75f;
constexpr float VICTORY_LIFT = 10.f;
constexpr float DEATH_DRIFT = 25.f;

// Drill.
constexpr uint32_t DRILL_MIN_CHARGE = 25;
constexpr uint32_t DRILL_COST = 24;
constexpr uint32_t ULTRA_COMBO = 49;
constexpr float DRILL_SMASH_SPREAD = 11.f;
constexpr float DRILL_RISE_HEIGHT = 150.f;
constexpr float DRILL_RISE_SPEED = 150.f;
constexpr float DRILL_DIVE_SPEED = 600.f;
constexpr float DRILL_FAR_SIDE = 140.f;  // depth past the centre at which the dive turns over
constexpr float DRILL_EMERGE_HEIGHT = 100.f;
constexpr float DRILL_EMERGE_SPEED = 200.f;
constexpr float DRILL_EXIT_SPEED = 500.f;
constexpr float DRILL_EXIT_BLINK = 0.5f;
constexpr float DRILL_EXIT_SMASH_VALUE = -10.f;
// Compared against the raw difference of polar angles in drillBlast.
constexpr float DRILL_REACH = 38.f;  // degrees either side
constexpr float DRILL_SCORE_INTERVAL = 0.15f;

// Trail.
constexpr uint32_t TRAIL_COMBO = 4;
constexpr float TRAIL_INTERVAL = 0.01f;

constexpr float HALF_TURN = 180.f;
} // namespace

// The hero starts in the spin animation, because moveState defaults to Arriving. prevAngle and
// prevRadius are seeded so that the first collide() has a previous radius to compare against.
Player::Player(Session* owner) : Thing(owner)
{
    idleAnim = game->findAnimation("char_idle");
    walkAnim = game->findAnimation("char_walk");
    jumpAnim = game->findAnimation("char_jump");
    fallAnim = game->findAnimation("char_fall");
    turnAnim = game->findAnimation("char_turn");
    landAnim = game->findAnimation("char_land");
    dieAnim = game->findAnimation("char_death");
    spinAnim = game->findAnimation("char_spin");
    setAnimation(spinAnim);
    stepAnimation(0.f);
    // hitSize is half a frame's height.
    hitSize = frameHeight() / 2.f;
    kind = kind::Player;
    prevAngle = polar().first;
    prevRadius = radius;
}

float Player::angularVelocity() { return angularVel; }

void Player::request(Kind requestKind, float angle, float value, Kind payload)
{
    // The SpawnRequest is always sent with a null final field.
    game->spawn(SpawnRequest{requestKind, angle, value, payload, nullptr});
}

// The effect is placed at the hero's bearing plus a half turn, at the hero's radius.
void Player::requestAtFeet(Kind requestKind) { request(requestKind, polar().first + HALF_TURN, radius); }

void Player::playSound(const char* name, const char* parameter, float value)
{
    game->playSound(name, parameter, value);
}

void Player::update(float dt)
{
    // Zero health overrides every move state, so death interrupts a drill or arrival too.
    if (health == 0) {
        updateDead(dt);
        return;
    }
    switch (moveState) {
    case Arriving: updateArriving(dt); return;
    case VictoryPose: updateVictory(dt); return;
    case DrillRise: updateDrillRise(dt); return;
    case DrillDive: updateDrillDive(dt); return;
    case DrillEmerge: updateDrillEmerge(dt); return;
    default: updateNormal(dt); return;
    }
}

void Player::updateDead(float dt)
{
    // The colour is forced to white so a blink in progress does not carry into the death
    // animation.
    sprite.setColor(sf::Color::White);
    animSpeed = 1.0;
    radialVel = DEATH_DRIFT;
    setAnimation(dieAnim);
    stepAnimation(dt);
    // angularVel is kept from the moment of death, so the body keeps sliding around as it drifts
    // outward at 25 per second.
    move(dt * angularVel, dt * DEATH_DRIFT);
}

void Player::updateArriving(float dt)
{
    stepAnimation(dt);
    // The hero spirals in at 11.25 degrees and 200 radius units per second until the radius drops
    // below the planet's surface.
    move(-ARRIVE_SPIN * dt, -ARRIVE_FALL * dt);
    const float ground = game->planetRadius();
    if (radius >= ground)
        return;
    game->playerLanded();
    moveState = Grounded;
    playSound("Player/TouchdownMega");
    requestAtFeet(kind::ImpactDustBig);
    setAnimation(idleAnim);
    float angle = 0.f;
    float r = ground;
    // The landing is snapped to angle 0 on the surface, whatever angle the spiral reached.
    setPolar(angle, r);
}

void Player::updateVictory(float dt)
{
    stepAnimation(dt);
    // sinceBounce was reset when the pose began in vertical(). After 0.75 seconds the plant
    // animation takes over.
    if (sinceBounce <= VICTORY_POSE_DELAY)
        sinceBounce += dt;
    else
        setAnimationNamed("char_plant");
}

void Player::updateDrillRise(float dt)
{
    stepAnimation(dt);
    // The hero rises at 150 per second until 150 above the surface, then switches to the dive.
    if (radius > game->planetRadius() + DRILL_RISE_HEIGHT)
        moveState = DrillDive;
    else
        move(0.f, DRILL_RISE_SPEED * dt);
    trailStep(dt);
}

void Player::updateDrillDive(float dt)
{
    const float startRadius = radius;
    stepAnimation(dt);
    // The dive keeps lowering the radius through the centre into negative values. A negative
    // radius at angle θ is the point at θ+180. Once past planet radius plus 140 on the far side,
    // the hero stops moving.
    if (radius < -(game->planetRadius() + DRILL_FAR_SIDE)) {
        // farSideReached makes the hand-off to drillDiving happen once per dive. emerge() is the
        // callback that clears it.
        if (radius < 0.f && !farSideReached) {
            const float theta = polar().first;
            const sf::Vector2f offset(radius * std::cos(theta * DEG_TO_RAD), radius * std::sin(theta * DEG_TO_RAD));
            game->drillDiving(offset, theta, [this] { emerge(); });
            farSideReached = true;
            drillBlast();
        }
    } else {
        move(0.f, -DRILL_DIVE_SPEED * dt);
    }
    // This catches the frame in which the radius crosses the centre, so the blast fires there
    // once.
    if (startRadius > 0.f && radius < 0.f)
        drillBlast();
    trailStep(dt);
}

void Player::updateDrillEmerge(float dt)
{
    stepAnimation(dt);
    // The hero climbs at a fixed 200 per second. radialVel is not used until the state becomes
    // Falling.
    if (radius <= game->planetRadius() + DRILL_EMERGE_HEIGHT) {
        move(0.f, DRILL_EMERGE_SPEED * dt);
    } else {
        moveState = Falling;
        drillBlast();
    }
    trailStep(dt);
}

void Player::emerge()
{
    // move() adds to the angle and radius. This turns half around and brings the radius from its
    // negative depth back to 0, the same point seen from the opposite bearing.
    move(HALF_TURN, -radius);
    moveState = DrillEmerge;
    game->drillEmerged();
    canDoubleJump = true;
    angularVel = 0.f;
    // This launch speed takes effect only after updateDrillEmerge hands over to Falling, where
    // vertical() then applies gravity to it.
    radialVel = DRILL_EXIT_SPEED;
    blinkTime += DRILL_EXIT_BLINK;
    farSideReached = false;
    drillBlast();
    request(kind::Smash, polar().first + HALF_TURN, DRILL_EXIT_SMASH_VALUE);
}

bool Player::jumpActive() const
{
    const Controls& input = game->controls();
    // Either the jump button is past halfway, or up is held past 0.9 and its change is also past
    // 0.9 or exactly zero.
    return input.jump.value > BUTTON_DOWN ||
           (input.vertical.value > UP_HELD && (input.vertical.change > UP_HELD || input.vertical.change == 0.f));
}

void Player::startDrill(float dt)
{
    // updateNormal only calls this with at least 25 charge, so subtracting 24 cannot go below 1.
    // The combo itself is left standing.
    drillCharge -= DRILL_COST;
    if (combo > ULTRA_COMBO)
        game->unlockAchievement("ULTRA_COMBO");
    moveState = DrillRise;
    game->drillStarted();
    const float theta = polar().first;
    // The two smashes go to either side of the point opposite the hero, 11 degrees apart each way.
    request(kind::Smash, theta - DRILL_SMASH_SPREAD + HALF_TURN, 0.f, kind::Seed);
    request(kind::Smash, theta + DRILL_SMASH_SPREAD + HALF_TURN, 0.f, kind::Acorn);
    trailStep(dt);
    // Each drill heals one point, up to 3.
    if (health < MAX_HEALTH)
        health += 1;
}

void Player::run(float dt)
{
    float topSpeed = TOP_SPEED_SLOW;
    float factor = ACCEL_SLOW;
    if (combo == FAST_COMBO) {
        topSpeed = TOP_SPEED_FAST;
        factor = ACCEL_FAST;
    } else if (combo > FAST_COMBO) {
        topSpeed = TOP_SPEED_FASTEST;
        factor = ACCEL_FASTEST;
    }
    // While a jump, fall or landing is showing, steering changes speed and facing but leaves
    // animState alone.
    const bool airborneLook = animState == AnimLanding || animState == AnimJumping || animState == AnimFalling;
    const float a = game->controls().horizontal.value;
    if (a > MOVE_DEADZONE) {
        // Pushing along the current motion walks and faces right. Pushing against it starts a
        // turn, raises dust and resets the walk-dust timer.
        if (angularVel >= 0.f) {
            if (!airborneLook)
                animState = AnimWalking;
            if (anim != turnAnim)
                sprite.setScale(1.f, 1.f);
        } else {
            if (!airborneLook)
                animState = AnimTurning;
            requestAtFeet(kind::Dust);
            dustTimer = 0.f;
        }
        // Per second, that is 200 forward or 580 against the motion at factor 1; a combo of 4 or
        // more gives 290 and 841. At full tilt (a = 1), only topSpeed caps the result. A smaller
        // tilt multiplies the speed by a.
        angularVel += (angularVel < 0.f ? ACCEL_REVERSING : ACCEL_FORWARD) * ACCEL_SCALE * dt * factor;
        angularVel = std::min(angularVel, topSpeed);
        angularVel = std::min(angularVel, angularVel * a);
    } else if (a < -MOVE_DEADZONE) {
        if (angularVel <= 0.f) {
            if (!airborneLook)
                animState = AnimWalking;
            if (anim != turnAnim)
                sprite.setScale(-1.f, 1.f);
        } else {
            if (!airborneLook)
                animState = AnimTurning;
            requestAtFeet(kind::Dust);
            dustTimer = 0.f;
        }
        angularVel -= (angularVel > 0.f ? ACCEL_REVERSING : ACCEL_FORWARD) * ACCEL_SCALE * dt * factor;
        angularVel = std::max(angularVel, -topSpeed);
        // This mirrors the right branch: with both values negative, -(angularVel * a) is the speed
        // scaled by |a|.
        angularVel = std::max(angularVel, -(angularVel * a));
    } else {
        // With no steering, friction removes 60 per second toward zero, and anything under 5.15
        // snaps to 0. For example, 3 at dt 1/60 becomes 2 and is then zeroed. At exactly 0 the
        // step adds 1, which the snap clears again.
        angularVel -= (angularVel > 0.f ? FRICTION : -FRICTION) * dt;
        if (std::fabs(angularVel) < STOP_SPEED)
            angularVel = 0.f;
    }
}

void Player::startFalling(float dt)
{
    moveState = Falling;
    // The fall starts with one frame of gravity already applied, so radialVel is negative straight
    // away.
    radialVel = -RISE_GRAVITY * dt;
    animState = AnimFalling;
}

void Player::jump(Kind dustKind, float speed)
{
    playSound("Player/Jump");
    moveState = Rising;
    radialVel = speed;
    animState = AnimJumping;
    requestAtFeet(dustKind);
    // frame is reset so the jump animation plays from its start.
    frame = 0;
}

bool Player::vertical(float dt, bool jumpNow)
{
    const float ground = game->planetRadius();
    const float height = frameHeight();
    // jumpHeld still holds the previous frame's input, because updateNormal stores it only after
    // this call. That makes justPressed true on the first frame of a press.
    const bool justPressed = jumpNow && !jumpHeld;
    switch (moveState) {
    case Rising:
        // Gravity keeps acting while the button is held, while no double jump is left, or while
        // the hero is within one frame height of the ground. Releasing higher up with a double
        // jump still available ends the rise at once.
        if (jumpNow || !canDoubleJump || radius < ground + height) {
            if (radialVel >= 0.f)
                radialVel -= RISE_GRAVITY * dt;
            if (radialVel < 0.f)
                startFalling(dt);
        } else {
            startFalling(dt);  // released early: a short hop
        }
        break;
    case Falling:
        // This counts as airborne while above the surface or still moving upward. Otherwise the
        // hero has reached the ground.
        if (radius > ground || radialVel >= 0.f) {
            bool doubleJumped = false;
            // A double jump needs a fresh press, and a height of a quarter frame or a downward
            // motion. It also needs more than 0.1 seconds since the last stomp bounce.
            if (canDoubleJump && justPressed && (radius >= ground + DOUBLE_JUMP_MIN_HEIGHT * height || radialVel < 0.f) &&
                sinceBounce > JUMP_COOLDOWN) {
                canDoubleJump = false;
                jump(kind::DoubleJumpDust, combo >= STRONG_JUMP_COMBO ? DOUBLE_JUMP_SPEED_COMBO : DOUBLE_JUMP_SPEED);
                doubleJumped = true;
            }
            // Not an else: a double jump this close to the ground also buffers a bounce on landing.
            if (!canDoubleJump && justPressed && radius <= ground + JUMP_BUFFER_HEIGHT * height &&
                sinceBounce > JUMP_COOLDOWN)
                jumpBuffered = true;
            // The frame of a double jump skips gravity, so it starts at the full jump speed.
            if (!doubleJumped)
                radialVel -= FALL_GRAVITY * dt;
        } else if (victoryPending) {
            // The victory clears combo and drill charge without playing the combo-end sound.
            // Returning false stops updateNormal before the animation and movement steps.
            combo = 0;
            drillCharge = 0;
            playSound("Player/TouchdownMega");
            moveState = VictoryPose;
            animState = AnimVictory;
            setAnimationNamed("char_idle");
            stepAnimation(0.f);
            sinceBounce = 0.f;
            move(0.f, VICTORY_LIFT);
            return false;
        } else {
            touchDown();
        }
        break;
    case Grounded:
        // groundAngle is recorded only while grounded, so it keeps the last standing angle.
        groundAngle = polar().first;
        // hurt() adds 175 to radialVel while grounded. That turns into a full-speed jump here.
        if (radialVel > 0.f) {  // knocked upward
            animState = AnimJumping;
            moveState = Rising;
            frame = 0;
            radialVel = JUMP_SPEED;
        } else if (justPressed && sinceBounce > JUMP_COOLDOWN) {
            jump(kind::JumpDust, JUMP_SPEED);
        } else if (angularVel == 0.f) {
            animState = AnimIdle;
        } else {
            // A walking hero drops dust every 0.2 seconds.
            dustTimer += dt;
            if (dustTimer >= WALK_DUST_INTERVAL) {
                dustTimer = 0.f;
                requestAtFeet(kind::WalkDust);
            }
        }
        break;
    default:
        break;
    }
    return true;
}

void Player::touchDown()
{
    // The radius is snapped to the surface so an overshoot from the last step is removed.
    radius = game->planetRadius();
    // The combo is checked before comboEnd zeroes it. Landing with a combo of 6 or more adds 0.4
    // seconds of blink.
    if (combo > SHIELD_COMBO)
        blinkTime += BLINK_ON_LANDING;
    comboEnd();
    canDoubleJump = true;
    setAnimation(landAnim);
    playSound("Player/Touchdown");
    if (!jumpBuffered) {
        moveState = Grounded;
        radialVel = 0.f;
        setAnimation(angularVel == 0.f ? idleAnim : walkAnim);
        animState = AnimLanding;
        comboEnd();
    } else {
        // A buffered press turns the landing into an immediate full-speed jump and consumes the
        // buffer.
        moveState = Rising;
        radialVel = JUMP_SPEED;
        animState = AnimJumping;
        requestAtFeet(kind::JumpDust);
        setAnimation(jumpAnim);
        jumpBuffered = false;
        playSound("Player/Jump");
        frame = 0;
    }
}

void Player::chooseAnimation()
{
    // A landing animation, or the spin while a combo lasts, is left to play out untouched.
    if (anim == landAnim || (anim == spinAnim && combo > 0))
        return;
    if (animState == AnimLanding) {
        animSpeed = 1.0;
        // The landing plays with a completion callback that moves the hero on to walking.
        setAnimation(landAnim, [this] {
            animState = AnimWalking;
            setAnimation(walkAnim);
        });
    } else {
        const Animation* target = idleAnim;
        animSpeed = 1.0;
        switch (animState) {
        case AnimWalking:
            target = walkAnim;
            // The walk plays at |angularVel| / 40. For example, 80 gives double speed and 160
            // gives four times.
            animSpeed = std::fabs(angularVel / WALK_ANIM_SPEED);
            break;
        case AnimJumping: target = jumpAnim; break;
        case AnimFalling: target = fallAnim; break;
        case AnimTurning: target = turnAnim; break;
        default: break;
        }
        const bool turning = anim == turnAnim;
        // The target is switched only when animState changes, and never mid-turn.
        if (animState != prevAnimState && !turning)
            setAnimation(target);
        // A turn runs to its last frame. Then the target takes over and the sprite faces the
        // direction of motion; at zero velocity the facing is kept.
        if (turning && anim && frame + 1 >= anim->frames.size()) {
            setAnimation(target);
            if (angularVel < 0.f)
                sprite.setScale(-1.f, 1.f);
            else if (angularVel > 0.f)
                sprite.setScale(1.f, 1.f);
        }
    }
    prevAnimState = animState;
}

void Player::blink(float dt)
{
    // blinkTime above 0 is the window in which hurt() ignores hits.
    if (blinkTime > 0.f) {
        blinkTime -= dt;
        if (game->softFlashes()) {
            sprite.setColor(softBlinkColour(blinkTime));
        } else {
            // With a 0.1 period, the sprite is hidden for the upper half of each period. For
            // example, blinkTime 0.37 leaves 0.07, so the sprite is hidden.
            const bool hidden = std::fmod(blinkTime, BLINK_PERIOD) >= BLINK_HIDDEN;
            sprite.setColor(hidden ? sf::Color::Transparent : sf::Color::White);
        }
    }
    // This restores full colour once the blink runs out, including the frame in which it crosses
    // zero.
    if (blinkTime <= 0.f)
        sprite.setColor(sf::Color::White);
}

void Player::collisionPass()
{
    stomped = false;
    hurtDamage = 0;
    // Every entry is tested, the newest (last) one included. Stomps only pop objects, which
    // never changes the list, but go by index all the same.
    if (game->worldObjects().size() > 1)
        for (size_t i = 0; i < game->worldObjects().size(); ++i)
            collide(game->worldObjects()[i].get());
    // Damage gathered during the pass lands only if nothing was stomped this frame and the
    // 0.2-second grace after a stomp has passed.
    if (hurtDamage != 0 && !stomped && stompGrace <= 0.f)
        hurt(hurtDamage, hurtBy);
}

void Player::updateNormal(float dt)
{
    const bool jumpNow = jumpActive();
    // The drill takes priority over all other input. Reaching it needs 25 stomps since the combo
    // last ended.
    if (game->controls().action.value > BUTTON_DOWN && drillCharge >= DRILL_MIN_CHARGE) {
        startDrill(dt);
        return;
    }
    run(dt);
    if (!vertical(dt, jumpNow))
        return;  // the victory pose began
    // This is stored after vertical() so the next frame can detect a fresh press.
    jumpHeld = jumpNow;
    chooseAnimation();
    stepAnimation(dt);
    // Position changes only here, after the velocities for this frame are settled, and before
    // collisions test the new position.
    move(dt * angularVel, dt * radialVel);
    blink(dt);
    if (stompGrace > 0.f)
        stompGrace -= dt;
    collisionPass();
    trailStep(dt);
    // These are recorded after collisions, so the next frame's collide() sees this frame's final
    // radius.
    prevAngle = polar().first;
    prevRadius = radius;
    // sinceBounce grows after collisions, so a stomp this frame leaves it at 0 until the next
    // frame.
    sinceBounce += dt;
}

void Player::collide(Thing* other)
{
    if (!other || other == this || other->removed || !other->collidable || !kind::meetsPlayer(other->kind))
        return;
    // A tentacle head also tests its children, even when the head itself misses.
    if (other->kind == kind::TentacleHead)
        for (Thing* child : tentacleChildren(other))
            collide(child);
    if (!touches(*this, *other))
        return;

    const float centre = other->radius + other->hitOffset;
    bool above = radius > centre;
    // Once a stomp has happened this frame, the hero counts as falling even though radialVel now
    // points up. This lets further overlapped objects be popped too.
    bool falling = radialVel <= 0.f || stomped;
    // When the hero was above the object's centre last frame and is below it now, the stomp is
    // credited as if made from above.
    if (!above && prevRadius > centre) {
        // Came from above during this frame: put the feet back on top of it.
        move(0.f, centre - radius);
        above = true;
        falling = true;
    }

    if (!other->stompProof && above && falling) {
        other->pop();
        if (stomped)
            return;  // only the first stomp of a frame counts for the combo and the bounce
        comboAdd();
        game->comboReached(combo);
        if (combo > SPIN_COMBO) {
            setAnimation(spinAnim);
            if (combo % BANNER_EVERY == 0)
                request(kind::ComboBanner, BANNER_ANGLE, 0.f);
        }
        jumpBuffered = false;
        canDoubleJump = true;
        // The bounce is 295, or 370 from a combo of 5. If the hero is already rising, the result
        // is twice the sum. For example, a bounce of 295 with radialVel 50 gives 690.
        const float bounce = BOUNCE_SPEED + (combo >= BOUNCE_BONUS_COMBO ? BOUNCE_COMBO_BONUS : 0.f);
        if (radialVel < 0.f) {
            radialVel = bounce;
        } else {
            radialVel = 2.f * (bounce + radialVel);
            if (radialVel < BOUNCE_FLOOR)
                radialVel = BOUNCE_FLOOR_SPEED;
        }
        frame = 0;
        stomped = true;
        stompGrace = STOMP_GRACE;
        sinceBounce = 0.f;
        return;
    }

    // Objects in the harmless mask neither hurt nor are hit. Anything else records one point of
    // damage for collisionPass.
    if (other->kind & kind::HarmlessMask)
        return;
    if (auto* bullet = dynamic_cast<Bullet*>(other))
        bullet->hit();
    hurtDamage = 1;
    hurtBy = other->kind;
}

void Player::hurt(uint32_t damage, Kind byKind)
{
    // A blink in progress makes the hero immune, so repeated contact costs at most one hit per
    // blink.
    if (blinkTime > 0.f || damage == 0)
        return;
    // With a combo of 6 or more, no health is lost. The blink, combo end and knockback below still
    // apply.
    if (combo > SHIELD_COMBO) {
        // The combo shields: the hit only ends it.
    } else if (game->invincible()) {
        // The assist keeps the health; the hit still shows, sounds and ends the combo.
        playSound("Player/Hurt", "Health", static_cast<float>(health.get()));
        requestAtFeet(kind::HurtBurst);
    } else if (health < damage) {
        health = 0;
    } else {
        health -= damage;
        playSound("Player/Hurt", "Health", static_cast<float>(health.get()));
        requestAtFeet(kind::HurtBurst);
        if (health == 0)
            game->playerKilledBy(byKind);
    }
    // The blink length uses the combo from before comboEnd clears it. A combo of 6 or more gives
    // 1.45 seconds, otherwise 1.75.
    blinkTime = combo >= QUICK_BLINK_COMBO ? BLINK_AFTER_HIT_COMBO : BLINK_AFTER_HIT;
    sprite.setColor(game->softFlashes() ? softBlinkColour(blinkTime) : sf::Color::Transparent);
    comboEnd();
    if (byKind != kind::Fume) {
        // A fume hit causes no knockback. Otherwise a grounded hero is pushed up by 175, which
        // vertical() turns into a jump, and the spin speed is multiplied by 1.3.
        radialVel += moveState == Grounded ? KNOCK_GROUNDED : KNOCK_AIRBORNE;
        angularVel *= KNOCK_SPIN;
    }
}

void Player::comboAdd()
{
    drillCharge += 1;
    combo += 1;
    // Shaking and rumble start from a combo of 4.
    if (combo > SPIN_COMBO) {
        game->shake();
        game->rumble();
    }
    if (combo > HEALING_COMBO && health < MAX_HEALTH)
        health += 1;
    // The combo sound plays at 6, at 10, and at every multiple of 25.
    if (combo == COMBO_SOUND_A || combo == COMBO_SOUND_B || combo % COMBO_SOUND_EVERY == 0)
        playSound("Player/Combo", "Combo", static_cast<float>(combo.get()));
}

void Player::comboEnd()
{
    // The end sound plays only for combos of 6 or more. Both counters always reset.
    if (combo > SHIELD_COMBO)
        playSound("Player/ComboEnd");
    combo = 0;
    drillCharge = 0;
}

void Player::killReward()
{
    // Each combo step above 1 adds 10 percent, with a minimum of 1. Combo 0 or 1 gives 10 points,
    // combo 6 gives 15, and combo 11 gives 20.
    const float multiplier = std::max(1.f, 1.f + KILL_BONUS_PER_COMBO * (static_cast<float>(combo.get()) - 1.f));
    score += static_cast<uint32_t>(KILL_POINTS * multiplier);
}

void Player::drillBlast()
{
    const float theta = polar().first;
    uint32_t killed = 0;
    for (auto& entry : game->worldObjects()) {
        Thing* other = entry.get();
        // The dying count too (their death goes on as it was); the removed are already gone.
        if (!other || other == this || !kind::meetsPlayer(other->kind) || other->removed)
            continue;
        // Objects more than 38 degrees from the hero's bearing are skipped.
        if (std::fabs(other->polar().first - theta) > DRILL_REACH)
            continue;
        game->detachSounds(other);
        other->die();
        game->shake();
        game->rumble();
        ++killed;
    }
    // The kills raise the combo directly, without comboAdd, so they add no drill charge, sound or
    // healing.
    combo += killed;
}

void Player::trailStep(float dt)
{
    // From a combo of 4, a trail request is sent at most once per 0.01 seconds.
    if (combo >= TRAIL_COMBO) {
        trailTimer += dt;
        if (trailTimer >= TRAIL_INTERVAL) {
            trailTimer = 0.f;
            request(kind::Trail, BANNER_ANGLE, 0.f);
        }
    }
    if (moveState == DrillRise || moveState == DrillDive || moveState == DrillEmerge) {
        drillScoreTimer += dt;
        // The remainder is kept. For example, 0.14 plus 0.2 gives 0.34, which scores two points
        // and leaves 0.04.
        while (drillScoreTimer >= DRILL_SCORE_INTERVAL) {
            drillScoreTimer -= DRILL_SCORE_INTERVAL;
            score += 1;
        }
    }
}
