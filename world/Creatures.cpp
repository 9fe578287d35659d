/*
 * Runs the seed and three plants (polyle, plume, temper) as state machines. Each update(dt) steps
 * the animation first and then acts on its state; some state changes happen in callbacks passed to
 * setAnimation, which run when that animation ends. Constructors look animations up in the
 * session, place the object and size its hit shape from the current frame's height. Objects create
 * others with post, or with postAt, which fills a SpawnRequest for the session, and leave by
 * setting removed or through Thing::pop. pop() is each object's answer to a stomp; the seed,
 * polyle and temper can also be knocked or slowed by crowding counts kept by the session.
 */
#include "world/Creatures.h"

#include "world/Randomness.h"
#include "assets/Animation.h"
#include "world/Session.h"
#include "world/Plants.h"
#include "world/Player.h"

#include <algorithm>
#include <cstdlib>

using namespace creature;

namespace {
// Angles are in degrees throughout; move(a, r) adds a to the angle and r to the radius.
constexpr float HALF_TURN = 180.f;
constexpr float QUARTER_TURN = 90.f;

// A 42 px frame gives a 12 px hit size while falling and a 14 px one while burrowing.
constexpr float SEED_HIT_FALLING = 3.5f;   // divisors of the frame height
constexpr float SEED_HIT_BURROWING = 3.f;
constexpr double KNOCK_ANIM_STEP = 0.2;    // a knock while burrowing speeds the burrow up
constexpr double KNOCK_ANIM_MAX = 2.0;
constexpr int MAX_PLANT_DRAWS = 1000;      // no progress can hold the choice for ever

// The plants a random seed may grow, with the progress each needs.
struct PlantChoice {
    Kind plant;
    double from;
};
// Rows must stay in this order: PLUME_CHOICE names row 5, and choosePlant draws row indices
// uniformly.
constexpr PlantChoice PLANT_TABLE[Seed::PLANT_CHOICES] = {
    {kind::Acorn, 0.0}, {kind::Scrub, 0.078}, {kind::Bulb, 0.1473}, {kind::Polyle, 0.27},
    {kind::Temper, 0.34}, {kind::Plume, 0.41}, {kind::Cactus, 0.519},
};
// Must be the Plume row's index in PLANT_TABLE, or crowding would block the wrong plant.
constexpr int PLUME_CHOICE = 5;

constexpr float POLYLE_START_LIFT = 8.f;
constexpr float POLYLE_HIT_START = 3.f;
constexpr float POLYLE_HIT_IDLE = 2.75f;
constexpr float POLYLE_HIT_FLYING = 3.f;
constexpr float POLYLE_SPROUT_TIME = 0.38f;
constexpr float POLYLE_SPRING_HOP = 5.f;
constexpr float POLYLE_LANDING_LIFT = 8.f;

constexpr float PLUME_HIT = 3.6f;
constexpr float PLUME_HIT_FROM = 0.75f;    // part of the sprout after which the plume can be hit
constexpr float PLUME_DRIFT_MIN = -45.f;   // the rise draw: drifting up ends 60 px above ground
constexpr float PLUME_DRIFT_MAX = 15.f;
constexpr float PLUME_DRIFT_BASE = 45.f;

constexpr float TEMPER_HIT = 5.f;
constexpr float TEMPER_SINK = 0.75f;
constexpr float TEMPER_SPEED_MIN = 5.f;
constexpr float TEMPER_SPEED_MAX = 25.f;

// Listed in AnimIndex order; the Polyle constructor loads anims[i] from entry i.
const char* const POLYLE_ANIM_NAMES[Polyle::AnimCount] = {
    "plant/polyle_sprout", "plant/polyle_idle", "plant/polyle_spring", "plant/polyle_dig",
    "plant/polyle_burst",  "plant/polyle_fly",  "plant/polyle_peak",   "plant/polyle_fall",
};

// Both sound helpers do nothing for an object with no session.
void attachSound(Thing& thing, const char* name)
{
    if (thing.game)
        thing.game->attachSound(name, &thing, "", nullptr);
}

void stopSounds(Thing& thing)
{
    if (thing.game)
        thing.game->detachSounds(&thing);
}


// Places a spawn by angle instead of at an object; Plume::pop passes the player's radius as value.
void postAt(Session& game, Kind what, float angle, float value)
{
    SpawnRequest request;
    request.kind = what;
    request.angle = angle;
    request.value = value;
    game.spawn(request);
}
} // namespace

// ---------------------------------------------------------------- Seed

