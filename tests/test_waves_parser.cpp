// Wave file parser: the grammar's accepted and refused inputs, line cleaning, numbers, and
// inputs that must never crash or stall it.
#include "waves/GameMode.h"
#include "waves/WaveParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Output of one parse: the waves kept, plus everything written to the error stream.
struct Parsed {
    std::vector<Wave> waves;
    std::string messages;
};

// Feeds the text to parseWaveStream through a string stream and captures its messages, so no file
// is needed.
Parsed parse(const std::string& text)
{
    Parsed result;
    std::istringstream in(text);
    std::ostringstream err;
    parseWaveStream(in, result.waves, err);
    result.messages = err.str();
    return result;
}

const std::string UNEXPECTED = WAVE_MSG_UNEXPECTED;
const std::string NO_WAVES = WAVE_MSG_NO_WAVES;

// One table row: the input, how many waves survive, and the whole error output. An empty message
// means the parse wrote nothing.
struct OutcomeCase {
    const char* name;
    std::string text;
    size_t waves;
    std::string message;  // the whole of the error stream
};

class WaveParserOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(WaveParserOutcome, WavesAndMessage)
{
    const OutcomeCase& c = GetParam();
    const Parsed parsed = parse(c.text);
    EXPECT_EQ(parsed.waves.size(), c.waves);
    EXPECT_EQ(parsed.messages, c.message);
}

// A minimal complete wave on one 29-byte line. ReadsAtMostOneMebibyte counts waves by this length.
const std::string ONE = "difficulty 0 1 [ acorn 1 2 ]\n";

