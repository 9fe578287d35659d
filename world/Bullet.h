#pragma once
// Bullet: the part every projectile shares. The player's collision pass asks any object it
// touches whether it is a bullet and, when it is, tells it that it struck.
#include <vector>

class Thing;

struct Bullet {
    virtual ~Bullet() = default;
    // Called by the player's collision pass when the projectile touches the player without
    // being stomped, before the damage is counted. The projectile decides what striking means
    // for it (usually bursting); it must not add or remove objects of the session's list.
    virtual void hit() = 0;
};

// The child objects (tentacle segments) that collisions visit before their owner, for an object
// of kind TentacleHead; empty for any other object.
std::vector<Thing*> tentacleChildren(Thing* head);
