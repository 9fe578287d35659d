// Inputs the fuzzers found, fed back through the same entry points as the fuzz targets
// (tools/fuzz). Each file in tests/data/fuzz/regressions names its loader by its prefix.
#include "TestSupport.h"
#include "assets/Animation.h"
#include "audio/BankFormat.h"
#include "platform/SaveData.h"
#include "waves/WaveParser.h"

#include <gtest/gtest.h>

#include <SFML/Graphics/Image.hpp>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path REGRESSIONS = fs::path(QB_TEST_DATA) / "fuzz" / "regressions";

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

class FuzzScratch : public ::testing::Test {
protected:
    // The timing file beside a four-frame-wide sheet, as the fuzz target does.
    bool loadTiming(const std::string& text, Animation& record)
    {
        const std::string stem = root + "/sheet";
        if (!fs::exists(stem + ".png")) {
            sf::Image sheet;
            sheet.create(4, 2, sf::Color::White);
            EXPECT_TRUE(sheet.saveToFile(stem + ".png"));
        }
        std::ofstream(stem + ".txt", std::ios::binary) << text;
        return loadAnimation(record, stem);
    }

    ScratchFolder scratch{"qb_fuzzreg_"};
    const std::string root = scratch.path.string();
};

// Every stored input goes through its loader once more; none may crash, throw or leave a
// record the game cannot use.
TEST_F(FuzzScratch, EveryStoredInputLoadsOrIsRefused)
{
    ASSERT_TRUE(fs::is_directory(REGRESSIONS));
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(REGRESSIONS)) {
        const std::string name = entry.path().filename().string();
        const std::string bytes = readFile(entry.path());
        SCOPED_TRACE(name);
        ++seen;
        if (startsWith(name, "bank_")) {
            audio::BankData bank;
            std::string error;
            const bool ok = audio::loadBank(entry.path().string(), bank, error);
            EXPECT_TRUE(ok || !error.empty());
        } else if (startsWith(name, "waves_")) {
            std::istringstream in(bytes);
            std::vector<Wave> list;
            std::ostringstream err;
            parseWaveStream(in, list, err);
            EXPECT_TRUE(!list.empty() || !err.str().empty());
        } else if (startsWith(name, "save_")) {
            SaveData save(root + "/save");
            fs::create_directories(save.folder);
            std::ofstream(save.path(), std::ios::binary) << bytes;
            save.load();
            EXPECT_GE(save.windowWidth, 1u);
            EXPECT_LE(save.windowWidth, SaveData::MAX_WINDOW_SIDE);
            EXPECT_GE(save.windowHeight, 1u);
            EXPECT_LE(save.windowHeight, SaveData::MAX_WINDOW_SIDE);
            EXPECT_EQ(fs::file_size(save.path()), SaveData::FILE_SIZE);
        } else if (startsWith(name, "anim_")) {
            Animation record;
            const bool ok = loadTiming(bytes, record);
            EXPECT_EQ(ok, !record.frames.empty());
            for (const AnimationFrame& frame : record.frames)
                EXPECT_GE(frame.duration, 0.0);
        } else {
            ADD_FAILURE() << "no loader for this prefix";
        }
    }
    EXPECT_GT(seen, 0);
}

// A priority written as a number beyond int converted with undefined behaviour (on x86 to
// INT_MIN, so the loudest claim on a voice became the weakest); it is clamped now.
TEST_F(FuzzScratch, BankPriorityBeyondIntIsClamped)
{
    audio::BankData bank;
    std::string error;
    ASSERT_TRUE(audio::loadBank((REGRESSIONS / "bank_priority_beyond_int.bank").string(), bank, error))
        << error;
    ASSERT_EQ(bank.events.size(), 3u);
    EXPECT_EQ(bank.events[0].priority, INT_MAX);
    EXPECT_EQ(bank.events[1].priority, INT_MIN);
    EXPECT_EQ(bank.events[2].priority, 7);
}

}  // namespace
