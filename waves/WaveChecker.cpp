#include "waves/WaveChecker.h"

#include "waves/GameMode.h"
#include "waves/WaveParser.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <sstream>
#include <vector>

namespace {

constexpr const char* WARNING = "WAVE WARNING: ";

// "wave 3 (line 40)": waves count from 1 in file order.
std::string waveName(size_t index, const std::vector<WaveSource>& sources)
{
    return "wave " + std::to_string(index + 1) + " (line " + std::to_string(sources[index].line) + ")";
}

// Both ends of a pair above 0 (NaN is not): otherwise some blend of it may be 0 or below.
bool bothAboveZero(const FloatPair& pair)
{
    return pair.first > 0.f && pair.second > 0.f;
}

// An untimed wave ends only by planting out; these never do, or plant a seed every frame.
void warnAboutUntimedWave(const std::string& where, const Wave& wave, std::ostream& err)
{
    if (bothAboveZero(wave.gauntlet))
        return;  // timed: the clock ends it
    if (wave.spawns.empty() && wave.boss == 0) {
        err << WARNING << where << "an untimed wave with no creature line and no boss plants nothing and "
            << "never ends, so the run would stall; add a creature line, a boss or a gauntlet\n";
    } else if (!bothAboveZero(wave.seedRate)) {
        // An interval of 1 / 0 never elapses; a negative or NaN one always has.
        const bool zero = wave.seedRate.first == 0.f || wave.seedRate.second == 0.f;
        err << WARNING << where << "an untimed wave needs a seedrate above 0, not " << wave.seedRate.first << ' '
            << wave.seedRate.second << ": "
            << (zero ? "no seed would ever fall and the run would stall" : "a seed would fall every frame")
            << "\n";
    }
}

std::string progressRange(const std::vector<double>& steps, size_t from, size_t to)
{
    std::ostringstream text;
    text << "progress " << steps[from];
    if (to != from)
        text << " to " << steps[to];
    return text.str();
}

// Which waves of the file may be chosen at each progress step, as nextWave chooses. A normal
// run chooses among all waves that hold the progress. A hard run's first wave is chosen before
// the run's level is set, so as in a normal run; from its second wave on, the first wave left
// in the list is never chosen while two or more are left. That is the file's first wave, or
// its second when the first opened the run, and it stays first in the list for good (later
// loops append the file again behind it).
void warnAboutUncoveredProgress(const std::string& fileName, const std::vector<Wave>& list, size_t firstOfFile,
                                const std::vector<WaveSource>& sources, std::ostream& err)
{
    const size_t n = std::min(list.size() - firstOfFile, sources.size());
    if (n == 0)
        return;
    const auto wave = [&](size_t i) -> const Wave& { return list[firstOfFile + i]; };
    const std::vector<double> steps = WaveMode::progressSteps();
    // Hard runs never choose waves below this index after their first. With one wave left
    // that one is chosen whatever its range, so a file of two waves loses none.
    size_t neverInHard = 0;
    if (n >= 3)
        neverInHard = WaveMode::holdsProgress(wave(0), steps[0]) ? 2 : 1;

    // Per step: no wave at all (normal and hard), or in hard runs only waves it never chooses.
    enum class Gap { None, Everywhere, Hard };
    struct StepCover {
        Gap gap = Gap::None;
        std::set<size_t> onlyBy;  // for Hard: the waves that hold the step
        bool operator==(const StepCover& other) const { return gap == other.gap && onlyBy == other.onlyBy; }
    };
    std::vector<StepCover> cover(steps.size());
    for (size_t k = 0; k < steps.size(); ++k) {
        std::set<size_t> holders;
        for (size_t i = 0; i < n; ++i)
            if (WaveMode::holdsProgress(wave(i), steps[k]))
                holders.insert(i);
        const bool hardCanChoose = k == 0 || (!holders.empty() && *holders.rbegin() >= neverInHard);
        if (holders.empty())
            cover[k].gap = Gap::Everywhere;
        else if (!hardCanChoose)
            cover[k] = {Gap::Hard, holders};
    }

    for (size_t from = 0; from < steps.size();) {
        size_t to = from;
        while (to + 1 < steps.size() && cover[to + 1] == cover[from])
            ++to;
        const StepCover& c = cover[from];
        if (c.gap == Gap::Everywhere) {
            err << WARNING << fileName << ": no wave covers " << progressRange(steps, from, to)
                << ", so normal and hard runs play no wave there; give a wave a difficulty range that holds it\n";
        } else if (c.gap == Gap::Hard) {
            err << WARNING << fileName << ": in hard runs no wave can be chosen at " << progressRange(steps, from, to)
                << ": only ";
            const char* separator = "";
            for (size_t i : c.onlyBy) {
                err << separator << waveName(i, sources);
                separator = " and ";
            }
            err << (c.onlyBy.size() == 1 ? " holds" : " hold")
                << " it, and after a hard run's first wave the first wave left in the list is never chosen; "
                   "give a later wave a difficulty range that holds it\n";
        }
        from = to + 1;
    }
}

void writeKind(std::ostream& out, Kind k)
{
    if (const char* name = waveCreatureName(k))
        out << name;
    else
        out << "0x" << std::hex << k << std::dec;
}

template <typename T>
void writePair(std::ostream& out, const char* name, const std::pair<T, T>& pair)
{
    out << "; " << name << ' ' << pair.first << ' ' << pair.second;
}

// difficulty A to B: NAME count countHigh requires NAME2|nothing, ...; boss NAME|none; pairs
void writeWave(std::ostream& out, const Wave& wave)
{
    out << "difficulty " << wave.difficulty.first << " to " << wave.difficulty.second << ":";
    const char* separator = " ";
    for (const SpawnEntry& entry : wave.spawns) {
        out << separator;
        separator = ", ";
        writeKind(out, entry.kind);
        out << ' ' << entry.count << ' ' << entry.countHigh << " requires ";
        if (entry.requires != 0)
            writeKind(out, entry.requires);
        else
            out << "nothing";
    }
    if (wave.spawns.empty())
        out << " no creatures";
    out << "; boss ";
    if (wave.boss != 0)
        writeKind(out, wave.boss);
    else
        out << "none";
    writePair(out, "seedspeed", wave.seedSpeed);
    writePair(out, "seeddist", wave.seedDist);
    writePair(out, "seedrate", wave.seedRate);
    writePair(out, "gauntlet", wave.gauntlet);
    writePair(out, "leftover", wave.leftover);
    out << '\n';
}

} // namespace