// The rows show that waves completed before a fault are kept. A last wave with no closing bracket
// is dropped without any message. The NUL case uses the length-32 constructor so the embedded zero
// byte stays in the text: 29 bytes of ONE plus three control bytes.
INSTANTIATE_TEST_SUITE_P(
    WaveParserTable, WaveParserOutcome,
    ::testing::Values(
        OutcomeCase{"EmptyFile", "", 0, NO_WAVES},
        OutcomeCase{"OnlyComments", "# waves\n\n   \t\n  # more\n\t# tabbed\n", 0, NO_WAVES},
        OutcomeCase{"StartsWithoutDifficulty", "# x\nacorn 1 2\n" + ONE, 0, UNEXPECTED},
        OutcomeCase{"EmptyWave", "difficulty 0 1 [ ]\n", 0, UNEXPECTED},
        OutcomeCase{"ThirdNumber", "difficulty 0 1 [\nacorn 2 3 4\n]\n", 0, UNEXPECTED},
        OutcomeCase{"OneNumber", "difficulty 0 1 [\nacorn 2\n]\n", 0, UNEXPECTED},
        OutcomeCase{"ThirdDifficultyNumber", "difficulty 0 1 2 [ acorn 1 2 ]\n", 0, UNEXPECTED},
        OutcomeCase{"RequiresAfterOpen", "difficulty 0 1 [ requires acorn acorn 1 2 ]\n", 0, UNEXPECTED},
        OutcomeCase{"RequiresAfterKeyword", "difficulty 0 1 [ acorn 1 2 seedrate 1 2 requires bulb ]\n", 0,
                    UNEXPECTED},
        OutcomeCase{"RequiresTwice", "difficulty 0 1 [ acorn 1 1 requires bulb requires scrub ]\n", 0, UNEXPECTED},
        OutcomeCase{"TabJoinsWords", "difficulty 0 1 [\nacorn\t3 5\n]\n", 0, UNEXPECTED},
        OutcomeCase{"HashMidLine", "difficulty 0 1 [\nacorn 3 5 # note\n]\n", 0, UNEXPECTED},
        OutcomeCase{"DoubleSpaceIsEmptyWord", "difficulty 0 1 [\nacorn  3 5\n]\n", 0, UNEXPECTED},
        OutcomeCase{"MisspeltKeyword", "difficulty 0 1 [ acorn 1 2 seedrat 1 2 ]\n", 0, UNEXPECTED},
        OutcomeCase{"CaseMatters", "Difficulty 0 1 [ acorn 1 2 ]\n", 0, UNEXPECTED},
        OutcomeCase{"NumberBeyondFloat", "difficulty 0 1e99 [ acorn 1 2 ]\n", 0, UNEXPECTED},
        OutcomeCase{"TwoWavesThenBroken", ONE + ONE + "difficulty 0 1 [ acorn 1 2 3 ]\n" + ONE, 2, UNEXPECTED},
        OutcomeCase{"BrokenAfterCompleteKeepsThem", ONE + "junk\n", 1, UNEXPECTED},
        OutcomeCase{"UnclosedLastWaveDropped", ONE + "difficulty 0 1 [ acorn 1 2\n", 1, ""},
        OutcomeCase{"OnlyUnclosedWave", "difficulty 0 1 [ acorn 1 2\n", 0, NO_WAVES},
        OutcomeCase{"WordsSpanLines", "difficulty\n0\n1\n[\nacorn\n1\n2\n]\n", 1, ""},
        OutcomeCase{"NulAndControlBytes", std::string("difficulty 0 1 [ acorn 1 2 ]\n\x01\x00\xff", 32), 1,
                    UNEXPECTED}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST(WaveParser, ReadsTheExampleWave)
{
    // The file is indented with tabs and with spaces, and its items come in mixed order, as a
    // hand-written file would be.
    const Parsed parsed = parse("# first waves\n"
                                "\tdifficulty 0 0.3 [\n"
                                "\t\tacorn 3 6\n"
                                "    bulb 1 2 requires acorn\n"
                                "\t\tseedrate 0.5 1.0\n"
                                "\t\tseeddist 20 40\n"
                                "\t\tseedspeed 40 60\n"
                                "\t\tleftover 1 2\n"
                                "\t\tboss tentacle\n"
                                "\t]\n");
    ASSERT_EQ(parsed.waves.size(), 1u);
    EXPECT_EQ(parsed.messages, "");
    const Wave& w = parsed.waves[0];
    EXPECT_EQ(w.difficulty, FloatPair(0.f, 0.3f));
    ASSERT_EQ(w.spawns.size(), 2u);
    EXPECT_EQ(w.spawns[0].kind, kind::Acorn);
    EXPECT_EQ(w.spawns[0].count, 3u);
    EXPECT_EQ(w.spawns[0].countHigh, 6u);
    EXPECT_EQ(w.spawns[0].requires, 0u);
    EXPECT_EQ(w.spawns[1].kind, kind::Bulb);
    EXPECT_EQ(w.spawns[1].requires, kind::Acorn);
    EXPECT_EQ(w.boss, 0x200000000u);
    EXPECT_EQ(w.seedRate, FloatPair(0.5f, 1.0f));
    EXPECT_EQ(w.seedDist, FloatPair(20.f, 40.f));
    EXPECT_EQ(w.seedSpeed, FloatPair(40.f, 60.f));
    EXPECT_EQ(w.leftover, (std::pair<uint32_t, uint32_t>(1u, 2u)));
    EXPECT_EQ(w.gauntlet, FloatPair(0.f, 0.f));
    // anchorPending is set on every wave the parser yields.
    EXPECT_TRUE(w.anchorPending);

    // The same file with CR LF line ends reads the same.
    std::string crlf = "difficulty 0 0.3 [\r\nacorn 3 6\r\nbulb 1 2 requires acorn\r\nboss tentacle \r\n]\r\n";
    const Parsed windows = parse(crlf);
    ASSERT_EQ(windows.waves.size(), 1u);
    EXPECT_EQ(windows.waves[0].spawns.size(), 2u);
    EXPECT_EQ(windows.waves[0].boss, kind::TentacleHead);
}

TEST(WaveParser, EntriesComeOnlyFromCreatureLines)
{
    // Keyword lines that come before the first creature line add no entry; only the acorn line
    // does.
    for (const char* first : {"boss tentacle", "seedrate 1 2", "leftover 1 1"}) {
        const Parsed parsed = parse(std::string("difficulty 0 1 [\n") + first + "\nacorn 1 2\n]\n");
        ASSERT_EQ(parsed.waves.size(), 1u) << first;
        ASSERT_EQ(parsed.waves[0].spawns.size(), 1u) << first;
        EXPECT_EQ(parsed.waves[0].spawns[0].kind, kind::Acorn);
    }
    // Items in any order; a repeated keyword overwrites its pair; hkit and tentacle are creatures.
    const Parsed parsed = parse("difficulty 0 1 [ seedrate 1 2 hkit 1 1 seedrate 3 4 acorn 2 2 "
                                "requires tentacle boss polyle gauntlet 5 6 ]");
    ASSERT_EQ(parsed.waves.size(), 1u);
    const Wave& w = parsed.waves[0];
    EXPECT_EQ(w.seedRate, FloatPair(3.f, 4.f));
    ASSERT_EQ(w.spawns.size(), 2u);
    EXPECT_EQ(w.spawns[0].kind, kind::HealthKit);
    EXPECT_EQ(w.spawns[1].requires, kind::TentacleHead);
    EXPECT_EQ(w.boss, kind::Polyle);
    EXPECT_EQ(w.gauntlet, FloatPair(5.f, 6.f));
}

TEST(WaveParser, TabsAreDeletedNotSpaces)
{
    // Tabs used as indentation are deleted, so the line reads as if they were never there.
    const Parsed parsed = parse("difficulty 0 1 [\n\t\tacorn 3 5\n]\n");
    ASSERT_EQ(parsed.waves.size(), 1u);
    EXPECT_EQ(parsed.waves[0].spawns[0].count, 3u);

    // Deleting a tab joins the words on either side of it, so "acorn\t3" becomes the single word
    // "acorn3". This is why TabJoinsWords fails.
    std::string line = "acorn\t3 5";
    // The views point into line, so line must outlive them. The vector is cleared before line is
    // reassigned and split again.
    std::vector<std::string_view> words;
    splitWaveLine(line, words);
    EXPECT_EQ(words, (std::vector<std::string_view>{"acorn3", "5"}));

    line = "  # a comment";
    words.clear();
    splitWaveLine(line, words);
    // A line of leading spaces and a comment yields no words, while a double space inside a line
    // yields an empty word.
    EXPECT_TRUE(words.empty());
}

TEST(WaveParser, NumbersAndCounts)
{
    struct Number {
        const char* word;
        float value;
    };
    // A number is read from the front of the word, so "3abc" gives 3. Values out of float range
    // are not numbers, whether they overflow like 1e99 or underflow like 1e-60.
    for (const Number& n : {Number{"0.05", 0.05f}, Number{"-1", -1.f}, Number{"1e-3", 0.001f},
                            Number{"2.9", 2.9f}, Number{"3abc", 3.f}}) {
        const WaveToken tok = classifyWaveWord(n.word);
        ASSERT_EQ(tok.tokenClass, token::Number) << n.word;
        EXPECT_EQ(std::get<float>(tok.value), n.value) << n.word;
    }
    for (const char* notNumber : {"", "1e99", "-1e99", "abc", "1e-60"})
        EXPECT_NE(classifyWaveWord(notNumber).tokenClass, token::Number) << notNumber;

    struct Count {
        const char* word;
        uint32_t stored;
    };
    // Counts go through 64-bit truncation and keep the low 32 bits; values no 64-bit integer
    // can hold are stored as 0 rather than left to undefined behaviour.
    for (const Count& c : {Count{"2.9", 2u}, Count{"-1", 4294967295u}, Count{"-2.5", 4294967294u},
                           Count{"1e10", 1410065408u}, Count{"1e30", 0u}, Count{"inf", 0u}, Count{"nan", 0u}}) {
        // The same word is used as a creature count and as a leftover, so both count paths are
        // held to one rule.
        const Parsed parsed = parse(std::string("difficulty 0 1 [ acorn ") + c.word + " 1 leftover " + c.word + " 0 ]");
        ASSERT_EQ(parsed.waves.size(), 1u) << c.word;
        EXPECT_EQ(parsed.waves[0].spawns[0].count, c.stored) << c.word;
        EXPECT_EQ(parsed.waves[0].leftover.first, c.stored) << c.word;
    }
}

TEST(WaveParser, LongLinesAndJunkStayLinear)
{
    // One line of nearly the longest text read, holding a single wave of many entries.
    const size_t entries = (WAVE_FILE_MAX_BYTES - 32) / 10;
    std::string single = "difficulty 0 1 [";
    single.reserve(entries * 10 + 32);
    for (size_t i = 0; i < entries; ++i)
        single += " acorn 1 2";
    single += " ]";
    Parsed parsed = parse(single);
    ASSERT_EQ(parsed.waves.size(), 1u);
    EXPECT_EQ(parsed.waves[0].spawns.size(), entries);

    // A word of digits nearly that long is out of range; one of letters is no word at all.
    const size_t longWord = WAVE_FILE_MAX_BYTES - 64;
    // This stays inside the size limit, so the refusal is for the value being out of range, not
    // for the length.
    EXPECT_EQ(parse("difficulty 0 " + std::string(longWord, '7')).messages, UNEXPECTED);
    EXPECT_EQ(parse(std::string(longWord, 'x')).messages, UNEXPECTED);

    // Random bytes never crash the parser and never yield a wave.
    std::mt19937 bytes(1234);
    for (int round = 0; round < 20; ++round) {
        std::string junk(64 * 1024, '\0');
        for (char& c : junk)
            c = static_cast<char>(bytes() & 0xff);
        parsed = parse(junk);
        EXPECT_TRUE(parsed.waves.empty());
        // Junk always produces a message, never a silent empty result.
        EXPECT_FALSE(parsed.messages.empty());
    }
}

// Serves `limit` zero bytes (no line feed among them), counting what was taken: an endless
// device that cannot run the test out of memory.
class ZeroBytes : public std::streambuf {
public:
    // limit is how many bytes the stream serves in all before it reports end of file.
    explicit ZeroBytes(size_t limit) : limit(limit) {}
    // Running total of bytes handed to the reader, checked after the parse.
    size_t served = 0;

protected:
    // Refills the read area with up to 4096 bytes of the zeroed block and returns the first one.
    // Nothing ever writes to block, so every byte served is zero.
    int_type underflow() override
    {
        if (served >= limit)
            return traits_type::eof();
        const size_t n = std::min(sizeof block, limit - served);
        served += n;
        setg(block, block, block + n);
        return traits_type::to_int_type(block[0]);
    }

private:
    size_t limit;
    char block[4096] = {};
};

TEST(WaveParser, ReadsAtMostOneMebibyte)
{
    const std::string refused =
        "WAVE PARSER ERROR: The wave text is longer than 1 MiB (1048576 bytes); none of it was used. Shorten it.\n";
    // 64 MiB on offer, far past the one-mebibyte cap.
    ZeroBytes endless(64u << 20);
    std::istream zeros(&endless);
    std::vector<Wave> list;
    std::ostringstream err;
    parseWaveStream(zeros, list, err);
    EXPECT_EQ(err.str(), refused + NO_WAVES);
    // The parser must stop soon after the cap, taking at most 64 KiB beyond it rather than
    // draining the whole stream.
    EXPECT_LE(endless.served, WAVE_FILE_MAX_BYTES + 64 * 1024);

    // Good waves up to the limit are read; one byte more and none of them is.
    std::string text;
    // Whole copies of ONE while they fit: 1048576 / 29 gives 36157 copies, or 1048553 bytes.
    while (text.size() + ONE.size() <= WAVE_FILE_MAX_BYTES)
        text += ONE;
    // The remaining 23 bytes are filled with line feeds, so the text is exactly at the limit.
    text += std::string(WAVE_FILE_MAX_BYTES - text.size(), '\n');
    Parsed whole = parse(text);
    EXPECT_EQ(whole.messages, "");
    EXPECT_EQ(whole.waves.size(), WAVE_FILE_MAX_BYTES / ONE.size());
    // One more byte is refused outright, and the waves that fit before it are discarded too.
    whole = parse(text + "\n");
    EXPECT_EQ(whole.messages, refused + NO_WAVES);
    EXPECT_TRUE(whole.waves.empty());
}

TEST(WaveParser, FilesMissingOrAppended)
{
    // A missing file is named; the list it leaves empty is reported as before.
    const std::string named = "WAVE PARSER ERROR: Cannot open the wave file \"/nonexistent/waves\" (No such file or "
                              "directory); check that it is there and readable.\n";
    std::vector<Wave> list;
    std::ostringstream err;
    // The no-waves message follows only because the list is still empty after the call.
    parseWaveFile("/nonexistent/waves", list, err);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(err.str(), named + NO_WAVES);

    // With waves already in the list the file is still named, and they stay.
    list.resize(1);
    err.str("");
    parseWaveFile("/nonexistent/waves", list, err);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(err.str(), named);

    // The game's loadWaves reads "waves" in the working directory and appends every time.
    WaveMode mode(nullptr);
    // loadWaves appends to waveList rather than replacing it. Loading twice doubles the list, with
    // the second copy in the same order as the first.
    mode.loadWaves();
    const size_t once = mode.waveList.size();
    ASSERT_GT(once, 0u);
    mode.loadWaves();
    ASSERT_EQ(mode.waveList.size(), 2 * once);
    EXPECT_EQ(mode.waveList[0].difficulty, mode.waveList[once].difficulty);
    EXPECT_EQ(mode.waveList[once - 1].spawns.size(), mode.waveList[2 * once - 1].spawns.size());
}

} // namespace
