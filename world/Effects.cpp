/*
 * Builds and updates the short-lived effects and sky objects that the session holds as Things.
 * Each effect constructor sets the kind, takes or looks up an animation, places the object by a
 * polar pair and steps the animation by zero so its first frame shows at once. Effects leave by
 * setting removed: from an animation end callback, on the last frame, or when an age or life runs
 * out. The fume draws its scatter from the session's random engines, and the trail and the combo
 * banner read the player's combo count.
 */
#include "world/Effects.h"

#include "assets/Animation.h"
#include "world/Session.h"
#include "world/Player.h"

#include <cstdlib>
#include <random>

namespace {
constexpr float FEET_DROP = 4.f;           // turn and walk dust sit a little lower
constexpr float TRAIL_START_SCALE = 1.1f;
// The trail's scale on each update is this minus its age, so an after-image is gone by 1.125 s at
// the latest.
constexpr float TRAIL_SCALE_BASE = 1.125f;
constexpr float COMBO_RISE_SPEED = 5.f;
constexpr float COMBO_SIDE_OFFSET = 11.f;
constexpr float FUME_SCATTER = 4.125f;
constexpr float FUME_HIT_START = 0.25f;
constexpr float FUME_HIT_SCALE = 0.5f;
constexpr float FUME_HIT_END = 0.8f;       // the fume stops hurting at this part of its life
constexpr float FUME_SPIN = 10.f;
constexpr float FUME_DRIFT_SPEED = 0.7f;
// Clouds drift ten times faster during a hard run; the moon's update does not apply this factor.
constexpr float CLOUD_HARD_FACTOR = 10.f;
constexpr float BIG_CLOUD_SPEED = 1.5f;
constexpr float SMALL_CLOUD_SPEED = 2.5f;
constexpr float MOON_SPEED = -0.25f;

// One uniform draw in [-4.125, 4.125) from the session's fume engine; each call advances that
// engine, so the number and order of calls fix the sequence.
float fumeDraw(Session& game)
{
    std::uniform_real_distribution<float> scatter(-FUME_SCATTER, FUME_SCATTER);
    return scatter(game.randomness().fumeScatter);
}

// Sets the polar place, then moves by zero in both directions, the same two steps as
// creature::stand.
void placeAndStand(Thing& thing, PolarPair place)
{
    thing.setPolarFrom(place);
    thing.move(0.f, 0.f);
}

// Mirrors only when a player is given and its horizontal scale is below 1; the effect's scale is
// set outright to (-1, 1), not multiplied.
void mirrorWith(Thing& thing, const Player* player)
{
    if (player && player->sprite.getScale().x < 1.f)
        thing.sprite.setScale(-1.f, 1.f);
}

// True on the final frame or past it: with eight frames, frame 7 qualifies. Without an animation
// it is false, so such an effect is never removed this way.
bool onLastFrame(const Thing& thing)
{
    return thing.anim && thing.frame + 1 >= thing.anim->frames.size();
}
}

FXDeath::FXDeath(Session* owner, const Animation* animation, PolarPair place, Kind effectKind) : Thing(owner)
{
    kind = effectKind;
    // The end callback removes the effect when its one pass finishes, so it needs no update of its
    // own.
    setAnimation(animation, [this] { removed = true; });
    placeAndStand(*this, place);
    stepAnimation(0.f);
}

FxJump::FxJump(Session* owner, const Animation* animation, PolarPair place, const Player* player) : Thing(owner)
{
    kind = kind::Dust;
    setAnimation(animation, [this] { removed = true; });
    placeAndStand(*this, place);
    mirrorWith(*this, player);
    stepAnimation(0.f);
}

FxTurn::FxTurn(Session* owner, const Animation* animation, PolarPair place, const Player* player) : Thing(owner)
{
    kind = kind::Dust;
    setAnimation(animation);
    // Sits FEET_DROP lower in the second polar value than the given place.
    placeAndStand(*this, {place.first, place.second - FEET_DROP});
    mirrorWith(*this, player);
    stepAnimation(0.f);
}

