/*
 * Keeps process-wide state: an optional fixed seed that replaces the clock, and a flag the
 * stop-signal handler sets for the frame loop to poll through stopRequested.
 */
#include "app/ProcessState.h"

#include <csignal>
#include <ctime>
#include <initializer_list>

namespace {
bool seedOverridden = false;
uint32_t overrideSeed = 0;
volatile std::sig_atomic_t stopSignal = 0;

void noteStopSignal(int signal)
{
    stopSignal = signal;
}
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

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool stopRequested()
{
    return stopSignal != 0;
}
