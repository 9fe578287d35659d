#pragma once
// The wave file parser: lines to words, words to tokens, tokens through the wave grammar.
// The game and the wave checker read the file through loadWaveFile (WaveChecker.h), which adds
// the warnings; tests and tools that have the text already use parseWaveStream.
#include "waves/Wave.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* WAVE_FILE_PATH = "waves";
constexpr const char* WAVE_MSG_UNEXPECTED = "WAVE PARSER ERROR: Expected a different token.\n";
constexpr const char* WAVE_MSG_NO_WAVES = "WAVE PARSER ERROR: No complete waves described.\n";
// None of a longer wave text is used: the shipped file is about 10 KiB, and an endless
// input (a device, a pipe) must not grow memory without bound.
constexpr size_t WAVE_FILE_MAX_BYTES = 1u << 20;

// A number of a complete wave that would not play as written: a count or leftover below 0
// (it would wrap to a huge number), or a value that is not finite.
struct WaveNote {
    size_t line = 0;
    std::string text;  // names the number and what to write instead
};

// Where a complete wave of the file begins, and the notes on its numbers.
struct WaveSource {
    size_t line = 0;  // the line of its "difficulty"
    std::vector<WaveNote> notes;
};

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
    // `sources`, when given, receives one record per complete wave, in step with `list`.
    explicit WaveGrammar(std::vector<Wave>& list, std::vector<WaveSource>* sources = nullptr)
        : list(list), sources(sources)
    {
    }
    // The line the next tokens come from (counted from 1), for the sources.
    void atLine(size_t number) { line = number; }
    // Returns false at an unexpected token: parsing must stop there.
    bool feed(const WaveToken& token);

private:
    void closeEntry();
    void noteNumber(float value, bool isCount);

    std::vector<Wave>& list;
    std::vector<WaveSource>* sources;
    WaveSource source;  // of the wave being built
    size_t line = 0;
    uint32_t expected = token::Difficulty;
    Wave wave;
    SpawnEntry entry;
    uint32_t lastKeyword = token::None;  // class of the last token that was not a number
    bool afterBoss = false;              // that token was the creature named by "boss"
    bool afterRequires = false;          // ... or the one named by "requires"
    bool entryOpen = false;
    bool previousWasNumber = false;
};

// Parses a wave text, appending every complete wave to `list` in file order, and writes the
// parser's messages to `err`. A text longer than WAVE_FILE_MAX_BYTES is refused whole (one
// line), so memory stays bounded. `sources`, when given, gets one record per complete wave.
void parseWaveStream(std::istream& in, std::vector<Wave>& list, std::ostream& err,
                     std::vector<WaveSource>* sources = nullptr);
// The same for a file, whose name the error line gives when it cannot be read or is too long.
void parseWaveFile(const std::string& path, std::vector<Wave>& list, std::ostream& err,
                   std::vector<WaveSource>* sources = nullptr);
