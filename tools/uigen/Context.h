#pragma once
// What every group of the interface generator draws with: sources, palette, fonts, output.
#include "tools/uigen/GridBook.h"
#include "tools/uigen/Output.h"
#include "tools/uigen/PixelFont.h"

#include <string>

struct Context {
    std::string source;  // content/ui/
    Output out;
    Palette palette;
    PixelFont font;
    GridBook logoFont;

    // A grid book of content/ui/, loaded on demand; stops the tool when unreadable.
    GridBook book(const std::string& file) const;
    // A named grid of a book as a picture; stops the tool when the name is missing.
    Img grid(const GridBook& book, const std::string& name) const;
    // Lettering: text in `fill`, outlined in the deep outline colour.
    Img label(const std::string& text, sf::Color fill) const;
};

// The game's name in its big shaded letters (title logo and diorama pieces).
Img logoWord(const Context& ctx, const std::string& word);

void drawButtons(const Context& ctx);
void drawLogo(const Context& ctx);
void drawHud(const Context& ctx);
void drawMenuIcons(const Context& ctx);
void drawCombo(const Context& ctx);
void drawVanity(const Context& ctx);
void drawNursery(const Context& ctx);
void drawLeaderboard(const Context& ctx);
