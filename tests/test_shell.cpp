// The frame loop over the screens, driven frame by frame in a private copy of the game folder.
#include "GameFolderFixture.h"
#include "VirtualPad.h"
#include "app/Display.h"
#include "app/GameShell.h"
#include "menus/LeaderboardScreen.h"
#include "menus/ScreenFlow.h"
#include "menus/TitleMenu.h"
#include "platform/GameStats.h"
#include "session/GameStuff.h"
#include "world/Player.h"

#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// frameTime passes a measured step through up to 0.1 s and clamps anything longer to 0.1 s. A
// fixedDt on the command line replaces the measured step whatever its size.
TEST(ShellFrameTime, ClampAndFixedStep)
{
    CommandLine plain;
    EXPECT_FLOAT_EQ(GameShell::frameTime(0.016f, plain), 0.016f);
    EXPECT_FLOAT_EQ(GameShell::frameTime(0.1f, plain), 0.1f);
    EXPECT_FLOAT_EQ(GameShell::frameTime(4.5f, plain), 0.1f) << "a stall becomes one 0.1 s step";
    CommandLine fixed;
    fixed.fixedDt = 0.02f;
    EXPECT_FLOAT_EQ(GameShell::frameTime(4.5f, fixed), 0.02f);
}

namespace {
// With a fixed 1/60 s step, frame counts in the scripts read as time: 60 frames are one second and
// 300 are five.
constexpr float DT = 1.f / 60.f;

class ShellTest : public GameFolderTest {
protected:
    // Builds an offline shell with the fixed step, parses a script of "frame action" lines into it
    // and starts it. scripted is set before startUp, and the pads test relies on that order
    // because a scripted start opens no pads. An ASSERT failing inside this helper returns only
    // from the helper, so the calling test goes on.
    void start(const std::string& script)
    {
        CommandLine options;
        options.offline = true;
        options.fixedDt = DT;
        shell = std::make_unique<GameShell>(options);
        std::istringstream in(script);
        std::string error;
        ASSERT_TRUE(shell->script.parse(in, error)) << error;
        shell->scripted = true;
        ASSERT_TRUE(shell->startUp());
    }

    // Runs frames until the given frame count; false if the window closed on the way.
    bool runUntil(long frame)
    {
        // Stops with frameCount equal to the target. A script action at frame n runs in the frame
        // that takes the count from n to n + 1, so runUntil(n) has not performed it yet.
        while (shell->frameCount < frame)
            if (!shell->frame(DT))
                return false;
        return true;
    }

    WorkingFolder inRoot{root};
    std::unique_ptr<GameShell> shell;  // ends before the folder goes
};
}

// Five focused seconds are 300 frames. By frame 302 the timer holds 100, the mark of a started
// move. The title arrives between two and three seconds after that, and the camera's moveDuration
// then reads 0.5.
TEST_F(ShellTest, IntroWaitsFiveFocusedSecondsThenMovesToTheTitle)
{
    start("");
    EXPECT_EQ(shell->flow->screen, Screen::Intro);
    runUntil(60 * 4);
    EXPECT_EQ(shell->flow->screen, Screen::Intro);
    EXPECT_LT(shell->flow->introTimer, 5.f);
    runUntil(60 * 5 + 2);
    EXPECT_EQ(shell->flow->introTimer, 100.f) << "the move started once";
    runUntil(60 * 5 + 2 + 60 * 2);
    EXPECT_EQ(shell->flow->screen, Screen::Intro) << "the screen changes only when the move arrives";
    runUntil(60 * 5 + 2 + 60 * 3);
    EXPECT_EQ(shell->flow->screen, Screen::Title);
    EXPECT_FLOAT_EQ(shell->game->camera.moveDuration, 0.5f);
}

TEST_F(ShellTest, TheWindowOpensCentredOnTheScreenAndComesBackThereFromFullscreen)
{
    start("");
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
    // Each axis is (desktop − window) / 2 in integer division: a 960 x 540 window on a 1920 x 1080
    // desktop sits at (480, 270).
    const auto centred = [&] {
        const sf::Vector2u size = shell->window.getSize();
        return sf::Vector2i((static_cast<int>(desktop.width) - static_cast<int>(size.x)) / 2,
                            (static_cast<int>(desktop.height) - static_cast<int>(size.y)) / 2);
    };
    EXPECT_EQ(shell->window.getPosition(), centred());
    // Two switches go to fullscreen and back. After the second one the window is windowed again
    // and must be at the centre once more.
    ASSERT_TRUE(switchFullscreen(shell->window, *shell->game));
    ASSERT_TRUE(switchFullscreen(shell->window, *shell->game));
    EXPECT_FALSE(shell->game->settings.fullscreen);
    EXPECT_EQ(shell->window.getPosition(), centred());
}

