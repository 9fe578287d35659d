#pragma once
// The stage every screen is laid out on: 320 x 180 logical pixels shown at the largest whole
// scale that fits the window, centred. Whole scales keep every art pixel square and sharp; a
// window of another shape (16:10, 4:3, an odd desktop) gets bands round the stage, where the
// world still shows and full-window backdrops still reach.
#include <SFML/Graphics/Rect.hpp>
#include <SFML/System/Vector2.hpp>

#include <algorithm>
#include <cmath>

struct Stage {
    static constexpr float WIDTH = 320.f, HEIGHT = 180.f;

    float scale = 1.f;             // window pixels per logical pixel: a whole number, at least 1
    sf::Vector2f origin{0.f, 0.f}; // window position of the stage's top-left corner
    sf::Vector2f window{WIDTH, HEIGHT};

    // A logical point, in window pixels.
    sf::Vector2f at(float x, float y) const { return {origin.x + x * scale, origin.y + y * scale}; }
    // A logical rectangle, in window pixels.
    sf::FloatRect rect(float x, float y, float width, float height) const
    {
        return {origin.x + x * scale, origin.y + y * scale, width * scale, height * scale};
    }
    // The whole window, for backdrops that must cover the bands too.
    sf::FloatRect whole() const { return {0.f, 0.f, window.x, window.y}; }
};

inline Stage stageFor(sf::Vector2f window)
{
    Stage stage;
    stage.window = window;
    stage.scale = std::max(1.f, std::floor(std::min(window.x / Stage::WIDTH, window.y / Stage::HEIGHT)));
    stage.origin = {std::floor((window.x - Stage::WIDTH * stage.scale) / 2.f),
                    std::floor((window.y - Stage::HEIGHT * stage.scale) / 2.f)};
    return stage;
}

inline Stage stageFor(sf::Vector2u window)
{
    return stageFor(sf::Vector2f(static_cast<float>(window.x), static_cast<float>(window.y)));
}
