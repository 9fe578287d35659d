#pragma once
// The stop signals, which end the game the orderly way whatever the process was doing.

// SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C) ask the game to leave the orderly way: the
// frame loop ends, the save is written, the online service flushed, threads joined, status 0.
// Installed whatever disposition the process inherited (nohup and `&` make some of them ignored).
void catchStopSignals();
bool stopRequested();
