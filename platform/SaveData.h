#pragma once
// SaveData: the 80-byte little-endian record of settings, bestiary progress and counters kept in
// "<folder>/data" between runs, with its load/save rules and the bestiary unlock step.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct SaveData {
    static constexpr std::size_t FILE_SIZE = 80;
    static constexpr uint32_t DEFAULT_WIDTH = 960;
    static constexpr uint32_t DEFAULT_HEIGHT = 540;
    // Larger than any real display; anything above comes from a damaged file.
    static constexpr uint32_t MAX_WINDOW_SIDE = 16384;
    static constexpr int CREATURES = 8;

    bool fullscreen = false;
    uint32_t windowWidth = DEFAULT_WIDTH;
    uint32_t windowHeight = DEFAULT_HEIGHT;
    bool endlessUnlocked = false;
    uint32_t xp = 0;
    uint8_t unlocks = 0;
    uint32_t kills[CREATURES] = {};
    uint32_t deaths[CREATURES] = {};
    bool bestiaryAlert = false;
    bool newAlert = true;
    bool musicOn = true;
    // The record differs from the file; never written.
    bool changed = false;

    // Folder holding the file, relative to the working directory unless absolute.
    std::string folder = "save";
    // Set by the session: unlocks an achievement (and stores the stats). Empty means no platform.
    std::function<void(const char*)> unlockAchievement;

    SaveData() = default;
    explicit SaveData(std::string saveFolder);
    // Saves when changed, so nothing marked for keeping is lost with the session.
    ~SaveData();
    // One record per file: a copy would save over the original on destruction.
    SaveData(const SaveData&) = delete;
    SaveData& operator=(const SaveData&) = delete;

    // Reads the file; a missing, wrong-sized or damaged file is replaced by the current defaults.
    void load();
    // Writes the whole record (through a temporary file and a rename) and clears `changed`.
    // Failures are silent: the game goes on with the record in memory.
    void save();
    // Unlocks the lowest locked bestiary entry; completing (or over-completing) the bestiary
    // unlocks "BESTIARY_COMPLETE".
    void unlockNext();

    std::string path() const;
    std::array<uint8_t, FILE_SIZE> encode() const;
    // Fills the record from exactly FILE_SIZE bytes.
    void decode(const uint8_t* bytes);
    // Puts every stored field back to its default (folder, hook and `changed` are kept).
    void resetToDefaults();
};
