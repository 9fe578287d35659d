// Each fragment shader, drawn over a one-pixel texture of known colour and read back.
#include "session/Shaders.h"

#include <SFML/Graphics.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {
// Runs one fragment shader over a single pixel. The uniforms callback, when given, sets the
// shader's own inputs, and the sprite's one-pixel texture is bound as "texture". The pixel the
// shader writes into a 1 x 1 render texture is copied back. EXPECT is used rather than ASSERT
// because googletest's ASSERT macros only work in functions returning void, so a failed load or
// target is reported and the helper carries on.
sf::Color throughShader(const char* source, sf::Color in, const std::function<void(sf::Shader&)>& uniforms = {})
{
    sf::Shader shader;
    EXPECT_TRUE(shader.loadFromMemory(source, sf::Shader::Fragment));
    if (uniforms)
        uniforms(shader);
    // CurrentTexture binds whichever texture the drawn sprite carries, here the one-pixel texture
    // built below.
    shader.setUniform("texture", sf::Shader::CurrentTexture);
    sf::Image pixel;
    pixel.create(1, 1, in);
    sf::Texture texture;
    texture.loadFromImage(pixel);
    sf::RenderTexture target;
    EXPECT_TRUE(target.create(1, 1));
    target.clear(sf::Color::Transparent);
    sf::RenderStates states(&shader);
    states.blendMode = sf::BlendNone;  // read back exactly what the shader wrote
    target.draw(sf::Sprite(texture), states);
    // display() completes the drawing into the render texture, and the copy to an image is only
    // taken after it.
    target.display();
    return target.getTexture().copyToImage().getPixel(0, 0);
}

// A slack of 2 per channel absorbs rounding from the shader's float output to 8-bit channels, e.g.
// 255 x 0.5 = 127.5 stored as 127 or 128.
void expectNear(sf::Color actual, int r, int g, int b, int a)
{
    EXPECT_NEAR(actual.r, r, 2);
    EXPECT_NEAR(actual.g, g, 2);
    EXPECT_NEAR(actual.b, b, 2);
    EXPECT_NEAR(actual.a, a, 2);
}
}

TEST(Shaders, FadeScalesAllChannels)
{
    const sf::Color out = throughShader(shaders::FADE, sf::Color(200, 100, 50, 255),
                                        [](sf::Shader& s) { s.setUniform("fade", 0.5f); });
    expectNear(out, 100, 50, 25, 128);
}

TEST(Shaders, SilhouetteTable)
{
    // One colour at three alphas (fully opaque, partly transparent and fully transparent), each
    // with its own expected output.
    expectNear(throughShader(shaders::SILHOUETTE, sf::Color(10, 20, 30, 255)), 128, 128, 46, 255);
    expectNear(throughShader(shaders::SILHOUETTE, sf::Color(10, 20, 30, 100)), 0, 0, 0, 255);
    expectNear(throughShader(shaders::SILHOUETTE, sf::Color(10, 20, 30, 0)), 0, 0, 0, 0);
}

TEST(Shaders, ComboFlashesOnlyFromSix)
{
    const sf::Color in(40, 80, 120, 255);
    expectNear(throughShader(shaders::COMBO, in,
                             [](sf::Shader& s) {
                                 s.setUniform("combo", 5.f);
                                 s.setUniform("time", 1.f);
                             }),
               40, 80, 120, 255);
    // The expected flash is x = |sin(time x 8 x combo)| times three fixed channel factors, with
    // alpha x times the input alpha. Here |sin(4.8)| ≈ 0.996, so red ≈ 0.996 x 0.8 x 255 ≈ 203.
    const float x = std::fabs(std::sin(0.1f * 8.f * 6.f));
    expectNear(throughShader(shaders::COMBO, in,
                             [](sf::Shader& s) {
                                 s.setUniform("combo", 6.f);
                                 s.setUniform("time", 0.1f);
                             }),
               int(std::lround(x * 0.8f * 255)), int(std::lround(x * 0.4471f * 255)),
               int(std::lround(x * 0.231f * 255)), int(std::lround(x * 255)));
}

TEST(Shaders, ComboFlashAlwaysFlashes)
{
    // Combo 2 is below the six that COMBO needs, yet this shader flashes. x = |sin(4)| ≈ 0.757,
    // and the input alpha 128 gives an expected alpha of about 97.
    const float x = std::fabs(std::sin(0.25f * 8.f * 2.f));
    expectNear(throughShader(shaders::COMBO_FLASH, sf::Color(255, 255, 255, 128),
                             [](sf::Shader& s) {
                                 s.setUniform("combo", 2.f);
                                 s.setUniform("time", 0.25f);
                             }),
               int(std::lround(x * 0.8f * 255)), int(std::lround(x * 0.4471f * 255)),
               int(std::lround(x * 0.231f * 255)), int(std::lround(x * 128)));
}

TEST(Shaders, OpaqueLumaKeepsOnlySolidPixels)
{
    // Below full alpha the colour passes through unchanged but alpha drops to 0.
    expectNear(throughShader(shaders::OPAQUE_LUMA, sf::Color(51, 102, 153, 200)), 51, 102, 153, 0);
    // alpha = (0.2 + 0.4 + 0.6) / 3 + 0.29 = 0.69
    expectNear(throughShader(shaders::OPAQUE_LUMA, sf::Color(51, 102, 153, 255)), 51, 102, 153, 176);
}
