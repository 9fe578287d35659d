#pragma once
// Values that live for the whole process and that several screens read or write.
#include <cstdint>

enum class Screen : int32_t {
    Intro = 0,
    Title = 1,
    Nursery = 2,
    Options = 3,
    Game = 4,
    Leaderboard = 5,
    Pause = 6,
};

// Which screen the main loop updates and draws; menus, the session and the overlay callback write it.
extern Screen currentScreen;
// While false no screen is updated (the world freezes) but drawing goes on.
extern bool windowFocused;
// The online service started; without it there are no achievements and no leaderboard.
extern bool steamAvailable;

// Seeds that the plain game takes from the clock. Tests and tools fix them with setClockSeedOverride.
uint32_t clockSeed();
void setClockSeedOverride(bool enabled, uint32_t seed = 0);

// SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C) ask the game to leave the orderly way: the
// frame loop ends, the save is written, the online service flushed, threads joined, status 0.
// Installed whatever disposition the process inherited (nohup and `&` make some of them ignored).
void catchStopSignals();
bool stopRequested();
