// Reading the devices into the four controls, and the camera's moves, lean, zoom and jolts.
#include "SessionFixture.h"

#include "session/InputState.h"
#include "world/Player.h"

#include <set>

namespace {
// The lambdas capture this, so the FakeDevices must outlive the InputDevices it makes. Any change
// to keys, buttons, x, y or connected is seen at the next poll without calling make again.
struct FakeDevices {
    std::set<int> keys;
    std::set<PadButton> buttons;
    float x = 0, y = 0;  // the left stick, SDL's way: -1 is left and up
    bool connected = true;
    InputDevices make()
    {
        InputDevices d = InputDevices::none();
        d.keyHeld = [this](sf::Keyboard::Key k) { return keys.count(k) > 0; };
        d.padConnected = [this] { return connected; };
        d.buttonHeld = [this](PadButton b) { return buttons.count(b) > 0; };
        d.axisPosition = [this](int axis) {
            // Only the left stick's two axes report a position; every other axis reads 0.
            return axis == SDL_CONTROLLER_AXIS_LEFTX ? x : axis == SDL_CONTROLLER_AXIS_LEFTY ? y : 0.f;
        };
        return d;
    }
};
}

// Left reads as horizontal 1 (this file's tests read left as 1). change is this poll's value minus
// the last: 1 - 0 = 1, then 1 - 1 = 0 while held with no event, then 0 - 1 = -1 on release.
TEST(Input, KeyboardIsReadOnlyInFramesWithKeyEvents)
{
    FakeDevices fake;
    InputState input;
    input.devices = fake.make();
    fake.keys.insert(sf::Keyboard::Left);
    input.keyboardActivity = true;
    input.poll(0.016f);
    EXPECT_FLOAT_EQ(input.horizontal.value, 1.f);
    EXPECT_FLOAT_EQ(input.horizontal.change, 1.f);
    input.poll(0.016f);  // held, no event
    EXPECT_FLOAT_EQ(input.horizontal.value, 1.f);
    EXPECT_FLOAT_EQ(input.horizontal.change, 0.f);
    fake.keys.clear();
    input.keyboardActivity = true;
    input.poll(0.016f);
    EXPECT_FLOAT_EQ(input.horizontal.value, 0.f);
    EXPECT_FLOAT_EQ(input.horizontal.change, -1.f);
}

// A latched key or button counts as held until forgetTaps, so a press and release that both came
// before the poll still gives one frame of jump (change 1), then a release (change -1), then
// nothing (change 0).
TEST(Input, ATapBetweenTwoFramesIsHeldForOneFrameThenReleased)
{
    // The press and release events both came before the poll: the devices say "up" already.
    FakeDevices fake;
    InputState input;
    input.devices = fake.make();
    input.latchKey(sf::Keyboard::Z);
    input.latchButton(SDL_CONTROLLER_BUTTON_START);
    input.latchButton(-1);  // numbers SDL doesn't give are ignored
    input.latchButton(SDL_CONTROLLER_BUTTON_MAX);
    EXPECT_TRUE(input.keyHeld(sf::Keyboard::Z));
    EXPECT_TRUE(input.buttonHeld(SDL_CONTROLLER_BUTTON_START)) << "Start, which pauses";
    EXPECT_FALSE(input.buttonHeld(SDL_CONTROLLER_BUTTON_A));
    EXPECT_FALSE(input.buttonHeld(SDL_CONTROLLER_BUTTON_MAX));
    // The poll reads the latched Z as jump, though the fake devices report no key down.
    input.poll(0.016f);
    EXPECT_FLOAT_EQ(input.jump.value, 1.f);
    EXPECT_FLOAT_EQ(input.jump.change, 1.f);

    input.forgetTaps();  // the next frame, with no events at all
    EXPECT_FALSE(input.keyHeld(sf::Keyboard::Z));
    input.poll(0.016f);
    EXPECT_FLOAT_EQ(input.jump.value, 0.f);
    EXPECT_FLOAT_EQ(input.jump.change, -1.f);
    input.forgetTaps();
    input.poll(0.016f);
    EXPECT_FLOAT_EQ(input.jump.change, 0.f);
}

