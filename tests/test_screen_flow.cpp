// The screen flow: what each menu's choice leads to, the pause and the way back from a run, and
// what only the program may do (switch the window, quit) coming back as a request.
#include "test_player_world.h"

#include "menus/ControlsPage.h"
#include "menus/LeaderboardScreen.h"
#include "menus/Nursery.h"
#include "menus/OptionsMenu.h"
#include "menus/PauseMenu.h"
#include "menus/QuitDialog.h"
#include "menus/NullRenderTarget.h"
#include "menus/ScreenFlow.h"
#include "menus/TitleMenu.h"

#include <atomic>
#include <chrono>
#include <thread>

class FlowTest : public PlayerWorld {
protected:
    void SetUp() override
    {
        PlayerWorld::SetUp();
        game().resetCamera();
        flow = std::make_unique<ScreenFlow>(game(), target);
    }
    void TearDown() override
    {
        flow.reset();
        PlayerWorld::TearDown();
    }

    // One frame of the flow with these keys held (a key event is reported for the frame).
    ScreenFlow::Request frame(std::set<sf::Keyboard::Key> keys = {})
    {
        held = std::move(keys);
        game().input.keyboardActivity = true;
        return flow->update(DT);
    }
    ScreenFlow::Request press(sf::Keyboard::Key key)
    {
        const ScreenFlow::Request request = frame({key});
        frame();
        return request;
    }
    // On the pause screen of a run in `state`, as Escape would leave it.
    void pauseRun(SessionState state)
    {
        flow->pause->activate();
        game().state = state;
        flow->screen = Screen::Pause;
        frame();
    }

    NullRenderTarget target{{960, 540}};
    std::unique_ptr<ScreenFlow> flow;
};

// A pause taken while the run was starting or had just ended resumes to that state: turning it
// into a live run would start play without a player, or revive a finished run.
TEST_F(FlowTest, ResumeGoesBackToTheRunInTheStateItWasIn)
{
    for (SessionState paused : {SessionState::Starting, SessionState::RunOver, SessionState::Playing}) {
        pauseRun(paused);
        EXPECT_EQ(game().state, SessionState::Idle) << "the paused world stands still";
        press(sf::Keyboard::Return);
        EXPECT_EQ(game().state, paused);
        EXPECT_EQ(flow->screen, Screen::Game);
    }
}

TEST_F(FlowTest, MenuFromThePauseSavesAndShowsTheTitleWhenTheCameraArrives)
{
    pauseRun(SessionState::Playing);
    game().settings.kills[0] = 7;
    game().settings.changed = true;
    press(sf::Keyboard::Down);
    press(sf::Keyboard::Return);
    EXPECT_EQ(game().state, SessionState::Idle);
    EXPECT_FALSE(flow->pause->active);
    EXPECT_FALSE(game().settings.changed);
    SaveData onDisk(folder);
    onDisk.load();
    EXPECT_EQ(onDisk.kills[0], 7u);
    EXPECT_EQ(game().camera.moveTarget, sf::Vector2f(PLANET_CENTRE_X + 160.f, PLANET_CENTRE_Y));

    EXPECT_EQ(flow->screen, Screen::Pause) << "the buttons stay until the camera arrives";
    game().camera.update(1.f);
    EXPECT_EQ(flow->screen, Screen::Title);
}

// Paused while the run is still starting: its rules thread may still be preparing the mode.
// Going back to the title must not leave it running next to the title's rules.
TEST_F(FlowTest, LeavingDuringTheRunStartWaitsForTheRulesThread)
{
    pauseRun(SessionState::Starting);
    // The thread finishes only once the leaving has begun, so it is still running when it starts.
    std::atomic<bool> leaving{false}, finished{false};
    game().rulesThread = std::thread([&] {
        while (!leaving)
            std::this_thread::yield();
        finished = true;
    });
    leaving = true;
    flow->leaveRun();
    EXPECT_FALSE(game().rulesThread.joinable());
    EXPECT_TRUE(finished);
    EXPECT_EQ(game().state, SessionState::Idle);
}

