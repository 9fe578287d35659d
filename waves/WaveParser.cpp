/*
 * Turns wave text into Wave records. Each line is split into words, each word is classified into a
 * token through keyword and creature tables built once, and WaveGrammar::feed checks the token
 * against the set of classes it currently expects and fills the wave under construction. A wave is
 * appended to the list only at its closing ']'. The whole text is read under a size bound first,
 * so an oversized or failed read uses none of it. The first unexpected token ends parsing, but
 * waves closed before it stay in the list.
 */
#include "waves/WaveParser.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <unordered_map>

namespace {

// Maps each word to its token class or creature kind; classifyWaveWord reads both tables.
struct WaveTables {
    std::unordered_map<std::string, uint32_t> keywords;
    std::unordered_map<std::string, Kind> creatures;
    size_t longestKey = 0;  // longer words cannot be keys: skip the lookups
};

WaveTables makeTables()
{
    WaveTables tables;
    tables.keywords = {
        {"difficulty", token::Difficulty}, {"[", token::Open},          {"requires", token::Requires},
        {"boss", token::Boss},             {"seedspeed", token::SeedSpeed}, {"seeddist", token::SeedDist},
        {"seedrate", token::SeedRate},     {"gauntlet", token::Gauntlet}, {"]", token::Close},
        {"leftover", token::Leftover},
    };
    tables.creatures = {
        {"acorn", kind::Acorn},   {"temper", kind::Temper}, {"scrub", kind::Scrub},
        {"bulb", kind::Bulb},     {"cactus", kind::Cactus}, {"plume", kind::Plume},
        {"polyle", kind::Polyle}, {"tentacle", kind::TentacleHead}, {"hkit", kind::HealthKit},
    };
    // longestKey ends as the longest word in either table: "difficulty" has 10 characters and
    // "tentacle" 8, so it is 10, and any longer word is never hashed.
    for (const auto& entry : tables.keywords)
        tables.longestKey = std::max(tables.longestKey, entry.first.size());
    for (const auto& entry : tables.creatures)
        tables.longestKey = std::max(tables.longestKey, entry.first.size());
    return tables;
}

// Built on first use; a function-local static is initialised exactly once even when several
// threads arrive together, and is only read afterwards.
const WaveTables& tables()
{
    static const WaveTables built = makeTables();
    return built;
}

// strtof with the parser's rule: a non-empty numeric prefix and no range error.
bool readNumber(std::string_view word, float& value)
{
    // An empty word, which two spaces in a row produce, is never a number.
    if (word.empty())
        return false;
    // strtof needs a terminated string and would skip leading white space into the next word.
    constexpr size_t SHORT_WORD = 63;
    // Words of up to 63 characters are copied to the stack with a terminator; longer ones are
    // copied into a heap string.
    char shortCopy[SHORT_WORD + 1];
    std::string longCopy;
    const char* text = nullptr;
    if (word.size() <= SHORT_WORD) {
        std::copy(word.begin(), word.end(), shortCopy);
        shortCopy[word.size()] = '\0';
        text = shortCopy;
    } else {
        longCopy.assign(word);
        text = longCopy.c_str();
    }
    char* end = nullptr;
    // errno is cleared first because strtof only sets it on failure. "1e50" overflows with ERANGE
    // and is refused, while "inf" and "nan" parse without error, which is why noteNumber checks
    // finiteness afterwards.
    errno = 0;
    const float parsed = std::strtof(text, &end);
    if (end == text || errno == ERANGE)
        return false;
    value = parsed;
    return true;
}

} // namespace

// Forces the one-time build of the tables; parseWaveText calls it before reading any text.
void buildWaveTables()
{
    tables();
}

// Scans the creature table linearly and returns a pointer into the static table, valid for the
// rest of the program, or nullptr for a kind that no entry holds.
const char* waveCreatureName(Kind k)
{
    for (const auto& entry : tables().creatures) {
        if (entry.second == k)
            return entry.first.c_str();
    }
    return nullptr;
}

