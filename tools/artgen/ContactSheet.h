#pragma once
// One overview picture of many animations: each row a label and the frames, enlarged, on the night sky.
#include "tools/artgen/FrameBuilder.h"

#include <SFML/Graphics/Image.hpp>

#include <string>
#include <vector>

struct ContactRow {
    std::string label;
    std::vector<Frame> frames;
    std::string mapName;
    bool loop = true;
};

sf::Image makeContactSheet(const std::vector<ContactRow>& rows, const Palette& palette);

// One frame of each row only (a loop's first, a one-shot's last), side by side in a grid under short labels: every kind at the
// size players see it, to compare silhouettes.
sf::Image makeKindsSheet(const std::vector<ContactRow>& rows, const Palette& palette);

// The sheet in grey levels (perceived brightness): kinds must differ by shape and shade, not hue.
void makeGray(sf::Image& sheet);
