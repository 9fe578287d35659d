// Save record: byte layout, damaged and unreadable files, durable writes and the bestiary unlock step.
#include "TestSupport.h"
#include "platform/SaveData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class SaveFolder : public ::testing::Test {
protected:
    // Every check on the file goes through readBytes, so a missing save reads as an empty vector
    // rather than failing.
    std::vector<uint8_t> fileBytes() const { return readBytes(folder + "/data"); }
    void writeFile(const std::vector<uint8_t>& bytes) const
    {
        fs::create_directories(folder);
        // Truncates any existing save before the write, so a case can replace a record of one size
        // with a record of any other size.
        std::ofstream out(folder + "/data", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static std::vector<uint8_t> readBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole stream byte by byte with istreambuf_iterator; a file that can't be
        // opened gives an empty vector.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // Runs `body` in a child process; returns what it wrote on the error stream and leaves its
    // exit status in childStatus.
    std::string inChild(const std::function<int()>& body)
    {
        // When runChild gives no result, childStatus is -1 and the error text is empty, so a test
        // expecting status 0 fails instead of reading stale values.
        const std::optional<ChildRun> run = runChild(body);
        childStatus = run ? run->status : -1;
        return run ? run->err : "";
    }

    // The user id the child switches to when it runs as root, so that file permissions apply to
    // the read.
    static constexpr uid_t NOBODY = 65534;
    // Members are initialised in declaration order: scratch first, then root from its path, then
    // folder under root, so this order must stay.
    ScratchFolder scratch{"qb_save_"};
    const std::string root = scratch.path.string();
    const std::string folder = root + "/save";
    int childStatus = -1;
};

std::vector<uint8_t> defaultBytes()
{
    // A fresh record is 80 bytes, mostly zero; the two sizes below are little-endian, so 960 is
    // 0xC0 then 0x03.
    std::vector<uint8_t> bytes(80, 0);
    bytes[1] = 0xC0; // 960
    bytes[2] = 0x03;
    bytes[5] = 0x1C; // 540
    bytes[6] = 0x02;
    bytes[79] = 6;
    return bytes;
}

} // namespace

TEST_F(SaveFolder, MissingFileAndFolderAreCreatedWithDefaults)
{
    // Stderr is captured to prove that a first start with no folder and no file prints nothing.
    testing::internal::CaptureStderr();
    {
        SaveData data(folder);
        data.load();
        EXPECT_FALSE(data.changed);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fileBytes(), defaultBytes());
    // Counting the folder's entries shows that creating the defaults leaves no temporary or
    // set-aside file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "only the save itself";
}

TEST_F(SaveFolder, EveryFieldLandsAtItsOffsetAndReadsBack)
{
    SaveData data(folder);
    data.fullscreen = true;
    // Keeping the low 14 bits of 0x0A0B0C0D gives 0x0C0D, which is 3085: a width that still passes
    // the window-size check.
    data.windowWidth = 0x0A0B0C0D & 0x3FFF;
    data.windowHeight = 1080;
    data.endlessUnlocked = true;
    data.xp = 0xDEADBEEF;
    data.unlocks = 0xA5;
    for (int i = 0; i < 8; ++i) {
        // For i = 0 this gives 0x01000007: low byte 7 at offset 15 and high byte 1 at offset 18;
        // kills[7] is 0x08000007, whose high byte sits at 15 + 7*4 + 3 = 46.
        data.kills[i] = 0x01000000u * static_cast<uint32_t>(i + 1) + 7;
        data.deaths[i] = 0xFFFFFFF0u + static_cast<uint32_t>(i);
    }
    data.bestiaryAlert = true;
    data.newAlert = false;
    data.musicOn = true;
    data.changed = true;
    data.save();
    EXPECT_FALSE(data.changed);

    // The checks below pin the layout: fullscreen at 0, width at 1 to 4, height at 5 to 8, endless
    // at 9, xp at 10 to 13, unlocks at 14, kills from 15, deaths from 47, and the last byte takes
    // the three alert and music settings.
    const auto bytes = fileBytes();
    ASSERT_EQ(bytes.size(), 80u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1] | bytes[2] << 8 | bytes[3] << 16 | bytes[4] << 24, static_cast<int>(data.windowWidth));
    EXPECT_EQ(bytes[5] | bytes[6] << 8, 1080);
    EXPECT_EQ(bytes[9], 1);
    EXPECT_EQ(bytes[10], 0xEF);
    EXPECT_EQ(bytes[13], 0xDE);
    EXPECT_EQ(bytes[14], 0xA5);
    EXPECT_EQ(bytes[15], 7);   // kills[0] low byte
    EXPECT_EQ(bytes[18], 1);   // kills[0] high byte
    EXPECT_EQ(bytes[46], 8);   // kills[7] high byte
    EXPECT_EQ(bytes[47], 0xF0); // deaths[0] low byte
    EXPECT_EQ(bytes[75], 0xF7); // deaths[7] low byte
    // With bestiaryAlert and musicOn set and newAlert clear, the last byte holds 1 + 4.
    EXPECT_EQ(bytes[79], 1 + 4);

    SaveData back(folder);
    back.load();
    // Comparing the encoded records checks that every field survived the round trip, not only the
    // bytes tested above.
    EXPECT_EQ(back.encode(), data.encode());
    EXPECT_FALSE(back.changed);
}

