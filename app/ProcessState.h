#pragma once
// Values that live for the whole process: the clock seeds and the stop signals.
#include <cstdint>

// Seeds that the plain game takes from the clock. Tests and tools fix them with setClockSeedOverride.
uint32_t clockSeed();
void setClockSeedOverride(bool enabled, uint32_t seed = 0);

// SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C) ask the game to leave the orderly way: the
// frame loop ends, the save is written, the online service flushed, threads joined, status 0.
// Installed whatever disposition the process inherited (nohup and `&` make some of them ignored).
void catchStopSignals();
bool stopRequested();