Seed::Seed(Session* owner, float angle, float height, Kind plant) : Thing(owner), payload(plant)
{
    kind = kind::Seed;
    const Animation* spawn = game->findAnimation("projectile/seed_spawn");
    spinAnim = game->findAnimation("projectile/seed_spin");
    burrowAnim = game->findAnimation("projectile/seed_burrow");
    rumbleAnim = game->findAnimation("projectile/seed_rumble");
    deathAnim = game->findAnimation("projectile/seed_burst");
    // Not collidable while appearing; the spawn callback turns collision on.
    collidable = false;
    // The callback's move(-HALF_TURN, 0) takes this half turn back off before the fall starts.
    setPolarAt(angle + HALF_TURN, game->planetRadius() + height);
    // Appears head down, then turns upright at the same place and starts falling.
    setAnimation(spawn, [this] {
        collidable = true;
        state = Falling;
        setAnimation(spinAnim);
        move(-HALF_TURN, 0.f);
        stepAnimation(0.f);
    });
    // Zero-time step makes the first frame current before frameHeight reads it.
    stepAnimation(0.f);
    hitSize = frameHeight() / SEED_HIT_FALLING;
    hitOffset = 0.f;
    // The fall is FALL_SPEED times this: a mode speed of 2 falls at 50 px/s.
    speed = game->modeSeedSpeed();
    sprite.scale(-1.f, 1.f);
}

void Seed::update(float dt)
{
    stepAnimation(dt);
    if (state == Rumbling) {
        // knock is not cleared on landing, so leftover knock time and each burrowing knock count
        // toward GROW_TIME: two burrowing knocks leave 0.6, so the rumble lasts 0.65 s.
        knock += dt;
        if (knock >= GROW_TIME)
            grow();
    } else if (state == Falling) {
        float extra = 0.f;
        // A knock adds 75 px/s while it runs down; the frame it reaches zero gets none, so at
        // speed 1 a knocked seed falls at 100 px/s for about 0.3 s.
        if (knock > 0.f) {
            knock = std::max(knock - dt, 0.f);
            if (knock > 0.f)
                extra = KNOCK_SPEED;
        }
        move(0.f, -(FALL_SPEED * speed + extra) * dt);
        if (radius <= game->planetRadius())
            land();
    }
}

void Seed::land()
{
    // Once the burrow animation ends the seed is underground: not collidable, and rumbling.
    setAnimation(burrowAnim, [this] {
        setAnimation(rumbleAnim);
        collidable = false;
        state = Rumbling;
    });
    stepAnimation(0.f);
    // Snaps the radius to the surface, dropping the overshoot of the last falling step.
    move(0.f, game->planetRadius() - radius);
    hitSize = frameHeight() / SEED_HIT_BURROWING;
    // Collidable while burrowing so stomps can knock it and speed the burrow up.
    collidable = true;
    state = Burrowing;
}

Kind Seed::choosePlant()
{
    Randomness& random = game->randomness();
    // Seeds the engine from the clock on the first call only; later calls continue one sequence.
    if (!random.seedPlantsSeeded) {
        random.seedPlants.seed(clockSeed());
        random.seedPlantsSeeded = true;
    }
    const double progress = game->modeProgress();
    // Computed once, so every draw of this call sees the same crowding.
    const bool plumesCrowded = countFromFirst(*game, kind::Plume) >= PLUME_LIMIT;
    std::uniform_int_distribution<int> pick(0, PLANT_CHOICES - 1);
    // Rejection sampling stays uniform over the allowed rows: at progress 0.2 rows 0–2 pass and
    // draws of 3–6 are redrawn, so acorn, scrub and bulb each come up a third of the time.
    for (int draws = 0; draws < MAX_PLANT_DRAWS; ++draws) {
        const int i = pick(random.seedPlants);
        if (progress < PLANT_TABLE[i].from)
            continue;
        if (i == PLUME_CHOICE && plumesCrowded)
            continue;
        return PLANT_TABLE[i].plant;
    }
    return kind::Acorn;  // only a progress below zero gets here
}

void Seed::grow()
{
    // A payload of kind::Seed means no fixed plant was given.
    const Kind plant = payload == kind::Seed ? choosePlant() : payload;
    post(*this, plant, radius);
    // The plant is posted at the seed's radius before the seed removes itself.
    removed = true;
}

