#include "app/ScriptedInput.h"

#include "platform/Options.h"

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

const std::map<std::string, sf::Joystick::Axis>& axisNames()
{
    static const std::map<std::string, sf::Joystick::Axis> names = {
        {"X", sf::Joystick::X}, {"Y", sf::Joystick::Y}, {"PovX", sf::Joystick::PovX}, {"PovY", sf::Joystick::PovY}};
    return names;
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
    script.clear();
    next = 0;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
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
            ok = static_cast<bool>(words >> e.code >> what) && e.code >= 0 && e.code < 32 && (what == "down" || what == "up");
            e.type = what == "down" ? Event::ButtonDown : Event::ButtonUp;
        } else if (verb == "axis") {
            ok = static_cast<bool>(words >> what >> e.value) && axisNames().count(what) && e.value >= -100.f &&
                 e.value <= 100.f;
            if (ok) {
                e.type = Event::Axis;
                e.code = axisNames().at(what);
            }
        } else if (verb == "focus") {
            ok = static_cast<bool>(words >> what) && (what == "lost" || what == "gained");
            e.type = what == "lost" ? Event::FocusLost : Event::FocusGained;
        } else if (verb == "close") {
            e.type = Event::Close;
        } else {
            ok = false;
        }
        if (!ok || (words >> extra)) {
            error = "input script line " + std::to_string(lineNumber) + ": cannot read '" + line + "'";
            return false;
        }
        script.push_back(e);
    }
    std::stable_sort(script.begin(), script.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return true;
}

InputDevices ScriptedInput::devices()
{
    InputDevices d;
    d.keyHeld = [this](sf::Keyboard::Key key) { return keysHeld.count(key) > 0; };
    d.joystickConnected = [this](unsigned joystick) { return joystick == 0 && joystickSeen; };
    d.buttonHeld = [this](unsigned joystick, unsigned button) {
        return joystick == 0 && buttonsHeld.count(static_cast<int>(button)) > 0;
    };
    d.axisPosition = [this](unsigned joystick, sf::Joystick::Axis axis) {
        if (joystick != 0)
            return 0.f;
        const auto it = axes.find(axis);
        return it == axes.end() ? 0.f : it->second;
    };
    return d;
}

ScriptedInput::FrameResult ScriptedInput::apply(long frame, InputState& input)
{
    FrameResult result;
    while (next < script.size() && script[next].frame <= frame) {
        const Event& e = script[next++];
        switch (e.type) {
        case Event::KeyDown:
            keysHeld.insert(e.code);
            input.latchKey(static_cast<sf::Keyboard::Key>(e.code));
            break;
        case Event::KeyUp:
            keysHeld.erase(e.code);
            input.keyboardActivity = true;
            break;
        case Event::ButtonDown:
            joystickSeen = true;
            buttonsHeld.insert(e.code);
            input.latchButton(0, static_cast<unsigned>(e.code));
            break;
        case Event::ButtonUp:
            joystickSeen = true;
            buttonsHeld.erase(e.code);
            input.joystickActivity = true;
            break;
        case Event::Axis:
            joystickSeen = true;
            axes[e.code] = e.value;
            input.joystickActivity = true;
            break;
        case Event::FocusLost:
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
