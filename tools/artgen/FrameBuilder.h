#pragma once
// Turns an animation recipe into frames of palette keys, and frames into RGBA sprite sheets.
#include "tools/artgen/ArtSource.h"
#include "tools/artgen/Palette.h"

#include <SFML/Graphics/Image.hpp>

#include <string>
#include <vector>

struct Frame {
    int width = 0, height = 0;
    std::string keys;   // palette keys, row by row
    float alpha = 1.f;  // multiplies every pixel's alpha
    double duration = 0;
};

// Builds every frame of `spec`; on an error prints "path:line: message" and returns false.
bool buildFrames(const ArtSource& source, const Palette& palette, const AnimSpec& spec,
                 std::vector<Frame>& out);

// The frames side by side, coloured through the recolour map `mapName` (empty: none).
sf::Image renderSheet(const std::vector<Frame>& frames, const Palette& palette, const std::string& mapName);

// The timing file text: one duration per line, then "noloop" for non-looping animations.
std::string timingText(const std::vector<Frame>& frames, bool loop);