TEST_F(ShellTest, ConfirmSkipsTheWaitAndFocusLossFreezesEverything)
{
    start("10 focus lost\n"
          "70 focus gained\n"
          "80 press Z\n"
          "82 release Z\n");
    // Focus is lost from frame 10 to 70, so the timer and prop position read here must still match
    // at frame 70.
    runUntil(10);
    const float before = shell->flow->introTimer;
    const sf::Vector2f propBefore = shell->game->titleProps[0].sprite.getPosition();
    runUntil(70);
    EXPECT_FALSE(shell->flow->focused);
    EXPECT_FLOAT_EQ(shell->flow->introTimer, before) << "the intro timer stands still while unfocused";
    EXPECT_EQ(shell->game->titleProps[0].sprite.getPosition(), propBefore);
    // The Z pressed at frame 80 acts in the frame that takes frameCount from 80 to 81.
    runUntil(81);
    EXPECT_TRUE(shell->flow->focused);
    EXPECT_FLOAT_EQ(shell->flow->introTimer, 10.f) << "confirm jumps the timer";
    runUntil(82);
    EXPECT_FLOAT_EQ(shell->flow->introTimer, 100.f) << "and the move starts on the next frame";
}

TEST_F(ShellTest, StartARunPauseWithEscapeAndLeaderboardNeedsThePlatform)
{
    start("10 press Z\n12 release Z\n"
          // on the title (from about frame 165): the leaderboard is refused without the platform
          "200 press Down\n202 release Down\n"
          "210 press Return\n212 release Return\n"
          "220 press Up\n222 release Up\n"
          "230 press Return\n232 release Return\n"
          "500 press Escape\n502 release Escape\n");
    // By frame 215, Down and Return at 200 and 210 have picked the leaderboard, which an offline
    // shell refuses, so the title stays. Up and Return at 220 and 230 then start a run.
    runUntil(215);
    EXPECT_EQ(shell->flow->screen, Screen::Title);
    runUntil(240);
    EXPECT_EQ(shell->flow->screen, Screen::Game);
    EXPECT_NE(shell->game->state, SessionState::Idle);
    runUntil(499);
    EXPECT_EQ(shell->game->state, SessionState::Playing);
    EXPECT_NE(shell->game->findPlayer(), nullptr);
    // Escape pressed at frame 500 has opened the pause screen by 501.
    runUntil(501);
    EXPECT_EQ(shell->flow->screen, Screen::Pause);
}

// The real devices: the shell opens the pads (with the player's mappings from the save folder) and
// pumps them into the session's input each frame; a pad pulled out mid-run pauses it, whatever the
// window's focus. A scripted run opens none: its script is every device.
TEST_F(ShellTest, PadsComeThroughTheFrameLoopAndAScriptedRunOpensNone)
{
    // The virtual pad reports a GUID that the mapping line written next names, mapping a to button
    // 0, b to button 1 and start to button 6 in SDL's game controller format. The file must exist
    // before startUp reads the save folder.
    SdlJoysticks sdl;
    VirtualPad pad(VirtualPad::Raw, "Quillbarrow shell pad");
    fs::create_directories(root / "save");
    std::ofstream(root / "save" / "gamecontrollerdb.txt")
        << pad.databaseGuid() << ",Shell pad,a:b0,b:b1,start:b6,platform:Linux,\n";
    CommandLine options;
    options.offline = true;
    options.fixedDt = DT;
    shell = std::make_unique<GameShell>(options);
    ASSERT_TRUE(shell->startUp());
    ASSERT_NE(shell->pads, nullptr);
    EXPECT_TRUE(shell->game->input.devices.padConnected()) << "known through the save folder's mapping";

    // Raw button 0 reaches the session as SDL's A through that mapping after one frame.
    pad.press(0);
    ASSERT_TRUE(shell->frame(DT));
    EXPECT_TRUE(shell->game->input.buttonHeld(SDL_CONTROLLER_BUTTON_A));

    // The shell is forced into a running game so the unplug has a run to pause. Window focus is
    // left as it is.
    shell->flow->screen = Screen::Game;
    shell->game->state = SessionState::Playing;
    pad.unplug();
    ASSERT_TRUE(shell->frame(DT));
    EXPECT_EQ(shell->flow->screen, Screen::Pause);
    EXPECT_FALSE(shell->game->input.devices.padConnected());
    // The first shell and its pads go before start() builds the scripted shell, which must open
    // none.
    shell.reset();

    start("");
    EXPECT_EQ(shell->pads, nullptr);
}

