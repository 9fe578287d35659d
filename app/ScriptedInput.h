#pragma once
// Scripted key and controller presses by frame number, for tests and screenshots. The script
// stands in for the devices: it answers the same questions the input reader asks the real
// keyboard and controller, and marks the frame's device activity as real events would.
//
// Format, one event per line ("#" starts a comment line):
//   <frame> press <Key>          <frame> release <Key>       keys: Left Right Up Down A D W S
//                                                              Z X Space Return Escape
//   <frame> button <name|N> down|up    a controller button by SDL's name (a b x y back guide start
//                                      leftstick rightstick leftshoulder rightshoulder dpup dpdown
//                                      dpleft dpright ...) or number (0 = a, 6 = start)
//   <frame> axis <name> <-100..100>    leftx lefty rightx righty lefttrigger righttrigger, in
//                                      percent of full travel; left and up are negative
//   <frame> focus lost|gained    <frame> close
// While a script runs, the window's own focus events are ignored: the script decides.
#include "session/InputState.h"

#include <SFML/Window/Keyboard.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

class ScriptedInput {
public:
    struct Event {
        long frame = 0;
        enum Type { KeyDown, KeyUp, ButtonDown, ButtonUp, Axis, FocusLost, FocusGained, Close } type = KeyDown;
        int code = 0;
        float value = 0.f;
    };

    // Reads a script; on a bad line fills `error` (naming the line) and returns false.
    bool load(const std::string& path, std::string& error);
    bool parse(std::istream& in, std::string& error);
    // The device answers of this script, to plug into the input reader.
    InputDevices devices();
    // Applies the events of one frame; tells the caller about focus changes and a close.
    struct FrameResult {
        bool close = false;
        bool focusLost = false;
        bool focusGained = false;
    };
    FrameResult apply(long frame, InputState& input);

    const std::vector<Event>& events() const { return script; }

private:
    std::vector<Event> script;
    size_t next = 0;
    std::set<int> keysHeld;
    std::set<int> buttonsHeld;
    std::map<int, float> axes;
    bool padSeen = false;  // the script's pad is connected from its first event on
};
