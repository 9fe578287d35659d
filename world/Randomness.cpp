#include "world/Randomness.h"

#include <ctime>

namespace {
constexpr int SEEDED = 31;               // words filled from the seed
constexpr int32_t MODULUS = 2147483647;  // 2^31 - 1, with the minimal standard multiplier
constexpr int32_t MULTIPLIER = 16807;
constexpr int32_t QUOTIENT = 127773, REMAINDER = 2836;  // Schrage's split of the modulus
constexpr int DISCARDED = 310;           // drawn and thrown away after seeding
constexpr int FAR_LAG = 31, NEAR_LAG = 3;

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

void Coin::seed(uint32_t value)
{
    // r[0] is the seed (0 counts as 1), r[1..30] the minimal standard generator from it,
    // r[31..33] repeat r[0..2].
    int32_t word = static_cast<int32_t>(value == 0 ? 1 : value);
    ring[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < SEEDED; ++i) {
        const int32_t hi = word / QUOTIENT, lo = word % QUOTIENT;
        word = MULTIPLIER * lo - REMAINDER * hi;
        if (word < 0)
            word += MODULUS;
        ring[i] = static_cast<uint32_t>(word);
    }
    for (int i = SEEDED; i < LAGS; ++i)
        ring[i] = ring[i - SEEDED];
    at = 0;
    for (int i = 0; i < DISCARDED; ++i)
        next();
}

int32_t Coin::next()
{
    // `at` holds r[i - 34]: the slots of r[i - 31] and r[i - 3] follow from it.
    const uint32_t value = ring[(at + LAGS - FAR_LAG) % LAGS] + ring[(at + LAGS - NEAR_LAG) % LAGS];
    ring[at] = value;
    at = (at + 1) % LAGS;
    return static_cast<int32_t>(value >> 1);
}
