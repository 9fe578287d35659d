/*
 * Turns the keyboard and the pads into the controls once per frame, through an InputDevices bundle
 * of query functions that is either the real devices or one that answers nothing. Press events are
 * latched into bitsets between forgetTaps and poll, so held checks see a tap even when the device
 * no longer reports it. poll reads only the keyboard when it reported activity, else the pad when
 * it did and is connected; both reads go through the player's bindings. poll also counts down the
 * rumble and stops the motors when it runs out.
 */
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
    // Starting from none() means that without pads every pad function still answers "nothing"
    // instead of being empty.
    InputDevices d = none();
    d.keyHeld = [](sf::Keyboard::Key key) { return sf::Keyboard::isKeyPressed(key); };
    if (pads) {
        d.padConnected = [pads] { return pads->connected(); };
        d.buttonHeld = [pads](PadButton b) { return pads->buttonHeld(b); };
        d.axisPosition = [pads](int axis) { return pads->axisPosition(axis); };
        // The stop time handed to SDL is RUMBLE_TIME in milliseconds: 0.15 s becomes 150 ms.
        d.rumble = [pads](uint16_t low, uint16_t high) { pads->rumble(low, high, RUMBLE_MILLISECONDS); };
        d.padFamily = [pads] { return pads->family(); };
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
    d.padFamily = [] { return PadFamily::Xbox; };
    return d;
}

InputState::InputState(Session* game) : owner(game) {}

void InputState::rumble()
{
    // Each call restarts the full 0.15 s; poll sends the stop once the time runs out.
    rumbleTimeLeft = RUMBLE_TIME;
    rumbling = true;
    if (devices.rumble)
        devices.rumble(RUMBLE_LOW_SPEED, RUMBLE_HIGH_SPEED);
}

void InputState::latchKey(sf::Keyboard::Key key)
{
    keyboardActivity = true;
    padUsedLast = false;
    // A key outside SFML's range, such as Unknown (-1), still counts as keyboard activity but
    // latches nothing.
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
    // Each press goes through latchButton, so it also makes the pad the last device used.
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
    // The time keeps falling below zero between rumbles; only the rumbling flag decides that the
    // stop is sent, and only once.
    rumbleTimeLeft -= dt;
    if (rumbling && rumbleTimeLeft <= 0.f) {
        rumbling = false;
        if (devices.rumble)
            devices.rumble(0, 0);
    }

    // The keyboard wins when both reported in the same frame. With no activity, each control's
    // change drops to 0 while its value stays as last read.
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
    // With several taps in one frame, the lowest key number is the one reported.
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

const Binding& InputState::bindingOf(Action act) const
{
    // Built once on first use, so the returned reference stays valid after the call.
    static const Options defaults;
    return (options ? *options : defaults).binding(act);
}

bool InputState::actionHeld(Action act) const
{
    for (sf::Keyboard::Key key : bindingOf(act).keys)
        if (keyHeld(key))
            return true;
    return false;
}

bool InputState::actionHeldOnPad(Action act) const
{
    for (PadButton button : bindingOf(act).buttons)
        if (buttonHeld(button))
            return true;
    return false;
}

void InputState::readKeyboard()
{
    const bool left = actionHeld(Action::Left), right = actionHeld(Action::Right);
    horizontal.read(left ? 1.f : right ? -1.f : 0.f);  // left wins when both are held
    const bool up = actionHeld(Action::Up), down = actionHeld(Action::Down);
    // Up wins when both are held, like left above.
    vertical.read(up ? 1.f : down ? -1.f : 0.f);
    jump.read(actionHeld(Action::Jump) ? 1.f : 0.f);
    action.read(actionHeld(Action::Drill) ? 1.f : 0.f);
    pause.read(actionHeld(Action::Pause) ? 1.f : 0.f);
    confirm.read(actionHeld(Action::Confirm) ? 1.f : 0.f);
    back.read(actionHeld(Action::Back) ? 1.f : 0.f);
}

void InputState::readPad()
{
    const auto pressed = [this](Action act) { return actionHeldOnPad(act) ? 1.f : 0.f; };
    // Whichever of the stick and the bound buttons (the d-pad) is pushed further; the controls
    // count left and up as 1.
    const auto further = [](float stick, float buttons) { return std::fabs(stick) > std::fabs(buttons) ? stick : buttons; };
    // SDL counts left as negative, so the sign is flipped: a stick pushed fully left (-1) reads as
    // 1. With the stick at 0.3 and the right button held, the buttons give -1, which is further,
    // so the control reads -1.
    const float stickX = -devices.axisPosition(SDL_CONTROLLER_AXIS_LEFTX);
    horizontal.read(further(stickX, pressed(Action::Left) - pressed(Action::Right)));

    const float stickY = -devices.axisPosition(SDL_CONTROLLER_AXIS_LEFTY);
    const float buttonsY = pressed(Action::Up) - pressed(Action::Down);
    // With no owner this counts as not playing, so the stick also moves the vertical control.
    const bool playing = owner && owner->runState() == SessionState::Playing;
    // During play only the buttons move vertically, so a loose stick can't trigger a jump.
    vertical.read(playing ? buttonsY : further(stickY, buttonsY));

    jump.read(pressed(Action::Jump));
    action.read(pressed(Action::Drill));
    pause.read(pressed(Action::Pause));
    confirm.read(pressed(Action::Confirm));
    back.read(pressed(Action::Back));
}
