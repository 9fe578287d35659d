#pragma once
// The wave checker: what in a wave file would stall or spoil a run, and the --check-waves tool
// that parses a file exactly as the game does and prints what each complete wave holds.
#include "waves/Wave.h"

#include <iosfwd>
#include <string>
#include <vector>

struct WaveSource;

// Writes one "WAVE WARNING:" line to `err` for each of these in the file's own waves (the
// records of `list` from `firstOfFile` on; `sources` in step with them):
// - a count or leftover below 0, or a number that is not finite (the parser's notes);
// - an untimed wave that never ends: no creature line and no boss, or a seedrate of 0 or below;
// - progress steps of a run at which no wave can be chosen, for normal and for hard runs.
// The game writes them when it loads the file and still plays it.
void warnAboutWaves(const std::string& fileName, const std::vector<Wave>& list, size_t firstOfFile,
                    const std::vector<WaveSource>& sources, std::ostream& err);

// The game's and the checker's reader: parseWaveFile, then a warning line for everything in
// the file that would stall or spoil a run. Everything goes to `err` in one write, as the game
// reads on worker threads.
void loadWaveFile(const std::string& path, std::vector<Wave>& list, std::ostream& err);

// Prints one line per complete wave and a last line "N waves" to `out`, the parser's messages
// and the warnings to `err`. Returns 0 when at least one wave was read without any message or
// warning, else 1.
int checkWaves(const std::string& path, std::ostream& out, std::ostream& err);
