// Pixel font loading and lettering.
#include "tools/uigen/PixelFont.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace {
constexpr int LETTER_GAP = 1;
}

// Glyph grids of any height are accepted; height_ becomes the row count of the tallest glyph, but
// never less than its starting 9, so render() pictures are at least 9 tall.
bool PixelFont::load(const std::string& path) {
    if (!loadGridBook(path, book_)) return false;
    for (const auto& entry : book_.grids) height_ = std::max(height_, static_cast<int>(entry.second.size()));
    return true;
}

// A space is looked up under the key "space"; any character without a grid stops the tool.
const Grid* PixelFont::glyph(char ch) const {
    std::string key = ch == ' ' ? std::string("space") : std::string(1, ch);
    auto it = book_.grids.find(key);
    if (it == book_.grids.end()) {
        std::cerr << "uigen: the pixel font has no glyph for '" << ch << "'\n";
        std::exit(1);
    }
    return &it->second;
}

static int gridWidth(const Grid& g) {
    size_t w = 0;
    for (const std::string& row : g) w = std::max(w, row.size());
    return static_cast<int>(w);
}

// Each glyph counts its widest row plus the gap, and the trailing gap is taken off: widths 5 and 4
// give 5 + 1 + 4 + 1 − 1 = 10, and empty text gives 0.
int PixelFont::textWidth(const std::string& text) const {
    int w = 0;
    for (char ch : text) w += gridWidth(*glyph(ch)) + LETTER_GAP;
    return std::max(0, w - LETTER_GAP);
}

Img PixelFont::render(const std::string& text, sf::Color colour) const {
    Img img = blank(textWidth(text), height_);
    int x = 0;
    for (char ch : text) {
        const Grid& g = *glyph(ch);
        for (size_t y = 0; y < g.size(); ++y)
            for (size_t i = 0; i < g[y].size(); ++i)
                if (g[y][i] == '#') put(img, x + static_cast<int>(i), static_cast<int>(y), colour);
        x += gridWidth(g) + LETTER_GAP;
    }
    return img;
}
