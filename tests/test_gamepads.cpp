// Controllers through SDL, with SDL's virtual joysticks standing in for pads: plugged in and out,
// pressed, tilted and rumbled within this process, with no display and no hardware.
#include "VirtualPad.h"
#include "test_player_world.h"

#include "menus/NullRenderTarget.h"
#include "menus/PauseMenu.h"
#include "menus/ScreenFlow.h"
#include "platform/Gamepads.h"

#include <csignal>
#include <fstream>
#include <vector>

// A pad counts as connected only after a pump has seen it arrive. Each pump returns that frame's
// events: activity, the newly pressed buttons and whether a pad was removed.
TEST(Gamepads, APadIsOpenedAsItComesReadAndClosedAsItGoes)
{
    Gamepads pads;
    ASSERT_TRUE(pads.started());
    EXPECT_FALSE(pads.connected());
    EXPECT_FALSE(pads.pump().removed);

    VirtualPad pad;
    pads.pump();
    ASSERT_TRUE(pads.connected()) << "plugged in while the game runs";

    pad.press(SDL_CONTROLLER_BUTTON_A);
    // -32768 reads as -1. 16384 reads as about 0.5, whether it is divided by 32767 (0.50002) or
    // 32768 (0.5), so the check below allows 1e-3.
    pad.tilt(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    pad.tilt(SDL_CONTROLLER_AXIS_LEFTY, 16384);
    Gamepads::Events events = pads.pump();
    EXPECT_TRUE(events.activity);
    EXPECT_EQ(events.pressed, std::vector<int>{SDL_CONTROLLER_BUTTON_A});
    EXPECT_TRUE(pads.buttonHeld(SDL_CONTROLLER_BUTTON_A));
    EXPECT_FALSE(pads.buttonHeld(SDL_CONTROLLER_BUTTON_B));
    // Button numbers outside 0..SDL_CONTROLLER_BUTTON_MAX-1 read as not held, and the axis at
    // AXIS_MAX below reads 0.
    EXPECT_FALSE(pads.buttonHeld(-1));
    EXPECT_FALSE(pads.buttonHeld(SDL_CONTROLLER_BUTTON_MAX));
    EXPECT_FLOAT_EQ(pads.axisPosition(SDL_CONTROLLER_AXIS_LEFTX), -1.f) << "SDL's -32768 is full left";
    EXPECT_NEAR(pads.axisPosition(SDL_CONTROLLER_AXIS_LEFTY), 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(pads.axisPosition(SDL_CONTROLLER_AXIS_MAX), 0.f);

    // A release is activity but no press: pressed lists only buttons that went down this frame.
    pad.press(SDL_CONTROLLER_BUTTON_A, false);
    events = pads.pump();
    EXPECT_TRUE(events.activity);
    EXPECT_TRUE(events.pressed.empty());

    // After the pad is removed, the held buttons and the stick positions go back to rest.
    pad.unplug();
    events = pads.pump();
    EXPECT_TRUE(events.removed);
    EXPECT_FALSE(pads.connected());
    EXPECT_FALSE(pads.buttonHeld(SDL_CONTROLLER_BUTTON_A));
    EXPECT_FLOAT_EQ(pads.axisPosition(SDL_CONTROLLER_AXIS_LEFTX), 0.f);
}

TEST(Gamepads, APadPresentAtTheStartIsOpenedAtOnce)
{
    SdlJoysticks sdl;
    VirtualPad pad;
    // The pad exists before Gamepads is built, so the constructor opens it. The later "added"
    // event must not open it a second time, or the single START press below would be reported
    // twice.
    Gamepads pads;
    EXPECT_TRUE(pads.connected());
    pads.pump();  // its "added" event finds it open already
    pad.press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(pads.pump().pressed, std::vector<int>{SDL_CONTROLLER_BUTTON_START}) << "opened once, so pressed once";
}

// The game stops on these signals itself, saving on the way out; SDL must leave them alone.
TEST(Gamepads, SdlLeavesTheStopSignalsAlone)
{
    // sigaction with a null new action only reads the current handler. The inner scope builds and
    // destroys Gamepads within each signal's pass.
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction before {};
        ASSERT_EQ(sigaction(signal, nullptr, &before), 0);
        ASSERT_EQ(before.sa_handler, SIG_DFL) << "the test program keeps the default";
        {
            Gamepads pads;
            struct sigaction during {};
            sigaction(signal, nullptr, &during);
            EXPECT_EQ(during.sa_handler, SIG_DFL) << "signal " << signal;
        }
    }
}

// rumble returns how many pads took the request: 1 here, because the second virtual pad is made
// without rumble. The rumbling pad records its (low, high) speeds once.
TEST(Gamepads, RumbleReachesEveryPadThatCanRumble)
{
    Gamepads pads;
    VirtualPad rumbling;
    VirtualPad still(VirtualPad::ControllerWithoutRumble, "Quillbarrow still pad");
    pads.pump();
    EXPECT_EQ(pads.rumble(32000, 16000, 150), 1);
    ASSERT_EQ(rumbling.rumbles.size(), 1u);
    EXPECT_EQ(rumbling.rumbles[0], std::make_pair(Uint16(32000), Uint16(16000)));
}

// A player's gamecontrollerdb.txt: the game folder's, then the save folder's, which wins; a file
// SDL can't read is one line and no more.
TEST(Gamepads, MappingFilesTeachPadsAndABadOneIsOneLine)
{
    // The files are given in the order beside, missing, empty, folder, saved. Only the folder
    // gives a line on stderr; a missing file and an empty file say nothing.
    ScratchFolder scratch("qbpads");
    SdlJoysticks sdl;
    VirtualPad pad(VirtualPad::Raw, "Quillbarrow odd pad");
    const auto writeMapping = [&](const std::string& name, const std::string& buttons) {
        std::ofstream(scratch.path / name) << "# a player's pads\n"
                                           << pad.databaseGuid() << ",Odd pad," << buttons << ",platform:Linux,\n";
        return (scratch.path / name).string();
    };
    const std::string beside = writeMapping("beside.txt", "a:b2,b:b3");
    // Raw button 0 is mapped to B by "saved.txt" and to nothing by "beside.txt", so which file
    // applies shows in the check below.
    const std::string saved = writeMapping("saved.txt", "a:b1,b:b0");  // south and east swapped
    const std::string folder = (scratch.path / "folder.txt").string();
    std::filesystem::create_directory(folder);
    const std::string missing = (scratch.path / "missing.txt").string();
    const std::string empty = (scratch.path / "empty.txt").string();
    // Constructing the stream creates the empty file, which is closed at once.
    std::ofstream{empty};

    testing::internal::CaptureStderr();
    Gamepads pads({beside, missing, empty, folder, saved});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(folder), std::string::npos) << said;
    ASSERT_TRUE(pads.connected());

    pad.press(0);
    pads.pump();
    // Raw button 0 reads as B and not as A: the later file in the list decides the mapping.
    EXPECT_TRUE(pads.buttonHeld(SDL_CONTROLLER_BUTTON_B)) << "the save folder's mapping wins";
    EXPECT_FALSE(pads.buttonHeld(SDL_CONTROLLER_BUTTON_A));
}