void Seed::pop()
{
    const Player* player = game->findPlayer();
    // A combo of 10 or more breaks the seed: break sound, kill, death, and no knock.
    if (player && player->combo > BREAK_COMBO) {
        attachSound(*this, "Plant/NPC_Seed_Break");
        game->onKill();
        die();
        return;
    }
    // While falling or rumbling a stomp during a running knock does nothing; while burrowing every
    // stomp clinks and adds knock time.
    if (state != Burrowing && knock > 0.f)
        return;  // still reeling from the last knock
    attachSound(*this, "Plant/NPC_Invincible");
    post(*this, kind::ImpactClink, radius);
    knock += KNOCK_TIME;
    if (state == Burrowing)
        animSpeed = std::min(animSpeed + KNOCK_ANIM_STEP, KNOCK_ANIM_MAX);
}

// ---------------------------------------------------------------- Polyle

Polyle::Polyle(Session* owner, float angle) : Thing(owner)
{
    kind = kind::Polyle;
    for (int i = 0; i < AnimCount; ++i)
        anims[i] = game->findAnimation(POLYLE_ANIM_NAMES[i]);
    deathAnim = game->findAnimation("plant/polyle_death");
    // Stands 8 px above the surface, the height fall() lands it back at.
    stand(*this, angle, game->planetRadius() + POLYLE_START_LIFT);
    setAnimation(anims[SproutAnim], [this] {
        setAnimation(anims[IdleAnim]);
        state = Idle;
    });
    stepAnimation(0.f);
    const float h = frameHeight();
    // The hit shape starts one hit size below its resting place.
    hitSize = h / POLYLE_HIT_START;
    hitOffset = -h / POLYLE_HIT_START;
    sideways = game->randomness().coin.flip();
    if (variedSizes(*game)) {
        const float f = randomSizeFactor(*game);
        sprite.setScale(f, f);
    }
    sprite.scale(-1.f, 1.f);
}

void Polyle::update(float dt)
{
    stepAnimation(dt);
    switch (state) {
    case Sprouting:
        // The offset climbs one hit size per 0.38 s: a 30 px frame starts at -10 and reaches 0
        // after 0.38 s.
        hitOffset += (dt / POLYLE_SPROUT_TIME) * hitSize;
        break;
    case Idle: {
        stopSounds(*this);
        setAnimation(anims[IdleAnim]);
        hitSize = frameHeight() / POLYLE_HIT_IDLE;
        hitOffset = 0.f;
        // Crowding slows the idle timer: with 10 counted, t = 0.4, the rate is 0.6 + 0.102 = 0.702
        // and idling lasts about 3.06 s; at 25 or more the rate is 0.255, about 8.4 s.
        const float t = std::min(static_cast<float>(countFromFirstOfKind()) / CROWD_SPAN, 1.f);
        timer += dt * ((1.f - t) + CROWD_FLOOR * t);
        if (timer >= IDLE_TIME) {
            timer = 0.f;
            state = Springing;
            // When the spring ends it hops 5 px outward and starts digging.
            setAnimation(anims[SpringAnim], [this] {
                move(0.f, POLYLE_SPRING_HOP);
                setAnimation(anims[DigAnim]);
                state = Digging;
            });
        }
        break;
    }
    case Springing:
        hitSize = frameHeight() / POLYLE_HIT_IDLE;
        break;
    case Digging:
        dig(dt);
        break;
    case Flying:
        fly(dt);
        break;
    case Falling:
        fall(dt);
        break;
    default:
        break;
    }
}

void Polyle::dig(float dt)
{
    const float r = game->planetRadius();
    stompProof = false;
    move(0.f, -DIG_SPEED * dt);
    // The radius goes negative past the centre, so -R means it has crossed the whole planet. Two
    // quarter turns and a 2R outward move leave it at radius R on the opposite side: with R = 200,
    // -200 + 400 = 200.
    if (radius <= -r) {
        // Through the planet: turn round and stand upright on the far side.
        state = Flying;
        trailTimer = 0.f;
        attachSound(*this, "Plant/Polyle_Prep");
        timer = 0.f;
        stepAnimation(0.f);
        move(float(QUARTER_TURN), 0.f);
        move(float(QUARTER_TURN), 0.f);
        move(0.f, 2.f * r);
        hitSize = frameHeight() / POLYLE_HIT_FLYING;
        hitOffset = -hitSize;
    }
    trailTimer += dt;
    // Dirt trails only while inside the planet; on the frame it comes out the radius equals R, so
    // none is posted.
    if (trailTimer >= TRAIL_INTERVAL && radius < r) {
        post(*this, kind::DirtTrail, radius);
        trailTimer = 0.f;
    }
}

