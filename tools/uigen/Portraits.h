#pragma once
// The nursery's creature portraits, each a 64 x 64 card drawn from outlined shapes.
#include "tools/uigen/Image.h"

#include <string>

// Names are the file parts of the nursery pictures: acon, scrub, bulb, polyle, temper, plume,
// peash, boss and locked.
Img portrait(const std::string& name);
