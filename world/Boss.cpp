/*
 * Implements the boss fight's parts as ordinary world objects: the nut, its brambles, root and
 * vine heads with their stems, the tentacle heads with the segment chains they own, the rising
 * dollies and a shell. The nut asks for its entourage through the session's spawn queue on its
 * first update. Dependent parts check boss::present every frame and die once the nut is gone. A
 * vine head lays stems as it moves and, when it rests, kills every stem and asks for a successor.
 * A tentacle head builds, steps and kills its own chain outside the session's list, and regrows it
 * each time it has sunk back to the ground.
 */
#include "world/Boss.h"

#include "world/Session.h"
#include "world/Player.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {
constexpr float HALF_TURN = 180.f;
constexpr float FULL_TURN = 360.f;
constexpr float QUARTER_TURN = 90.f;
constexpr float RAD_TO_DEG = 57.2958f;
constexpr float PI_APPROX = 3.14159f;  // turns atan2 results into degrees (with HALF_TURN)

// Hit shapes and heights, in frame heights.
constexpr float NUT_HIT = 2.25f;
constexpr float NUT_HEIGHT = 0.9f;       // the nut's centre floats its height / 0.9 up...
constexpr float NUT_SINK = 10.f;         // ...less this
constexpr float BRAMBLE_HIT = 2.25f;
constexpr float BRAMBLE_SINK = 10.f;
constexpr float ROOT_HIT = 2.25f;
constexpr float ROOT_SINK = 5.f;
constexpr float VINE_HEAD_HIT = 2.6f;
constexpr float STEM_HIT = 2.125f;
constexpr float SEGMENT_HIT = 4.1f;
constexpr float TENTACLE_HEAD_HIT = 2.75f;
constexpr float DOLLY_HIT = 2.475f;
constexpr float SHELL_HIT = 2.1f;

const char* const POP_SOUND = "Plant/NPC_Pop";
const char* const INVINCIBLE_SOUND = "Plant/NPC_Invincible";

// Brought into [-180, 180] by one turn either way.
float wrapHalf(float degrees)
{
    // Only one turn is added or taken away, so the result lies in range only for inputs within
    // [-540, 540]: 270 becomes -90 and -200 becomes 160.
    if (degrees > HALF_TURN)
        return degrees - FULL_TURN;
    if (degrees < -HALF_TURN)
        return degrees + FULL_TURN;
    return degrees;
}

// Upright at polar angle angle - 180 (setPolar, then a zero move that recomputes the place).
void stand(Thing& thing, float angle, float radius)
{
    thing.setPolar(angle, radius);
    thing.move(0.f, 0.f);
}

// Every part-to-part spawn in this file goes through here. Without a session the request is
// dropped. The payload defaults to NoPayload, and only vine heads pass Acorn, which picks the
// right lean.
void ask(Session* game, Kind what, float angle, float value, Kind payload = kind::NoPayload)
{
    if (!game)
        return;
    SpawnRequest request;
    request.kind = what;
    request.angle = angle;
    request.value = value;
    request.payload = payload;
    game->spawn(request);
}

void playOnce(Session* game, const char* name)
{
    if (game)
        game->playSound(name);
}

// A null session counts as no nut, so parts that check this die.
bool nutPresent(const Session* game) { return game && boss::present(*game, kind::BossNut); }
} // namespace

namespace boss {
bool present(const Session& game, Kind mask)
{
    // A part whose nut was removed earlier in this pass must not wait a frame for the list's
    // compaction: removed entries no longer count.
    for (const auto& entry : game.worldObjects())
        if (entry && !entry->removed && (entry->kind & mask))
            return true;
    return false;
}
} // namespace boss

// ---------------------------------------------------------------- BossNut

BossNut::BossNut(Session* owner, float angle) : Thing(owner)
{
    // The frame height is read only after the idle animation is set and stepped to its first
    // frame, so the hit size and height come from that frame.
    kind = kind::BossNut;
    idleAnim = game->findAnimation("plant/boss/headcase_big_idle");
    openAnim = game->findAnimation("plant/boss/headcase_big_open");
    openIdleAnim = game->findAnimation("plant/boss/headcase_big_open_idle");
    setAnimation(idleAnim);
    stepAnimation(0.f);
    const float h = frameHeight();
    hitSize = h / NUT_HIT;
    // The 180 added here cancels stand's -180, so the nut stands at `angle`. With a frame height
    // of 90 its centre sits at 100 + R - 10 = R + 90.
    stand(*this, angle + HALF_TURN, h / NUT_HEIGHT + game->planetRadius() - NUT_SINK);
}