uint32_t truncateToLow32(float value)
{
    constexpr float TWO_POW_63 = 9223372036854775808.f;
    if (!(value > -TWO_POW_63 && value < TWO_POW_63))
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

namespace {

// Pass 1 for one line, handing each word to `visit` as it is found (no list of words is kept,
// so a very long line costs no more than its own text). Stops early when `visit` returns false.
template <class Visit>
bool visitWaveWords(std::string& line, Visit&& visit)
{
    // A carriage return left by a CRLF line end is dropped before tabs and spaces are handled.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Tabs only indent: deleting them joins the words on either side.
    line.erase(std::remove(line.begin(), line.end(), '\t'), line.end());
    // A line that is empty, or holds only spaces once its tabs are gone, yields no words and
    // counts as fine.
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos)
        return true;
    const size_t last = line.find_last_not_of(' ');
    // Leading and trailing spaces are trimmed so that they make no empty words. Only a '#' as the
    // first remaining character makes the line a comment; a '#' anywhere else is passed on as an
    // ordinary word.
    const std::string_view text(line.data() + first, last - first + 1);
    if (text.front() == '#')
        return true;
    // Every single space separates: two in a row leave an empty word between them.
    size_t start = 0;
    // Each word is a view into `line`, so it is valid only while `line` stays unchanged. A false
    // return from `visit` stops the line at once and is passed on to the caller.
    while (true) {
        const size_t space = text.find(' ', start);
        if (space == std::string_view::npos)
            return visit(text.substr(start));
        if (!visit(text.substr(start, space - start)))
            return false;
        start = space + 1;
    }
}

} // namespace

// Appends to `words` without clearing it. The views point into `line`, which must outlive them
// unchanged.
void splitWaveLine(std::string& line, std::vector<std::string_view>& words)
{
    visitWaveWords(line, [&words](std::string_view word) {
        words.push_back(word);
        return true;
    });
}

WaveToken classifyWaveWord(std::string_view word)
{
    const WaveTables& table = tables();
    WaveToken result;
    const bool mayBeKey = word.size() <= table.longestKey;
    if (mayBeKey) {
        const auto keyword = table.keywords.find(std::string(word));
        if (keyword != table.keywords.end()) {
            result.tokenClass = keyword->second;
            result.value = keyword->first;
            return result;
        }
    }
    // Only a numeric prefix is needed, so "12abc" becomes the number 12.
    float number = 0.f;
    if (readNumber(word, number)) {
        result.tokenClass = token::Number;
        result.value = number;
        return result;
    }
    if (mayBeKey) {
        const auto creature = table.creatures.find(std::string(word));
        if (creature != table.creatures.end()) {
            result.tokenClass = token::Creature;
            result.value = creature->second;
            return result;
        }
    }
    // Anything else keeps its text and WaveToken's default class, for feed to judge.
    result.value = std::string(word);
    return result;
}

namespace {

// The file's own word for the keyword a number belongs to.
const char* keywordName(uint32_t tokenClass)
{
    switch (tokenClass) {
    case token::Difficulty: return "difficulty";
    case token::SeedSpeed: return "seedspeed";
    case token::SeedDist: return "seeddist";
    case token::SeedRate: return "seedrate";
    case token::Gauntlet: return "gauntlet";
    case token::Leftover: return "leftover";
    default: return "number";
    }
}

} // namespace

// The parser keeps such numbers as before (the game still runs); the note says what they
// would do, and the checker fails on it.
void WaveGrammar::noteNumber(float value, bool isCount)
{
    // A finite number gets no note unless it is a count below 0; feed passes isCount for creature
    // and leftover numbers. For example, "leftover -1" notes "leftover -1 is below 0 and would be
    // read as 4294967295; write 0 or more".
    const bool finite = std::isfinite(value);
    if (finite && !(isCount && value < 0.f))
        return;
    std::ostringstream text;
    // lastKeyword stays Creature while that creature's two counts are read, so entry.kind names
    // the creature.
    if (lastKeyword == token::Creature) {
        const char* name = waveCreatureName(entry.kind);
        text << (name ? name : "creature") << " count";
    } else {
        text << keywordName(lastKeyword);
    }
    text << ' ' << value;
    if (!finite)
        text << " is not a finite number; write a plain number";
    else
        text << " is below 0 and would be read as " << truncateToLow32(value) << "; write 0 or more";
    // Both numbers of a pair alike ("gauntlet nan nan") make one note.
    if (!source.notes.empty() && source.notes.back().line == line && source.notes.back().text == text.str())
        return;
    source.notes.push_back({line, text.str()});
}

