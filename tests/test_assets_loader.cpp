// Animation files: timing parsing, frame cutting, variants and the refusals.
#include "assets/Animation.h"
#include "test_assets_fixture.h"

#include <SFML/Graphics/Image.hpp>

using AnimationLoad = AssetFolder;

namespace {

// The frame texture is copied back into an image and pixel (0, 0) is read. writeSheet paints
// column x with red value x, so the red channel gives the sheet column where this frame was cut.
sf::Color firstPixel(const AnimationFrame& frame)
{
    return frame.texture->copyToImage().getPixel(0, 0);
}

}  // namespace

// A 96-pixel sheet with three durations is cut into frames 96 / 3 = 32 pixels wide. The whole
// sheet height of 32 is kept, so each frame texture is 32 by 32.
TEST_F(AnimationLoad, CutsEqualFramesWithTheirDurationsAndLoopFlag)
{
    writeAnimation("walk", "0.1\n0.1\n0.2\nnoloop\n", 96, 32);
    Animation record;
    ASSERT_TRUE(loadAnimation(record, "walk"));
    EXPECT_FALSE(record.loop);
    ASSERT_EQ(record.frames.size(), 3u);
    // A double literal 0.1 would not equal 0.1f widened to double, so EXPECT_DOUBLE_EQ would fail
    // against it.
    const double expected[] = {0.1f, 0.1f, 0.2f};  // read as 32-bit floats, then widened
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(record.frames[i].texture->getSize(), sf::Vector2u(32, 32));
        EXPECT_DOUBLE_EQ(record.frames[i].duration, expected[i]);
        // Frame i begins at column 32 * i, so its first pixels have red values 0, 32 and 64.
        EXPECT_EQ(firstPixel(record.frames[i]).r, 32 * i);
        EXPECT_FALSE(record.frames[i].texture->isSmooth());
    }
}

// The frame width comes from integer division: 100 / 3 = 33. The frames start at columns 0, 33 and
// 66, and column 99 belongs to none of them.
TEST_F(AnimationLoad, IntegerFrameWidthLeavesTheLastColumnsUnused)
{
    writeAnimation("odd", "1\n1\n1\n", 100, 4);
    Animation record;
    ASSERT_TRUE(loadAnimation(record, "odd"));
    ASSERT_EQ(record.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(record.frames[i].texture->getSize(), sf::Vector2u(33, 4));
        EXPECT_EQ(firstPixel(record.frames[i]).r, 33 * i);
    }
}

// Each case's expected first duration is exact in a 32-bit float, except 0.08. That one is written
// 0.08f so it matches the value the loader reads.
TEST_F(AnimationLoad, TimingLinesThatAreAccepted)
{
    struct Case { const char* timing; size_t frames; bool loop; double first; };
    const Case cases[] = {
        {"noloop\n0.5\n", 1, false, 0.5},           // noloop first
        {"0.5\nnoloop", 1, false, 0.5},             // noloop last, no final line feed
        {"0.25\r\n0.5\r\n", 2, true, 0.25},         // Windows line ends
        {"  0.08 seconds\n", 1, true, 0.08f},       // leading blanks, trailing text ignored
        {"1\n", 1, true, 1.0},
        {"0\n", 1, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timing);
        // Every case rewrites the same "ok" files with the default 16 by 8 sheet. Two durations
        // therefore give 8-pixel frames, and nothing from the previous case survives.
        writeAnimation("ok", c.timing);
        Animation record;
        ASSERT_TRUE(loadAnimation(record, "ok"));
        EXPECT_EQ(record.frames.size(), c.frames);
        EXPECT_EQ(record.loop, c.loop);
        EXPECT_DOUBLE_EQ(record.frames[0].duration, c.first);
    }
}