void BossNut::update(float dt)
{
    // The entourage is requested on the first update, when the nut's polar place is known. The
    // else-if keeps the opening clock still on that frame.
    if (!spawned) {
        spawned = true;
        const float theta = polar().first;
        const float R = game->planetRadius();
        // Brambles stand at their angle - 180, so these land at 17, 34 and 51 degrees either side
        // of the nut.
        for (int i = 1; i <= BRAMBLES_PER_SIDE; ++i) {
            ask(game, kind::Bramble, theta + BRAMBLE_STEP * static_cast<float>(i) + HALF_TURN, R);
            ask(game, kind::Bramble, theta - BRAMBLE_STEP * static_cast<float>(i) + HALF_TURN, R);
        }
        // BossRoot adds 180 and stand takes 180 away, so the root stands at theta + 360, the nut's
        // own direction.
        ask(game, kind::BossRoot, theta + FULL_TURN, R);
        ask(game, kind::BossVineHead, theta - VINE_OFFSET + HALF_TURN, R, kind::NoPayload);  // leans left
        ask(game, kind::BossVineHead, theta + VINE_OFFSET + HALF_TURN, R, kind::Acorn);      // leans right
    } else if (state == Closed) {
        timer += dt;
        // On opening it also asks for a cactus. The open animation plays once and then hands over
        // to the looping open idle. The open hit size is a fixed number rather than one derived
        // from a frame.
        if (timer >= OPEN_AFTER) {
            cactusStep();
            state = Open;
            setAnimation(openAnim, [this] { setAnimation(openIdleAnim); });
            hitSize = OPEN_HIT_SIZE;
            timer = 0.f;
        }
    }
    stepAnimation(dt);
    // The cactus clock runs in every state. cactusStep resets it only when it actually asks, so
    // while the cap holds it retries on every update once 5 s have passed.
    cactusTimer += dt;
    if (cactusTimer >= CACTUS_INTERVAL)
        cactusStep();
}

void BossNut::cactusStep()
{
    // Cacti stand together in the list (it is sorted by kind): count the run from the first.
    const auto& list = game->worldObjects();
    // Only the first contiguous run is counted, and a null entry ends it. With the limit at 5, six
    // or more cacti in the run block a new one.
    uint32_t inRow = 0;
    bool started = false;
    for (const auto& entry : list) {
        const bool cactus = entry && entry->kind == kind::Cactus;
        if (cactus) {
            started = true;
            ++inRow;
        } else if (started) {
            break;
        }
    }
    if (inRow > CACTUS_LIMIT)
        return;
    // The offset is uniform within 30 degrees either side of the nut. The request carries the
    // nut's own radius as its value.
    std::uniform_real_distribution<float> spread(-CACTUS_SPREAD, CACTUS_SPREAD);
    const float d = spread(game->randomness().world);
    ask(game, kind::Cactus, polar().first + d + HALF_TURN, radius);
    cactusTimer = 0.f;
}

void BossNut::close()
{
    // The hit size goes back to the idle frame's size, and the opening clock restarts from 0.
    state = Closed;
    setAnimation(idleAnim);
    stepAnimation(0.f);
    hitSize = frameHeight() / NUT_HIT;
    timer = 0.f;
}

void BossNut::pop()
{
    // A dying or removed nut ignores stomps, so its death is counted once.
    if (removed || dying)
        return;
    if (state == Open) {
        health -= 1;
        // Health starts at 4: the first three open hits leave it alive, and the fourth takes it
        // from 1 to 0.
        if (health == 0) {
            game->onKill();
            playOnce(game, POP_SOUND);
            game->shake();
            die();
            return;
        }
        game->shake();
    } else if (Player* player = game->findPlayer()) {
        if (player->combo > CLOSED_COMBO_CAP)
            player->combo = CLOSED_COMBO_CAP;
    }
    playOnce(game, INVINCIBLE_SOUND);
    close();
}

// ---------------------------------------------------------------- Bramble

Bramble::Bramble(Session* owner, float angle) : Thing(owner)
{
    kind = kind::Bramble;
    stompProof = true;
    // sprouting is cleared by the sprout animation's completion callback.
    setAnimation(game->findAnimation("plant/boss/snare_sprout"), [this] { sprouting = false; });
    stepAnimation(0.f);
    const float h = frameHeight();
    // The hit shape starts one frame height down and rises by dt / 0.56 of a frame height per
    // update until the callback clears sprouting. After 0.28 s the offset is -h/2.
    stand(*this, angle, h * 0.5f + game->planetRadius() - BRAMBLE_SINK);
    hitSize = h / BRAMBLE_HIT;
    hitOffset = -h;
}

