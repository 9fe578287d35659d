#pragma once
// The world's random engines, owned by the session and named for what they decide; whoever draws
// is handed the engine. Each keeps the seed it has always had, so a seed gives the same game.
#include <cstdint>
#include <random>

// The coin the creatures and effects flip. It is the C library's rand() from its default seed,
// reproduced here (glibc's additive feedback generator), so the flips follow the sequence they
// always followed.
class Coin {
public:
    Coin() { seed(DEFAULT_SEED); }
    // As srand(): the sequence rand() gives after it.
    void seed(uint32_t value);
    // The next number of the sequence, 0 to 2^31 - 1, as rand() gives it.
    int32_t next();
    // Heads when the next number is odd.
    bool flip() { return next() % 2 == 1; }

private:
    static constexpr uint32_t DEFAULT_SEED = 1;  // rand() without srand()
    static constexpr int LAGS = 34;  // r[i] = r[i - 31] + r[i - 3]; 34 keeps both in reach
    uint32_t ring[LAGS] = {};
    int at = 0;  // where r[i] goes
};

struct Randomness {
    // The session's own engine (sky, stars, camera jolts, drifts and waits of the creatures):
    // the default seed at first, reseeded from the clock at every run start.
    std::mt19937 world{5489u};
    // The engines' default seed: these repeat from one program run to the next.
    std::mt19937 bulbDelays;
    std::mt19937 cactusJumps;
    std::mt19937 shotSpread;
    std::mt19937 fumeScatter;
    std::mt19937 sizes;  // of the creatures and plants that come in sizes
    // Seeded from the clock when the first random seed grows, once per session.
    std::mt19937 seedPlants;
    bool seedPlantsSeeded = false;
    Coin coin;
};

// The seed the plain game takes from the clock wherever a seed is taken from it. Tests and tools
// fix it (the --seed flag, each simulated run) with setClockSeedOverride.
uint32_t clockSeed();
void setClockSeedOverride(bool enabled, uint32_t seed = 0);
