// The options menu: row navigation, the side pushes, the music switch and leaving with Back.
#include "SessionFixture.h"

#include "app/Display.h"
#include "menus/OptionsMenu.h"

#include <memory>
#include <string>
#include <vector>

namespace {
class OptionsTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        menu = std::make_unique<OptionsMenu>(960, 540, game);
        menu->uiSound = [this](const std::string& name) { sounds.push_back(name); };
    }

    // One frame with the three controls read at these values, as the input poll would.
    void frame(float h, float v, float j, float dt = 0.f)
    {
        game->input.horizontal.read(h);
        game->input.vertical.read(v);
        game->input.jump.read(j);
        menu->update(dt);
    }
    // Press and release.
    void tap(float h, float v, float j)
    {
        frame(h, v, j);
        frame(0.f, 0.f, 0.f);
    }
    void up() { tap(0.f, 1.f, 0.f); }
    void down() { tap(0.f, -1.f, 0.f); }
    void left() { tap(1.f, 0.f, 0.f); }
    void right() { tap(-1.f, 0.f, 0.f); }
    void confirm() { tap(0.f, 0.f, 1.f); }

    std::unique_ptr<OptionsMenu> menu;
    std::vector<std::string> sounds;
};

// The menu with a real window.
class OptionsDrawing : public OptionsTest {
protected:
    bool drawsTheSession() const override { return true; }
};

using Strings = std::vector<std::string>;
}

TEST_F(OptionsTest, UpAndDownWrapAndMoveTheHighlight)
{
    struct Step {
        bool goUp;
        int32_t expected;
    };
    const Step steps[] = {{false, 1}, {false, 2}, {false, 0}, {true, 2}, {true, 1}};
    for (const Step& step : steps) {
        step.goUp ? up() : down();
        ASSERT_EQ(menu->selection, step.expected);
        EXPECT_EQ(menu->fullscreenButton.getTexture(),
                  step.expected == 0 ? menu->fullscreenHoverTexture.texture() : menu->fullscreenTexture.texture());
        EXPECT_EQ(menu->musicButton.getTexture(), step.expected == 1 ? menu->musicHoverTexture.texture() : menu->musicTexture.texture());
        EXPECT_EQ(menu->backButton.getTexture(), step.expected == 2 ? menu->backHoverTexture.texture() : menu->backTexture.texture());
    }
    EXPECT_EQ(sounds, Strings(5, "UI/Move"));
}

TEST_F(OptionsTest, HeldDirectionMovesOnce)
{
    frame(0.f, -1.f, 0.f);
    frame(0.f, -1.f, 0.f);
    frame(0.f, -1.f, 0.f);
    EXPECT_EQ(menu->selection, 1);
}

TEST_F(OptionsTest, RightOnMusicRowTogglesMusicAndAnimatesThatArrow)
{
    down();
    // Let every arrow run to the end of its animation, so a restart shows.
    for (int i = 0; i < 20; ++i)
        frame(0.f, 0.f, 0.f, 0.05f);
    ASSERT_NE(menu->rightArrows[1].frame, 0u);
    sounds.clear();

    right();
    EXPECT_FALSE(game->settings.musicOn);
    EXPECT_EQ(menu->musicBox.getTexture(), menu->boxTexture.texture());
    EXPECT_EQ(menu->rightArrows[1].frame, 0u);
    EXPECT_NE(menu->rightArrows[0].frame, 0u);
    EXPECT_NE(menu->leftArrows[1].frame, 0u);
    EXPECT_EQ(sounds, Strings{"UI/Select"});

    left();
    EXPECT_TRUE(game->settings.musicOn);
    EXPECT_EQ(menu->musicBox.getTexture(), menu->boxCheckedTexture.texture());
    EXPECT_EQ(menu->leftArrows[1].frame, 0u);
    EXPECT_FALSE(menu->done);
}

