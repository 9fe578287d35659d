#pragma once
// What the text menus (options, controls, the quit question) share: a column of rows in logical
// 320 x 180 pixels drawn on the stage (session/Stage.h), in the game's font, with the highlighted row on a
// bar. The rows' areas come from the numbers alone, so a session without a window (which cannot
// measure text) still knows where the mouse points.
#include "platform/Gamepads.h"
#include "platform/Options.h"
#include "session/Stage.h"
#include "world/Controls.h"

#include <SFML/Graphics.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace menutext {
constexpr float TEXT_SIZE = 8.f;       // logical pixels of a row's letters
constexpr float HEADING_SIZE = 12.f;
const sf::Color TEXT(232, 236, 240);
const sf::Color DIM(148, 156, 170);
const sf::Color HIGHLIGHT(255, 205, 117);       // the palette's yellow
const sf::Color BAR(41, 54, 111, 235);          // navy, the highlighted row
const sf::Color PANEL(26, 28, 44, 200);         // the deep outline colour, see-through
const sf::Color PANEL_SOLID(26, 28, 44, 255);   // over other buttons, which must not show through
const sf::Color PANEL_EDGE(142, 209, 219, 255);  // light blue, as the save notice

// What the menus call a controller button (SDL's game-controller numbering, as the options
// keep it): the names printed on the player's kind of pad; others by their file name.
inline std::string padButtonLabel(int button, PadFamily family = PadFamily::Xbox)
{
    constexpr int NAMED = 15;
    static const char* const LABELS[][NAMED] = {
        {"A", "B", "X", "Y", "Back", "Guide", "Start", "Left stick", "Right stick", "LB", "RB", "D-pad up",
         "D-pad down", "D-pad left", "D-pad right"},
        {"Cross", "Circle", "Square", "Triangle", "Share", "PS", "Options", "L3", "R3", "L1", "R1", "D-pad up",
         "D-pad down", "D-pad left", "D-pad right"},
        {"B", "A", "Y", "X", "-", "Home", "+", "Left stick", "Right stick", "L", "R", "D-pad up", "D-pad down",
         "D-pad left", "D-pad right"},
    };
    if (button >= 0 && button < NAMED)
        return LABELS[static_cast<int>(family)][button];
    return buttonName(button);
}

// A column of equal rows.
struct Rows {
    float left, width, top, step;
    int count;
    sf::FloatRect rect(int row, const Stage& stage) const { return stage.rect(left, top + step * row, width, step); }
    // The row under `point` (window pixels), or -1.
    int at(sf::Vector2f point, const Stage& stage) const
    {
        for (int row = 0; row < count; ++row)
            if (rect(row, stage).contains(point))
                return row;
        return -1;
    }
    // Moves `selection` onto the row the pointer moved over or clicked, calling `moved` when it
    // changes. Returns that row, or -1 when the pointer did nothing over a row.
    template <class Moved>
    int follow(const Pointer& pointer, const Stage& stage, int32_t& selection, Moved moved) const
    {
        const int row = pointer.moved || pointer.clicked ? at(pointer.position, stage) : -1;
        if (row >= 0 && row != selection) {
            selection = row;
            moved();
        }
        return row;
    }
};

// Sets `text` to `value` in `font` at logical `size`, placed with its left (align 0), middle (0.5)
// or right (1) at `x` and its middle at `y` (window pixels). Measures: only with a window.
inline void place(sf::Text& text, const sf::Font& font, const std::string& value, float size, float s,
                  sf::Vector2f at, float align, sf::Color colour)
{
    text.setFont(font);
    text.setString(sf::String::fromUtf8(value.begin(), value.end()));
    text.setCharacterSize(static_cast<unsigned>(size * s + 0.5f));
    text.setFillColor(colour);
    const sf::FloatRect bounds = text.getLocalBounds();
    text.setOrigin(bounds.left + bounds.width * align, bounds.top + bounds.height * 0.5f);
    text.setPosition(std::round(at.x), std::round(at.y));
}

// The panel behind a column of rows, with a one-pixel (scaled) edge.
inline void drawPanel(sf::RenderTarget& target, sf::FloatRect area, float s, sf::Color fill = PANEL)
{
    sf::RectangleShape panel({area.width, area.height});
    panel.setPosition(area.left, area.top);
    panel.setFillColor(fill);
    panel.setOutlineColor(PANEL_EDGE);
    panel.setOutlineThickness(std::max(1.f, std::floor(s * 0.5f)));
    target.draw(panel);
}

inline void drawBar(sf::RenderTarget& target, sf::FloatRect area)
{
    sf::RectangleShape bar({area.width, area.height});
    bar.setPosition(area.left, area.top);
    bar.setFillColor(BAR);
    target.draw(bar);
}
} // namespace menutext
