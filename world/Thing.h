#pragma once
// Thing: the base of every object that lives in the world of a run. It places the object on
// the round planet in polar coordinates, plays its frame animation, runs its death and carries
// the kind bit by which the session, the collision rules and the spawn requests tell objects apart.
#include "world/Kinds.h"

#include <SFML/Graphics/Sprite.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct Animation;
class Session;

// The fixed centre of the planet in world pixels.
constexpr float PLANET_CENTRE_X = 160.f;
constexpr float PLANET_CENTRE_Y = 180.f;
// Degrees to radians, as a 32-bit float, exactly as every placement uses it.
constexpr float DEG_TO_RAD = 0.0174533f;

using PolarPair = std::pair<float, float>;  // (angle in degrees, radius in pixels)

class Thing {
public:
    explicit Thing(Session* game = nullptr);
    virtual ~Thing();
    Thing(const Thing&) = delete;
    Thing& operator=(const Thing&) = delete;

    // Virtual slots, in this order.

    // Sets the radius, sets the rotation to angle - 90 and puts the sprite at polar angle
    // `angle` with its head towards the centre. The next move(), even by zero, recomputes the
    // position from the rotation and so stands the object upright at polar angle angle - 180.
    virtual void setPolar(float& angle, float& radius);
    // The object is killed by a stomp or a rule: attached "Plant/NPC_Pop", the session's kill
    // step, then the death animation (or removal when there is none). Dying objects are not
    // restarted, but the sound and the kill count happen again.
    virtual void pop();
    // Called once per frame while the object is neither dying nor removed. The base plays the
    // current animation; every class calls it from its own update.
    virtual void update(float dt);
    // Speed along the rim in degrees per second; the camera leans with it. Base: 0.
    virtual float angularVelocity();
    // Called once per frame instead of update() while dying: plays the death animation once
    // and sets `removed` when it ends (at once when there is none).
    virtual void updateDying(float dt);

    // Extra rotation the session adds while drawing this object (spins and headings). Base: 0.
    virtual float drawRotation() const { return 0.f; }
    // Objects this one owns outside the session's list (a tentacle's segments): the player's
    // contacts visit them and the session draws them just before the owner. Base: none.
    virtual std::vector<Thing*> children() { return {}; }

    // Moves along the rim by dAngle degrees (wrapped) and outward by dRadius pixels.
    void move(float dAngle, float dRadius);
    // (polar angle, radius) = (rotation - 90, radius), not wrapped.
    PolarPair polar() const;
    void setPolarFrom(PolarPair pair);
    void setPolarAt(float angle, float radius) { setPolar(angle, radius); }
    // Makes `anim` current (restarting it only when it differs) and stores onEnd.
    void setAnimation(const Animation* anim, std::function<void()> onEnd = {});
    void setAnimationNamed(const std::string& name, std::function<void()> onEnd = {});
    // Entries of the session's list from the first one sharing a bit with this kind to the end.
    uint32_t countFromFirstOfKind() const;

    // The animation step (the base update) and the death step, callable from subclasses.
    void stepAnimation(float dt);
    void stepDeath(float dt);
    // Starts the death without the pop sound and without the kill step.
    void die();
    // Height of the current frame's texture, the unit of most hit shapes.
    float frameHeight() const;
    float rotation() const { return sprite.getRotation(); }

    std::function<void()> onAnimEnd;
    bool dying = false;
    double animTime = 0.0;
    const Animation* anim = nullptr;
    const Animation* deathAnim = nullptr;
    uint32_t frame = 0;
    double animSpeed = 1.0;
    float radius = 0.f;
    float hitOffset = 0.f;
    Kind kind = 0;
    float hitSize = 0.f;
    bool collidable = true;
    bool stompProof = false;
    Session* game = nullptr;
    // Tells objects apart over time, where an address can't: an object made as another goes
    // (a tentacle's rebuilt chain) may take the very memory of the one before it.
    const uint64_t serial;
    bool looping = true;
    bool removed = false;
    sf::Sprite sprite;

private:
    // Advances through the frames by dt; true when the last frame's time ran out in this step.
    bool walkFrames(const Animation& animation, float dt);
    void showFrame(const Animation& animation);
    void placeSprite();
};

// The player A touches B: angular and radial tests (only B's hitOffset counts).
bool touches(const Thing& a, const Thing& b);

// A uniform factor in [0.5, 1.25) from the session's size engine.
float randomSizeFactor(Session& game);
