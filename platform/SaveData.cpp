/*
 * Reads and writes the 80-byte save record. encode and decode map each field to a fixed offset,
 * little-endian; load checks the file's type and size before decoding, sending unreadable files to
 * refuseUnreadable (defaults, no writes for the rest of the run) and wrong-sized ones to
 * setDamagedFileAside (moved aside, record rewritten). save writes durably and prints each
 * distinct failure cause once, keeping `changed` so a later save point retries. unlockNext
 * advances the bestiary bit mask one bit at a time.
 */
#include "platform/SaveData.h"

#include "platform/DurableFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Least significant byte first: 0x01020304 is stored as 04 03 02 01.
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

// Kills take 8 × 4 = 32 bytes at 15..46, deaths 47..78, and the flag byte 79 ends the record at
// FILE_SIZE.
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

// A side of 0 or above MAX_WINDOW_SIDE is rejected; exactly MAX_WINDOW_SIDE is accepted.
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
    // With only newAlert and musicOn set the byte is 2 | 4 = 6; the other bits of the byte are
    // written as 0.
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

// With writable cleared save() returns false at once, so neither later save points nor the
// destructor can overwrite the existing file.
void SaveData::refuseUnreadable(const std::string& reason)
{
    resetToDefaults();
    writable = false;
    trouble = Trouble::Unreadable;
    std::fprintf(stderr,
                 "Couldn't read the save file %s (%s); the game runs with the defaults and saves nothing this "
                 "time, so the file stays as it is. Make it readable and start the game again.\n",
                 path().c_str(), reason.c_str());
}

void SaveData::setDamagedFileAside(std::uintmax_t size)
{
    const std::string aside = ::setDamagedFileAside(path());
    // An empty name from the move means the file is still in place, so it is treated as
    // unreadable, which also keeps it from being written over.
    if (aside.empty()) {
        refuseUnreadable("it isn't the right size, " + std::to_string(size) + " bytes, and couldn't be set aside");
        return;
    }
    trouble = Trouble::Damaged;
    std::fprintf(stderr,
                 "The save file isn't the right size and will be ignored. (read %ju bytes) It was kept as %s; "
                 "the game starts a new save.\n",
                 size, aside.c_str());
    // Writes the in-memory record, which the damaged file never reached, in the old file's place.
    save();
}

void SaveData::load()
{
    const std::string file = path();
    removeStaleTemporaries(file);
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    // A missing file is a first run: the defaults are written and nothing is reported.
    if (status.type() == fs::file_type::not_found) {
        save();
        return;
    }
    if (error)
        return refuseUnreadable(error.message());
    if (fs::is_directory(status))
        return refuseUnreadable("it is a folder, not a file");
    if (!fs::is_regular_file(status))
        return refuseUnreadable("it is not a plain file");

    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return refuseUnreadable(std::strerror(errno));
    // The size comes from the open descriptor, so it belongs to the very file that is read next.
    struct stat info {};
    if (::fstat(fileno(in), &info) != 0) {
        const std::string reason = std::strerror(errno);
        std::fclose(in);
        return refuseUnreadable(reason);
    }
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    // A file of 79 or 81 bytes is never partly decoded; it is set aside whole.
    if (size != FILE_SIZE) {
        std::fclose(in);
        return setDamagedFileAside(size);
    }
    std::array<uint8_t, FILE_SIZE> bytes{};
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    // The reason is taken before fclose while errno and the stream's error flag still describe the
    // read; a short read without a stream error is reported as ending early.
    const std::string reason = std::ferror(in) ? std::strerror(errno) : "it ended early";
    std::fclose(in);
    if (got != FILE_SIZE)
        return refuseUnreadable(reason);
    decode(bytes.data());

    // A window side of 0 or a huge one would stop the game from opening its window; the rest of
    // the record is the player's progress and stays.
    if (!validWindowSide(windowWidth) || !validWindowSide(windowHeight)) {
        std::fprintf(stderr,
                     "The save file %s holds a bad window size (%u x %u); the window goes back to %u x %u, "
                     "windowed, and the rest of the save is kept.\n",
                     file.c_str(), windowWidth, windowHeight, DEFAULT_WIDTH, DEFAULT_HEIGHT);
        // Fullscreen is cleared too, so the window opens at the default size; `changed` stays set
        // if this save fails, so the destructor tries again.
        fullscreen = false;
        windowWidth = DEFAULT_WIDTH;
        windowHeight = DEFAULT_HEIGHT;
        changed = true;
        save();
    }
}

bool SaveData::save()
{
    if (!writable)
        return false;
    std::string reason;
    std::error_code error;
    // A folder that can't be made is reported as the reason without trying the write.
    fs::create_directories(folder, error);
    const auto bytes = encode();
    if (error)
        reason = "can't make the folder: " + error.message();
    else if (writeFileDurably(path(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), reason)) {
        changed = false;
        return true;
    }
    trouble = Trouble::NotSaved;
    // insert's second member is true only for a reason not seen before, so a recurring cause is
    // printed once per run while each attempt still sets `trouble`.
    if (reportedFailures.insert(reason).second)
        std::fprintf(stderr,
                     "Couldn't save your progress to %s (%s); the game keeps it in memory and tries again at "
                     "the next save point. Check the folder's permissions and free disk space.\n",
                     path().c_str(), reason.c_str());
    return false;
}

void SaveData::unlockNext()
{
    bool unlockedOne = false;
    // The first clear bit is unlocked: with unlocks 0b00000111, i = 3 sets bit 8, resets xp, marks
    // the alert and returns early since 3 < 7.
    for (int i = 0; i < CREATURES && !unlockedOne; ++i) {
        const uint8_t bit = static_cast<uint8_t>(1u << i);
        if ((unlocks & bit) != 0)
            continue;
        xp = 0;
        unlocks = static_cast<uint8_t>(unlocks | bit);
        bestiaryAlert = true;
        unlockedOne = true;
        // Only unlocking the last creature falls through to the achievement; when every bit was
        // already set nothing unlocks, the line is printed and the achievement is still requested.
        if (i < CREATURES - 1) {
            changed = true;
            return;
        }
    }
    if (!unlockedOne)
        std::fputs("Couldn't unlock anything!\n", stderr);
    // An empty hook means no platform, and the call is skipped.
    if (unlockAchievement)
        unlockAchievement("BESTIARY_COMPLETE");
    changed = true;
}
