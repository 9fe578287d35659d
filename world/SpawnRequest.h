#pragma once
// A request for a new world object: the only way objects and rules create objects.
#include "world/Kinds.h"

class Thing;

struct SpawnRequest {
    Kind kind = 0;
    float angle = 0.f;       // degrees, or the first of two floats
    float value = 0.f;       // radius or extra value; 0 when the request has none
    Kind payload = kind::NoPayload;
    Thing* requester = nullptr;
};
