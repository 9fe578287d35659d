#pragma once
// Picture: one fixed picture of the game (a button, a bar, a portrait, a cloud). It holds its
// texture when the session is drawn; in a session without a window it holds nothing at all, since
// making even an empty texture needs a display, and whatever shows it shows nothing.
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Texture.hpp>

#include <memory>
#include <string>

class Picture {
public:
    // Reads the file into a texture. A failure is reported by the graphics library and leaves
    // the picture empty (0 x 0), as a texture that failed to load would be.
    void load(const std::string& path);
    void load(const sf::Image& image);
    // Null without a window.
    const sf::Texture* texture() const { return made.get(); }
    sf::Vector2u getSize() const { return made ? made->getSize() : sf::Vector2u(); }

private:
    std::unique_ptr<sf::Texture> made;
};

// Shows `picture` on `sprite` (its whole area when `resetRect`); a picture without a texture
// leaves the sprite as it is.
void show(sf::Sprite& sprite, const Picture& picture, bool resetRect = false);
