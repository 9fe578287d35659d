#pragma once
// The wave checker: parses a wave file exactly as the game does and prints what each complete
// wave holds, so that someone editing the waves can see the result before playing.
#include <iosfwd>
#include <string>

// Prints one line per complete wave and a last line "N waves" to `out`, the parser's own
// messages to `err`. Returns 0 when at least one wave was read without any message, else 1.
int checkWaves(const std::string& path, std::ostream& out, std::ostream& err);
