// The wave checker: what it prints for each wave, its messages and its exit status.
#include "waves/WaveChecker.h"
#include "waves/WaveParser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

struct Checked {
    int status;
    std::string out, err;
};

Checked check(const std::string& path)
{
    std::ostringstream out, err;
    const int status = checkWaves(path, out, err);
    return {status, out.str(), err.str()};
}

const std::string DATA = std::string(QB_TEST_DATA) + "/waves/";

TEST(WaveChecker, PrintsEveryCompleteWave)
{
    const Checked c = check(DATA + "two.waves");
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(c.out,
              "difficulty 0 to 0.3: acorn 3 6 requires nothing, bulb 1 2 requires acorn; boss tentacle; "
              "seedspeed 40 60; seeddist 20 40; seedrate 0.5 1; gauntlet 0 0; leftover 1 2\n"
              "difficulty 0.25 to 1: hkit 1 1 requires nothing; boss none; "
              "seedspeed 0 0; seeddist 0 0; seedrate 0 0; gauntlet 10 12; leftover 0 0\n"
              "2 waves\n");
}

TEST(WaveChecker, FailsOnAnyParserMessage)
{
    struct Case {
        std::string path;
        std::string err;
        std::string lastLine;
    };
    for (const Case& c : {Case{DATA + "broken.waves", WAVE_MSG_UNEXPECTED, "2 waves\n"},
                          Case{DATA + "missing.waves", WAVE_MSG_NO_WAVES, "0 waves\n"}}) {
        const Checked checked = check(c.path);
        EXPECT_EQ(checked.status, 1) << c.path;
        EXPECT_EQ(checked.err, c.err);
        ASSERT_GE(checked.out.size(), c.lastLine.size());
        EXPECT_EQ(checked.out.substr(checked.out.size() - c.lastLine.size()), c.lastLine);
    }
}

TEST(WaveChecker, AcceptsTheShippedWaves)
{
    const Checked c = check("waves");  // the runnable folder's copy
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.err, "");
    EXPECT_NE(c.out.find("\n22 waves\n"), std::string::npos);
}

} // namespace
