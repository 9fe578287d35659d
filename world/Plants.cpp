/*
 * Runs the four ground plants as small state machines driven by update(). Each constructor looks
 * up its animations by name, stands the plant on the rim, starts a sprout animation and sets a hit
 * shape that begins sunk below the ground; update() steps the animation, then advances the state.
 * Firing or waiting timers advance at a pace that crowdingPace lowers as the world fills. Shots
 * are posted as spawn requests at the plant's own place, sounds are attached through the session,
 * and pop() records a kill before the shared pop.
 */
#include "world/Plants.h"

#include "assets/Animation.h"
#include "world/Session.h"
#include "world/Player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace {
constexpr float FULL_TURN = 360.f;
constexpr float HALF_TURN = 180.f;
constexpr float RIM_TO_ROTATION = 90.f;    // rotation = polar angle + 90
constexpr float VARIED_SIZE_LEVEL = 2.f;   // above this level creatures get random sizes

// Hit shapes, as divisors of the frame height.
constexpr float ACORN_HIT_START = 3.5f;
constexpr float ACORN_HIT_WALK = 3.25f;
constexpr float BULB_HIT_START = 3.5f;
constexpr float BULB_HIT_WALK = 3.f;
constexpr float CACTUS_HIT_START = 0.25f;     // times the height
constexpr float CACTUS_SINK_START = 0.75f;    // times the height, below the ground
constexpr float CACTUS_HIT = 3.5f;
constexpr float CACTUS_LIFT = 0.125f;         // the cactus stands an eighth of its height up
constexpr float SCRUB_HIT_START = 5.f;
constexpr float SCRUB_HIT_IDLE = 2.6f;

constexpr float BULB_WALK_SPEED = 18.f;       // degrees per second
constexpr float BULB_DELAY_MIN = 1.875f;
constexpr float BULB_DELAY_MAX = 3.75f;
constexpr float SCRUB_WAIT_MIN = 0.5f;
constexpr float SCRUB_WAIT_MAX = 1.f;

const char* const ACORN_WALK_SOUND = "Plant/Acon_Walk";
const char* const ACORN_DEATH_SOUND = "Plant/Acon_Death";
const char* const FIRE_SOUND = "Plant/Bulb_Fire";

// Does nothing when the object has no session.
void attachSound(Thing& thing, const char* name)
{
    if (thing.game)
        thing.game->attachSound(name, &thing, "", nullptr);
}

// The player when the run is being played, else null.
Player* playingPlayer(Session* game)
{
    // Null outside the Playing state, so plants stop reacting to the player whenever the run is
    // not being played.
    if (!game || game->runState() != SessionState::Playing)
        return nullptr;
    return game->findPlayer();
}

// The rotation of a plant against where the player stood, in [0, 360].
float sideOf(float plantRotation, float playerGroundAngle)
{
    // Both angles are folded by one turn and a negative result is lifted once. Plant rotation 100,
    // player ground angle 30: 100 - 120 = -20, lifted to 340, which the acorn reads as the far
    // side.
    float d = std::fmod(plantRotation, FULL_TURN) - std::fmod(playerGroundAngle + RIM_TO_ROTATION, FULL_TURN);
    if (d < 0.f)
        d += FULL_TURN;
    return d;
}
} // namespace

