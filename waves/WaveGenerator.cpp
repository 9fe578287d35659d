// nextWave: choose a wave for the run's progress, blend its pairs, scale them by the level.
#include "waves/GameMode.h"

#include "waves/WaveParser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <sstream>

namespace {

// A wave never holds more scrubs than this in one entry, whatever the level.
constexpr uint32_t SCRUB_CAP = 100;
constexpr int32_t INT32_TOP = std::numeric_limits<int32_t>::max();

// In hard play the first record of the list is kept out of the draw.
bool eligible(const Wave& wave, size_t index, double progress, float level)
{
    return WaveMode::holdsProgress(wave, progress) && ((level > 1.f && index != 0) || level == 1.f);
}

// Whole degrees of a spread, made safe for a distribution: NaN gives 0, and the magnitude is
// capped so that both bounds fit in 32 bits.
int32_t spreadDegrees(float spread)
{
    const float magnitude = std::fabs(std::trunc(spread));
    if (!(magnitude < static_cast<float>(INT32_TOP)))
        return std::isnan(magnitude) ? 0 : INT32_TOP;
    return static_cast<int32_t>(magnitude);
}

// Upper bound of a [0, n - 1] draw; a draw over nothing still gets a valid range.
int32_t lastIndex(uint64_t n)
{
    if (n == 0)
        return 0;
    return static_cast<int32_t>(std::min<uint64_t>(n - 1, static_cast<uint64_t>(INT32_TOP)));
}

// The blend factor: where the progress lies, divided by the hard end. A range that ends at 0
// (a single point at the start of a run) would divide 0 by 0; it plays at its easy end.
float blendFactor(double progress, float easyEnd, float hardEnd)
{
    double t = (progress - static_cast<double>(easyEnd)) / static_cast<double>(hardEnd);
    if (std::isnan(t) || t == -std::numeric_limits<double>::infinity())
        t = 0.0;
    return static_cast<float>(std::min(t, 1.0));
}

} // namespace

bool WaveMode::holdsProgress(const Wave& wave, double progress)
{
    return progress >= static_cast<double>(wave.difficulty.first) &&
           static_cast<double>(wave.difficulty.second) >= progress;
}

std::vector<double> WaveMode::progressSteps()
{
    // The same sums as the rules step makes: a wave at 0, then one after each addition,
    // until the addition that reaches 1 (the waves are finished from there).
    std::vector<double> steps{0.0};
    double progress = 0.0;
    while (progress < 1.0) {
        progress += PROGRESS_PER_WAVE;
        steps.push_back(progress);
    }
    return steps;
}

void WaveMode::nextWave()
{
    const size_t n = waveList.size();
    if (n == 0) {
        std::cerr << "No waves to pick from!\n";
        currentWave = -1;
        return;
    }

    size_t index = 0;
    if (n == 1) {
        waveList[0].leftover = {0u, 0u};  // the last wave holds the run until it is cleared
    } else {
        bool any = false;
        for (size_t i = 0; i < n && !any; ++i)
            any = eligible(waveList[i], i, progress, currentLevel);
        if (!any) {
            std::cerr << "No wave covers progress " << progress << " at level " << currentLevel << "\n";
            currentWave = -1;
            return;
        }
        do {
            pickDist = std::uniform_int_distribution<int32_t>(0, lastIndex(n));
            index = static_cast<size_t>(pickDist(rng));
            currentWave = static_cast<int32_t>(index);
        } while (!eligible(waveList[index], index, progress, currentLevel));
    }
    currentWave = static_cast<int32_t>(index);
    Wave& wave = waveList[index];

    const float d1 = wave.difficulty.first;
    const float d2 = wave.difficulty.second;
    const float t = blendFactor(progress, d1, d2);
    const float s = 1.f - t;
    const float lv = currentLevel;

    wave.difficulty.first = d2 * t + d1 * s;
    wave.gauntlet.first = (wave.gauntlet.second * t + wave.gauntlet.first * s) * lv;
    wave.leftover.first = truncateToLow32(static_cast<float>(wave.leftover.second) * t +
                                          static_cast<float>(wave.leftover.first) * s);
    currentSeedSpeed = (wave.seedSpeed.first * s + wave.seedSpeed.second * t) * lv;
    if (wave.gauntlet.first == 0.f)
        wave.seedRate.first = (wave.seedRate.second * t + wave.seedRate.first * s) * lv;
    wave.seedDist.first = (wave.seedDist.second * t + wave.seedDist.first * s) * lv;

    const uint32_t levelFactor = truncateToLow32(lv);
    uint32_t total = 0;
    for (SpawnEntry& entry : wave.spawns) {
        entry.count = truncateToLow32(static_cast<float>(entry.count) * s +
                                      static_cast<float>(entry.countHigh) * t) *
                      levelFactor;
        if (entry.kind == kind::Scrub && entry.count > SCRUB_CAP)
            entry.count = SCRUB_CAP;
        total += entry.count;
    }

    // One write, so a line from the rules thread is not interleaved with the main thread's.
    std::ostringstream line;
    line << "Generated Wave: " << wave.difficulty.first << ", Spawns: " << total
         << ", Left: " << wave.leftover.first << ", Rate: " << wave.seedRate.first
         << ", Dist: " << wave.seedDist.first << "\n\n";
    std::cout << line.str();

    gauntletMode = wave.gauntlet.first > 0.f;
    if (gauntletMode) {
        gauntletTotal = total;
        pickDist = std::uniform_int_distribution<int32_t>(0, lastIndex(gauntletTotal));
    } else {
        pickDist = std::uniform_int_distribution<int32_t>(0, lastIndex(wave.spawns.size()));
    }
    const int32_t spread = spreadDegrees(wave.seedDist.first);
    angleDist = std::uniform_int_distribution<int32_t>(-spread, spread);
    leftoverAllowed = wave.leftover.first;
}
