#pragma once
// Gamepads: every game controller SDL knows, opened as it is plugged in and closed as it goes.
// Only SDL's game-controller subsystem is started (SFML keeps the window), so pads work with no
// display. SDL's mapping database names the buttons of common pads alike (south "a", east "b",
// "start", the d-pad, the sticks); a player's `gamecontrollerdb.txt` adds unusual pads.
#include <SDL2/SDL_gamecontroller.h>

#include <cstdint>
#include <string>
#include <vector>

// Whose names the face buttons wear: SDL numbers them by place (south is "a" on every pad), but
// a PlayStation pad prints a cross there and a Nintendo pad a B.
enum class PadFamily { Xbox, PlayStation, Nintendo };

class Gamepads {
public:
    // Starts SDL's controllers and loads the mapping files that exist, in order (a later file's
    // mapping of a pad wins). A file that can't be read is one line on the error stream. When SDL
    // can't start, there are simply no pads.
    explicit Gamepads(const std::vector<std::string>& mappingFiles = {});
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // What happened since the last pump.
    struct Events {
        std::vector<int> pressed;  // SDL_GameControllerButton numbers, in order, of any pad
        bool activity = false;     // a button or an axis of a pad moved
        bool removed = false;      // a pad that was open went away
    };
    // Once per frame: takes SDL's events, opens pads plugged in, closes pads pulled out.
    Events pump();

    bool started() const { return running; }
    bool connected() const { return !open.empty(); }
    // Held on any connected pad (SDL_GameControllerButton).
    bool buttonHeld(int button) const;
    // The axis (SDL_GameControllerAxis) in -1..1, of the pad that pushes it furthest; left and up
    // are negative, as SDL gives them.
    float axisPosition(int axis) const;
    // Motor speeds 0..65535 for `milliseconds` on every pad that can rumble; both 0 stop it.
    // Returns how many pads took it.
    int rumble(uint16_t lowSpeed, uint16_t highSpeed, uint32_t milliseconds);
    // The family of the pad that pressed a button last (of the first pad before any press).
    PadFamily family() const { return lastFamily; }

private:
    void openPad(int deviceIndex);
    bool closePad(int32_t instanceId);  // false when it was not open
    void loadMappings(const std::string& path);

    struct Pad {
        int32_t instanceId;
        SDL_GameController* controller;
    };
    std::vector<Pad> open;
    bool running = false;
    PadFamily lastFamily = PadFamily::Xbox;
};