namespace creature {

float crowdingPace(uint32_t entries, uint32_t threshold, float span, float floor)
{
    // At or below the threshold the pace is full; the early return also keeps the unsigned
    // subtraction from wrapping. With the bulb's (7, 30, 0.2) and 22 entries: t = 0.5, pace 0.5 +
    // 0.1 = 0.6; from 37 entries on it stays at 0.2.
    if (entries <= threshold)
        return 1.f;
    const float t = std::min(static_cast<float>(entries - threshold) / span, 1.f);
    return (1.f - t) + t * floor;
}

void countKill(Session& game, CounterIndex index)
{
    game.creatureKilled(index);
}

bool variedSizes(const Session& game) { return game.modeLevel() > VARIED_SIZE_LEVEL; }

float passDuration(const Animation* animation)
{
    return animation ? static_cast<float>(totalDuration(*animation)) : 0.f;
}

bool onLastFrame(const Thing& thing)
{
    // The same last-frame test as the effects use.
    return thing.anim && thing.frame + 1 >= thing.anim->frames.size();
}

void stand(Thing& thing, float angle, float radius)
{
    thing.setPolar(angle, radius);
    thing.move(0.f, 0.f);
}

void post(Thing& from, Kind what, float value, Thing* requester)
{
    if (!from.game)
        return;
    // Each request carries the half-turn offset on the angle and the empty payload; nothing is
    // posted without a session.
    SpawnRequest request;
    request.kind = what;
    request.angle = from.polar().first + HALF_TURN;
    request.value = value;
    request.payload = kind::NoPayload;
    request.requester = requester;
    from.game->spawn(request);
}

uint32_t countFromFirst(const Session& game, Kind mask)
{
    const auto& list = game.worldObjects();
    for (size_t i = 0; i < list.size(); ++i) {
        // A null entry before any match ends the scan with 0; after a match the count runs over
        // consecutive non-null entries. For [a, b, c, null, d] with b matching, end stops at 3 and
        // the result is 3 - 1 = 2.
        if (!list[i])
            return 0;
        if (list[i]->kind & mask) {
            size_t end = i;
            while (end < list.size() && list[end])
                ++end;
            return static_cast<uint32_t>(end - i);
        }
    }
    return 0;
}

float wrapHalfTurn(float degrees)
{
    // Only one turn is added or taken away: 270 becomes -90 and -200 becomes 160, while 600 would
    // stay above 180.
    if (degrees > HALF_TURN)
        return degrees - FULL_TURN;
    if (degrees < -HALF_TURN)
        return degrees + FULL_TURN;
    return degrees;
}


} // namespace creature

using namespace creature;

// ---------------------------------------------------------------- Acorn

Acorn::Acorn(Session* owner, float angle, float startRadius) : Thing(owner)
{
    kind = kind::Acorn;
    sproutAnim = game->findAnimation("plant/acon_sprout");
    walkAnim = game->findAnimation("plant/acon_walk");
    backpetalAnim = game->findAnimation("plant/acon_backpetal");
    idleAnim = game->findAnimation("plant/acon_idle");
    deathAnim = game->findAnimation("plant/acon_death");
    stand(*this, angle, startRadius);
    // When the sprout pass ends the acorn starts walking at its size, with the hit shape back at
    // ground level.
    setAnimation(sproutAnim, [this] {
        state = Walking;
        setAnimation(walkAnim);
        walkScale();
        hitOffset = 0.f;
    });
    stepAnimation(0.f);
    const float h = frameHeight();
    // The hit shape starts one fraction of the frame height below its walking place.
    hitSize = h / ACORN_HIT_START;
    hitOffset = -h / ACORN_HIT_START;
    if (Player* player = playingPlayer(game))
        facing = playerOnFacingSide(player->groundAngle);
    if (variedSizes(*game)) {
        size = randomSizeFactor(*game);
        sprite.scale(size, size);
    }
    // walkScale sets the scale outright from size and facing, mirrored when facing is true.
    walkScale();
    attachSound(*this, ACORN_WALK_SOUND);
}

bool Acorn::playerOnFacingSide(float playerGroundAngle) const
{
    // A side of at most 180 counts as the facing side, 180 itself included.
    return sideOf(rotation(), playerGroundAngle) <= HALF_TURN;
}

void Acorn::walkScale() { sprite.setScale(facing ? -size : size, size); }

void Acorn::update(float dt)
{
    stepAnimation(dt);
    // Once the run is over the acorn rests on its idle animation, which is set again on every
    // update.
    if (game->runState() == SessionState::RunOver) {
        state = Resting;
        setAnimation(idleAnim);
    }
    if (state == Walking) {
        hitSize = frameHeight() / ACORN_HIT_WALK;
        Player* player = playingPlayer(game);
        // A missing player or one above the planet's radius leaves the direction unchanged.
        if (!player || player->radius > game->planetRadius()) {
            // The player is in the air: keep going the way we were going.
            move(std::fabs(sprite.getScale().x) * dt * WALK_SPEED * (facing ? -1.f : 1.f), 0.f);
            return;
        }
        const bool towards = playerOnFacingSide(player->groundAngle);
        // The player crossed to the other side: play the backpetal once, whose end callback
        // resumes walking.
        if (towards != facing) {
            state = TurningBack;
            facing = towards;
            setAnimation(backpetalAnim, [this] { state = Walking; });
        }
    }
    if (state == Walking) {
        setAnimation(walkAnim);
        walkScale();
        // Speed scales with the absolute horizontal scale: size 1.2 walks 36 × 1.2 = 43.2 degrees
        // a second, towards smaller angles when facing.
        move(std::fabs(sprite.getScale().x) * dt * (facing ? -WALK_SPEED : WALK_SPEED), 0.f);
    } else if (state == Sprouting) {
        // While sprouting, the hit offset rises each frame by the pass duration times the step
        // times the hit size.
        hitOffset += passDuration(anim) * dt * hitSize;
    }
}