void Bramble::update(float dt)
{
    stepAnimation(dt);
    if (sprouting)
        hitOffset += (dt / SPROUT_TIME) * frameHeight();
    if (!nutPresent(game))
        die();
}

// ---------------------------------------------------------------- BossRoot

BossRoot::BossRoot(Session* owner, float angle) : Thing(owner)
{
    kind = kind::BossRoot;
    setAnimation(game->findAnimation("plant/boss/headcase_big_root"));
    stepAnimation(0.f);
    const float h = frameHeight();
    stand(*this, angle + HALF_TURN, h * 0.5f + game->planetRadius() - ROOT_SINK);
    hitSize = h / ROOT_HIT;
    if (!nutPresent(game))
        die();  // came after its nut had gone
}

void BossRoot::update(float dt)
{
    stepAnimation(dt);
    if (!nutPresent(game))
        die();
}

// ---------------------------------------------------------------- BossVineHead

BossVineHead::BossVineHead(Session* owner, float angle, bool lean) : Thing(owner)
{
    kind = kind::BossVineHead;
    stompProof = true;
    setAnimation(game->findAnimation("plant/boss/spearhead_idle"));
    stepAnimation(0.f);
    const float h = frameHeight();
    stand(*this, angle, game->planetRadius() + h);
    baseAngle = angle;
    hitSize = h / VINE_HEAD_HIT;
    leanLeft = lean;
}

void BossVineHead::update(float dt)
{
    if (!nutPresent(game) || game->runState() == SessionState::RunOver) {
        die();
        return;
    }
    timer += dt;
    stepAnimation(dt);
    // The place is taken before any move, so layStems covers exactly this update's travel.
    const PolarPair before = polar();
    switch (state) {
    case Rising: {
        // The heading is (±0.5, 0.5), giving 5 degrees per second sideways and 5 px per second
        // outward. Leaning right, the tilt is -45 + 90 = 45; leaning left, it is -135 + 90 = -45.
        dirX = leanLeft ? -0.5f : 0.5f;
        dirY = 0.5f;
        move(RISE_SPEED * dirX * dt, RISE_SPEED * dirY * dt);
        drawTilt = wrapHalf(-std::atan2(dirY, dirX) * HALF_TURN / PI_APPROX) + QUARTER_TURN;
        layStems(before.first, before.second);
        if (timer >= RISE_TIME) {
            state = Aiming;
            timer = 0.f;
        }
        break;
    }
    case Aiming:
        // Without a player it keeps its last heading.
        if (const Player* player = game->findPlayer()) {
            // The raw differences become the charge direction. Over 0.4 s the charge covers 0.4 ×
            // 1.75 = 70% of the angle gap and 0.4 × 1.1 = 44% of the height gap, as they were
            // measured when aiming ended.
            const float dr = player->radius - radius;
            const float da = wrapHalf(player->polar().first - before.first);
            drawTilt = wrapHalf(-std::atan2(dr, da) * HALF_TURN / PI_APPROX) + QUARTER_TURN;
            dirX = da;
            dirY = dr;
        }
        if (timer >= AIM_TIME) {
            state = Charging;
            timer = 0.f;
            trail = 0.f;
        }
        break;
    // If no player was ever found, dirX keeps the rising heading of ±0.5, whose sign matches the
    // lean, so the head charges along its rise.
    case Charging:
        // It only ever strikes towards its lean; a player behind it is left alone.
        if ((dirX > 0.f && !leanLeft) || (dirX < 0.f && leanLeft)) {
            move(dirX * dt * CHARGE_ANGULAR, dirY * dt * CHARGE_RADIAL);
            layStems(before.first, before.second);
        }
        if (timer >= CHARGE_TIME) {
            state = Resting;
            timer = 0.f;
        }
        break;
    case Resting:
        if (timer >= REST_TIME)
            rest();
        break;
    default:
        break;
    }
}