TEST_F(FlowTest, QuitAndTheFullscreenSwitchAreAskedOfTheProgram)
{
    game().state = SessionState::Idle;
    flow->screen = Screen::Title;
    flow->title->selection = TitleMenu::QuitButton;
    EXPECT_EQ(press(sf::Keyboard::Return), ScreenFlow::Request::Quit);

    pauseRun(SessionState::Playing);
    press(sf::Keyboard::Up);  // wraps to Quit
    EXPECT_EQ(press(sf::Keyboard::Return), ScreenFlow::Request::Quit);

    flow->screen = Screen::Options;
    EXPECT_EQ(press(sf::Keyboard::Return), ScreenFlow::Request::SwitchFullscreen);
    EXPECT_FALSE(game().settings.fullscreen) << "the program switches; the menu only asks";
    EXPECT_EQ(flow->screen, Screen::Options);
}

TEST_F(FlowTest, TheScreensTheTitleOpensLeadBackToIt)
{
    game().state = SessionState::Idle;
    game().settings.unlocks = 1;
    game().settings.bestiaryAlert = game().settings.newAlert = true;
    flow->screen = Screen::Title;
    flow->title->selection = TitleMenu::NurseryButton;
    press(sf::Keyboard::Return);
    EXPECT_EQ(flow->screen, Screen::Nursery);
    EXPECT_FALSE(game().settings.bestiaryAlert || game().settings.newAlert) << "opening it clears the alerts";
    press(sf::Keyboard::Return);
    EXPECT_EQ(flow->screen, Screen::Nursery) << "until the camera arrives";
    frame();
    game().camera.update(1.f);
    frame();
    EXPECT_EQ(flow->screen, Screen::Title);

    flow->title->selection = TitleMenu::OptionsButton;
    press(sf::Keyboard::Return);
    EXPECT_EQ(flow->screen, Screen::Options);
    press(sf::Keyboard::Up);  // wraps to Back
    press(sf::Keyboard::Return);
    EXPECT_EQ(flow->screen, Screen::Title) << "at once, while the camera swings back";

    flow->title->selection = TitleMenu::Start;
    frame({sf::Keyboard::Return});
    EXPECT_EQ(flow->screen, Screen::Game);
    EXPECT_EQ(game().state, SessionState::Starting);
    EXPECT_TRUE(flow->pause->active);
    game().rulesThread.join();
}

TEST_F(FlowTest, WithTheOnlineServiceThePanelOpensTheLeaderboardAndTheOverlayPauses)
{
    flow.reset();
    SessionOnline online(game(), folder);
    flow = std::make_unique<ScreenFlow>(game(), target);

    flow->screen = Screen::Game;
    game().state = SessionState::Playing;
    online.service.postOverlayActivated(true);
    online.service.runCallbacks();
    EXPECT_EQ(flow->screen, Screen::Pause);

    flow->screen = Screen::Game;
    game().state = SessionState::RunOver;
    game().gameOverTimer = 10.f;
    game().gameOverChoice = 2;
    frame({sf::Keyboard::Return});
    EXPECT_EQ(flow->screen, Screen::Leaderboard);
    EXPECT_EQ(flow->leaderboard->view, 0);
    frame();
    press(sf::Keyboard::Return);
    EXPECT_EQ(flow->screen, Screen::Game) << "back to the panel it was opened from";
    EXPECT_EQ(game().state, SessionState::RunOver);
}

