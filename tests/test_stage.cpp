// The stage: the largest whole scale of 320 x 180 that fits, centred on whole pixels.
#include "session/Stage.h"

#include <gtest/gtest.h>

#include <string>

TEST(Stage, WholeScaleCentredInEveryWindowShape)
{
    struct Case {
        float width, height, scale, left, top;
    };
    const Case cases[] = {
        {960, 540, 3, 0, 0},       {1920, 1080, 6, 0, 0},   {3840, 2160, 12, 0, 0},  // 16:9
        {1280, 800, 4, 0, 40},     {1920, 1200, 6, 0, 60},                            // 16:10
        {1024, 768, 3, 32, 114},   {1600, 1200, 5, 0, 150},                           // 4:3
        {1366, 768, 4, 43, 24},    {2560, 1080, 6, 320, 0},                           // odd and wide
        {300, 100, 1, -10, -40},   // smaller than the stage: scale 1, cut at the edges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Stage stage = stageFor(sf::Vector2f(c.width, c.height));
        EXPECT_EQ(stage.scale, c.scale);
        EXPECT_EQ(stage.origin, sf::Vector2f(c.left, c.top));
        const sf::Vector2f far = stage.at(Stage::WIDTH, Stage::HEIGHT);
        if (c.scale > 1) {
            EXPECT_LE(far.x, c.width);
            EXPECT_LE(far.y, c.height);
        }
    }
}