void BossVineHead::rest()
{
    // Stems are killed in the first contiguous BossStem run. The timer of -100 keeps the Resting
    // check from reaching REST_TIME again should this head be updated again. The successor's
    // request is one full turn from baseAngle, the same direction, and its payload keeps the lean.
    die();
    // Every stem withers with it; the list keeps them together (sorted by kind).
    bool started = false;
    for (const auto& entry : game->worldObjects()) {
        if (entry && entry->kind == kind::BossStem) {
            started = true;
            entry->die();
        } else if (started) {
            break;
        }
    }
    timer = -100.f;
    ask(game, kind::BossVineHead, baseAngle + FULL_TURN, game->planetRadius(),
        leanLeft ? kind::NoPayload : kind::Acorn);
}

// Degrees and pixels are combined into one distance. Stems go at fraction f of this update's
// segment, clamped to 1 so none passes the current place, and 180 is added for BossStem's stand
// offset. For example, a trail of 0.6 plus d ≈ 0.707 gives 1.307: one stem, trail 0.307 and f ≈
// 0.434.
void BossVineHead::layStems(float a0, float r0)
{
    const PolarPair now = polar();
    // The angle step is taken the short way round, so that a path across the top of the planet
    // (where polar angles jump by a turn) lays its stems along the path and not across the planet.
    const float da = wrapHalf(now.first - a0);
    const float dr = now.second - r0;
    const float d = std::hypot(da, dr);
    // The negated test also rejects NaN, returning before the trail changes.
    if (!(d > 0.f))
        return;
    trail += d;
    float f = 0.f;
    while (trail > STEM_SPACING) {
        trail -= STEM_SPACING;
        f = std::min(std::fmod(trail, STEM_SPACING) / d + f, 1.f);
        ask(game, kind::BossStem, a0 + f * da + HALF_TURN, r0 + f * dr);
    }
}

// ---------------------------------------------------------------- BossStem

BossStem::BossStem(Session* owner, PolarPair place) : Thing(owner)
{
    kind = kind::BossStem;
    setAnimation(game->findAnimation("plant/boss/vine_blob"));
    stepAnimation(0.f);
    stand(*this, place.first, place.second);
    hitSize = frameHeight() / STEM_HIT;
}

void BossStem::update(float dt)
{
    stepAnimation(dt);
    if (!nutPresent(game) || game->runState() == SessionState::RunOver)
        die();
}

// ---------------------------------------------------------------- TentacleSegment

TentacleSegment::TentacleSegment(Session* owner, float angle, bool first) : Thing(owner), firstHead(first)
{
    kind = kind::TentacleSegment;
    setAnimation(game->findAnimation("plant/boss/vine_b"));
    deathAnim = game->findAnimation("plant/boss/vine_death_a");
    stepAnimation(0.f);
    stand(*this, angle, game->planetRadius());
    hitSize = frameHeight() / SEGMENT_HIT;
    sprite.scale(-1.f, 1.f);
}

void TentacleSegment::update(float dt)
{
    // buildChain gives link i a timer of -0.165 × i, so the tenth link waits 1.65 s.
    if (timer < 0.f) {
        timer += dt;  // each link starts a little after the one before it
        return;
    }
    stepAnimation(dt);
    step(dt);
}

void TentacleSegment::step(float dt)
{
    switch (state) {
    case Hopping: hop(dt); break;
    case SmallHops: smallHop(dt); break;
    case Rising: rise(dt); break;
    case Sinking: sink(dt); break;
    default: break;
    }
}

void TentacleSegment::hopTo(float height, float dt)
{
    const float side = firstHead ? -1.f : 1.f;
    setPolarAt(polar().first + HALF_TURN, height);
    // The sideways drift is 30 degrees per second, towards smaller angles for the first head's
    // chain.
    move(dt * HOP_DRIFT * side, 0.f);
}

void TentacleSegment::hop(float dt)
{
    stompProof = true;
    timer += dt;
    // The timer wraps by a hop, and the remainder carries into the next state. After the third hop
    // the part moves on to the small hops.
    if (timer >= HOP_TIME) {
        timer -= HOP_TIME;
        if (++hops >= HOPS) {
            state = SmallHops;
            hops = 0;
        }
    }
    const float t = timer;
    const float side = firstHead ? -1.f : 1.f;
    // The height is R + 55 × (1 - arc²): 0 at t = 0, 55 at t = 0.5 and 0 again at t = 1. The tilt
    // is -90 at the top of the arc.
    const float arc = 2.f * t - 1.f;
    drawTilt = std::atan(8.f * t - 4.f) * RAD_TO_DEG * side - QUARTER_TURN;
    hopTo(game->planetRadius() + HOP_HEIGHT * (1.f - arc * arc), dt);
}