// Every token that ends an entry calls this: a new creature, boss, a pair keyword or ']'. It does
// nothing when no entry is open.
void WaveGrammar::closeEntry()
{
    if (!entryOpen)
        return;
    wave.spawns.push_back(entry);
    entry = SpawnEntry{};
    entryOpen = false;
}

bool WaveGrammar::feed(const WaveToken& tok)
{
    // expected is a bit set of token classes; a token outside it fails the whole parse.
    if ((tok.tokenClass & expected) == 0)
        return false;

    if (tok.tokenClass == token::Number) {
        const float value = std::get<float>(tok.value);
        // In "seedrate 2 3", the 2 fills first and sets expected to Number, and the 3 fills second
        // and moves on to the next item.
        const bool second = previousWasNumber;
        previousWasNumber = true;
        noteNumber(value, lastKeyword == token::Creature || lastKeyword == token::Leftover);
        switch (lastKeyword) {
        case token::Difficulty:
            (second ? wave.difficulty.second : wave.difficulty.first) = value;
            // The two difficulty numbers must be followed by '['.
            expected = second ? token::Open : token::Number;
            return true;
        case token::Creature:
            (second ? entry.countHigh : entry.count) = truncateToLow32(value);
            // After a creature's two counts, a requires clause or the next item may follow.
            expected = second ? (token::NextItem | token::Requires) : token::Number;
            return true;
        case token::Leftover:
            (second ? wave.leftover.second : wave.leftover.first) = truncateToLow32(value);
            break;
        case token::SeedSpeed:
            (second ? wave.seedSpeed.second : wave.seedSpeed.first) = value;
            break;
        case token::SeedDist:
            (second ? wave.seedDist.second : wave.seedDist.first) = value;
            break;
        case token::SeedRate:
            (second ? wave.seedRate.second : wave.seedRate.first) = value;
            break;
        case token::Gauntlet:
            (second ? wave.gauntlet.second : wave.gauntlet.first) = value;
            break;
        default:
            return false;  // no state expects a number elsewhere
        }
        expected = second ? token::NextItem : token::Number;
        return true;
    }

    // before is the preceding token, with any number counting as Number. So in "acorn 1 2 requires
    // bulb", bulb becomes entry.requires rather than opening a new entry.
    const uint32_t before = previousWasNumber ? token::Number : lastKeyword;
    previousWasNumber = false;
    lastKeyword = tok.tokenClass;

    switch (tok.tokenClass) {
    case token::Difficulty:
        // Resets all per-wave state and records this line as the wave's source line.
        wave = Wave{};
        entry = SpawnEntry{};
        entryOpen = false;
        source = WaveSource{line, {}};
        expected = token::Number;
        break;
    case token::Open:
        expected = token::FirstItem;
        break;
    case token::Creature: {
        const Kind value = std::get<Kind>(tok.value);
        if (before == token::Requires) {
            entry.requires = value;
            expected = token::NextItem;
        } else if (before == token::Boss) {
            wave.boss = value;
            expected = token::NextItem;
        } else {
            closeEntry();
            entry.kind = value;
            entryOpen = true;
            expected = token::Number;
        }
        break;
    }
    case token::Requires:
        expected = token::Creature;
        break;
    case token::Boss:
        closeEntry();
        expected = token::Creature;
        break;
    case token::SeedSpeed:
    case token::SeedDist:
    case token::SeedRate:
    case token::Gauntlet:
    case token::Leftover:
        closeEntry();
        expected = token::Number;
        break;
    case token::Close:
        closeEntry();
        // sources is pushed in step with list, so the i-th source describes the i-th wave this
        // grammar appended.
        list.push_back(std::move(wave));
        wave = Wave{};
        if (sources)
            sources->push_back(std::move(source));
        source = WaveSource{};
        expected = token::Difficulty;
        break;
    default:
        return false;
    }
    return true;
}

