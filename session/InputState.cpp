#include "session/InputState.h"

#include "world/Session.h"

#include <cmath>

namespace {
// SDL stops the motors by itself after this long, should the polls that switch them off stop
// (a frozen, unfocused game).
constexpr uint32_t RUMBLE_MILLISECONDS = static_cast<uint32_t>(InputState::RUMBLE_TIME * 1000.f);
}

InputDevices InputDevices::real(Gamepads* pads)
{
    InputDevices d = none();
    d.keyHeld = [](sf::Keyboard::Key key) { return sf::Keyboard::isKeyPressed(key); };
    if (pads) {
        d.padConnected = [pads] { return pads->connected(); };
        d.buttonHeld = [pads](PadButton b) { return pads->buttonHeld(b); };
        d.axisPosition = [pads](int axis) { return pads->axisPosition(axis); };
        d.rumble = [pads](uint16_t low, uint16_t high) { pads->rumble(low, high, RUMBLE_MILLISECONDS); };
    }
    return d;
}

InputDevices InputDevices::none()
{
    InputDevices d;
    d.keyHeld = [](sf::Keyboard::Key) { return false; };
    d.padConnected = [] { return false; };
    d.buttonHeld = [](PadButton) { return false; };
    d.axisPosition = [](int) { return 0.f; };
    d.rumble = [](uint16_t, uint16_t) {};
    return d;
}

InputState::InputState(Session* game) : owner(game) {}

void InputState::rumble()
{
    rumbleTimeLeft = RUMBLE_TIME;
    rumbling = true;
    if (devices.rumble)
        devices.rumble(RUMBLE_LOW_SPEED, RUMBLE_HIGH_SPEED);
}

void InputState::latchKey(sf::Keyboard::Key key)
{
    keyboardActivity = true;
    padUsedLast = false;
    if (key >= 0 && key < sf::Keyboard::KeyCount)
        tappedKeys.set(static_cast<size_t>(key));
}

void InputState::latchButton(PadButton button)
{
    joystickActivity = true;
    padUsedLast = true;
    if (button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX)
        tappedButtons.set(static_cast<size_t>(button));
}

void InputState::takePadEvents(const Gamepads::Events& events)
{
    for (const int button : events.pressed)
        latchButton(button);
    if (events.activity)
        joystickActivity = true;
    if (events.removed)
        padRemoved = true;
}

void InputState::forgetTaps()
{
    tappedKeys.reset();
    tappedButtons.reset();
    padRemoved = false;
}

bool InputState::keyHeld(sf::Keyboard::Key key) const
{
    return (key >= 0 && key < sf::Keyboard::KeyCount && tappedKeys.test(static_cast<size_t>(key))) ||
           (devices.keyHeld && devices.keyHeld(key));
}

bool InputState::buttonHeld(PadButton button) const
{
    return (button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX && tappedButtons.test(static_cast<size_t>(button))) ||
           (devices.buttonHeld && devices.buttonHeld(button));
}

void InputState::poll(float dt)
{
    rumbleTimeLeft -= dt;
    if (rumbling && rumbleTimeLeft <= 0.f) {
        rumbling = false;
        if (devices.rumble)
            devices.rumble(0, 0);
    }

    if (keyboardActivity) {
        readKeyboard();
    } else if (joystickActivity && devices.padConnected && devices.padConnected()) {
        readPad();
    } else {
        for (Control* control : {&horizontal, &vertical, &jump, &action, &pause, &confirm, &back})
            control->change = 0.f;
    }
    // A tap's release came in the same frame as its press, so no later event will tell of it:
    // the next frame reads the devices again.
    keyboardActivity = tappedKeys.any();
    joystickActivity = tappedButtons.any();
}

std::optional<sf::Keyboard::Key> InputState::keyTapped() const
{
    for (size_t k = 0; k < tappedKeys.size(); ++k)
        if (tappedKeys.test(k))
            return static_cast<sf::Keyboard::Key>(k);
    return std::nullopt;
}

std::optional<PadButton> InputState::buttonTapped() const
{
    for (size_t b = 0; b < tappedButtons.size(); ++b)
        if (tappedButtons.test(b))
            return static_cast<PadButton>(b);
    return std::nullopt;
}

bool InputState::actionHeld(Action act) const
{
    static const Options defaults;
    const Options& bound = options ? *options : defaults;
    for (sf::Keyboard::Key key : bound.binding(act).keys)
        if (keyHeld(key))
            return true;
    return false;
}

void InputState::readKeyboard()
{
    const bool left = actionHeld(Action::Left), right = actionHeld(Action::Right);
    horizontal.read(left ? 1.f : right ? -1.f : 0.f);  // left wins when both are held
    const bool up = actionHeld(Action::Up), down = actionHeld(Action::Down);
    vertical.read(up ? 1.f : down ? -1.f : 0.f);
    jump.read(actionHeld(Action::Jump) ? 1.f : 0.f);
    action.read(actionHeld(Action::Drill) ? 1.f : 0.f);
    pause.read(actionHeld(Action::Pause) ? 1.f : 0.f);
    confirm.read(actionHeld(Action::Confirm) ? 1.f : 0.f);
    back.read(actionHeld(Action::Back) ? 1.f : 0.f);
}

void InputState::readPad()
{
    const auto pressed = [this](PadButton b) { return buttonHeld(b) ? 1.f : 0.f; };
    // Whichever of the stick and the d-pad is pushed further; the controls count left and up as 1.
    const auto further = [](float stick, float dpad) { return std::fabs(stick) > std::fabs(dpad) ? stick : dpad; };
    const float stickX = -devices.axisPosition(SDL_CONTROLLER_AXIS_LEFTX);
    const float dpadX = pressed(SDL_CONTROLLER_BUTTON_DPAD_LEFT) - pressed(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    horizontal.read(further(stickX, dpadX));

    const float stickY = -devices.axisPosition(SDL_CONTROLLER_AXIS_LEFTY);
    const float dpadY = pressed(SDL_CONTROLLER_BUTTON_DPAD_UP) - pressed(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const bool playing = owner && owner->runState() == SessionState::Playing;
    // During play only the d-pad moves vertically, so a loose stick can't trigger a jump or drill.
    vertical.read(playing ? dpadY : further(stickY, dpadY));

    jump.read(pressed(JUMP_BUTTON));
    action.read(buttonHeld(DRILL_BUTTON) || buttonHeld(PAUSE_BUTTON) ? 1.f : 0.f);
}