TEST_F(AnimationLoad, BadTimingLineRefusesTheFileWithOneLineNamingIt)
{
    struct Case { const char* timing; const char* line; };
    const Case cases[] = {
        {"0.1\n\n0.1\n", "line 2 "},        // empty line
        {"# frames\n0.1\n", "line 1 "},     // comment
        {"0.1\nnoloop \n", "line 2 "},      // noloop with a trailing blank
        {"0.1\n0.1\n1e99\n", "line 3 "},    // out of float range
        {"-0.1\n", "line 1 "},              // negative time
        {"nan\n", "line 1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timing);
        writeAnimation("bad", c.timing);
        Animation record;
        // The record is pre-filled with two frames to show that a refusal empties it rather than
        // keeping earlier contents. The loop flag must also read true afterwards.
        record.frames.resize(2);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(loadAnimation(record, "bad"));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(record.frames.empty());
        EXPECT_TRUE(record.loop);
        EXPECT_NE(err.find("bad.txt"), std::string::npos) << err;
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        // Exactly one line feed in the captured text means the whole refusal is one message.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST_F(AnimationLoad, SheetNarrowerThanItsFrameCountIsRefused)
{
    // Four frames on a 3-pixel sheet would be 3 / 4 = 0 pixels wide in integer division. The
    // refusal names the .png, not the timing file.
    writeAnimation("thin", "0.1\n0.1\n0.1\n0.1\n", 3, 8);
    Animation record;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadAnimation(record, "thin"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(record.frames.empty());
    EXPECT_NE(err.find("thin.png"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(AnimationLoad, EveryFailureIsNamedInOneLine)
{
    // An empty timing string still writes an empty .txt file. "empty" therefore fails on its
    // contents, not as a missing file.
    writeAnimation("onlynoloop", "noloop\n");
    writeTiming("nosheet", "0.1\n");
    writeAnimation("empty", "");
    Animation record;

    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadAnimation(record, "onlynoloop"));
    EXPECT_FALSE(loadAnimation(record, "empty"));
    // A timing file with only a noloop line and one with no lines at all get the same refusal
    // text.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Refused onlynoloop.txt: it holds no frame durations\n"
                                                      "Refused empty.txt: it holds no frame durations\n");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadAnimation(record, "missing"));
    // When the timing file is absent, only it is named, in a message that differs from a refusal.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't load missing.txt\n");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadAnimation(record, "nosheet"));  // SFML reports the image itself
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nosheet.png"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The record was handed to three earlier failed loads and must still have no frames.
    EXPECT_TRUE(record.frames.empty());
}

TEST_F(AnimationLoad, VariantSheetsShareTheTimingFileOfTheShortName)
{
    writeTiming("hud/hpcount_heal", "0.1\n0.3\nnoloop\n");
    writeSheet("hud/hpcount_heal_a", 8, 4);
    writeSheet("hud/hpcount_heal_b", 20, 4);
    Animation a, b;
    ASSERT_TRUE(loadAnimation(a, "hud/hpcount_heal_a"));
    ASSERT_TRUE(loadAnimation(b, "hud/hpcount_heal_b"));
    EXPECT_EQ(a.frames.size(), 2u);
    // Sheet b is 20 pixels wide and shares the two durations, so its frames are 10 pixels wide.
    EXPECT_EQ(b.frames[1].texture->getSize(), sf::Vector2u(10, 4));
    EXPECT_FALSE(b.loop);
    // timingStemFor drops "_b" here, but keeps "char_spin" whole. For "_a" it returns the empty
    // string.
    EXPECT_EQ(timingStemFor("world/cloud_layer_b"), "world/cloud_layer");
    EXPECT_EQ(timingStemFor("char_spin"), "char_spin");
    EXPECT_EQ(timingStemFor("_a"), "");

    // Once the shared timing file is gone, the failure message names hud/hpcount_heal.txt, not a
    // file named after the variant.
    std::filesystem::remove("hud/hpcount_heal.txt");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadAnimation(a, "hud/hpcount_heal_b"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't load hud/hpcount_heal.txt\n") << "the file it read";
}
