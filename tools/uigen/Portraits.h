#pragma once
// The nursery's creature portraits: a framed night-sky card with a strip of planet, and the
// creature's own in-play sprite (a chosen frame of its sheet, enlarged by a whole number) on it.
// A redrawn creature therefore redraws its portrait.
#include "tools/uigen/Image.h"

#include <string>

// Names are the file parts of the nursery pictures: acon, scrub, bulb, polyle, temper, plume,
// peash, boss and locked. Reads the sprite sheets (and their timing files) the world art wrote
// into the game folder `gameDir`; stops the tool with one line when one is missing.
Img portrait(const std::string& gameDir, const std::string& name);