// Escape goes back one screen from every screen; the quit question takes Escape as "no".
TEST_F(FlowTest, EscapeGoesBackOneScreen)
{
    struct Case {
        Screen from;
        Screen to;
    };
    const Case cases[] = {
        {Screen::Title, Screen::QuitConfirm}, {Screen::QuitConfirm, Screen::Title},
        {Screen::Options, Screen::Title},     {Screen::Controls, Screen::Options},
        {Screen::Leaderboard, Screen::Title},
    };
    for (const Case& c : cases) {
        game().state = SessionState::Idle;
        flow->screen = c.from;
        frame();
        EXPECT_EQ(press(sf::Keyboard::Escape), ScreenFlow::Request::None);
        EXPECT_EQ(flow->screen, c.to) << "from screen " << static_cast<int>(c.from);
    }

    // The nursery leaves once the camera is back at the title.
    flow->screen = Screen::Nursery;
    press(sf::Keyboard::Escape);
    game().camera.update(1.f);
    frame();
    EXPECT_EQ(flow->screen, Screen::Title);

    // The pause goes back to the run, and the Escape still held does not pause it again.
    pauseRun(SessionState::Playing);
    frame({sf::Keyboard::Escape});
    EXPECT_EQ(flow->screen, Screen::Game);
    frame({sf::Keyboard::Escape});
    EXPECT_EQ(flow->screen, Screen::Game);
    frame();
    press(sf::Keyboard::Escape);
    EXPECT_EQ(flow->screen, Screen::Pause);
}

TEST_F(FlowTest, TheQuitQuestionQuitsOnlyOnYes)
{
    game().state = SessionState::Idle;
    flow->screen = Screen::Title;
    press(sf::Keyboard::Escape);
    ASSERT_EQ(flow->screen, Screen::QuitConfirm);
    EXPECT_EQ(flow->quitDialog->selection, QuitDialog::NO) << "it opens on No";
    EXPECT_EQ(press(sf::Keyboard::Return), ScreenFlow::Request::None);
    EXPECT_EQ(flow->screen, Screen::Title);

    press(sf::Keyboard::Escape);
    press(sf::Keyboard::Up);
    EXPECT_EQ(press(sf::Keyboard::Return), ScreenFlow::Request::Quit);
}

TEST_F(FlowTest, OptionsOpenTheControlsPageAndPassTheWindowRequestsOn)
{
    game().state = SessionState::Idle;
    flow->screen = Screen::Options;
    flow->options->selection = OptionsMenu::CONTROLS_ROW;
    press(sf::Keyboard::Return);
    EXPECT_EQ(flow->screen, Screen::Controls);
    press(sf::Keyboard::Escape);
    EXPECT_EQ(flow->screen, Screen::Options);

    flow->options->selection = OptionsMenu::SCALE_ROW;
    EXPECT_EQ(frame({sf::Keyboard::Right}), ScreenFlow::Request::ResizeWindow);
    EXPECT_EQ(flow->requestedWindowScale, 4u);
    frame();
    flow->options->selection = OptionsMenu::VSYNC_ROW;
    EXPECT_EQ(frame({sf::Keyboard::Left}), ScreenFlow::Request::ApplyVerticalSync);
    EXPECT_FALSE(game().options.verticalSync);
}

// The prompts name the bound key, or the pad's button once a pad was used, and follow a rebinding.
TEST_F(FlowTest, PromptsNameTheBoundKeyOrButtonAndFollowRebinding)
{
    game().state = SessionState::Idle;
    flow->screen = Screen::Title;
    EXPECT_EQ(flow->promptLine(), "Return confirm    Escape back");
    game().options.bindKey(Action::Confirm, sf::Keyboard::E);
    EXPECT_EQ(flow->promptLine(), "E confirm    Escape back");
    game().input.padUsedLast = true;
    EXPECT_EQ(flow->promptLine(), "A confirm    B back");
    game().options.bindButton(Action::Confirm, 2);
    EXPECT_EQ(flow->promptLine(), "X confirm    B back");
    game().input.padUsedLast = false;

    flow->screen = Screen::Game;
    game().state = SessionState::Playing;
    game().runTime = 1.f;
    game().options.bindKey(Action::Jump, sf::Keyboard::K);
    EXPECT_EQ(flow->promptLine(), "Left/Right run    K jump    Down drill");
    game().runTime = ScreenFlow::RUN_PROMPT_TIME;
    EXPECT_EQ(flow->promptLine(), "") << "only the opening seconds";
}