void FxTurn::update(float dt)
{
    stepAnimation(dt);
    if (onLastFrame(*this))
        removed = true;
}

FxWalk::FxWalk(Session* owner, const Animation* animation, PolarPair place, const Player* player)
    : FxTurn(owner, animation, place, player)
{
    // Only the kind differs from the turn dust; placement, mirroring and last-frame removal are
    // FxTurn's.
    kind = kind::WalkDust;
}

FXGlass::FXGlass(Session* owner, PolarPair place) : Thing(owner)
{
    kind = kind::Glass;
    // A coin flip picks the big or the medium shrapnel animation.
    setAnimationNamed(!game->randomness().coin.flip() ? "fx/shrapnel_big" : "fx/shrapnel_med");
    placeAndStand(*this, place);
    stepAnimation(0.f);
}

void FXGlass::update(float dt)
{
    stepAnimation(dt);
    age += dt;
    // Removed after LIFE seconds of accumulated time, whatever frame the animation is on.
    if (age >= LIFE)
        removed = true;
}

FXSmash::FXSmash(Session* owner, float angle, bool) : Thing(owner)
{
    kind = kind::Smash;
    setAnimationNamed("projectile/drill_wave");
    // The bool argument is not read; the wave sits at the planet's radius with the angle turned by
    // half a turn.
    setPolarAt(angle + 180.f, owner->planetRadius());
    stepAnimation(0.f);
}

void FXSmash::update(float dt)
{
    stepAnimation(dt);
    age += dt;
    if (age >= LIFE)
        removed = true;
}

FXTrail::FXTrail(Session* owner, const Player* player, float time) : Thing(owner), runTime(time)
{
    kind = kind::Trail;
    // Without a player the combo stays 0, so the trail is removed on its first update.
    if (player) {
        combo = static_cast<float>(player->combo.get());
        if (const sf::Texture* texture = player->sprite.getTexture()) {
            sprite.setTexture(*texture);
            sprite.setTextureRect(player->sprite.getTextureRect());
            sprite.setOrigin(player->sprite.getOrigin());
        }
        const PolarPair at = player->polar();
        placeAndStand(*this, {at.first - 180.f, at.second});
        const float facing = player->sprite.getScale().x < 0.f ? -1.f : 1.f;
        sprite.setScale(facing * TRAIL_START_SCALE, TRAIL_START_SCALE);
    }
}

void FXTrail::update(float dt)
{
    age += dt;
    // Shrinks one unit of scale per second of age and keeps the mirrored sign. Combo 20 gives a
    // life of 20 × 0.0125 = 0.25 s, ending at scale 0.875.
    const float scale = TRAIL_SCALE_BASE - age;
    const float facing = sprite.getScale().x < 0.f ? -1.f : 1.f;
    sprite.setScale(facing * scale, scale);
    if (age >= combo * LIFE_PER_COMBO || scale <= 0.f)
        removed = true;
}

char FXCombo::letterFor(uint32_t combo)
{
    // The combo in steps of five picks the character: below 60 it advances one code per step from
    // a base, from 60 on it cycles through five codes from a second base. Combo 62 gives k = 12
    // and the offset 12 % 5 = 2.
    const uint32_t k = combo / 5;
    if (combo < 60)
        return static_cast<char>(0x60 + k);
    return static_cast<char>(0x65 + (k % 5));
}

FXCombo::FXCombo(Session* owner) : Thing(owner)
{
    kind = kind::ComboBanner;
    const Player* player = owner ? owner->findPlayer() : nullptr;
    const uint32_t combo = player ? player->combo.get() : 0;
    setAnimationNamed(std::string("fx/combo_") + letterFor(combo), [this] { removed = true; });
    // The animation slows from full speed towards 0.12 as the combo grows, reaching it at 100.
    // Combo 50: k = 10, t = 0.5, speed 0.5 + 0.06 = 0.56.
    const float t = std::min(static_cast<float>(combo / 5) / 20.f, 1.f);
    animSpeed = (1.f - t) + 0.12f * t;
    stepAnimation(0.f);
}