void Acorn::pop()
{
    countKill(*game, AcornCounter);
    // The walking sound is detached before the death sound is attached.
    game->detachSounds(this);
    attachSound(*this, ACORN_DEATH_SOUND);
    Thing::pop();
}

// ---------------------------------------------------------------- Bulb

float Bulb::drawFireDelay()
{
    std::uniform_real_distribution<float> delay(BULB_DELAY_MIN, BULB_DELAY_MAX);
    // Uniform draw in [1.875, 3.75) from the session's bulb engine, advancing it once per call.
    return delay(game->randomness().bulbDelays);
}

Bulb::Bulb(Session* owner, float angle) : Thing(owner)
{
    kind = kind::Bulb;
    const Animation* sprout = game->findAnimation("plant/bulb_sprout");
    walkAnim = game->findAnimation("plant/bulb_walk");
    fireAnim = game->findAnimation("plant/bulb_fire");
    deathAnim = game->findAnimation("plant/bulb_death");
    stand(*this, angle, game->planetRadius());
    setAnimation(sprout);
    stepAnimation(0.f);
    sproutDuration = passDuration(sprout);
    const float h = frameHeight();
    hitSize = h / BULB_HIT_START;
    hitOffset = -h / BULB_HIT_START;
    if (variedSizes(*game)) {
        const float f = randomSizeFactor(*game);
        sprite.setScale(f, f);
    }
    // A coin flip sets the walking direction; for false the sprite is mirrored, keeping any size
    // factor.
    facing = !game->randomness().coin.flip();
    if (!facing)
        sprite.setScale(-std::fabs(sprite.getScale().x), sprite.getScale().y);
    fireDelay = drawFireDelay();
}

void Bulb::startWalking()
{
    // Brings the hit shape to ground level, the scale to unit size mirrored by facing, and clears
    // fired so the next volley can go.
    hitOffset = 0.f;
    state = Walking;
    hitSize = frameHeight() / BULB_HIT_WALK;
    setAnimation(walkAnim);
    sprite.setScale(facing ? 1.f : -1.f, 1.f);
    fired = false;
}

void Bulb::fire()
{
    sprite.setColor(sf::Color::White);
    fired = true;
    attachSound(*this, FIRE_SOUND);
    // All five projectiles, each with value 0, are posted at once at the bulb's place.
    for (int i = 0; i < SHOTS; ++i)
        post(*this, kind::Projectile, 0.f);
}

void Bulb::stepFireAnimation()
{
    // Since fired starts true, the sprout pass never fires and only its last frame matters: it
    // starts the walk. In a fire pass the volley goes on the first frame past FIRE_FRAME, and the
    // last frame returns to walking.
    if (!onLastFrame(*this)) {
        if (frame > FIRE_FRAME && !fired)
            fire();
    } else {
        startWalking();
    }
}

void Bulb::update(float dt)
{
    stepAnimation(dt);
    switch (state) {
    case Sprouting:
        if (sproutDuration > 0.f)
            hitOffset = std::min(hitOffset + (dt / sproutDuration) * hitSize, 0.f);
        stepFireAnimation();
        break;
    case Walking:
        move(dt * (facing ? BULB_WALK_SPEED : -BULB_WALK_SPEED), 0.f);
        // At pace 0.6 a 2.5 s delay takes about 4.2 s of play before the volley.
        fireTimer += dt * crowdingPace(countFromFirstOfKind(), CROWD_THRESHOLD, CROWD_SPAN, CROWD_FLOOR);
        if (fireTimer >= fireDelay) {
            fireTimer = 0.f;
            // A fresh delay is drawn now for the volley after this one.
            fireDelay = drawFireDelay();
            state = Firing;
            setAnimation(fireAnim);
            sprite.setScale(facing ? 1.f : -1.f, 1.f);
        }
        break;
    case Firing:
        stepFireAnimation();
        break;
    default:
        break;
    }
}

void Bulb::pop()
{
    countKill(*game, BulbCounter);
    Thing::pop();
}