TEST_F(OptionsTest, SidePushesOnBackOnlyPlaySelect)
{
    up();  // wraps to Back
    ASSERT_EQ(menu->selection, 2);
    sounds.clear();
    const sf::Vector2f cameraTarget = game->camera.moveTarget;

    left();
    right();
    EXPECT_EQ(sounds, (Strings{"UI/Select", "UI/Select"}));
    EXPECT_FALSE(menu->done);
    EXPECT_EQ(menu->selection, 2);
    EXPECT_TRUE(game->settings.musicOn);
    EXPECT_FALSE(game->settings.fullscreen);
    EXPECT_FALSE(game->settings.changed);
    EXPECT_EQ(game->camera.moveTarget, cameraTarget);
}

TEST_F(OptionsTest, MusicSwitchIsSavedOnLeaving)
{
    down();
    confirm();
    EXPECT_FALSE(game->settings.musicOn);
    EXPECT_EQ(game->options.musicVolume, 0);
    {
        SaveData onDisk(folder);
        onDisk.load();
        EXPECT_TRUE(onDisk.musicOn);
    }

    down();
    confirm();
    EXPECT_TRUE(menu->done);
    EXPECT_EQ(menu->selection, 0);
    EXPECT_EQ(menu->fullscreenButton.getTexture(), menu->fullscreenHoverTexture.texture());
    EXPECT_EQ(menu->backButton.getTexture(), menu->backTexture.texture());
    EXPECT_FALSE(game->settings.changed);
    EXPECT_EQ(game->camera.moveTarget, sf::Vector2f(160.f, 0.f));
    SaveData onDisk(folder);
    onDisk.load();
    EXPECT_FALSE(onDisk.musicOn);
}

TEST_F(OptionsTest, LayoutFollowsTheSavedWidthWithoutRounding)
{
    game->settings.windowWidth = 1366;
    game->settings.windowHeight = 768;
    frame(0.f, 0.f, 0.f);
    EXPECT_FLOAT_EQ(menu->layoutScale(), 4.26875f);
    EXPECT_FLOAT_EQ(menu->fullscreenButton.getScale().x, 4.26875f);
    EXPECT_FLOAT_EQ(menu->backButton.getPosition().x, 160.f * 4.26875f);
    EXPECT_FLOAT_EQ(menu->backButton.getPosition().y, 150.f * 4.26875f);
    // The music row's arrows line up under the fullscreen row's.
    EXPECT_FLOAT_EQ(menu->leftArrows[1].sprite.getPosition().x, menu->leftArrows[0].sprite.getPosition().x);
    EXPECT_FLOAT_EQ(menu->rightArrows[1].sprite.getPosition().x, menu->rightArrows[0].sprite.getPosition().x);
}

// The menu asks for the switch; the program re-creates the real window and shows the menu
// again. Switching back and forth must keep a working window, a box that follows the flag, and a
// layout that follows the new size.
TEST_F(OptionsDrawing, FullscreenSwitchedManyTimesKeepsAWorkingWindow)
{
    sf::RenderWindow window(sf::VideoMode(960, 540), "options test");
    for (int i = 1; i <= 4; ++i) {
        confirm();
        ASSERT_TRUE(menu->fullscreenAsked);
        menu->fullscreenAsked = false;
        ASSERT_TRUE(switchFullscreen(window, *game));
        menu->showSettings();
        const bool fullscreen = i % 2 == 1;
        ASSERT_EQ(game->settings.fullscreen, fullscreen);
        EXPECT_TRUE(window.isOpen());
        EXPECT_EQ(window.getSize().x, game->settings.windowWidth);
        EXPECT_EQ(game->canvas->sceneTexture.getSize().x, game->settings.windowWidth);
        EXPECT_EQ(menu->fullscreenBox.getTexture(), fullscreen ? menu->boxCheckedTexture.texture() : menu->boxTexture.texture());
        EXPECT_FLOAT_EQ(menu->layoutScale(), game->settings.windowWidth / 320.f);
        window.clear();
        menu->draw(window);
        window.display();
    }
    EXPECT_EQ(game->settings.windowWidth, 960u);
    EXPECT_TRUE(game->settings.changed);
}