TEST_F(SaveFolder, WrongSizeIsSetAsideBeforeTheDefaultsAreWritten)
{
    // Each damaged file is kept beside the save, never over an earlier one.
    const std::pair<std::size_t, const char*> cases[] = {{0, "data.bad"}, {79, "data.bad.2"}, {81, "data.bad.3"}};
    for (const auto& [size, aside] : cases) {
        SCOPED_TRACE(size);
        // Each damaged file is filled with its own size, so a set-aside copy shows which case
        // wrote it.
        const std::vector<uint8_t> damaged(size, static_cast<uint8_t>(size));
        writeFile(damaged);
        testing::internal::CaptureStderr();
        SaveData data(folder);
        data.load();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "The save file isn't the right size and will be ignored. (read " + std::to_string(size) +
                      " bytes) It was kept as " + folder + "/" + aside + "; the game starts a new save.\n");
        EXPECT_EQ(fileBytes(), defaultBytes());
        EXPECT_EQ(readBytes(folder + "/" + aside), damaged);
        EXPECT_EQ(data.trouble, SaveData::Trouble::Damaged);
        EXPECT_TRUE(data.writable);
    }
    // The first set-aside file is still empty after the 79 and 81 byte cases, so later damage got
    // new names and did not overwrite it.
    EXPECT_EQ(readBytes(folder + "/data.bad"), std::vector<uint8_t>{});
}

