// The sprite batch draws what the sprites drawn one by one draw, pixel for pixel: turned,
// mirrored, scaled, at fractional places, overlapping, and with another texture in between.
#include "session/Hud.h"
#include "session/SpriteBatch.h"

#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A page of half-transparent, everywhere different pixels, as an atlas page of frames.
sf::Texture patternedPage(unsigned size, sf::Uint8 blue)
{
    // Red is x * 9 and green y * 5, wrapped to 8 bits; 9 and 5 are odd, so every column on the
    // page gets its own red and every row its own green. Alpha is 0 where (x + y) % 4 == 0 and
    // otherwise 160 + (x * y) % 96, between 160 and 255, e.g. 162 at (1, 2).
    sf::Image image;
    image.create(size, size);
    for (unsigned x = 0; x < size; ++x)
        for (unsigned y = 0; y < size; ++y)
            image.setPixel(x, y, sf::Color(static_cast<sf::Uint8>(x * 9), static_cast<sf::Uint8>(y * 5), blue,
                                           static_cast<sf::Uint8>((x + y) % 4 == 0 ? 0 : 160 + (x * y) % 96)));
    sf::Texture texture;
    texture.loadFromImage(image);
    return texture;
}

// One sprite of the scene. page indexes pages, frame is the sub-rectangle of that page, and extra
// and flip go unchanged to both drawTurned and SpriteBatch::add.
struct Placed {
    int page;
    sf::IntRect frame;
    sf::Vector2f position;
    float rotation, extra;
    sf::Vector2f scale;
    bool flip;
};

}  // namespace

TEST(SpriteBatchDrawing, DrawsTheSamePixelsAsEverySpriteDrawnAlone)
{
    sf::Texture pages[2] = {patternedPage(64, 40), patternedPage(32, 200)};
    const Placed placed[] = {
        {0, {1, 1, 24, 24}, {40.f, 30.f}, 0.f, 0.f, {1.f, 1.f}, false},
        {0, {27, 1, 24, 32}, {52.3f, 41.7f}, 33.3f, 0.f, {1.f, 1.f}, false},
        {0, {1, 35, 12, 12}, {60.5f, 60.5f}, 271.f, 45.f, {-1.f, 1.f}, false},  // turned and mirrored
        {1, {2, 2, 16, 16}, {48.f, 36.f}, 180.f, 0.f, {2.5f, 2.5f}, false},     // another page in between
        {0, {14, 35, 30, 20}, {70.25f, 50.75f}, 90.f, 180.f, {0.75f, 1.3f}, true},
        {0, {40, 40, 8, 8}, {20.1f, 80.9f}, 359.9f, 0.f, {3.f, -2.f}, false},
        {0, {1, 1, 24, 24}, {44.f, 34.f}, 12.f, 7.f, {1.f, 1.f}, true},         // over the first one
    };
    // Draws the same scene either through the batch or one sprite at a time with drawTurned. flush
    // runs in both cases, with nothing queued in the unbatched one.
    auto render = [&](bool batched) {
        sf::RenderTexture target;
        EXPECT_TRUE(target.create(120, 110));
        target.clear(sf::Color(24, 24, 56));
        SpriteBatch batch(target);
        for (const Placed& p : placed) {
            sf::Sprite sprite(pages[p.page], p.frame);
            sprite.setOrigin(static_cast<float>(p.frame.width) / 2.f, static_cast<float>(p.frame.height) / 2.f);
            sprite.setPosition(p.position);
            sprite.setRotation(p.rotation);
            sprite.setScale(p.scale);
            // The tint is below full alpha, so the batch must carry each sprite's colour as well
            // as its texture coordinates.
            sprite.setColor(sf::Color(255, 255, 255, 230));
            if (batched)
                batch.add(sprite, sf::RenderStates::Default, p.extra, p.flip);
            else
                drawTurned(target, sprite, p.extra, sf::RenderStates::Default, p.flip);
        }
        batch.flush();
        target.display();
        return target.getTexture().copyToImage();
    };
    const sf::Image alone = render(false), batched = render(true);
    // Pixels are RGBA at 4 bytes each: 120 x 110 x 4 = 52800.
    const size_t bytes = 120 * 110 * 4;
    size_t differing = 0;
    // Counts whole pixels that differ in any of their four bytes.
    for (size_t i = 0; i < bytes; i += 4)
        differing += !std::equal(alone.getPixelsPtr() + i, alone.getPixelsPtr() + i + 4, batched.getPixelsPtr() + i);
    EXPECT_EQ(differing, 0u);
    // The scene must not be one flat colour, or two blank images would also match.
    EXPECT_FALSE(std::all_of(alone.getPixelsPtr(), alone.getPixelsPtr() + bytes,
                             [&](sf::Uint8 b) { return b == alone.getPixelsPtr()[0]; }));
}