void FXCombo::update(float dt)
{
    // Removed at once without a session, or when the session reports the current animation as its
    // fallback.
    if (!game || game->isFallback(anim)) {
        removed = true;
        return;
    }
    stepAnimation(dt);
    // The banner climbs 5 units a second from -2.5 and is placed again each frame beside the
    // player, COMBO_SIDE_OFFSET degrees along.
    rise += COMBO_RISE_SPEED * dt;
    if (const Player* player = game->findPlayer()) {
        const PolarPair at = player->polar();
        setPolarAt(at.first + COMBO_SIDE_OFFSET, at.second + rise);
    }
}

FxPlumeDeath::FxPlumeDeath(Session* owner, const Animation* animation, PolarPair place) : Thing(owner)
{
    kind = kind::PlumeDeath;
    setAnimation(animation);
    placeAndStand(*this, place);
    stepAnimation(0.f);
}

void FxPlumeDeath::update(float dt)
{
    stepAnimation(dt);
    if (onLastFrame(*this))
        removed = true;
}

FxFume::FxFume(Session* owner, const Animation* animation, PolarPair place) : Thing(owner)
{
    kind = kind::Fume;
    // Drift is drawn first and the two scatter offsets after it, all from the same engine in that
    // order.
    drift = fumeDraw(*owner);
    setPolarFrom(place);
    const float a = fumeDraw(*owner);
    const float b = fumeDraw(*owner);
    move(a, b);
    setAnimation(animation);
    stepAnimation(0.f);
    hitSize = frameHeight() * FUME_HIT_START;
    collidable = true;
    stompProof = true;
    const float level = owner->modeLevel();
    // Levels above 2 multiply the life: level 3 gives 18 s, lower levels 6 s.
    life = BASE_LIFE * (level > 2.f ? level : 1.f);
}

void FxFume::update(float dt)
{
    stepAnimation(0.f);  // the fume keeps its first frame
    age += dt;
    // The scale falls linearly from 1 at birth to 0.25 at the end of life; halfway it is 0.625.
    const float s = ((life - age) / life) * 0.75f + 0.25f;
    sprite.setScale(s, s);
    const float f = age / life;
    spin += drift * FUME_SPIN * dt;
    // Up to 80% of life the hit size falls from 0.4 of the frame height (f = 0: (1 - 0.2) × 0.5)
    // to about 0.047 at f = 0.8 ((1/3.4 - 0.2) × 0.5); after that it is 0 and the fume cannot
    // hurt.
    hitSize = f <= FUME_HIT_END ? frameHeight() * FUME_HIT_SCALE * (1.f / ((1.f - f) + 4.f * f) - 0.2f) : 0.f;
    // The drift's sign sets the direction of both movement components, and the shrinking scale
    // slows the fume as it fades.
    float v = dt * drift * s * FUME_DRIFT_SPEED;
    move(v, v);
    if (age >= life)
        removed = true;
}

Cloud::Cloud(Session* owner, float angle, float radiusIn, const Picture& picture, Kind variant) : Thing(owner)
{
    kind = variant;
    show(sprite, picture, true);
    const sf::Vector2u size = picture.getSize();
    // Centres the origin on the picture.
    sprite.setOrigin(size.x / 2.f, size.y / 2.f);
    setPolar(angle, radiusIn);
}

void Cloud::update(float dt)
{
    const float hard = game && game->hardRun() ? CLOUD_HARD_FACTOR : 1.f;
    // Big clouds drift at 1.5 a second, any other kind at 2.5.
    move(hard * (kind == kind::CloudBig ? BIG_CLOUD_SPEED : SMALL_CLOUD_SPEED) * dt, 0.f);
    // The scale is set to mirrored on every update.
    sprite.setScale(-1.f, 1.f);
}

Moon::Moon(Session* owner, float angle, float radiusIn, const Picture& picture)
    : Cloud(owner, angle, radiusIn, picture, kind::Moon)
{
}

// The moon moves the other way at a fixed pace, without the hard-run factor and without touching
// its scale.
void Moon::update(float dt) { move(MOON_SPEED * dt, 0.f); }