// The keyboard is read through the bindings: each control follows its action's keys, and a
// rebound key takes over at once.
TEST(Input, TheKeyboardFollowsTheBindings)
{
    // Default bindings first: Down gives both drill and vertical -1, Escape gives pause and back,
    // Return gives jump and confirm. After K and L are bound to jump and drill, K no longer
    // confirms and Up never drills.
    FakeDevices fake;
    Options options;
    InputState input;
    input.devices = fake.make();
    input.options = &options;
    const auto readWith = [&](std::set<int> keys) {
        fake.keys = std::move(keys);
        input.keyboardActivity = true;
        input.poll(0.f);
    };
    readWith({sf::Keyboard::Down});
    EXPECT_FLOAT_EQ(input.action.value, 1.f) << "Down drills";
    EXPECT_FLOAT_EQ(input.vertical.value, -1.f) << "and moves down in menus";
    readWith({sf::Keyboard::Escape});
    EXPECT_FLOAT_EQ(input.pause.value, 1.f);
    EXPECT_FLOAT_EQ(input.back.value, 1.f);
    readWith({sf::Keyboard::Return});
    EXPECT_FLOAT_EQ(input.jump.value, 1.f);
    EXPECT_FLOAT_EQ(input.confirm.change, 1.f);

    options.bindKey(Action::Jump, sf::Keyboard::K);
    options.bindKey(Action::Drill, sf::Keyboard::L);
    readWith({sf::Keyboard::K, sf::Keyboard::L});
    EXPECT_FLOAT_EQ(input.jump.value, 1.f);
    EXPECT_FLOAT_EQ(input.action.value, 1.f);
    EXPECT_FLOAT_EQ(input.confirm.value, 0.f) << "K is bound to play's jump alone";
    readWith({sf::Keyboard::Up});
    EXPECT_FLOAT_EQ(input.action.value, 0.f) << "Up is no drill";
}

// The pad reads the same bindings: the menus' confirm and back, play's jump, drill and pause.
TEST(Input, ThePadFollowsTheBindings)
{
    FakeDevices fake;
    Options options;
    InputState input;
    input.devices = fake.make();
    input.options = &options;
    // Each read sets joystickActivity, since the pad is read only in frames that report pad
    // activity.
    const auto readWith = [&](std::set<PadButton> buttons) {
        fake.buttons = std::move(buttons);
        input.joystickActivity = true;
        input.poll(0.f);
    };
    readWith({SDL_CONTROLLER_BUTTON_A});
    EXPECT_FLOAT_EQ(input.jump.value, 1.f) << "south jumps";
    EXPECT_FLOAT_EQ(input.confirm.value, 1.f) << "and confirms";
    readWith({SDL_CONTROLLER_BUTTON_B});
    EXPECT_FLOAT_EQ(input.action.value, 1.f) << "east drills";
    EXPECT_FLOAT_EQ(input.back.value, 1.f) << "and goes back";
    readWith({SDL_CONTROLLER_BUTTON_START});
    EXPECT_FLOAT_EQ(input.pause.value, 1.f);
    EXPECT_FLOAT_EQ(input.action.value, 0.f) << "Start only pauses";
    readWith({SDL_CONTROLLER_BUTTON_BACK});
    EXPECT_FLOAT_EQ(input.back.value, 1.f);
    readWith({SDL_CONTROLLER_BUTTON_DPAD_LEFT});
    EXPECT_FLOAT_EQ(input.horizontal.value, 1.f);

    // Rebinding play's jump to X leaves the menus' confirm on south, so A then confirms but no
    // longer jumps.
    options.bindButton(Action::Jump, SDL_CONTROLLER_BUTTON_X);
    readWith({SDL_CONTROLLER_BUTTON_X});
    EXPECT_FLOAT_EQ(input.jump.value, 1.f) << "a rebound jump";
    EXPECT_FLOAT_EQ(input.confirm.value, 0.f);
    readWith({SDL_CONTROLLER_BUTTON_A});
    EXPECT_FLOAT_EQ(input.jump.value, 0.f);
    EXPECT_FLOAT_EQ(input.confirm.value, 1.f) << "the menus keep south";
}

// With the stick at (-1, -1), horizontal reads 1 in every state, while vertical reads 1 when idle
// and 0 during play.
TEST_F(SessionTest, StickCountsVerticallyOnlyOffPlay)
{
    FakeDevices fake;
    InputState& input = game->input;
    const InputDevices saved = input.devices;
    input.devices = fake.make();
    fake.x = -1.f;
    fake.y = -1.f;  // stick fully up
    struct Case {
        SessionState state;
        float vertical;
    };
    for (const Case c : {Case{SessionState::Idle, 1.f}, Case{SessionState::Playing, 0.f}}) {
        game->state = c.state;
        input.joystickActivity = true;
        input.poll(0.f);
        EXPECT_FLOAT_EQ(input.horizontal.value, 1.f);
        EXPECT_FLOAT_EQ(input.vertical.value, c.vertical);
    }
    // Keyboard wins when both devices reported in the same frame.
    fake.keys = {sf::Keyboard::Right};
    // Both devices report in the same frame: the keyboard's Right (-1) beats the stick's left (1).
    input.joystickActivity = input.keyboardActivity = true;
    input.poll(0.f);
    EXPECT_FLOAT_EQ(input.horizontal.value, -1.f);
    // Puts the session's own devices back, so the fake isn't read once it is gone.
    input.devices = saved;
}

