#pragma once
// InputState: the keyboard and the controllers turned into the controls (horizontal, vertical,
// jump, action, pause, confirm, back), each with its value, previous value and change in this
// frame; plus controller rumble. The keyboard is read through the player's bindings. A device is
// read only in frames in which it reported an event. Presses are also latched from the events, so
// a tap released within the frame still counts as held in it.
#include "platform/Gamepads.h"
#include "platform/Options.h"
#include "world/Controls.h"

#include <SFML/Window/Keyboard.hpp>

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>

class Session;

// Where the controls are read from: the real devices, or a script/bot in tests and tools. The
// controller answers are of any connected pad, in SDL's game-controller numbers.
struct InputDevices {
    std::function<bool(sf::Keyboard::Key)> keyHeld;
    std::function<bool()> padConnected;
    std::function<bool(PadButton)> buttonHeld;         // SDL_GameControllerButton
    std::function<float(int axis)> axisPosition;       // SDL_GameControllerAxis, -1..1, left/up < 0
    std::function<void(uint16_t low, uint16_t high)> rumble;  // motor speeds; both 0 stop
    std::function<PadFamily()> padFamily;              // whose names the face buttons wear
    // The keyboard (the window's display) and the pads of `pads` (none when null).
    static InputDevices real(Gamepads* pads);
    // Nothing held and no controller: a session that nobody plays yet.
    static InputDevices none();
};

class InputState : public Controls {
public:
    static constexpr float RUMBLE_TIME = 0.15f;
    static constexpr uint16_t RUMBLE_LOW_SPEED = 32000;
    static constexpr uint16_t RUMBLE_HIGH_SPEED = 16000;

    // `owner`: the session whose run state decides how the stick reads (may be null).
    explicit InputState(Session* owner = nullptr);

    void poll(float dt);
    void rumble();

    // The frame's press events. The held state alone loses a key pressed and released between
    // two frames: about one tap in ten at 30 frames per second.
    void latchKey(sf::Keyboard::Key key);
    void latchButton(PadButton button);
    // The pads' events of this frame: presses latched, activity noted, a pad pulled out noted.
    void takePadEvents(const Gamepads::Events& events);
    // Called before each frame's events: the last frame's presses have been read.
    void forgetTaps();
    // Held now, or pressed in this frame's events.
    bool keyHeld(sf::Keyboard::Key key) const;
    bool buttonHeld(PadButton button) const;
    // The first key pressed in this frame's events (the controls page binds it).
    std::optional<sf::Keyboard::Key> keyTapped() const;
    // The first controller button pressed in this frame.
    std::optional<PadButton> buttonTapped() const;
    // Any of the action's keys held now or pressed in this frame.
    bool actionHeld(Action action) const;
    // One of the action's buttons is held on a pad (or pressed in this frame's events).
    bool actionHeldOnPad(Action action) const;

    float rumbleTimeLeft = 0.f;
    Session* owner = nullptr;
    bool joystickActivity = false;
    bool keyboardActivity = false;
    bool padRemoved = false;  // a pad was pulled out in this frame
    InputDevices devices = InputDevices::none();
    // The player's bindings (the session's options); null reads the default keys.
    const Options* options = nullptr;
    // The last press came from the controller: prompts show its buttons rather than key names.
    bool padUsedLast = false;

private:
    void readKeyboard();
    void readPad();
    const Binding& bindingOf(Action action) const;

    bool rumbling = false;
    std::bitset<sf::Keyboard::KeyCount> tappedKeys;
    std::bitset<SDL_CONTROLLER_BUTTON_MAX> tappedButtons;
};
