#include "session/InputState.h"

#include "world/Session.h"

#include <cmath>

namespace {
constexpr unsigned JUMP_BUTTON = 0;
constexpr unsigned ACTION_BUTTON = 1;
constexpr unsigned START_BUTTON = 7;
constexpr float AXIS_RANGE = -100.f;  // axis positions run from -100 to 100; left/up is +1
}

InputDevices InputDevices::real()
{
    InputDevices d;
    d.keyHeld = [](sf::Keyboard::Key key) { return sf::Keyboard::isKeyPressed(key); };
    d.joystickConnected = [](unsigned j) { return sf::Joystick::isConnected(j); };
    d.buttonHeld = [](unsigned j, unsigned b) { return sf::Joystick::isButtonPressed(j, b); };
    d.axisPosition = [](unsigned j, sf::Joystick::Axis a) { return sf::Joystick::getAxisPosition(j, a); };
    return d;
}

InputDevices InputDevices::none()
{
    InputDevices d;
    d.keyHeld = [](sf::Keyboard::Key) { return false; };
    d.joystickConnected = [](unsigned) { return false; };
    d.buttonHeld = [](unsigned, unsigned) { return false; };
    d.axisPosition = [](unsigned, sf::Joystick::Axis) { return 0.f; };
    return d;
}

InputState::InputState(Session* game) : owner(game) {}

void InputState::rumble()
{
    if (!rumbleAvailable())
        return;
    rumbleTimeLeft = RUMBLE_TIME;
    rumbler.set(RUMBLE_LOW_SPEED, RUMBLE_HIGH_SPEED);
}

void InputState::latchKey(sf::Keyboard::Key key)
{
    keyboardActivity = true;
    padUsedLast = false;
    if (key >= 0 && key < sf::Keyboard::KeyCount)
        tappedKeys.set(static_cast<size_t>(key));
}

void InputState::latchButton(unsigned joystick, unsigned button)
{
    joystickActivity = true;
    if (joystick == PAD && button < sf::Joystick::ButtonCount)
        tappedButtons.set(button);
}

void InputState::forgetTaps()
{
    tappedKeys.reset();
    tappedButtons.reset();
}

bool InputState::keyHeld(sf::Keyboard::Key key) const
{
    return (key >= 0 && key < sf::Keyboard::KeyCount && tappedKeys.test(static_cast<size_t>(key))) ||
           (devices.keyHeld && devices.keyHeld(key));
}

bool InputState::buttonHeld(unsigned joystick, unsigned button) const
{
    return (joystick == PAD && button < sf::Joystick::ButtonCount && tappedButtons.test(button)) ||
           devices.buttonHeld(joystick, button);
}

void InputState::poll(float dt)
{
    rumbleTimeLeft -= dt;
    if (rumbleTimeLeft <= 0.f && rumbleAvailable())
        rumbler.set(0, 0);

    if (keyboardActivity) {
        readKeyboard();
    } else if (joystickActivity && devices.joystickConnected(PAD)) {
        readJoystick();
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

void InputState::readJoystick()
{
    const float x = devices.axisPosition(PAD, sf::Joystick::X);
    const float povX = devices.axisPosition(PAD, sf::Joystick::PovX);
    horizontal.read((std::fabs(x) > std::fabs(povX) ? x : povX) / AXIS_RANGE);

    const float y = devices.axisPosition(PAD, sf::Joystick::Y);
    const float povY = devices.axisPosition(PAD, sf::Joystick::PovY);
    const bool playing = owner && owner->runState() == SessionState::Playing;
    // During play only the pad moves vertically, so a loose stick can't trigger a jump or drill.
    vertical.read((std::fabs(y) > std::fabs(povY) && !playing ? y : povY) / AXIS_RANGE);

    jump.read(buttonHeld(PAD, JUMP_BUTTON) ? 1.f : 0.f);
    action.read(buttonHeld(PAD, ACTION_BUTTON) || buttonHeld(PAD, START_BUTTON) ? 1.f : 0.f);
}
