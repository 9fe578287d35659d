#pragma once
// The interface's own pixel font: glyphs written as '#' grids in content/ui/font.txt, cap
// height 7, descenders below, variable widths, one column between letters.
#include "tools/uigen/GridBook.h"

#include <string>

class PixelFont {
public:
    bool load(const std::string& path);
    int textWidth(const std::string& text) const;
    int lineHeight() const { return height_; }
    // The text's ink in one colour, on a transparent picture lineHeight() tall.
    Img render(const std::string& text, sf::Color colour) const;

private:
    const Grid* glyph(char ch) const;
    GridBook book_;
    int height_ = 9;
};
