#pragma once
// Pictures drawn by rule rather than by hand: the planet, the cloud rings, sky clouds and the moon.
#include "tools/artgen/Canvas.h"

#include <string>

// A disc of exactly `radius` px centred in the canvas; keys: rim, grass, dark grass, soil, deep
// soil, core, pebble, root (8). `craters` hollows (with lit rims) are scattered inside.
void drawPlanet(Canvas& canvas, float radius, int seed, const std::string& keys, int craters);
// Translucent puffs between two radii round the canvas centre; keys: core, edge.
void drawCloudRing(Canvas& canvas, float inner, float outer, int count, int seed, const std::string& keys);
// One cloud filling the canvas; keys: body, lit top, shaded base.
void drawCloud(Canvas& canvas, int seed, const std::string& keys);
// A lit disc with craters; keys: light, mid, shade, crater.
void drawMoonBall(Canvas& canvas, float radius, int seed, const std::string& keys);
