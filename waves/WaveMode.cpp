/*
 * Runs the wave mode's lifecycle: construction, copying, restart and destruction, around a reload
 * thread that copying, restart and destruction join before touching the wave state. restart resets
 * progress, can append the wave file's waves to the list, and then chooses the first wave with
 * nextWave. hasCurrentWave and wavesFinished report what that left behind.
 */
#include "waves/GameMode.h"

#include "waves/WaveChecker.h"
#include "waves/WaveParser.h"

#include <iostream>

namespace {
constexpr uint32_t AWARDS_XP = 1;
} // namespace

WaveMode::WaveMode(Session* game) : GameMode(game, AWARDS_XP) {}

std::unique_ptr<WaveMode> WaveMode::makePrototype(Session* game)
{
    return std::make_unique<WaveMode>(game);
}

const WaveMode& WaveMode::joinedSource(const WaveMode& other)
{
    other.joinReload();
    return other;
}

// The base is copied from joinedSource(), so the reload is joined before any field is read.
WaveMode::WaveMode(const WaveMode& other)
    : GameMode(joinedSource(other)),
      currentLevel(other.currentLevel),
      pickDist(other.pickDist),
      gauntletTotal(other.gauntletTotal),
      gauntletMode(other.gauntletMode),
      leftoverAllowed(other.leftoverAllowed),
      currentWave(other.currentWave),
      waveList(other.waveList),
      phase(other.phase),
      dollyTimer(other.dollyTimer),
      bossDelay(other.bossDelay),
      anchorAngle(other.anchorAngle),
      currentSeedSpeed(other.currentSeedSpeed)
{
}

WaveMode::~WaveMode()
{
    joinReload();
}

// A thread never started is skipped, and so is a join from the reload thread itself, which
// std::thread would refuse by throwing std::system_error.
void WaveMode::joinReload() const
{
    if (reloadThread.joinable() && reloadThread.get_id() != std::this_thread::get_id())
        reloadThread.join();
}

void WaveMode::setLevel(float& level)
{
    currentLevel = level;
}

float WaveMode::level() const
{
    return currentLevel;
}

float WaveMode::seedSpeed() const
{
    return currentSeedSpeed;
}

// The join comes first so that a pending reload cannot write waveList while progress is reset and
// nextWave reads it.
void WaveMode::restart(bool reload)
{
    joinReload();
    progress = 0.0;
    leftoverAllowed = 0;
    if (reload)
        loadWaves();
    nextWave();
    dollyTimer = 0.f;
}

// Appends the file's waves behind any already in waveList, and writes its messages to std::cerr in
// one write.
void WaveMode::loadWaves()
{
    loadWaveFile(WAVE_FILE_PATH, waveList, std::cerr);
}

bool WaveMode::wavesFinished() const
{
    return waveList.empty() || progress >= 1.0;
}

// nextWave sets currentWave to -1 when it finds nothing to choose, so this is false then.
bool WaveMode::hasCurrentWave() const
{
    return currentWave >= 0 && static_cast<size_t>(currentWave) < waveList.size();
}
