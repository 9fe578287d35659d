#include "waves/WaveChecker.h"

#include "waves/WaveParser.h"

#include <ostream>
#include <sstream>
#include <vector>

namespace {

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

int checkWaves(const std::string& path, std::ostream& out, std::ostream& err)
{
    std::vector<Wave> waves;
    std::ostringstream messages;
    parseWaveFile(path, waves, messages);
    err << messages.str();
    for (const Wave& wave : waves)
        writeWave(out, wave);
    out << waves.size() << " waves\n";
    return (!waves.empty() && messages.str().empty()) ? 0 : 1;
}
