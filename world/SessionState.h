#pragma once
#include <cstdint>

// The run's state; the numbers are compared by the screens, the plants and the rules.
enum class SessionState : uint32_t {
    Idle = 0,      // no run: title and menus, ambient rules, the title props drift
    Starting = 1,  // a run is being started or left; the mode is not touched
    Playing = 2,
    RunOver = 3,   // the game-over panel
};
