// The pause menu: one move per push, the three choices and the layout scale. What the choices
// lead to is the screen flow's (test_screen_flow.cpp).
#include "LayoutChecks.h"
#include "SessionFixture.h"

#include "menus/NullRenderTarget.h"
#include "menus/OptionsMenu.h"
#include "menus/PauseMenu.h"

#include <memory>
#include <string>
#include <vector>

namespace {
class PauseTest : public SessionTest {
protected:
    void SetUp() override
    {
        // The session is playing when the pause opens, which is the state Resume must return to.
        SessionTest::SetUp();
        game->state = SessionState::Playing;
        // No render target is given: these tests check selection and choices, and the layout tests
        // build their own menus on a NullRenderTarget.
        menu = std::make_unique<PauseMenu>(game, nullptr);
        menu->uiSound = [this](const std::string& name) { sounds.push_back(name); };
        menu->activate();
    }

    // v is the vertical reading, +1 up and -1 down, and j is the confirm reading. update takes no
    // time step.
    void frame(float v, float j = 0.f)
    {
        game->input.vertical.read(v);
        game->input.confirm.read(j);
        menu->update();
    }
    // The press only: after Resume the main loop no longer updates this screen.
    void confirm() { frame(0.f, 1.f); }

    std::unique_ptr<PauseMenu> menu;
    std::vector<std::string> sounds;
};

using Strings = std::vector<std::string>;
}

TEST_F(PauseTest, HeldDirectionMovesOnceUntilItComesBackToRest)
{
    // Three frames at -1 count as one push, moving from Resume (0) to 1.
    frame(-1.f);
    frame(-1.f);
    frame(-1.f);
    EXPECT_EQ(menu->selection, 1);
    frame(0.f);  // the release is a change too, but not a push
    EXPECT_EQ(menu->selection, 1);
    // A new push after the release reaches Quit (2), which shows its hover picture while Resume
    // shows its plain one.
    frame(-1.f);
    EXPECT_EQ(menu->selection, 2);
    EXPECT_EQ(menu->quitButton.getTexture(), menu->quitHoverTexture.texture());
    EXPECT_EQ(menu->resumeButton.getTexture(), menu->resumeTexture.texture());

    // A stick pushed gradually moves on the frame it leaves rest, not while it goes further.
    frame(0.f);
    // From Quit, the first nonzero up reading, 0.3, moves to 1. This is the third Move cue.
    frame(0.3f);
    frame(0.6f);
    frame(1.f);
    EXPECT_EQ(menu->selection, 1);
    EXPECT_EQ(sounds, Strings(3, "UI/Move"));
}

TEST_F(PauseTest, UpFromResumeWrapsToQuit)
{
    // Up from Resume (0) wraps to Quit (2).
    frame(1.f);
    EXPECT_EQ(menu->selection, 2);
}

TEST_F(PauseTest, PausedWorldStandsStillAndEachButtonIsLeftAsTheChoice)
{
    // The first update with the menu active pauses the world and keeps Playing in resumeState.
    frame(0.f);
    EXPECT_EQ(game->state, SessionState::Idle);
    EXPECT_EQ(menu->resumeState, SessionState::Playing) << "what Resume goes back to";
    EXPECT_EQ(menu->choice, PauseMenu::NO_CHOICE);
    confirm();
    EXPECT_EQ(menu->choice, PauseMenu::RESUME);
    EXPECT_TRUE(menu->active);
    EXPECT_EQ(sounds, Strings{"UI/Select"});

    // The zero frame releases the direction before the confirm.
    frame(1.f);  // up wraps to Quit
    frame(0.f);
    confirm();
    EXPECT_EQ(menu->choice, PauseMenu::QUIT);

    frame(1.f);
    frame(0.f);
    confirm();
    EXPECT_EQ(menu->choice, PauseMenu::MENU);
    // Menu puts it to rest: the next pause starts on Resume, and meanwhile it neither freezes
    // the world nor reads input.
    EXPECT_FALSE(menu->active);
    EXPECT_EQ(menu->selection, PauseMenu::RESUME);
    EXPECT_EQ(menu->resumeButton.getTexture(), menu->resumeHoverTexture.texture());
    // The session plays again, yet a confirm leaves the state at Playing, and choice reads
    // NO_CHOICE afterwards.
    game->state = SessionState::Playing;
    confirm();
    EXPECT_EQ(game->state, SessionState::Playing);
    EXPECT_EQ(menu->choice, PauseMenu::NO_CHOICE);
}

TEST_F(PauseTest, PauseUsesWholeStepsButOptionsDoNot)
{
    NullRenderTarget window({1366, 768});
    game->settings.windowWidth = 1366;
    game->settings.windowHeight = 768;
    PauseMenu pause(game, &window);
    pause.activate();
    // 1366 x 768 is 4.27 times the stage, which rounds down to 4. The button is centred at 1366 /
    // 2 = 683.
    EXPECT_FLOAT_EQ(pause.scale, 4.f);
    EXPECT_FLOAT_EQ(pause.menuButton.getScale().x, 4.f);
    EXPECT_FLOAT_EQ(pause.menuButton.getPosition().x, 683.f) << "centred";

    OptionsMenu options(1366, 768, game);
    EXPECT_FLOAT_EQ(options.stage().scale, 4.f);
}