void Polyle::fly(float dt)
{
    // Drawn upside down for the first 0.25 s of flight, then upright and stomp-proof until
    // FLY_TIME.
    drawTilt = HALF_TURN;
    collidable = true;
    hitOffset = 0.f;
    hitSize = frameHeight() / POLYLE_HIT_FLYING;
    timer += dt;
    // In its 1 s flight it climbs 150 px and drifts 20 degrees to one side.
    move(dt * (sideways ? -FLY_DRIFT : FLY_DRIFT), FLY_SPEED * dt);
    if (timer < FLY_TIME) {
        if (timer >= UPSIDE_DOWN_TIME) {
            stompProof = true;
            setAnimation(anims[FlyAnim]);
            stepAnimation(0.f);
            drawTilt = 0.f;
        }
    } else {
        // After FLY_TIME it falls at 75 px/s, so a full flight takes about 2 s to come down.
        drawTilt = 0.f;
        timer = 0.f;
        attachSound(*this, "Plant/Polyle_Fall");
        state = Falling;
        setAnimation(anims[FallAnim]);
    }
    trailTimer += dt;
    if (trailTimer >= TRAIL_INTERVAL) {
        post(*this, kind::PolyleTrail, radius);
        trailTimer = 0.f;
    }
}

void Polyle::fall(float dt)
{
    const float r = game->planetRadius();
    collidable = true;
    stompProof = false;
    hitSize = frameHeight() / POLYLE_HIT_IDLE;
    move(0.f, -FALL_SPEED * dt);
    if (radius <= r) {
        // Lands 8 px above the surface, the height the constructor stood it at.
        move(0.f, r - radius + POLYLE_LANDING_LIFT);
        state = Idle;
        setAnimation(anims[IdleAnim]);
    }
}

void Polyle::pop()
{
    countKill(*game, PolyleCounter);
    // Stops its prep or fall sound before the common pop.
    stopSounds(*this);
    Thing::pop();
}

// ---------------------------------------------------------------- Plume

Plume::Plume(Session* owner, float angle) : Thing(owner)
{
    const Animation* sprout = game->findAnimation("plant/plume_sprout");
    floatAnim = game->findAnimation("plant/plume_float");
    bloatAnim = game->findAnimation("plant/plume_bloat");
    setAnimation(floatAnim);
    stand(*this, angle, game->planetRadius());
    stepAnimation(0.f);
    kind = kind::Plume;
    setAnimation(sprout);
    stepAnimation(0.f);
    sprite.setScale(-1.f, 1.f);
}

void Plume::update(float dt)
{
    stepAnimation(dt);
    switch (state) {
    case Sprouting:
        if (!onLastFrame(*this)) {
            // Hittable from 75% of the sprout: with 12 frames, from frame 9 on.
            if (anim && frame >= PLUME_HIT_FROM * static_cast<float>(anim->frames.size()))
                hitSize = frameHeight() / PLUME_HIT;
        } else {
            // A sprout too short to pass the three-quarter mark would leave it unstompable.
            if (hitSize <= 0.f)
                hitSize = frameHeight() / PLUME_HIT;
            state = Floating;
            setAnimation(floatAnim);
            hitOffset = 0.f;
        }
        break;
    case Floating: {
        std::uniform_real_distribution<float> drift(PLUME_DRIFT_MIN, PLUME_DRIFT_MAX);
        const float v = drift(game->randomness().world);
        // A fresh draw each frame puts the rise threshold between the ground and 60 px above it,
        // so the plume slows as it climbs: at 30 px up it rises in about half of the frames.
        if (radius < v + game->planetRadius() + PLUME_DRIFT_BASE)
            move(0.f, RISE_SPEED * dt);
        break;
    }
    case Bloated:
        // Counts updates, not seconds: the plume collides again on the fifth update after the
        // stomp.
        if (++bloatFrames > UNTOUCHABLE_FRAMES)
            collidable = true;
        // Bursts 0.3 s after the bloat animation reaches its last frame.
        if (anim == bloatAnim && onLastFrame(*this)) {
            burstTimer += dt;
            if (burstTimer >= BURST_DELAY) {
                for (int i = 0; i < FUMES; ++i)
                    post(*this, kind::Fume, radius);
                post(*this, kind::PlumeDeath, radius);
                attachSound(*this, "Plant/Plume_Poot");
                removed = true;
            }
        }
        break;
    default:
        break;
    }
}

