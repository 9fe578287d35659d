#pragma once
// SaveData: the 80-byte little-endian record of settings, bestiary progress and counters kept in
// "<folder>/data" between runs, with its load/save rules and the bestiary unlock step.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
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

    // What went wrong with the file in this execution, for the player's notice on the title.
    enum class Trouble { None, Unreadable, Damaged, NotSaved };
    Trouble trouble = Trouble::None;
    // Cleared when the file exists but could not be read: it is then never overwritten in this
    // execution, so the player's progress in it survives whatever went wrong.
    bool writable = true;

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

    // Reads the file. A missing file is created with the defaults; one of the wrong size is moved
    // aside (to data.bad) before the defaults are written; one that cannot be read is left alone
    // and nothing is saved afterwards; a bad window size resets only the window fields. Each case
    // but the first says so in one line on the error stream.
    void load();
    // Writes the whole record durably and clears `changed`. A failure says so on the error stream
    // (once per cause) and keeps `changed`, so the record is kept in memory and tried again at the
    // next save point. Returns whether the file now holds the record.
    bool save();
    // Unlocks the lowest locked bestiary entry; completing (or over-completing) the bestiary
    // unlocks "BESTIARY_COMPLETE".
    void unlockNext();

    std::string path() const;
    std::array<uint8_t, FILE_SIZE> encode() const;
    // Fills the record from exactly FILE_SIZE bytes.
    void decode(const uint8_t* bytes);
    // Puts every stored field back to its default (folder, hook and `changed` are kept).
    void resetToDefaults();

private:
    void refuseUnreadable(const std::string& reason);
    void setDamagedFileAside(std::uintmax_t size);
    std::set<std::string> reportedFailures;
};
