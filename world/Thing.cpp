#include "world/Thing.h"

#include "assets/Animation.h"
#include "world/Session.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

namespace {
constexpr float ANGLE_OFFSET = 90.f;       // rotation = polar angle + 90
constexpr float HALF_TURN = 360.f;
constexpr float ANGULAR_HIT_SCALE = 0.45f; // degrees of rim per unit of hit size
}

namespace {
std::atomic<uint64_t> serialsGiven{0};
}

Thing::Thing(Session* owner) : game(owner), serial(++serialsGiven) {}

Thing::~Thing()
{
    // A sound may outlive its emitter (a pop as the plant vanishes); it stays where it was.
    if (game)
        game->orphanSounds(this);
}

void Thing::setPolar(float& angle, float& newRadius)
{
    radius = newRadius;
    sprite.setRotation(angle - ANGLE_OFFSET);
    const float rad = angle * DEG_TO_RAD;
    sprite.setPosition(PLANET_CENTRE_X + radius * std::cos(rad), PLANET_CENTRE_Y + radius * std::sin(rad));
}

void Thing::pop()
{
    if (game) {
        game->attachSound("Plant/NPC_Pop", this, "", nullptr);
        game->onKill();
    }
    if (!deathAnim) {
        removed = true;
    } else if (!dying) {
        collidable = false;
        dying = true;
        animTime = 0.0;
        frame = 0;
    }
}

void Thing::die()
{
    if (!deathAnim) {
        removed = true;
    } else if (!dying) {
        collidable = false;
        dying = true;
        animTime = 0.0;
        frame = 0;
    }
}

void Thing::update(float dt) { stepAnimation(dt); }

float Thing::angularVelocity() { return 0.f; }

void Thing::updateDying(float dt)
{
    if (!deathAnim) {
        removed = true;
        return;
    }
    stepDeath(dt);
}

void Thing::placeSprite()
{
    const float theta = (sprite.getRotation() - ANGLE_OFFSET) * DEG_TO_RAD;
    sprite.setPosition(PLANET_CENTRE_X + radius * std::cos(theta), PLANET_CENTRE_Y + radius * std::sin(theta));
}

void Thing::move(float dAngle, float dRadius)
{
    sprite.setRotation(sprite.getRotation() + dAngle);
    radius += dRadius;
    placeSprite();
}

PolarPair Thing::polar() const { return {sprite.getRotation() - ANGLE_OFFSET, radius}; }

void Thing::setPolarFrom(PolarPair pair) { setPolar(pair.first, pair.second); }

void Thing::setAnimation(const Animation* next, std::function<void()> onEnd)
{
    onAnimEnd = nullptr;
    if (next != anim) {
        if (!next)
            return;
        anim = next;
        looping = next->loop;
        animTime = 0.0;
        frame = 0;
    }
    if (next && onEnd)
        onAnimEnd = std::move(onEnd);
}

void Thing::setAnimationNamed(const std::string& name, std::function<void()> onEnd)
{
    setAnimation(game ? game->findAnimation(name) : nullptr, std::move(onEnd));
}

uint32_t Thing::countFromFirstOfKind() const
{
    if (!game)
        return 0;
    const auto& list = game->worldObjects();
    // Every object's kind is one bit and the list is sorted by kind, so the first of ours is found
    // by halving: each crowding plant asks every frame, and a scan made a crowd cost its square.
    if (kind != 0 && (kind & (kind - 1)) == 0) {
        const auto first = std::lower_bound(list.begin(), list.end(), kind,
                                            [](const std::unique_ptr<Thing>& entry, Kind k) { return entry->kind < k; });
        return first != list.end() && (*first)->kind == kind ? static_cast<uint32_t>(list.end() - first) : 0;
    }
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && (list[i]->kind & kind))
            return static_cast<uint32_t>(list.size() - i);
    return 0;
}

void Thing::showFrame(const Animation& animation)
{
    if (animation.frames.empty())
        return;
    const AnimationFrame& shown = animation.frames[std::min<size_t>(frame, animation.frames.size() - 1)];
    // The frame's own size, which a session without a window knows too (it has no textures).
    if (shown.texture)
        sprite.setTexture(*shown.texture);
    // The frame's place on its texture (an atlas page), at the frame's own size.
    sprite.setTextureRect(sf::IntRect(shown.area.left, shown.area.top, static_cast<int>(shown.size.x),
                                      static_cast<int>(shown.size.y)));
    sprite.setOrigin(static_cast<float>(shown.size.x) / 2.f, static_cast<float>(shown.size.y) / 2.f);
}

bool Thing::walkFrames(const Animation& animation, float dt)
{
    if (frame >= animation.frames.size())
        frame = 0;
    animTime += dt;
    for (;;) {
        const double duration = animation.frames[frame].duration / animSpeed;
        if (animTime < duration)
            return false;
        if (frame + 1 >= animation.frames.size())
            return true;  // at most one end per step
        animTime -= duration;
        ++frame;
    }
}

void Thing::stepAnimation(float dt)
{
    if (!anim || anim->frames.empty())
        return;
    if (walkFrames(*anim, dt)) {
        if (looping) {
            animTime -= anim->frames[frame].duration / animSpeed;
            frame = 0;
        }
        if (onAnimEnd) {
            // The callback may set another animation (and clear or replace this very callback),
            // so it runs from a copy; a one-shot end callback is spent before it runs.
            std::function<void()> callback = onAnimEnd;
            if (!looping)
                onAnimEnd = nullptr;
            callback();
        }
    }
    if (anim)
        showFrame(*anim);
}

void Thing::stepDeath(float dt)
{
    if (!deathAnim || deathAnim->frames.empty()) {
        removed = true;
        return;
    }
    if (walkFrames(*deathAnim, dt))
        removed = true;  // the death stays on its last frame
    showFrame(*deathAnim);
}

float Thing::frameHeight() const { return static_cast<float>(sprite.getTextureRect().height); }

bool touches(const Thing& a, const Thing& b)
{
    float d = (a.sprite.getRotation() - ANGLE_OFFSET) - (b.sprite.getRotation() - ANGLE_OFFSET);
    if (d < 0.f)
        d += HALF_TURN;
    else if (d > HALF_TURN)
        d -= HALF_TURN;
    const float w = a.hitSize + b.hitSize;
    const float reach = ANGULAR_HIT_SCALE * w;
    const bool angular = reach >= d || reach >= HALF_TURN - d;
    const bool radial = std::fabs(a.radius - (b.radius + b.hitOffset)) <= w;
    return angular && radial;
}

float randomSizeFactor(Session& game)
{
    return std::uniform_real_distribution<float>(0.5f, 1.25f)(game.randomness().sizes);
}
