#include "waves/WaveParser.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <ostream>
#include <unordered_map>

namespace {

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
    if (word.empty())
        return false;
    // strtof needs a terminated string and would skip leading white space into the next word.
    constexpr size_t SHORT_WORD = 63;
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
    errno = 0;
    const float parsed = std::strtof(text, &end);
    if (end == text || errno == ERANGE)
        return false;
    value = parsed;
    return true;
}

} // namespace

void buildWaveTables()
{
    tables();
}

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
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Tabs only indent: deleting them joins the words on either side.
    line.erase(std::remove(line.begin(), line.end(), '\t'), line.end());
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos)
        return true;
    const size_t last = line.find_last_not_of(' ');
    const std::string_view text(line.data() + first, last - first + 1);
    if (text.front() == '#')
        return true;
    // Every single space separates: two in a row leave an empty word between them.
    size_t start = 0;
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
    result.value = std::string(word);
    return result;
}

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
    if ((tok.tokenClass & expected) == 0)
        return false;

    if (tok.tokenClass == token::Number) {
        const float value = std::get<float>(tok.value);
        const bool second = previousWasNumber;
        previousWasNumber = true;
        switch (lastKeyword) {
        case token::Difficulty:
            (second ? wave.difficulty.second : wave.difficulty.first) = value;
            expected = second ? token::Open : token::Number;
            return true;
        case token::Creature:
            (second ? entry.countHigh : entry.count) = truncateToLow32(value);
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

    const uint32_t before = previousWasNumber ? token::Number : lastKeyword;
    previousWasNumber = false;
    lastKeyword = tok.tokenClass;

    switch (tok.tokenClass) {
    case token::Difficulty:
        wave = Wave{};
        entry = SpawnEntry{};
        entryOpen = false;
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
        list.push_back(std::move(wave));
        wave = Wave{};
        expected = token::Difficulty;
        break;
    default:
        return false;
    }
    return true;
}

void parseWaveStream(std::istream& in, std::vector<Wave>& list, std::ostream& err)
{
    buildWaveTables();
    WaveGrammar grammar(list);
    std::string line;
    while (std::getline(in, line)) {
        const bool fine = visitWaveWords(line, [&grammar](std::string_view word) {
            return grammar.feed(classifyWaveWord(word));
        });
        if (!fine) {
            err << WAVE_MSG_UNEXPECTED;
            return;  // the wave being built is dropped with the grammar
        }
    }
    if (list.empty())
        err << WAVE_MSG_NO_WAVES;
}

void parseWaveFile(const std::string& path, std::vector<Wave>& list, std::ostream& err)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (list.empty())
            err << WAVE_MSG_NO_WAVES;
        return;
    }
    parseWaveStream(in, list, err);
}
