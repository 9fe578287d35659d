#include "world/Bullet.h"

// Stand-in until the tentacle head exists: no object owns children yet. The boss code replaces
// this definition with one that lists the head's segments.
std::vector<Thing*> tentacleChildren(Thing*) { return {}; }
