/*
 * Turns a text script of frame-stamped input events into device state for a scripted run. parse
 * reads and checks every line, failing on the first bad one with its line number, then orders the
 * events by frame. apply is called each frame with a rising frame number and consumes every event
 * that is due. It updates the held keys, buttons and axes that the devices() callbacks read, and
 * reports focus and close events to the caller.
 */
#include "app/ScriptedInput.h"

#include "platform/Options.h"

#include <SDL2/SDL_gamecontroller.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

namespace {
const std::map<std::string, sf::Keyboard::Key>& keyNames()
{
    static const std::map<std::string, sf::Keyboard::Key> names = {
        {"Left", sf::Keyboard::Left}, {"Right", sf::Keyboard::Right}, {"Up", sf::Keyboard::Up},
        {"Down", sf::Keyboard::Down}, {"A", sf::Keyboard::A},         {"D", sf::Keyboard::D},
        {"W", sf::Keyboard::W},       {"S", sf::Keyboard::S},         {"Z", sf::Keyboard::Z},
        {"X", sf::Keyboard::X},       {"Space", sf::Keyboard::Space}, {"Return", sf::Keyboard::Return},
        {"Escape", sf::Keyboard::Escape},
    };
    return names;
}

// Script axis values are percentages from -100 to 100; axisPosition divides by this, so 'axis
// leftx 50' reads as 0.5.
constexpr float AXIS_PERCENT = 100.f;

// SDL's name of a controller button, or its number.
bool readButton(const std::string& word, int& button)
{
    const SDL_GameControllerButton named = SDL_GameControllerGetButtonFromString(word.c_str());
    if (named != SDL_CONTROLLER_BUTTON_INVALID) {
        button = named;
        return true;
    }
    // Otherwise a plain number: reading one more character must fail, so '3x' is refused, and the
    // number must lie below SDL_CONTROLLER_BUTTON_MAX.
    std::istringstream number(word);
    char extra;
    return number >> button && !(number >> extra) && button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX;
}
}

bool ScriptedInput::load(const std::string& path, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot open input script " + path;
        return false;
    }
    return parse(file, error);
}

bool ScriptedInput::parse(std::istream& in, std::string& error)
{
    // Reparsing starts a fresh script and replays it from its first event.
    script.clear();
    next = 0;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        // Blank lines and lines starting with # are skipped, but they are still counted so error
        // messages name the file's own line.
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::istringstream words(line);
        Event e;
        std::string verb, what, extra;
        if (!(words >> e.frame >> verb) || e.frame < 0) {
            error = "input script line " + std::to_string(lineNumber) + ": expected '<frame> <event>'";
            return false;
        }
        bool ok = true;
        if (verb == "press" || verb == "release") {
            // The few names scripts always used, then any key as the controls page names it.
            std::optional<sf::Keyboard::Key> key;
            if (words >> what)
                key = keyNames().count(what) ? std::optional(keyNames().at(what)) : keyFromName(what);
            ok = key.has_value();
            if (ok) {
                e.type = verb == "press" ? Event::KeyDown : Event::KeyUp;
                e.code = *key;
            }
        } else if (verb == "button") {
            std::string button;
            // Form: '<frame> button <name or number> down|up'.
            ok = static_cast<bool>(words >> button >> what) && readButton(button, e.code) && (what == "down" || what == "up");
            e.type = what == "down" ? Event::ButtonDown : Event::ButtonUp;
        } else if (verb == "axis") {
            // Form: '<frame> axis <SDL axis name> <percent>', with the percent within ±100.
            ok = static_cast<bool>(words >> what >> e.value) && e.value >= -AXIS_PERCENT && e.value <= AXIS_PERCENT;
            e.code = SDL_GameControllerGetAxisFromString(what.c_str());
            ok = ok && e.code != SDL_CONTROLLER_AXIS_INVALID;
            e.type = Event::Axis;
        } else if (verb == "focus") {
            ok = static_cast<bool>(words >> what) && (what == "lost" || what == "gained");
            e.type = what == "lost" ? Event::FocusLost : Event::FocusGained;
        } else if (verb == "close") {
            e.type = Event::Close;
        } else {
            ok = false;
        }
        // Words left over after a complete event also fail the line, e.g. '10 close now'.
        if (!ok || (words >> extra)) {
            error = "input script line " + std::to_string(lineNumber) + ": cannot read '" + line + "'";
            return false;
        }
        script.push_back(e);
    }
    // stable_sort keeps file order among events of one frame, so a press and a release written on
    // the same frame are applied in that order.
    std::stable_sort(script.begin(), script.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return true;
}

InputDevices ScriptedInput::devices()
{
    InputDevices d;
    // The callbacks capture this, so they read the live sets that apply changes.
    d.keyHeld = [this](sf::Keyboard::Key key) { return keysHeld.count(key) > 0; };
    // A pad counts as connected only after the script's first button or axis event.
    d.padConnected = [this] { return padSeen; };
    d.buttonHeld = [this](PadButton button) { return buttonsHeld.count(button) > 0; };
    d.axisPosition = [this](int axis) {
        const auto it = axes.find(axis);
        return it == axes.end() ? 0.f : it->second / AXIS_PERCENT;
    };
    d.rumble = [](uint16_t, uint16_t) {};
    return d;
}

ScriptedInput::FrameResult ScriptedInput::apply(long frame, InputState& input)
{
    FrameResult result;
    // next only moves forward: events whose frame was passed are applied on the first later call,
    // and a call with an earlier frame applies nothing.
    while (next < script.size() && script[next].frame <= frame) {
        const Event& e = script[next++];
        switch (e.type) {
        case Event::KeyDown:
            keysHeld.insert(e.code);
            // A press marks the key held and is also latched into the frame's input; a release
            // only drops it and flags keyboard activity.
            input.latchKey(static_cast<sf::Keyboard::Key>(e.code));
            break;
        case Event::KeyUp:
            keysHeld.erase(e.code);
            input.keyboardActivity = true;
            break;
        case Event::ButtonDown:
            padSeen = true;
            buttonsHeld.insert(e.code);
            input.latchButton(e.code);
            break;
        case Event::ButtonUp:
            padSeen = true;
            buttonsHeld.erase(e.code);
            input.joystickActivity = true;
            break;
        case Event::Axis:
            padSeen = true;
            axes[e.code] = e.value;
            input.joystickActivity = true;
            break;
        case Event::FocusLost:
            // Focus and close are not device state; they are handed back for the caller to act on.
            result.focusLost = true;
            break;
        case Event::FocusGained:
            result.focusGained = true;
            break;
        case Event::Close:
            result.close = true;
            break;
        }
    }
    return result;
}