void warnAboutWaves(const std::string& fileName, const std::vector<Wave>& list, size_t firstOfFile,
                    const std::vector<WaveSource>& sources, std::ostream& err)
{
    for (size_t i = 0; firstOfFile + i < list.size() && i < sources.size(); ++i) {
        for (const WaveNote& note : sources[i].notes)
            err << WARNING << fileName << ':' << note.line << ": wave " << i + 1 << ": " << note.text << "\n";
        const std::string where =
            fileName + ':' + std::to_string(sources[i].line) + ": wave " + std::to_string(i + 1) + ": ";
        warnAboutUntimedWave(where, list[firstOfFile + i], err);
    }
    warnAboutUncoveredProgress(fileName, list, firstOfFile, sources, err);
}

void loadWaveFile(const std::string& path, std::vector<Wave>& list, std::ostream& err)
{
    std::ostringstream messages;
    const size_t before = list.size();
    std::vector<WaveSource> sources;
    parseWaveFile(path, list, messages, &sources);
    warnAboutWaves(path, list, before, sources, messages);
    err << messages.str();
}

int checkWaves(const std::string& path, std::ostream& out, std::ostream& err)
{
    std::vector<Wave> waves;
    std::ostringstream messages;
    loadWaveFile(path, waves, messages);
    err << messages.str();
    for (const Wave& wave : waves)
        writeWave(out, wave);
    out << waves.size() << " waves\n";
    return (!waves.empty() && messages.str().empty()) ? 0 : 1;
}