// moveTarget is chosen so the turn from the current rotation is at most 180 degrees. From 200 to
// -90: -90 is 270, a turn of 70 rather than -290. From 160 to 0: 0, a turn of -160 rather than
// 200. From 0 to 270: -90, a turn of -90 rather than 270.
TEST_F(SessionTest, CameraMovesTheShortWay)
{
    Camera& camera = game->camera;
    camera.view.setRotation(200.f);
    camera.moveTo({0.f, -180.f}, -90.f, {});
    EXPECT_FLOAT_EQ(camera.moveTargetAngle, 270.f);
    camera.view.setRotation(160.f);  // SFML keeps rotations in [0, 360)
    camera.moveTo({0.f, 0.f}, 0.f, {});
    EXPECT_FLOAT_EQ(camera.moveTargetAngle, 0.f);
    camera.view.setRotation(0.f);
    camera.moveTo({0.f, 0.f}, 270.f, {});
    EXPECT_FLOAT_EQ(camera.moveTargetAngle, -90.f);
}

TEST_F(SessionTest, CameraArrivesOnceAndRestsAtTheTarget)
{
    Camera& camera = game->camera;
    int arrivals = 0;
    camera.moveDuration = 0.5f;
    camera.moveTo({10.f, 20.f}, 0.f, [&] { ++arrivals; });
    // With a 0.5 s move, 0.3 s is not yet there, 0.6 s is, and 0.9 s must not call the callback
    // again.
    camera.update(0.3f);
    EXPECT_EQ(arrivals, 0);
    camera.update(0.3f);
    camera.update(0.3f);
    EXPECT_EQ(arrivals, 1);
    EXPECT_TRUE(camera.moving);
    EXPECT_FLOAT_EQ(camera.view.getCenter().x, 170.f);
    EXPECT_FLOAT_EQ(camera.view.getCenter().y, 200.f);
    // After arriving, moving is still true, and a shake then leaves shakeTime at 0.
    camera.shake();
    EXPECT_EQ(camera.shakeTime, 0.f) << "a jolt during a move is ignored";
}

TEST_F(SessionTest, CameraLeansZoomsAndHolds)
{
    Camera& camera = game->camera;
    game->resetCamera();
    auto player = std::make_unique<Player>(game);
    Player& p = *player;
    game->addObject(std::move(player));
    p.radius = game->planetRadius();
    p.moveState = Player::Grounded;
    camera.moving = false;
    camera.zoom = 1.125f;
    camera.targetZoom = 1.125f;

    // Running: the lean reaches 8.25 after one second.
    p.angularVel = 40.f;
    p.sprite.setScale(1.f, 1.f);
    // 62 frames of 1/60 s slightly exceed one second, so the lean has settled at 8.25. The 122
    // frames below likewise cover two seconds back to 0.
    for (int i = 0; i < 62; ++i)
        camera.update(1.f / 60.f);
    EXPECT_NEAR(camera.lean, 8.25f, 1e-3);
    // Standing still: back to 0 in two seconds.
    p.angularVel = 0.f;
    for (int i = 0; i < 122; ++i)
        camera.update(1.f / 60.f);
    EXPECT_NEAR(camera.lean, 0.f, 1e-3);

    // A combo of five zooms out; the zoom in waits 0.1 s after it ends.
    p.combo = 5;
    // A combo of five widens the zoom within 0.1 s.
    camera.update(0.1f);
    EXPECT_GT(camera.zoom, 1.125f);
    const float out = camera.zoom;
    p.combo = 0;
    // The zoom holds for the first 0.05 s after the combo ends, and falls only once the 0.1 s wait
    // is past.
    camera.update(0.05f);
    EXPECT_FLOAT_EQ(camera.zoom, out);
    camera.update(0.05f);
    camera.update(0.05f);
    EXPECT_LT(camera.zoom, out);
    game->objects.clear();
}