void Plume::pop()
{
    Player* player = game->findPlayer();
    if (state == Bloated) {
        attachSound(*this, "Plant/NPC_Invincible");
        // The clink goes to the player's place when there is a player, otherwise to the plume's.
        if (player)
            postAt(*game, kind::ImpactClink, player->polar().first + HALF_TURN, player->radius);
        else
            post(*this, kind::ImpactClink, radius);
        return;
    }
    countKill(*game, PlumeCounter);
    attachSound(*this, "Plant/NPC_Pop");
    if (player)
        player->killReward();
    // Takes no contact during its first bloated updates; see UNTOUCHABLE_FRAMES.
    collidable = false;
    bloatFrames = 0;
    state = Bloated;
    setAnimation(bloatAnim);
}

// ---------------------------------------------------------------- Temper

Temper::Temper(Session* owner, float angle) : Thing(owner)
{
    kind = kind::Temper;
    const Animation* sprout = game->findAnimation("plant/temper_sprout");
    riseAnim = game->findAnimation("plant/temper_rise");
    spinAnim = game->findAnimation("plant/temper_spin");
    fireAnim = game->findAnimation("plant/temper_fire");
    deathAnim = game->findAnimation("plant/temper_death");
    stand(*this, angle, game->planetRadius());
    setAnimation(sprout);
    stepAnimation(0.f);
    // The hit shape is the orbiting body's, taken from the spin animation's first frame.
    const float h = (spinAnim && !spinAnim->frames.empty())
                        ? static_cast<float>(spinAnim->frames.front().size.y)
                        : frameHeight();
    // A 40 px spin frame gives an 8 px hit size sitting 30 px low.
    hitSize = h / TEMPER_HIT;
    hitOffset = -TEMPER_SINK * h;
    if (variedSizes(*game)) {
        const float f = randomSizeFactor(*game);
        sprite.setScale(f, f);
    }
    sprite.scale(-1.f, 1.f);
    // Each temper draws its orbit height, direction and a speed of 5 to 25 degrees per second.
    lowOrbit = game->randomness().coin.flip();
    clockwise = game->randomness().coin.flip();
    std::uniform_real_distribution<float> orbitSpeed(TEMPER_SPEED_MIN, TEMPER_SPEED_MAX);
    speed = orbitSpeed(game->randomness().world);
}

void Temper::update(float dt)
{
    stepAnimation(dt);
    switch (state) {
    case Sprouting:
        hitOffset += passDuration(anim) * dt * frameHeight();
        if (onLastFrame(*this)) {
            state = Rising;
            setAnimation(riseAnim);
        }
        break;
    case Rising:
        rise(dt);
        break;
    case Circling:
        circle(dt);
        break;
    case Firing:
        burst(dt);
        break;
    default:
        break;
    }
}

void Temper::rise(float dt)
{
    move(0.f, RISE_SPEED * dt);
    const float s = variedSizes(*game) ? randomSizeFactor(*game) : 1.f;
    const float target = game->planetRadius() + (lowOrbit ? LOW_ORBIT : HIGH_ORBIT) * s;
    if (radius >= target) {
        float angle = polar().first - HALF_TURN;
        float orbit = target;
        setPolar(angle, orbit);
        move(0.f, 0.f);
        setAnimation(spinAnim);
        state = Circling;
    }
}

void Temper::circle(float dt)
{
    timer += dt;
    // After 5.1 s of circling it fires; a high orbit winds up at 0.2 speed.
    if (timer >= CIRCLE_TIME) {
        timer = 0.f;
        state = Firing;
        setAnimation(fireAnim);
        if (!lowOrbit)
            animSpeed = SLOW_WIND_UP;
        return;
    }
    // fired lets one shot out per pass of frame 5, however many updates that frame lasts; leaving
    // the frame re-arms it.
    if (frame == SHOT_FRAME) {
        if (!fired) {
            post(*this, kind::ProjectileTemper, radius - SHOT_DROP, this);
            fired = true;
        }
    } else {
        fired = false;
    }
    // A high orbit moves at three quarters of the speed: 20 degrees per second becomes 15.
    move(dt * speed * (clockwise ? 1.f : -1.f) * (lowOrbit ? 1.f : HIGH_ORBIT_PACE), 0.f);
}

void Temper::burst(float dt)
{
    timer += dt;
    // Back to circling with the timer at zero, so the next burst is 5.1 s away.
    if (onLastFrame(*this)) {
        timer = 0.f;
        setAnimation(spinAnim);
        state = Circling;
    } else if (frame >= 1 && timer >= BURST_INTERVAL) {
        animSpeed = 1.0;
        timer = 0.f;
        post(*this, kind::ProjectileTemper, radius - SHOT_DROP);
    }
}

void Temper::pop()
{
    animSpeed = 1.0;
    countKill(*game, TemperCounter);
    Thing::pop();
}
