#pragma once
// InputState: keyboard and controller 0 turned into the controls (horizontal, vertical, jump,
// action, pause, confirm, back), each with its value, previous value and change in this frame;
// plus controller rumble. The keyboard is read through the player's bindings.
// A device is read only in frames in which the window reported an event of that device. Presses
// are also latched from the events, so a tap released within the frame still counts as held in it.
#include "platform/Options.h"
#include "platform/Rumble.h"
#include "world/Controls.h"

#include <SFML/Window/Joystick.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <bitset>
#include <functional>
#include <optional>

class Session;

// Where the controls are read from: the real devices, or a script/bot in tests and tools.
struct InputDevices {
    std::function<bool(sf::Keyboard::Key)> keyHeld;
    std::function<bool(unsigned joystick)> joystickConnected;
    std::function<bool(unsigned joystick, unsigned button)> buttonHeld;
    std::function<float(unsigned joystick, sf::Joystick::Axis)> axisPosition;
    // The keyboard and the controllers (the keyboard asks the window's display).
    static InputDevices real();
    // Nothing held and no controller: a session that nobody plays yet.
    static InputDevices none();
};

class InputState : public Controls {
public:
    static constexpr float RUMBLE_TIME = 0.15f;
    static constexpr unsigned RUMBLE_LOW_SPEED = 32000;
    static constexpr unsigned RUMBLE_HIGH_SPEED = 16000;

    // `owner`: the session whose run state decides how the stick reads (may be null).
    explicit InputState(Session* owner = nullptr);

    void poll(float dt);
    void rumble();

    // The frame's press events (of the keyboard, of controller 0). The held state alone loses a
    // key pressed and released between two frames: about one tap in ten at 30 frames per second.
    void latchKey(sf::Keyboard::Key key);
    void latchButton(unsigned joystick, unsigned button);
    // Called before each frame's events: the last frame's presses have been read.
    void forgetTaps();
    // Held now, or pressed in this frame's events.
    bool keyHeld(sf::Keyboard::Key key) const;
    bool buttonHeld(unsigned joystick, unsigned button) const;
    // The first key pressed in this frame's events (the controls page binds it).
    std::optional<sf::Keyboard::Key> keyTapped() const;
    // Any of the action's keys held now or pressed in this frame.
    bool actionHeld(Action action) const;

    bool rumbleAvailable() const { return rumbler.available(); }

    float rumbleTimeLeft = 0.f;
    Session* owner = nullptr;
    bool joystickActivity = false;
    bool keyboardActivity = false;
    InputDevices devices = InputDevices::none();
    // The player's bindings (the session's options); null reads the default keys.
    const Options* options = nullptr;
    // The last press came from the controller: prompts show its buttons rather than key names.
    bool padUsedLast = false;
    Rumble rumbler;

private:
    void readKeyboard();
    void readJoystick();

    static constexpr unsigned PAD = 0;  // the one controller the game reads
    std::bitset<sf::Keyboard::KeyCount> tappedKeys;
    std::bitset<sf::Joystick::ButtonCount> tappedButtons;
};