void TentacleSegment::smallHop(float dt)
{
    stompProof = true;
    timer += dt;
    if (timer >= SMALL_HOP_TIME) {
        timer -= SMALL_HOP_TIME;
        // The state passes after the fourth small hop. Each small hop peaks at 27.5 when t = 0.25
        // and lands at t = 0.5.
        if (++hops > SMALL_HOPS - 1) {
            state = Rising;
            hops = 0;
            timer = 0.f;  // the hold is timed from zero
        }
    }
    const float t = timer;
    const float arc = 4.f * t - 1.f;
    drawTilt = std::atan(16.f * t - 4.f) * RAD_TO_DEG - QUARTER_TURN;
    hopTo(game->planetRadius() + SMALL_HOP_HEIGHT * (1.f - arc * arc), dt);
}

void TentacleSegment::rise(float dt)
{
    // link recovers the index i that buildChain set. With a frame height of 20, link 3 stops at R
    // + 80 - 48 = R + 32, forming a column below the head.
    const float link = phase / LINK_DELAY;
    const float top = game->planetRadius() + RISE_HEIGHT - link * LINK_OVERLAP * frameHeight();
    if (radius < top) {
        move(0.f, RISE_SPEED * dt);
        return;
    }
    timer += dt;
    if (timer >= HOLD_TIME)
        state = Sinking;
}

// A segment stays in Sinking on the ground until the head replaces the chain.
void TentacleSegment::sink(float dt)
{
    if (radius > game->planetRadius())
        move(0.f, -SINK_SPEED * dt);
}

// ---------------------------------------------------------------- TentacleHead

TentacleHead::TentacleHead(Session* owner, float angle)
    : TentacleSegment(owner, angle, !(owner && boss::present(*owner, kind::TentacleHead)))
{
    // firstHead was set in the initializer: it is true only when no TentacleHead is listed yet as
    // this one is built.
    kind = kind::TentacleHead;
    idleAnim = game->findAnimation("plant/boss/headcase_idle");
    openAnim = game->findAnimation("plant/boss/headcase_open");
    setAnimation(idleAnim);
    stepAnimation(0.f);
    hitSize = frameHeight() / TENTACLE_HEAD_HIT;
    deathAnim = game->findAnimation("plant/boss/headcase_die");
    segments.reserve(CHAIN_LENGTH);
}

void TentacleHead::buildChain()
{
    // Clearing frees the old segments. Each new link starts at the head's place, and the last one
    // gets the chain's end-piece animations.
    segments.clear();
    const PolarPair here = polar();
    for (size_t i = 1; i <= CHAIN_LENGTH; ++i) {
        auto link = std::make_unique<TentacleSegment>(game, here.first + HALF_TURN, firstHead);
        stand(*link, here.first + HALF_TURN, here.second);
        link->phase = LINK_DELAY * static_cast<float>(i);
        link->timer = -LINK_DELAY * static_cast<float>(i);
        if (i == CHAIN_LENGTH) {
            link->setAnimation(game->findAnimation("plant/boss/vine_c"));
            link->deathAnim = game->findAnimation("plant/boss/vine_death_c");
            link->stepAnimation(0.f);
        }
        segments.push_back(std::move(link));
    }
    timer = 0.f;
}

void TentacleHead::update(float dt)
{
    // The first update grows the chain, because the constructor only reserves room for it.
    if (segments.size() < CHAIN_LENGTH)
        buildChain();
    stepAnimation(dt);
    step(dt);
    for (auto& link : segments)
        if (!link->removed)
            link->update(dt);
}

void TentacleHead::rise(float dt)
{
    // The head climbs to R + 80, with no overlap term, and is stompable and open only while
    // holding at the top.
    drawTilt = 0.f;
    if (radius < game->planetRadius() + RISE_HEIGHT) {
        move(0.f, RISE_SPEED * dt);
        return;
    }
    stompProof = false;
    setAnimation(openAnim);
    timer += dt;
    if (timer >= HOLD_TIME) {
        state = Sinking;
        setAnimation(idleAnim);
    }
}

void TentacleHead::sink(float dt)
{
    if (radius > game->planetRadius()) {
        move(0.f, -SINK_SPEED * dt);
        return;
    }
    // The timer is not reset on entering Sinking, so it arrives here at 3.5 s or more, above 2.5.
    // The chain therefore regrows as soon as the head reaches the ground, and buildChain zeroes
    // the timer.
    if (timer > REBUILD_AFTER) {
        // Only ever here, in the head's own update: nobody else is walking the chain now.
        state = Hopping;
        hops = 0;
        buildChain();
    }
}

