#include "app/ProcessState.h"

#include <ctime>

Screen currentScreen = Screen::Intro;
bool windowFocused = true;
bool steamAvailable = false;

namespace {
bool seedOverridden = false;
uint32_t overrideSeed = 0;
}

uint32_t clockSeed()
{
    if (seedOverridden)
        return overrideSeed;
    return static_cast<uint32_t>(std::time(nullptr));
}

void setClockSeedOverride(bool enabled, uint32_t seed)
{
    seedOverridden = enabled;
    overrideSeed = seed;
}
