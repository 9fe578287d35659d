#pragma once
// A render target of the window's size that draws nothing: menus lay themselves out from its view
// where nothing is shown (the simulation, the tests without a display).
#include <SFML/Graphics/RenderTarget.hpp>

class NullRenderTarget : public sf::RenderTarget {
public:
    explicit NullRenderTarget(sf::Vector2u size) : size(size) { initialize(); }
    sf::Vector2u getSize() const override { return size; }
    bool setActive(bool) override { return false; }

private:
    sf::Vector2u size;
};