namespace {

enum class ReadOutcome { Whole, TooLong, Failed };

// Reads all of `in` into `text`, or stops just past the limit.
ReadOutcome readBounded(std::istream& in, std::string& text)
{
    // Reads chunks of at most 64 KiB and never asks for more than one byte past the limit, so a
    // larger text stops as TooLong without the rest being read.
    constexpr size_t CHUNK = 64 * 1024;
    char chunk[CHUNK];
    text.clear();
    while (in && text.size() <= WAVE_FILE_MAX_BYTES) {
        const size_t want = std::min(CHUNK, WAVE_FILE_MAX_BYTES + 1 - text.size());
        in.read(chunk, static_cast<std::streamsize>(want));
        text.append(chunk, static_cast<size_t>(in.gcount()));
    }
    if (text.size() > WAVE_FILE_MAX_BYTES)
        return ReadOutcome::TooLong;
    // Reaching the end of the stream sets failbit as well, so only badbit marks a failed read.
    return in.bad() ? ReadOutcome::Failed : ReadOutcome::Whole;
}

// `what` names the text for the size message ("The wave text", or the file).
void parseWaveText(std::istream& in, const std::string& what, std::vector<Wave>& list, std::ostream& err,
                   std::vector<WaveSource>* sources)
{
    buildWaveTables();
    std::string text;
    const ReadOutcome read = readBounded(in, text);
    if (read != ReadOutcome::Whole) {
        if (read == ReadOutcome::TooLong)
            err << "WAVE PARSER ERROR: " << what << " is longer than 1 MiB (" << WAVE_FILE_MAX_BYTES
                << " bytes); none of it was used. Shorten it.\n";
        else
            err << "WAVE PARSER ERROR: " << what << " could not be read to its end; none of it was used. "
                   "Check the file.\n";
        // Nothing was used, but waves from earlier loads may already be in the list; the no-waves
        // message comes only when the list is still empty.
        if (list.empty())
            err << WAVE_MSG_NO_WAVES;
        return;
    }

    WaveGrammar grammar(list, sources);
    std::string line;
    size_t lineNumber = 0;
    // Lines end at '\n'. A last line without one is still read, and a trailing '\n' adds no extra
    // empty line.
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        line.assign(text, start, end - start);
        start = end + 1;
        // Lines count from 1; the grammar uses the number for notes and source lines.
        grammar.atLine(++lineNumber);
        const bool fine = visitWaveWords(line, [&grammar](std::string_view word) {
            return grammar.feed(classifyWaveWord(word));
        });
        // Waves closed before the bad token stay in the list, and the no-waves message is not
        // written on this path.
        if (!fine) {
            err << WAVE_MSG_UNEXPECTED;
            return;  // the wave being built is dropped with the grammar
        }
    }
    if (list.empty())
        err << WAVE_MSG_NO_WAVES;
}

} // namespace

void parseWaveStream(std::istream& in, std::vector<Wave>& list, std::ostream& err, std::vector<WaveSource>* sources)
{
    parseWaveText(in, "The wave text", list, err, sources);
}

void parseWaveFile(const std::string& path, std::vector<Wave>& list, std::ostream& err,
                   std::vector<WaveSource>* sources)
{
    // Messages collect here and reach `err` in one write at the end.
    std::ostringstream messages;
    std::error_code ignored;
    // The game reads "waves" from its working folder: the whole path says which folder that was.
    const std::string shown = "\"" + std::filesystem::absolute(path, ignored).string() + "\"";
    // A folder is reported as such instead of being opened.
    const bool folder = std::filesystem::is_directory(path, ignored);
    std::ifstream in;
    int openError = 0;
    if (!folder) {
        // errno is cleared before the open and read right after it, so that strerror can name the
        // reason; a 0 falls back to the generic wording.
        errno = 0;
        in.open(path, std::ios::binary);
        openError = errno;
    }
    if (!in.is_open()) {
        const std::string reason = folder ? "it is a folder" : openError ? std::strerror(openError) : "it cannot be opened";
        messages << "WAVE PARSER ERROR: Cannot open the wave file " << shown << " (" << reason
                 << "); check that it is there and readable.\n";
        if (list.empty())
            messages << WAVE_MSG_NO_WAVES;
    } else {
        parseWaveText(in, "The wave file " + shown, list, messages, sources);
    }
    err << messages.str();
}