// A joystick with no controller mapping is not opened. It gets one stderr line with its name, its
// GUID and the mapping file's name.
TEST(Gamepads, AJoystickWithoutAMappingSaysHowToAddOne)
{
    Gamepads pads;
    VirtualPad pad(VirtualPad::Raw, "Quillbarrow unknown pad");
    testing::internal::CaptureStderr();
    pads.pump();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(pads.connected());
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("Quillbarrow unknown pad"), std::string::npos) << said;
    EXPECT_NE(said.find(pad.databaseGuid()), std::string::npos) << "the GUID a mapping line must start with: " << said;
    EXPECT_NE(said.find("gamecontrollerdb.txt"), std::string::npos) << said;
}

namespace {
// A run played with a virtual pad through the game's own input path: the pads pumped each frame,
// their events taken by the session's input, the screen flow's update.
class PadPlay : public PlayerWorld {
protected:
    // Session input reads the real pads, while the keyboard always reports keys up, so only the
    // pad can move the player. The screen flow is built after the devices, and the game screen is
    // shown as in play.
    void SetUp() override
    {
        PlayerWorld::SetUp();
        game().resetCamera();
        game().input.devices = InputDevices::real(&pads);
        game().input.devices.keyHeld = [](sf::Keyboard::Key) { return false; };
        flow = std::make_unique<ScreenFlow>(game(), target);
        flow->pause->activate();
        flow->screen = Screen::Game;
    }
    // The flow goes first, then the devices are reset to none, so the session no longer holds the
    // address of pads, which dies with the fixture.
    void TearDown() override
    {
        flow.reset();
        game().input.devices = InputDevices::none();
        PlayerWorld::TearDown();
    }
    // One game frame in the game's own order: last frame's taps are forgotten, this frame's pad
    // events are taken, then the flow updates.
    void padFrame()
    {
        game().input.forgetTaps();
        game().input.takePadEvents(pads.pump());
        flow->update(DT);
    }