namespace {
using layout::inside;
using layout::meet;
using layout::WINDOWS;
} // namespace

TEST_F(PauseTest, ButtonsStandOnTheStageUnderTheHeadingAtEveryWindowShape)
{
    const sf::FloatRect wholeStage(0.f, 0.f, Stage::WIDTH, Stage::HEIGHT);
    EXPECT_TRUE(inside(PauseMenu::headingBox(), wholeStage));
    // Each button box lies on the stage, clear of the heading and of the button above it.
    for (int i = 0; i < PauseMenu::CHOICE_COUNT; ++i) {
        EXPECT_TRUE(inside(PauseMenu::buttonBox(i), wholeStage)) << i;
        EXPECT_FALSE(meet(PauseMenu::buttonBox(i), PauseMenu::headingBox())) << i;
        if (i > 0) {
            EXPECT_FALSE(meet(PauseMenu::buttonBox(i), PauseMenu::buttonBox(i - 1))) << i;
        }
    }
    for (const sf::Vector2u size : WINDOWS) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        NullRenderTarget window(size);
        PauseMenu pause(game, &window);
        pause.activate();
        const Stage stage = stageFor(size);
        EXPECT_EQ(pause.scale, stage.scale);
        const sf::Sprite* buttons[] = {&pause.resumeButton, &pause.menuButton, &pause.quitButton};
        for (int i = 0; i < PauseMenu::CHOICE_COUNT; ++i) {
            const sf::FloatRect box = PauseMenu::buttonBox(i);
            // Each button stands at the window point of its box's centre, at the same scale as
            // stageFor.
            EXPECT_EQ(buttons[i]->getPosition(), stage.at(box.left + box.width / 2.f, box.top + box.height / 2.f)) << i;
        }
        EXPECT_EQ(pause.heading.getCharacterSize() % 16u, 0u) << "the pixel font's grid";
    }
}

namespace {
class PauseDrawing : public PauseTest {
protected:
    bool drawsTheSession() const override { return true; }
};
}

// Measured: the heading's letters and the buttons' pictures stay in their boxes, and what is drawn dims the world without
// hiding it.
TEST_F(PauseDrawing, HeadingFitsItsBoxAndTheWorldShowsThrough)
{
    for (const sf::Vector2u size : WINDOWS) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        NullRenderTarget window(size);
        PauseMenu pause(game, &window);
        pause.activate();
        const Stage stage = stageFor(size);
        const auto onWindow = [&](sf::FloatRect box) { return stage.rect(box.left, box.top, box.width, box.height); };
        EXPECT_TRUE(inside(pause.heading.getGlobalBounds(), onWindow(PauseMenu::headingBox())));
        const sf::Sprite* buttons[] = {&pause.resumeButton, &pause.menuButton, &pause.quitButton};
        for (int i = 0; i < PauseMenu::CHOICE_COUNT; ++i)
            EXPECT_EQ(buttons[i]->getGlobalBounds(), onWindow(PauseMenu::buttonBox(i))) << i;
    }

    sf::RenderTexture target;
    // A 320 x 180 target is the stage at scale 1, matching the same-size layout target.
    ASSERT_TRUE(target.create(320, 180));
    const sf::Color world(120, 160, 200);
    target.clear(world);
    NullRenderTarget layout({320, 180});
    PauseMenu pause(game, &layout);
    pause.activate();
    pause.draw(target);
    target.display();
    const sf::Color corner = target.getTexture().copyToImage().getPixel(2, 2);
    // With the world's blue at 200, the corner's blue must lie between 80 and 140.
    EXPECT_GT(corner.b, world.b * 0.4f) << "the world is still in sight";
    EXPECT_LT(corner.b, world.b * 0.7f) << "but dimmed under the menu";
}

TEST_F(PauseDrawing, HoverHighlightsAndAClickChooses)
{
    const auto pointAt = [&](const sf::Sprite& button, bool click) {
        const sf::FloatRect bounds = button.getGlobalBounds();
        // The point is at the button's horizontal middle, 2 pixels below its top edge, for a
        // single update.
        game->input.pointer = Pointer{{bounds.left + bounds.width * 0.5f, bounds.top + 2.f}, true, click};
        menu->update();
        game->input.pointer = Pointer{};
    };
    pointAt(menu->quitButton, false);
    EXPECT_EQ(menu->selection, PauseMenu::QUIT);
    EXPECT_EQ(menu->choice, PauseMenu::NO_CHOICE);
    // A click makes the button the choice in the same update.
    pointAt(menu->menuButton, true);
    EXPECT_EQ(menu->choice, PauseMenu::MENU);
}
