#pragma once
// What the layout tests share: the window shapes every screen must look right at, and the
// rectangle checks they make.
#include <SFML/Graphics/Rect.hpp>
#include <SFML/System/Vector2.hpp>

#include <string>

namespace layout {
// 16:9 at two scales, 16:10, 4:3 and a 4K desktop.
inline const sf::Vector2u WINDOWS[] = {{960, 540}, {1920, 1080}, {1280, 800}, {1024, 768}, {3840, 2160}};

inline std::string named(sf::Vector2u size) { return std::to_string(size.x) + "x" + std::to_string(size.y); }

// Whether two rectangles share any area.
inline bool meet(const sf::FloatRect& a, const sf::FloatRect& b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

inline bool inside(const sf::FloatRect& inner, const sf::FloatRect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

// What the player sees of a scene rectangle: the scene is shown mirrored left to right.
inline sf::FloatRect seen(const sf::FloatRect& inScene, float sceneWidth)
{
    return {sceneWidth - inScene.left - inScene.width, inScene.top, inScene.width, inScene.height};
}
} // namespace layout