    Gamepads pads;
    NullRenderTarget target{{960, 540}};
    std::unique_ptr<ScreenFlow> flow;
};
}

// The player's radius serves as height. Ten frames let it settle before standing is taken, and a
// jump must rise more than 10 above it.
TEST_F(PadPlay, APadPluggedInMidRunJumpsThePlayerAndPullingItOutPauses)
{
    Player& player = addPlayer();
    for (int i = 0; i < 10; ++i)
        padFrame();
    const float standing = player.radius;

    VirtualPad pad;
    // One frame before the press, so the pad's arrival is taken before its button goes down.
    padFrame();
    pad.press(SDL_CONTROLLER_BUTTON_A);  // south
    float highest = standing;
    for (int i = 0; i < 20; ++i) {
        padFrame();
        highest = std::max(highest, player.radius);
    }
    EXPECT_GT(highest, standing + 10.f) << "the player jumped";
    EXPECT_EQ(flow->screen, Screen::Game);

    pad.unplug();
    padFrame();
    EXPECT_EQ(flow->screen, Screen::Pause);
}

TEST_F(PadPlay, StartPausesAndAPadLeavingPausesOnlyARunGoingOn)
{
    {
        VirtualPad pad;
        padFrame();
        pad.press(SDL_CONTROLLER_BUTTON_START);
        padFrame();
        EXPECT_EQ(flow->screen, Screen::Pause);
    }
    struct Case {
        SessionState state;
        Screen after;
    };
    // A pad leaving pauses during Starting and Playing, but not once the run is over.
    for (const Case c : {Case{SessionState::Starting, Screen::Pause}, Case{SessionState::Playing, Screen::Pause},
                         Case{SessionState::RunOver, Screen::Game}}) {
        // Each case uses a fresh pad and a frame to connect it, and sets the screen back to Game
        // before the state under test.
        VirtualPad pad;
        padFrame();
        flow->screen = Screen::Game;
        game().state = c.state;
        pad.unplug();
        padFrame();
        EXPECT_EQ(flow->screen, c.after) << "state " << static_cast<int>(c.state);
    }
}

TEST_F(PadPlay, ARumbleRequestReachesThePadAndStopsAfterItsTime)
{
    VirtualPad pad;
    padFrame();
    game().rumble();
    ASSERT_EQ(pad.rumbles.size(), 1u);
    EXPECT_EQ(pad.rumbles[0], std::make_pair(Uint16(InputState::RUMBLE_LOW_SPEED), Uint16(InputState::RUMBLE_HIGH_SPEED)));
    // Polls for RUMBLE_TIME plus two frames, so the stop request has surely come due. The last
    // request must be (0, 0).
    for (float t = 0.f; t < InputState::RUMBLE_TIME + 2 * DT; t += DT)
        game().input.poll(DT);
    ASSERT_GE(pad.rumbles.size(), 2u);
    EXPECT_EQ(pad.rumbles.back(), std::make_pair(Uint16(0), Uint16(0)));
}