TEST_F(ShellTest, TheCloseButtonEndsTheLoop)
{
    start("30 close\n");
    // The close at frame 30 has not run yet, so the loop is still going. The next frame processes
    // it, returns false and leaves the window shut with save/data written.
    EXPECT_TRUE(runUntil(30));
    EXPECT_FALSE(shell->frame(DT));
    EXPECT_FALSE(shell->window.isOpen());
    EXPECT_TRUE(fs::exists(root / "save" / "data"));
}

TEST_F(ShellTest, ARunThatEndsShowsUpInTheGlobalLeaderboard)
{
    // No offline flag is set, so the local online service starts and the run's score can reach the
    // board. screenshot names the file that the last frame writes.
    CommandLine options;
    options.fixedDt = DT;
    options.screenshot = (root / "leaderboard.png").string();
    shell = std::make_unique<GameShell>(options);
    std::istringstream in("10 press Z\n12 release Z\n"
                          "200 press Return\n202 release Return\n"
                          // the panel shows 4.75 s after the run ends at frame 520 and takes
                          // input 0.6 s later
                          "880 press Right\n882 release Right\n"
                          "890 press Return\n892 release Return\n"
                          "920 press Right\n922 release Right\n");
    std::string error;
    ASSERT_TRUE(shell->script.parse(in, error)) << error;
    shell->scripted = true;
    ASSERT_TRUE(shell->startUp());
    ASSERT_TRUE(shell->game->onlineAvailable()) << "the local online service starts by default";

    // At frame 520 the player exists. Setting health to zero ends the run, with the score set just
    // before it, 4321, as the run's score.
    runUntil(520);
    Player* player = shell->game->findPlayer();
    ASSERT_NE(player, nullptr);
    player->score = 4321;
    player->health = 0;
    // By frame 885 the Right at 880 has moved the game-over choice. Return at 890 then opens the
    // leaderboard, and Right at 920 changes its view.
    runUntil(885);
    EXPECT_EQ(shell->game->state, SessionState::RunOver);
    EXPECT_EQ(shell->game->gameOverChoice, 2) << "right moves from restart to the leaderboard";
    runUntil(900);
    EXPECT_EQ(shell->flow->screen, Screen::Leaderboard);
    runUntil(940);
    EXPECT_EQ(shell->flow->leaderboard->view, 2) << "right from the friends view wraps to the global view";
    const GameStats& stats = *shell->game->stats;
    ASSERT_GE(stats.rowCounts[2], 1);
    // Score text is padded to six characters, as the two trailing spaces after 4321 show.
    EXPECT_EQ(stats.rows(2)[0].scoreText, "4321  ");
    EXPECT_TRUE(stats.rows(2)[0].isMe);

    // Setting frames to one past the current count makes the next frame the last, the one that
    // writes the screenshot at the 960 x 540 window size.
    shell->options.frames = shell->frameCount + 1;  // the last frame writes the screenshot
    shell->frame(DT);
    sf::Image shot;
    ASSERT_TRUE(shot.loadFromFile(options.screenshot));
    EXPECT_EQ(shot.getSize(), sf::Vector2u(960, 540));
}

// The player's bindings come from settings.json: with jump rebound to K, a press of K jumps and
// Z (jump's key before) no longer does.
TEST_F(ShellTest, AReboundJumpKeyJumps)
{
    fs::create_directories(root / "save");
    // Only jump is rebound here: K for the keyboard and a for pads.
    std::ofstream(root / "save" / "settings.json") << R"({"bindings": {"jump": {"keys": ["K"], "buttons": ["a"]}}})";
    // Return at frames 10 and 200 leaves the intro and starts the run. Z is held from 560 for six
    // frames and must not jump, then K at 600 must.
    start("10 press Return\n12 release Return\n"
          "200 press Return\n202 release Return\n"
          "560 press Z\n566 release Z\n"
          "600 press K\n606 release K\n");
    runUntil(555);
    ASSERT_EQ(shell->game->state, SessionState::Playing);
    Player* player = shell->game->findPlayer();
    ASSERT_NE(player, nullptr);
    // The player is grounded before any key, so a later Rising can only come from a press.
    ASSERT_EQ(player->moveState, Player::Grounded);
    runUntil(566);
    EXPECT_EQ(player->moveState, Player::Grounded) << "Z is no longer jump";
    runUntil(604);
    EXPECT_EQ(player->moveState, Player::Rising);
}
