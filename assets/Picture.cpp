/*
 * Builds the picture's texture from a file or an image, and hands it to a sprite only when a
 * texture exists.
 */
#include "assets/Picture.h"

void Picture::load(const std::string& path)
{
    made = std::make_unique<sf::Texture>();
    made->loadFromFile(path);
}

void Picture::load(const sf::Image& image)
{
    made = std::make_unique<sf::Texture>();
    made->loadFromImage(image);
}

void show(sf::Sprite& sprite, const Picture& picture, bool resetRect)
{
    if (const sf::Texture* texture = picture.texture())
        sprite.setTexture(*texture, resetRect);
}
