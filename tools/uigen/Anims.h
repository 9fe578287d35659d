#pragma once
// Frame recipes shared by the HUD and menu animations: flashes, pops, shakes, dissolves.
#include "tools/uigen/Image.h"

#include <vector>

// The picture with every visible pixel white (hit and pick-up flashes).
Img flashed(const Img& img);
// A copy with every other visible pixel cleared (checkerboard), for fading out.
Img dithered(const Img& img, int phase);
// Small bright specks round the centre of a frame of w by h; `spread` grows outwards.
Img sparkles(int w, int h, int spread, int seed);
// Layers b over a (both the same size).
Img over(const Img& a, const Img& b);
