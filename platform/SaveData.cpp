#include "platform/SaveData.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

void putU32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getU32(const uint8_t* in)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(in[i]) << (8 * i);
    return value;
}

constexpr std::size_t OFF_FULLSCREEN = 0;
constexpr std::size_t OFF_WIDTH = 1;
constexpr std::size_t OFF_HEIGHT = 5;
constexpr std::size_t OFF_ENDLESS = 9;
constexpr std::size_t OFF_XP = 10;
constexpr std::size_t OFF_UNLOCKS = 14;
constexpr std::size_t OFF_KILLS = 15;
constexpr std::size_t OFF_DEATHS = 47;
constexpr std::size_t OFF_FLAGS = 79;

constexpr uint8_t FLAG_BESTIARY_ALERT = 1;
constexpr uint8_t FLAG_NEW_ALERT = 2;
constexpr uint8_t FLAG_MUSIC_ON = 4;

bool validWindowSide(uint32_t side)
{
    return side != 0 && side <= SaveData::MAX_WINDOW_SIDE;
}

} // namespace

SaveData::SaveData(std::string saveFolder) : folder(std::move(saveFolder)) {}

SaveData::~SaveData()
{
    if (changed)
        save();
}

std::string SaveData::path() const
{
    return (fs::path(folder) / "data").string();
}

void SaveData::resetToDefaults()
{
    fullscreen = false;
    windowWidth = DEFAULT_WIDTH;
    windowHeight = DEFAULT_HEIGHT;
    endlessUnlocked = false;
    xp = 0;
    unlocks = 0;
    for (int i = 0; i < CREATURES; ++i) {
        kills[i] = 0;
        deaths[i] = 0;
    }
    bestiaryAlert = false;
    newAlert = true;
    musicOn = true;
}

std::array<uint8_t, SaveData::FILE_SIZE> SaveData::encode() const
{
    std::array<uint8_t, FILE_SIZE> bytes{};
    bytes[OFF_FULLSCREEN] = fullscreen ? 1 : 0;
    putU32(&bytes[OFF_WIDTH], windowWidth);
    putU32(&bytes[OFF_HEIGHT], windowHeight);
    bytes[OFF_ENDLESS] = endlessUnlocked ? 1 : 0;
    putU32(&bytes[OFF_XP], xp);
    bytes[OFF_UNLOCKS] = unlocks;
    for (int i = 0; i < CREATURES; ++i) {
        putU32(&bytes[OFF_KILLS + 4 * i], kills[i]);
        putU32(&bytes[OFF_DEATHS + 4 * i], deaths[i]);
    }
    bytes[OFF_FLAGS] = static_cast<uint8_t>((bestiaryAlert ? FLAG_BESTIARY_ALERT : 0) |
                                            (newAlert ? FLAG_NEW_ALERT : 0) |
                                            (musicOn ? FLAG_MUSIC_ON : 0));
    return bytes;
}

void SaveData::decode(const uint8_t* bytes)
{
    fullscreen = bytes[OFF_FULLSCREEN] != 0;
    windowWidth = getU32(bytes + OFF_WIDTH);
    windowHeight = getU32(bytes + OFF_HEIGHT);
    endlessUnlocked = bytes[OFF_ENDLESS] != 0;
    xp = getU32(bytes + OFF_XP);
    unlocks = bytes[OFF_UNLOCKS];
    for (int i = 0; i < CREATURES; ++i) {
        kills[i] = getU32(bytes + OFF_KILLS + 4 * i);
        deaths[i] = getU32(bytes + OFF_DEATHS + 4 * i);
    }
    const uint8_t flags = bytes[OFF_FLAGS];
    bestiaryAlert = (flags & FLAG_BESTIARY_ALERT) != 0;
    newAlert = (flags & FLAG_NEW_ALERT) != 0;
    musicOn = (flags & FLAG_MUSIC_ON) != 0;
}

void SaveData::load()
{
    const std::string file = path();
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (error || !fs::exists(status)) {
        save();
        return;
    }
    // Something that is not a plain file cannot be read as a save: keep the defaults.
    if (!fs::is_regular_file(status))
        return;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error)
        return;
    if (size != FILE_SIZE) {
        std::fprintf(stderr, "The save file isn't the right size and will be ignored. (read %ju bytes)\n",
                     size);
        save();
        return;
    }
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return;
    std::array<uint8_t, FILE_SIZE> bytes{};
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    std::fclose(in);
    if (got != FILE_SIZE)
        return;
    decode(bytes.data());
    // A window side of 0 or a huge one would stop the game from opening its window.
    if (!validWindowSide(windowWidth) || !validWindowSide(windowHeight)) {
        std::fprintf(stderr, "The save file holds a bad window size (%u x %u); using the defaults.\n",
                     windowWidth, windowHeight);
        resetToDefaults();
        save();
    }
}

void SaveData::save()
{
    changed = false;
    std::error_code error;
    fs::create_directories(folder, error);
    // Written beside the real file and renamed over it, so a crash leaves either the old file or the new one.
    const std::string finalPath = path();
    const std::string tempPath = finalPath + ".tmp";
    std::FILE* out = std::fopen(tempPath.c_str(), "wb");
    if (!out)
        return;
    const auto bytes = encode();
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    ok = std::fflush(out) == 0 && ok;
    ok = ::fsync(fileno(out)) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(tempPath.c_str(), finalPath.c_str()) != 0)
        std::remove(tempPath.c_str());
}

void SaveData::unlockNext()
{
    bool unlockedOne = false;
    for (int i = 0; i < CREATURES && !unlockedOne; ++i) {
        const uint8_t bit = static_cast<uint8_t>(1u << i);
        if ((unlocks & bit) != 0)
            continue;
        xp = 0;
        unlocks = static_cast<uint8_t>(unlocks | bit);
        bestiaryAlert = true;
        unlockedOne = true;
        if (i < CREATURES - 1) {
            changed = true;
            return;
        }
    }
    if (!unlockedOne)
        std::fputs("Couldn't unlock anything!\n", stderr);
    if (unlockAchievement)
        unlockAchievement("BESTIARY_COMPLETE");
    changed = true;
}