void TentacleHead::pop()
{
    // Rising covers both the climb and the open hold.
    if (state != Rising || dying || removed)
        return;
    // It dies like the parts that wither, without the pop and the kill step: the stomp's bounce
    // and combo are the reward.
    for (auto& link : segments)
        link->die();
    die();
}

void TentacleHead::updateDying(float dt)
{
    // Links not yet dying are killed, and every link not yet removed steps its own death.
    Thing::updateDying(dt);
    // However the head was killed, its chain goes with it.
    for (auto& link : segments) {
        if (!link->dying && !link->removed)
            link->die();
        if (!link->removed)
            link->updateDying(dt);
    }
}

float TentacleHead::drawRotation() const
{
    // Hopping, the head leads the chain along the ground; risen or sinking it faces straight out
    // with its tilt at 0. This goes by the state: the chain's float phase is always 0 for the head.
    return state < Rising ? drawTilt - HALF_TURN_DRAWN : drawTilt;
}

std::vector<Thing*> TentacleHead::children()
{
    // The pointers stay valid only until the next chain rebuild in update, so callers should not
    // keep them across frames.
    std::vector<Thing*> list;
    list.reserve(segments.size());
    for (auto& link : segments)
        if (!link->removed)
            list.push_back(link.get());
    return list;
}

// ---------------------------------------------------------------- Dolly

Dolly::Dolly(Session* owner, float angle) : Thing(owner)
{
    kind = kind::Dolly;
    // The fall animation is set first to measure the height. The sprout plays next and hands back
    // to fall through its callback.
    const Animation* fall = game->findAnimation("plant/boss/dolly_fall");
    setAnimation(fall);
    stepAnimation(0.f);
    const float h = frameHeight();
    stand(*this, angle + HALF_TURN, game->planetRadius() - h * 0.5f);
    hitSize = h / DOLLY_HIT;
    collidable = true;
    setAnimation(game->findAnimation("plant/boss/dolly_sprout"), [this, fall] { setAnimation(fall); });
    stepAnimation(0.f);
    // The hit shape starts one hit size down and rises at 27 px per second until it reaches 0.
    hitOffset = -hitSize;
    deathAnim = game->findAnimation("plant/boss/dolly_death");
}

void Dolly::update(float dt)
{
    hitOffset = std::min(hitOffset + RISE_SPEED * dt, 0.f);
    // Below level 1.5 it withers once neither a head nor the nut is present. From level 1.5 it
    // keeps rising and goes only beyond 2R + 100, which is 500 when R = 200.
    if (!boss::present(*game, kind::TentacleHead | kind::BossNut) && game->modeLevel() < HARD_LEVEL) {
        die();
        return;
    }
    stepAnimation(dt);
    move(0.f, RISE_SPEED * dt);
    if (radius > 2.f * game->planetRadius() + GONE_ABOVE)
        die();
}

void Dolly::pop()
{
    if (dying || removed)
        return;
    game->shake();
    die();
    playOnce(game, POP_SOUND);
}

// ---------------------------------------------------------------- BossNutShell

BossNutShell::BossNutShell(Session* owner, PolarPair place) : Thing(owner)
{
    kind = kind::BossNutShell;
    idleAnim = game->findAnimation("plant/boss/headcase_idle");
    openAnim = game->findAnimation("plant/boss/headcase_open");
    setAnimation(idleAnim);
    stepAnimation(0.f);
    const float h = frameHeight();
    stand(*this, place.first, place.second + h * 0.5f);
    hitSize = h / SHELL_HIT;
}

void BossNutShell::update(float dt)
{
    stepAnimation(dt);
    if (!nutPresent(game)) {
        die();
        return;
    }
    timer += dt;
    // The timer runs in every state. An open shell stays open until hit. After a hit it closes 0.5
    // s later with collisions restored, then opens 2 s after that.
    if (state == Closed && timer >= OPEN_AFTER) {
        state = Open;
        setAnimation(openAnim);
        timer = 0.f;
    } else if (state == Hit && timer >= CLOSE_AFTER_HIT) {
        state = Closed;
        setAnimation(idleAnim);
        collidable = true;
        timer = 0.f;
    }
}

void BossNutShell::pop()
{
    playOnce(game, INVINCIBLE_SOUND);
    // The sound plays on every stomp, but only an open shell changes state.
    if (state == Open) {
        state = Hit;
        collidable = false;
        timer = 0.f;
    }
}