// ---------------------------------------------------------------- Cactus

Cactus::Cactus(Session* owner, float angle) : Thing(owner)
{
    kind = kind::Cactus;
    const Animation* sprout = game->findAnimation("plant/peash_sprout");
    idleAnim = game->findAnimation("plant/peash_idle");
    fireAnim = game->findAnimation("plant/peash_fire");
    resproutAnim = game->findAnimation("plant/peash_resprout");
    deathAnim = game->findAnimation("plant/peash_death");
    setAnimation(idleAnim);
    stepAnimation(0.f);
    // The idle animation is set first only to measure its frame height, so the cactus stands an
    // eighth of that above the rim before switching to the sprout.
    stand(*this, angle, game->planetRadius() + CACTUS_LIFT * frameHeight());
    setAnimation(sprout);
    stepAnimation(0.f);
    const float h = frameHeight();
    hitSize = h * CACTUS_HIT_START;
    // The hit shape begins three quarters of the frame height below.
    hitOffset = -CACTUS_SINK_START * h;
    if (variedSizes(*game)) {
        const float f = randomSizeFactor(*game);
        sprite.setScale(f, f);
    }
    // Multiplies the scale, so any random size is kept while the sprite is mirrored.
    sprite.scale(-1.f, 1.f);
}

float Cactus::drawJump(const float* playerAngle) const
{
    std::uniform_real_distribution<float> jump(-JUMP_RANGE, JUMP_RANGE);
    float d = jump(game->randomness().cactusJumps);
    // Without a player any draw in [-90, 90) is accepted.
    if (!playerAngle)
        return d;
    const float here = polar().first;
    // How far the new place would be from the player, signed, in [-180, 180].
    auto gap = [&] { return wrapHalfTurn(std::fmod(here + d - *playerAngle, FULL_TURN)); };
    // Redraws while the landing spot is within 25 degrees of the player, at most 16 draws in all.
    for (int draws = 1; draws < MAX_JUMP_DRAWS && std::fabs(gap()) < PLAYER_CLEARANCE; ++draws)
        d = jump(game->randomness().cactusJumps);
    const float g = gap();
    if (std::fabs(g) < PLAYER_CLEARANCE) {
        // Out of luck: land just clear of the player, on whichever side stays within reach.
        const float pushed = d + (g >= 0.f ? PLAYER_CLEARANCE - g : -PLAYER_CLEARANCE - g);
        // Here 100, player 110, d = 5: gap -5, pushed = 5 - 20 = -15, new gap -25. If the push
        // leaves [-90, 90) it moves 50 degrees the other way: d = 85 with gap 10 pushes to 100,
        // then 50, new gap -25.
        d = (pushed >= -JUMP_RANGE && pushed < JUMP_RANGE)
                ? pushed
                : pushed + (g >= 0.f ? -2.f * PLAYER_CLEARANCE : 2.f * PLAYER_CLEARANCE);
    }
    return d;
}

void Cactus::burrow()
{
    float playerAngle = 0.f;
    const Player* player = game->findPlayer();
    // Without a player drawJump gets null and lands anywhere in range.
    if (player)
        playerAngle = player->polar().first;
    move(drawJump(player ? &playerAngle : nullptr), 0.f);
    setAnimation(resproutAnim);
    // Back to Sprouting with fired cleared, so the resprout pass plays before the next idle wait.
    state = Sprouting;
    fired = false;
}

void Cactus::update(float dt)
{
    stepAnimation(dt);
    // The hit size is refreshed from the current frame's height on every update.
    hitSize = frameHeight() / CACTUS_HIT;
    switch (state) {
    case Sprouting:
        // The sunk hit shape rises each frame with the pass duration and frame height, and snaps
        // to ground level on the last sprout frame.
        hitOffset += passDuration(anim) * dt * frameHeight();
        if (onLastFrame(*this)) {
            state = Idle;
            setAnimation(idleAnim);
            hitOffset = 0.f;
        }
        break;
    case Idle:
        // Waits FIRE_INTERVAL seconds of crowding-paced time; the timer resets before the fire
        // animation starts.
        fireTimer += dt * crowdingPace(countFromFirstOfKind(), CROWD_THRESHOLD, CROWD_SPAN, CROWD_FLOOR);
        if (fireTimer >= FIRE_INTERVAL) {
            fireTimer = 0.f;
            state = Firing;
            setAnimation(fireAnim);
        }
        break;
    case Firing:
        if (!fired && frame > FIRE_FRAME) {
            // The missile request carries the cactus's own radius as its value.
            post(*this, kind::Missile, radius);
            fired = true;
        }
        // Burrowing waits for both the missile and the last frame.
        if (fired && onLastFrame(*this))
            burrow();
        break;
    default:
        break;
    }
}

