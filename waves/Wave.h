#pragma once
// The wave file's records (Wave, SpawnEntry) and the token a word of the file becomes.
// The generator blends each pair in place: after generation `first` holds the value in force.
#include "world/Kinds.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// One creature line of a wave.
struct SpawnEntry {
    Kind kind = 0;
    uint32_t count = 0;      // easy-end count; the final count after generation
    uint32_t countHigh = 0;  // hard-end count
    Kind requires = 0;       // partner planted too when none lives in the world; 0 for none
    uint32_t spawned = 0;    // seeds planted so far (untimed waves)
};

using FloatPair = std::pair<float, float>;

// One wave of the wave list.
struct Wave {
    Kind boss = 0;  // one seed of this ends an untimed wave; 0 for none
    std::vector<SpawnEntry> spawns;
    FloatPair difficulty{0.f, 0.f};  // the progress range in which the wave may be chosen
    FloatPair seedDist{0.f, 0.f};
    FloatPair seedSpeed{0.f, 0.f};
    FloatPair seedRate{0.f, 0.f};
    std::pair<uint32_t, uint32_t> leftover{0u, 0u};
    FloatPair gauntlet{0.f, 0.f};  // seconds; above zero makes the wave timed
    bool anchorPending = true;
    float spawnTimer = 0.f;
};

// Token classes: one bit each, so the set expected next is one mask.
namespace token {
constexpr uint32_t None = 0;  // a word of no class: no state expects it
constexpr uint32_t Difficulty = 1;
constexpr uint32_t Open = 2;
constexpr uint32_t Number = 4;
constexpr uint32_t Requires = 8;
constexpr uint32_t Boss = 16;
constexpr uint32_t SeedSpeed = 32;
constexpr uint32_t SeedDist = 64;
constexpr uint32_t SeedRate = 128;
constexpr uint32_t Gauntlet = 256;
constexpr uint32_t Creature = 512;
constexpr uint32_t Close = 1024;
constexpr uint32_t Leftover = 2048;

// What may follow "[": any item of a wave.
constexpr uint32_t FirstItem = Boss | SeedSpeed | SeedDist | SeedRate | Gauntlet | Creature | Leftover;
// What may follow a finished item: another item or "]".
constexpr uint32_t NextItem = FirstItem | Close;
} // namespace token

// One word of the file with its class and value (the text, a number or a kind).
struct WaveToken {
    uint32_t tokenClass = token::None;
    std::variant<std::string, float, Kind> value;
};
