/*
 * Gives collisions an object's children, or none when the object is null.
 */
#include "world/Bullet.h"

#include "world/Thing.h"

std::vector<Thing*> tentacleChildren(Thing* thing) { return thing ? thing->children() : std::vector<Thing*>{}; }
