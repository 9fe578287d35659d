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
};

sf::Image makeContactSheet(const std::vector<ContactRow>& rows, const Palette& palette);