TEST_F(SaveFolder, BadWindowSizeResetsOnlyTheWindowAndKeepsTheProgress)
{
    struct Case {
        uint32_t width, height;
        bool bad;
    };
    // The edge cases show which sides are accepted: 1 and 16384 pass, while 0, 16385 and
    // 0xFFFFFFFF are reset.
    const Case cases[] = {{0, 540, true},      {960, 0, true},       {16385, 540, true},
                          {960, 0xFFFFFFFF, true}, {16384, 16384, false}, {1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        {
            SaveData original(folder);
            original.fullscreen = true;
            original.windowWidth = c.width;
            original.windowHeight = c.height;
            original.xp = 77;
            original.unlocks = 0x0F;
            original.kills[3] = 12;
            original.endlessUnlocked = true;
            original.save();
        }
        testing::internal::CaptureStderr();
        SaveData data(folder);
        data.load();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(data.xp, 77u);
        EXPECT_EQ(data.unlocks, 0x0F);
        EXPECT_EQ(data.kills[3], 12u);
        EXPECT_TRUE(data.endlessUnlocked);
        if (c.bad) {
            EXPECT_NE(err.find("bad window size"), std::string::npos) << err;
            // The only newline is the last character, so the warning fits on one line.
            EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
            EXPECT_EQ(data.windowWidth, 960u);
            EXPECT_EQ(data.windowHeight, 540u);
            EXPECT_FALSE(data.fullscreen);
            SaveData again(folder);
            again.load();
            EXPECT_EQ(again.encode(), data.encode()) << "the repaired record was written back";
        } else {
            EXPECT_EQ(err, "");
            EXPECT_EQ(data.windowWidth, c.width);
        }
    }
}

TEST_F(SaveFolder, AFileThatCannotBeReadIsNeverOverwritten)
{
    // A folder where the file should be, or anything else that is no plain file.
    const struct {
        const char* name;
        void (*make)(const std::string& path);
        const char* reason;
    } cases[] = {
        {"folder", [](const std::string& path) { fs::create_directories(path + "/keep"); }, "it is a folder"},
        {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.make(folder + "/data");
        // The kind of entry is recorded first so the end of the case can show that load and save
        // left it untouched.
        const auto before = fs::status(folder + "/data").type();
        testing::internal::CaptureStderr();
        {
            SaveData data(folder);
            data.load();
            EXPECT_FALSE(data.writable);
            EXPECT_EQ(data.trouble, SaveData::Trouble::Unreadable);
            EXPECT_EQ(data.windowWidth, 960u);
            data.xp = 5;
            data.changed = true;
            // Once load finds the path unreadable, save returns false even with changed set, and
            // nothing is written over the entry.
            EXPECT_FALSE(data.save());
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(folder + "/data"), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_NE(err.find("saves nothing"), std::string::npos) << err;
        // One newline means one message in all, from load or save but not both.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(fs::status(folder + "/data").type(), before);
    }
}

TEST_F(SaveFolder, PermissionDeniedLeavesTheFileAsItWas)
{
    // Root reads any file, so the reading part runs as an ordinary user where the test runs as root.
    fs::create_directories(folder);
    writeFile(defaultBytes());
    // Root keeps only search permission for others, the folder is open to all, and the save itself
    // has no permissions, so only the read is refused.
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_all);
    fs::permissions(folder + "/data", fs::perms::none);
    const std::string err = inChild([&] {
        if (getuid() == 0 && setuid(NOBODY) != 0)
            return 1;
        SaveData data(folder);
        data.load();
        data.xp = 3;
        data.changed = true;
        // Exit codes: 1 if dropping root failed, 2 if any expectation failed, 0 if load refused
        // the file, marked it unwritable and save returned false.
        return !data.writable && !data.save() && data.trouble == SaveData::Trouble::Unreadable ? 0 : 2;
    });
    EXPECT_EQ(childStatus, 0) << err;
    EXPECT_NE(err.find("Couldn't read the save file " + folder + "/data (Permission denied)"), std::string::npos) << err;
    // Read permission is restored so the parent can compare the bytes even when it does not run as
    // root.
    fs::permissions(folder + "/data", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fileBytes(), defaultBytes());
    EXPECT_EQ(fs::status(folder + "/data").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SaveFolder, AnySizeAndContentLoadsIntoAUsableRecord)
{
    // A fixed seed makes the random records the same on every run.
    std::mt19937 rng(1234);
    // Every size once, and many random records of the right size (the ones that get decoded).
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 200; ++size)
        sizes.push_back(size);
    // Forty more 80-byte records are added because only that size gets past the size check into
    // decoding.
    sizes.insert(sizes.end(), 40, std::size_t{80});
    for (std::size_t size : sizes) {
        {
            std::vector<uint8_t> bytes(size);
            for (auto& b : bytes)
                b = static_cast<uint8_t>(rng());
            fs::remove_all(folder);  // damaged files set aside would pile up
            writeFile(bytes);
            testing::internal::CaptureStderr();
            SaveData data(folder);
            data.load();
            testing::internal::GetCapturedStderr();
            // Whatever the bytes, the loaded window sides lie between 1 and MAX_WINDOW_SIDE, and
            // the file left behind is a full 80-byte record.
            EXPECT_GT(data.windowWidth, 0u);
            EXPECT_LE(data.windowWidth, SaveData::MAX_WINDOW_SIDE);
            EXPECT_GT(data.windowHeight, 0u);
            EXPECT_LE(data.windowHeight, SaveData::MAX_WINDOW_SIDE);
            EXPECT_EQ(fileBytes().size(), 80u);
        }
    }
}

TEST_F(SaveFolder, DestructionSavesOnlyWhenChanged)
{
    {
        SaveData data(folder);
        data.load();
        data.kills[0] = 5; // a kill changes memory only
        EXPECT_EQ(fileBytes(), defaultBytes());
        data.changed = true;
    }
    // Offset 15 is the low byte of kills[0], so 5 here shows that the destructor saved because
    // changed was set.
    EXPECT_EQ(fileBytes()[15], 5);
    {
        SaveData data(folder);
        data.load();
        data.kills[0] = 9; // not marked: not kept
    }
    EXPECT_EQ(fileBytes()[15], 5);
}

TEST_F(SaveFolder, AFailedWriteIsToldOncePerCauseAndKeepsTheRecord)
{
    // A folder below a plain file can never be created or written, even by root.
    std::ofstream(root + "/plainfile") << "x";
    testing::internal::CaptureStderr();
    {
        SaveData data(root + "/plainfile/save");
        data.load();
        EXPECT_EQ(data.windowWidth, 960u);
        data.xp = 12;
        data.changed = true;
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_FALSE(data.save());
        // A failed save leaves changed set, so a later save point retries with the same record.
        EXPECT_TRUE(data.changed) << "kept for the next save point";
        EXPECT_EQ(data.xp, 12u);
        EXPECT_EQ(data.trouble, SaveData::Trouble::NotSaved);
        // Cleared so that the destructor does not try one more save.
        data.changed = false;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("Couldn't save your progress to " + root + "/plainfile/save/data"), std::string::npos) << err;
}

TEST_F(SaveFolder, AFullDiskLeavesTheOldFile)
{
    SaveData old(folder);
    old.xp = 41;
    // Saved without load, so the old file holds defaults with xp 41.
    ASSERT_TRUE(old.save());
    // The file size limit stands in for a full disk: the write stops half-way.
    const std::string err = inChild([&] {
        // Soft and hard limits of 40 bytes, half of the 80-byte record.
        rlimit limit{40, 40};
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG ("File too large") instead
        // of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
        SaveData data(folder);
        data.load();
        data.xp = 99;
        data.changed = true;
        // Two failed saves still print a single line, which the parent checks below.
        const bool failedTwice = !data.save() && !data.save();
        data.changed = false;
        return failedTwice ? 0 : 1;
    });
    EXPECT_EQ(childStatus, 0);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    const auto oldBytes = old.encode();
    EXPECT_EQ(fileBytes(), std::vector<uint8_t>(oldBytes.begin(), oldBytes.end()));
    // Only the old save remains in the folder: the half-written temporary file was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST_F(SaveFolder, LeftoversOfACrashNeverBlockSaving)
{
    fs::create_directories(folder + "/data.tmp");  // what a crashed older build could leave
    std::ofstream(folder + "/data.tmp-Ab12Cd") << "half a save";
    SaveData data(folder);
    data.load();
    // Load removes a data.tmp- file, and a folder at data.tmp does not stop the save below.
    EXPECT_FALSE(fs::exists(folder + "/data.tmp-Ab12Cd"));
    data.xp = 7;
    EXPECT_TRUE(data.save());
    // Offset 10 is the low byte of xp.
    EXPECT_EQ(fileBytes()[10], 7);
}

TEST_F(SaveFolder, CrashDuringSaveLeavesOldOrNewFileWhole)
{
    SaveData first(folder);
    first.save();
    const auto oldBytes = first.encode();
    first.xp = 123456;
    first.unlocks = 0x3F;
    const auto newBytes = first.encode();

    std::mt19937 rng(99);
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Two records on the same folder save in turn without end, so a kill at any moment lands
        // during some write.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SaveData a(folder);
            SaveData b(folder);
            a.decode(oldBytes.data());
            b.decode(newBytes.data());
            for (;;) {
                a.save();
                b.save();
            }
        }
        // The child is killed after 200 to 3199 microseconds, at a random point in its save cycle.
        usleep(200 + rng() % 3000);
        kill(child, SIGKILL);
        // Waiting for the child makes sure it is gone before the file is read.
        waitpid(child, nullptr, 0);
        const auto bytes = fileBytes();
        ASSERT_EQ(bytes.size(), 80u);
        const bool whole = std::equal(bytes.begin(), bytes.end(), oldBytes.begin()) ||
                           std::equal(bytes.begin(), bytes.end(), newBytes.begin());
        EXPECT_TRUE(whole);
    }
    // A temporary file left by the crash does not stand in the way of the next save, and the next
    // start clears it away.
    SaveData after(folder);
    after.load();
    // Load leaves only the save in the folder, clearing any temporary file from the kill.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    after.xp = 1;
    after.save();
    EXPECT_EQ(fileBytes()[10], 1);
}

TEST(SaveDataUnlock, UnlockNextSteps)
{
    struct Case {
        uint8_t before;
        uint8_t after;
        bool achievement;
        bool message;
    };
    // Each case sets the lowest clear bit; in the table, only 0x7F to 0xFF and an already full
    // 0xFF fire the achievement.
    const Case cases[] = {
        {0x00, 0x01, false, false},
        {0x05, 0x07, false, false},
        {0x7F, 0xFF, true, false},
        {0xBF, 0xFF, false, false}, // a gap below the top is filled first
        {0xFF, 0xFF, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        // The path is never written: no case saves, and changed is cleared before each destructor
        // runs.
        SaveData data("/nonexistent-folder-never-written");
        std::vector<std::string> unlocked;
        data.unlockAchievement = [&](const char* id) { unlocked.emplace_back(id); };
        data.unlocks = c.before;
        data.xp = 300;
        testing::internal::CaptureStderr();
        data.unlockNext();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(data.unlocks, c.after);
        EXPECT_TRUE(data.changed);
        EXPECT_EQ(err, c.message ? "Couldn't unlock anything!\n" : "");
        // A successful unlock spends the 300 xp and raises bestiaryAlert; with nothing left, xp
        // and the alert stay as they were.
        EXPECT_EQ(data.xp, c.message ? 300u : 0u);
        EXPECT_EQ(data.bestiaryAlert, !c.message);
        EXPECT_EQ(unlocked, c.achievement ? std::vector<std::string>{"BESTIARY_COMPLETE"}
                                          : std::vector<std::string>{});
        data.changed = false;
    }
}

TEST(SaveDataUnlock, WithoutHookCompletingTheBestiaryIsQuiet)
{
    // No unlockAchievement hook is set, so the full step runs with no callback.
    SaveData data("/nonexistent-folder-never-written");
    data.unlocks = 0x7F;
    data.unlockNext();
    EXPECT_EQ(data.unlocks, 0xFF);
    // Cleared so that the destructor does not try to save to the path that does not exist.
    data.changed = false;
}
