#pragma once
// The wave file parser: lines to words, words to tokens, tokens through the wave grammar.
// The game, the tests and the wave checker all go through parseWaveFile/parseWaveStream.
#include "waves/Wave.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* WAVE_FILE_PATH = "waves";
constexpr const char* WAVE_MSG_UNEXPECTED = "WAVE PARSER ERROR: Expected a different token.\n";
constexpr const char* WAVE_MSG_NO_WAVES = "WAVE PARSER ERROR: No complete waves described.\n";

// Builds the keyword and creature tables. The entry point calls it before the main loop; any
// later call (from any thread, the parser's included) returns the tables already built.
void buildWaveTables();

// The wave file's name for a creature kind, or nullptr when the file has none for it.
const char* waveCreatureName(Kind k);

// Pass 1 for one line (without its line feed): strips a trailing CR, deletes tabs, trims,
// skips blank and comment lines, and splits at every single space. Views point into `line`,
// which is edited in place. (The parser itself hands words on one by one.)
void splitWaveLine(std::string& line, std::vector<std::string_view>& words);

// Pass 2 for one word.
WaveToken classifyWaveWord(std::string_view word);

// Counts are read as floats, truncated toward zero to 64 bits, of which the low 32 remain.
// Values that no 64-bit integer holds (NaN, infinities, beyond 2^63) give 0, as the x86
// truncation does, instead of undefined behaviour.
uint32_t truncateToLow32(float value);

// Pass 3: the grammar's state machine, fed one token at a time.
class WaveGrammar {
public:
    explicit WaveGrammar(std::vector<Wave>& list) : list(list) {}
    // Returns false at an unexpected token: parsing must stop there.
    bool feed(const WaveToken& token);

private:
    void closeEntry();

    std::vector<Wave>& list;
    uint32_t expected = token::Difficulty;
    Wave wave;
    SpawnEntry entry;
    uint32_t lastKeyword = token::None;  // class of the last token that was not a number
    bool afterBoss = false;              // that token was the creature named by "boss"
    bool afterRequires = false;          // ... or the one named by "requires"
    bool entryOpen = false;
    bool previousWasNumber = false;
};

// Parses a wave file's text, appending every complete wave to `list` in file order, and
// writes the parser's messages to `err`. The three passes run as a pipeline, line by line,
// so memory stays proportional to the longest line; the outcome is that of three whole passes.
void parseWaveStream(std::istream& in, std::vector<Wave>& list, std::ostream& err);
// The same for a file; a file that cannot be opened reads as empty.
void parseWaveFile(const std::string& path, std::vector<Wave>& list, std::ostream& err);