void Cactus::pop()
{
    countKill(*game, CactusCounter);
    Thing::pop();
}

// ---------------------------------------------------------------- Scrub

Scrub::Scrub(Session* owner, float angle) : Thing(owner)
{
    kind = kind::Scrub;
    const Animation* sprout = game->findAnimation("plant/scrub_sprout");
    idleAnim = game->findAnimation("plant/scrub_idle");
    turnAnim = game->findAnimation("plant/scrub_turn");
    fireAnim = game->findAnimation("plant/scrub_fire");
    deathAnim = game->findAnimation("plant/scrub_death");
    stand(*this, angle, game->planetRadius());
    setAnimation(sprout);
    stepAnimation(0.f);
    sproutDuration = passDuration(sprout);
    const float h = frameHeight();
    hitSize = h / SCRUB_HIT_START;
    hitOffset = -h / SCRUB_HIT_START;
    // Random first facing, mirrored for false; the first wait is drawn from the session's world
    // engine.
    facing = !game->randomness().coin.flip();
    if (!facing)
        sprite.setScale(-1.f, 1.f);
    waitDelay = drawWait();
}

float Scrub::drawWait()
{
    std::uniform_real_distribution<float> wait(SCRUB_WAIT_MIN, SCRUB_WAIT_MAX);
    // Uniform in [0.5, 1) seconds.
    return wait(game->randomness().world);
}

void Scrub::decide()
{
    waitTimer = 0.f;
    waitDelay = drawWait();
    if (const Player* player = playingPlayer(game)) {
        // The signed angle from the scrub to the player gives the side. Facing true with the scrub
        // at 80 and the player at 50 gives d = -30, so the scrub turns; a d of 0 never turns.
        const float d = std::fmod(wrapHalfTurn(player->polar().first - polar().first), FULL_TURN);
        if ((d < 0.f && facing) || (d > 0.f && !facing)) {
            state = Turning;
            setAnimation(turnAnim);
            return;
        }
    }
    // Without a playing player, or when already facing it, the scrub fires, with the countdown
    // restarted at FIRE_TIME.
    state = Firing;
    fireCountdown = FIRE_TIME;
    setAnimation(fireAnim);
}

void Scrub::update(float dt)
{
    stepAnimation(dt);
    switch (state) {
    case Idle:
        waitTimer += dt * crowdingPace(countFromFirstOfKind(), CROWD_THRESHOLD, CROWD_SPAN, CROWD_FLOOR);
        if (waitTimer >= waitDelay)
            decide();
        break;
    case Turning:
        if (onLastFrame(*this)) {
            setAnimation(idleAnim);
            stepAnimation(0.f);
            state = Idle;
            // At the end of the turn the sprite is flipped and facing toggled.
            sprite.scale(-1.f, 1.f);
            facing = !facing;
        }
        break;
    case Sprouting:
    // Sprouting shares the firing countdown: it starts at SPROUT_TIME with fired true, so the
    // sprout only raises the hit shape and ends in Idle without a shot.
    case Firing:
        if (state == Sprouting && sproutDuration > 0.f)
            hitOffset = std::min(hitOffset + (dt / sproutDuration) * hitSize, 0.f);
        fireCountdown -= dt;
        if (fireCountdown > 0.f) {
            // In a firing pass the shot leaves once 0.3125 s of the 0.625 s remain, with value 1
            // when facing larger angles and 0 otherwise.
            if (fireCountdown <= SHOT_AT && !fired) {
                attachSound(*this, FIRE_SOUND);
                fired = true;
                post(*this, kind::ProjectileH, facing ? 1.f : 0.f);
            }
        } else {
            state = Idle;
            setAnimation(idleAnim);
            // Back to idle with the idle hit shape at ground level and fired cleared for the next
            // pass.
            hitSize = frameHeight() / SCRUB_HIT_IDLE;
            hitOffset = 0.f;
            fired = false;
        }
        break;
    default:
        break;
    }
}

void Scrub::pop()
{
    countKill(*game, ScrubCounter);
    Thing::pop();
}
