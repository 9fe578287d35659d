#pragma once
// SpriteBatch: world sprites that share a texture (an atlas page) and render states, gathered
// into one vertex array and drawn in one call. Each quad is placed on the CPU with its sprite's
// own transform, the sums SFML does for a lone sprite, so a batch draws the same pixels as the
// sprites drawn one by one in the order they were added.
#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Vertex.hpp>

#include <vector>

class SpriteBatch {
public:
    explicit SpriteBatch(sf::RenderTarget& target) : target(target) {}
    ~SpriteBatch() { flush(); }
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    // Adds `sprite` turned by `extra` more degrees and, with `flip`, mirrored left to right (as
    // drawTurned shows it), with `states` (their texture is the sprite's). A sprite of another
    // texture, blend mode or shader draws what was gathered first.
    void add(const sf::Sprite& sprite, const sf::RenderStates& states, float extra = 0.f, bool flip = false);
    // Draws what was gathered. Before the target's view changes or anything else draws on it.
    void flush();

private:
    sf::RenderTarget& target;
    std::vector<sf::Vertex> vertices;  // two triangles per sprite
    sf::RenderStates gathered;         // texture, blend mode and shader of what is gathered
};
