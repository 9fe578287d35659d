// Save record: byte layout, damaged files, atomic writes and the bestiary unlock step.
#include "platform/SaveData.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class SaveFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qb_save_XXXXXX";
        root = mkdtemp(pattern);
        folder = root + "/save";
    }
    void TearDown() override { fs::remove_all(root); }

    std::vector<uint8_t> fileBytes() const
    {
        std::ifstream in(folder + "/data", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void writeFile(const std::vector<uint8_t>& bytes) const
    {
        fs::create_directories(folder);
        std::ofstream out(folder + "/data", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string root;
    std::string folder;
};

std::vector<uint8_t> defaultBytes()
{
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
    testing::internal::CaptureStderr();
    {
        SaveData data(folder);
        data.load();
        EXPECT_FALSE(data.changed);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fileBytes(), defaultBytes());
    EXPECT_FALSE(fs::exists(folder + "/data.tmp"));
}

TEST_F(SaveFolder, EveryFieldLandsAtItsOffsetAndReadsBack)
{
    SaveData data(folder);
    data.fullscreen = true;
    data.windowWidth = 0x0A0B0C0D & 0x3FFF;
    data.windowHeight = 1080;
    data.endlessUnlocked = true;
    data.xp = 0xDEADBEEF;
    data.unlocks = 0xA5;
    for (int i = 0; i < 8; ++i) {
        data.kills[i] = 0x01000000u * static_cast<uint32_t>(i + 1) + 7;
        data.deaths[i] = 0xFFFFFFF0u + static_cast<uint32_t>(i);
    }
    data.bestiaryAlert = true;
    data.newAlert = false;
    data.musicOn = true;
    data.changed = true;
    data.save();
    EXPECT_FALSE(data.changed);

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
    EXPECT_EQ(bytes[79], 1 + 4);

    SaveData back(folder);
    back.load();
    EXPECT_EQ(back.encode(), data.encode());
    EXPECT_FALSE(back.changed);
}

TEST_F(SaveFolder, WrongSizeIsReportedAndReplacedWithDefaults)
{
    for (std::size_t size : {std::size_t{0}, std::size_t{79}, std::size_t{81}}) {
        SCOPED_TRACE(size);
        writeFile(std::vector<uint8_t>(size, 0xFF));
        testing::internal::CaptureStderr();
        SaveData data(folder);
        data.load();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "The save file isn't the right size and will be ignored. (read " + std::to_string(size) +
                      " bytes)\n");
        EXPECT_EQ(fileBytes(), defaultBytes());
        EXPECT_EQ(data.windowWidth, 960u);
    }
}

TEST_F(SaveFolder, BadWindowSizeFallsBackToDefaultsAndRewrites)
{
    struct Case {
        uint32_t width, height;
        bool bad;
    };
    const Case cases[] = {{0, 540, true},      {960, 0, true},       {16385, 540, true},
                          {960, 0xFFFFFFFF, true}, {16384, 16384, false}, {1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        {
            SaveData original(folder);
            original.windowWidth = c.width;
            original.windowHeight = c.height;
            original.xp = 77;
            original.save();
        }
        testing::internal::CaptureStderr();
        SaveData data(folder);
        data.load();
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.bad) {
            EXPECT_FALSE(err.empty());
            EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
            EXPECT_EQ(data.windowWidth, 960u);
            EXPECT_EQ(data.windowHeight, 540u);
            EXPECT_EQ(fileBytes(), defaultBytes());
        } else {
            EXPECT_EQ(err, "");
            EXPECT_EQ(data.windowWidth, c.width);
            EXPECT_EQ(data.xp, 77u);
        }
    }
}

TEST_F(SaveFolder, AnySizeAndContentLoadsIntoAUsableRecord)
{
    std::mt19937 rng(1234);
    // Every size once, and many random records of the right size (the ones that get decoded).
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 200; ++size)
        sizes.push_back(size);
    sizes.insert(sizes.end(), 40, std::size_t{80});
    for (std::size_t size : sizes) {
        {
            std::vector<uint8_t> bytes(size);
            for (auto& b : bytes)
                b = static_cast<uint8_t>(rng());
            writeFile(bytes);
            testing::internal::CaptureStderr();
            SaveData data(folder);
            data.load();
            testing::internal::GetCapturedStderr();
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
    EXPECT_EQ(fileBytes()[15], 5);
    {
        SaveData data(folder);
        data.load();
        data.kills[0] = 9; // not marked: not kept
    }
    EXPECT_EQ(fileBytes()[15], 5);
}

TEST_F(SaveFolder, UnwritableFolderIsSilentAndKeepsTheRecord)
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
        data.save();
        EXPECT_FALSE(data.changed);
        EXPECT_EQ(data.xp, 12u);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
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
        usleep(200 + rng() % 3000);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const auto bytes = fileBytes();
        ASSERT_EQ(bytes.size(), 80u);
        const bool whole = std::equal(bytes.begin(), bytes.end(), oldBytes.begin()) ||
                           std::equal(bytes.begin(), bytes.end(), newBytes.begin());
        EXPECT_TRUE(whole);
    }
    // A temporary file left by the crash does not stand in the way of the next save.
    SaveData after(folder);
    after.load();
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
    const Case cases[] = {
        {0x00, 0x01, false, false},
        {0x05, 0x07, false, false},
        {0x7F, 0xFF, true, false},
        {0xBF, 0xFF, false, false}, // a gap below the top is filled first
        {0xFF, 0xFF, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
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
        EXPECT_EQ(data.xp, c.message ? 300u : 0u);
        EXPECT_EQ(data.bestiaryAlert, !c.message);
        EXPECT_EQ(unlocked, c.achievement ? std::vector<std::string>{"BESTIARY_COMPLETE"}
                                          : std::vector<std::string>{});
        data.changed = false;
    }
}

TEST(SaveDataUnlock, WithoutHookCompletingTheBestiaryIsQuiet)
{
    SaveData data("/nonexistent-folder-never-written");
    data.unlocks = 0x7F;
    data.unlockNext();
    EXPECT_EQ(data.unlocks, 0xFF);
    data.changed = false;
}
