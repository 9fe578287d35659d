// The pause menu: one move per push, the three choices and the layout scale.
#include "SessionFixture.h"

#include "menus/OptionsMenu.h"
#include "menus/PauseMenu.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
class PauseTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        game->state = SessionState::Playing;
        currentScreen = Screen::Pause;
        menu = std::make_unique<PauseMenu>(game, nullptr);
        menu->uiSound = [this](const std::string& name) { sounds.push_back(name); };
        menu->activate();
    }

    void frame(float v, float j = 0.f)
    {
        game->input.vertical.read(v);
        game->input.jump.read(j);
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
    frame(-1.f);
    frame(-1.f);
    frame(-1.f);
    EXPECT_EQ(menu->selection, 1);
    frame(0.f);  // the release is a change too, but not a push
    EXPECT_EQ(menu->selection, 1);
    frame(-1.f);
    EXPECT_EQ(menu->selection, 2);
    EXPECT_EQ(menu->quitButton.getTexture(), &menu->quitHoverTexture);
    EXPECT_EQ(menu->resumeButton.getTexture(), &menu->resumeTexture);

    // A stick pushed gradually moves on the frame it leaves rest, not while it goes further.
    frame(0.f);
    frame(0.3f);
    frame(0.6f);
    frame(1.f);
    EXPECT_EQ(menu->selection, 1);
    EXPECT_EQ(sounds, Strings(3, "UI/Move"));
}

TEST_F(PauseTest, UpFromResumeWrapsToQuit)
{
    frame(1.f);
    EXPECT_EQ(menu->selection, 2);
}

TEST_F(PauseTest, PausedWorldStandsStillAndResumeGoesBackToTheRun)
{
    frame(0.f);
    EXPECT_EQ(game->state, SessionState::Idle);
    confirm();
    EXPECT_EQ(game->state, SessionState::Playing);
    EXPECT_EQ(currentScreen, Screen::Game);
    EXPECT_TRUE(menu->active);
    EXPECT_EQ(sounds, Strings{"UI/Select"});
}

// A pause taken while the run was starting or had just ended resumes to that state: turning
// it into a live run would start play without a player, or revive a finished run.
TEST_F(PauseTest, ResumeReturnsToTheStateTheRunWasIn)
{
    for (SessionState paused : {SessionState::Starting, SessionState::RunOver, SessionState::Playing}) {
        game->state = paused;
        frame(0.f);
        frame(0.f);
        ASSERT_EQ(game->state, SessionState::Idle);
        confirm();
        EXPECT_EQ(game->state, paused);
        frame(0.f);
    }
}

TEST_F(PauseTest, MenuLeavesTheRunSavesAndReturnsToTitleOnArrival)
{
    game->settings.kills[0] = 7;
    game->settings.changed = true;
    frame(-1.f);
    frame(0.f);
    confirm();
    EXPECT_EQ(game->state, SessionState::Idle);
    EXPECT_FALSE(menu->active);
    EXPECT_EQ(menu->selection, 0);
    EXPECT_EQ(menu->resumeButton.getTexture(), &menu->resumeHoverTexture);
    EXPECT_EQ(game->camera.moveTarget, sf::Vector2f(320.f, 180.f));
    EXPECT_FALSE(game->settings.changed);
    SaveData onDisk(folder);
    onDisk.load();
    EXPECT_EQ(onDisk.kills[0], 7u);

    EXPECT_EQ(currentScreen, Screen::Pause);
    ASSERT_TRUE(game->camera.onArrive);
    game->camera.onArrive();
    EXPECT_EQ(currentScreen, Screen::Title);

    // Inactive, the menu no longer freezes the world nor reads input.
    game->state = SessionState::Playing;
    confirm();
    EXPECT_EQ(game->state, SessionState::Playing);
}

// Paused while the run is still starting: its rules thread may still be preparing the mode.
// Going back to the title must not leave it running next to the title's rules.
TEST_F(PauseTest, MenuDuringTheRunStartWaitsForTheRulesThread)
{
    game->state = SessionState::Starting;
    // The thread finishes only once the confirm has begun (its sound plays first), so it is
    // still running when the menu leaves for the title.
    std::atomic<bool> confirming{false}, finished{false};
    menu->uiSound = [&](const std::string& name) { confirming = confirming || name == "UI/Select"; };
    game->rulesThread = std::thread([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!confirming && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        finished = true;
    });
    frame(0.f);
    frame(-1.f);
    frame(0.f);
    confirm();
    EXPECT_FALSE(game->rulesThread.joinable());
    EXPECT_TRUE(finished);
    EXPECT_EQ(game->state, SessionState::Idle);
}

TEST_F(PauseTest, PauseUsesWholeStepsButOptionsDoNot)
{
    sf::RenderWindow window(sf::VideoMode(1366, 768), "pause test");
    game->settings.windowWidth = 1366;
    game->settings.windowHeight = 768;
    PauseMenu pause(game, &window);
    pause.activate();
    EXPECT_FLOAT_EQ(pause.scale, 4.f);
    EXPECT_FLOAT_EQ(pause.menuButton.getScale().x, 4.f);
    EXPECT_EQ(pause.menuButton.getPosition(), window.getDefaultView().getCenter());

    OptionsMenu options(1366, 768, &window, game);
    EXPECT_FLOAT_EQ(options.layoutScale(), 4.26875f);
}
