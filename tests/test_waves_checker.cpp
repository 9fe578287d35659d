// The wave checker: what it prints for each wave, the warnings about files that would stall or
// spoil a run, its messages and exit status; and the same through the real executable, for
// --check-waves and for a run that loads the file.
#include "GameFolderFixture.h"
#include "waves/WaveChecker.h"
#include "waves/WaveParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Result of one checkWaves call: the exit status and the full text written to each of its two
// streams, kept whole so a test can compare each exactly.
struct Checked {
    int status;
    std::string out, err;
};

// Runs checkWaves with string streams in place of the console, so the printed wave list and the
// warnings can be compared as plain strings.
Checked check(const std::string& path)
{
    std::ostringstream out, err;
    const int status = checkWaves(path, out, err);
    return {status, out.str(), err.str()};
}

// Data file paths are made by appending a file name to this folder, which ends in a slash.
const std::string DATA = std::string(QB_TEST_DATA) + "/waves/";
const std::string NO_WAVES = WAVE_MSG_NO_WAVES;

// Builds the exact parser message for a file that does not exist. The caller passes the path as
// the checker prints it, since the message quotes it verbatim.
std::string cannotOpen(const fs::path& absolute)
{
    return "WAVE PARSER ERROR: Cannot open the wave file \"" + absolute.string() +
           "\" (No such file or directory); check that it is there and readable.\n";
}

TEST(WaveChecker, PrintsEveryCompleteWave)
{
    // two.waves parses cleanly. The second range starts at 0.25, inside the first, so progress
    // steps up to 0.3 are covered twice, but the end of the run is still uncovered.
    const Checked c = check(DATA + "two.waves");
    EXPECT_EQ(c.out,
              "difficulty 0 to 0.3: acorn 3 6 requires nothing, bulb 1 2 requires acorn; boss tentacle; "
              "seedspeed 40 60; seeddist 20 40; seedrate 0.5 1; gauntlet 0 0; leftover 1 2\n"
              "difficulty 0.25 to 1: hkit 1 1 requires nothing; boss none; "
              "seedspeed 0 0; seeddist 0 0; seedrate 0 0; gauntlet 10 12; leftover 0 0\n"
              "2 waves\n");
    // The last progress step is 1.0000000000000002: a range that ends at 1 misses it.
    EXPECT_EQ(c.err, "WAVE WARNING: " + DATA +
                         "two.waves: no wave covers progress 1, so normal and hard runs play no wave there; "
                         "give a wave a difficulty range that holds it\n");
    // The status is 1 because of the coverage warning alone; the file has no parser message.
    EXPECT_EQ(c.status, 1);
}

TEST(WaveChecker, FailsOnAnyParserMessage)
{
    // broken.waves breaks after two complete waves. The checker still lists those two waves, but
    // it fails.
    const Checked broken = check(DATA + "broken.waves");
    EXPECT_EQ(broken.status, 1);
    // rfind with position 0 only matches at the start, so this checks that the error text begins
    // with the unexpected-input message.
    EXPECT_EQ(broken.err.rfind(WAVE_MSG_UNEXPECTED, 0), 0u) << broken.err;
    EXPECT_NE(broken.out.find("\n2 waves\n"), std::string::npos);

    // A missing file is named, with the folder it was looked for in.
    const Checked missing = check(DATA + "missing.waves");
    // The open error is followed by the no-waves message, because the list is left empty.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, cannotOpen(DATA + "missing.waves") + NO_WAVES);
    EXPECT_EQ(missing.out, "0 waves\n");
}

TEST(WaveChecker, AcceptsTheShippedWaves)
{
    // "waves" is a relative path, so it is looked up in the working directory of the test run. If
    // waves are added to or removed from the shipped file, the count of 22 below must change with
    // it.
    const Checked c = check("waves");  // the runnable folder's copy
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.err, "");
    EXPECT_NE(c.out.find("\n22 waves\n"), std::string::npos);
}

std::string wave(const std::string& range, const std::string& items)
{
    return "difficulty " + range + " [ " + items + " ]\n";
}

// Three waves, one a line, that cover every step of normal and hard runs: an opener at
// progress 0, and two over the whole run, since a hard run passes over the first wave left
// in its list (here the second when the first opened the run).
const std::string CLEAN = wave("0 0", "acorn 1 1 seedrate 1 1") + wave("0 2", "acorn 1 1 seedrate 1 1") +
                          wave("0 2", "acorn 1 1 seedrate 1 1");
// A creature line with a positive seedrate: the least an untimed wave needs to raise no warning.
const std::string PLAIN = "acorn 1 1 seedrate 1 1";

// One row of the warning table: the file text and the exact warnings expected, in order. An empty
// list means the file must pass with status 0.
struct WarningCase {
    const char* name;
    std::string text;
    std::vector<std::string> warnings;  // after "WAVE WARNING: ", with F for the file's path
};

// gtest calls this to show a parameter in failure output; it prints only the case name, not the
// whole file text.
void PrintTo(const WarningCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each case writes its file into its own scratch folder. scratch is declared before root, so it is
// constructed first and root can copy its path.
class WaveCheckerWarnings : public ::testing::TestWithParam<WarningCase> {
protected:
    ScratchFolder scratch{"qbwaves"};
    const fs::path root = scratch.path;
};

TEST_P(WaveCheckerWarnings, NameTheWaveOrTheProgressAndFail)
{
    const WarningCase& c = GetParam();
    const std::string path = (root / "test.waves").string();
    // The temporary stream is flushed and closed at the end of this statement, before check opens
    // the file.
    std::ofstream(path) << c.text;
    std::string expected;
    // Taken by value so the placeholder is replaced in a copy. The first 'F' is treated as the
    // placeholder, so every expected warning must begin with it.
    for (std::string line : c.warnings) {
        line.replace(line.find('F'), 1, path);
        expected += "WAVE WARNING: " + line + "\n";
    }
    const Checked checked = check(path);
    EXPECT_EQ(checked.err, expected);
    // A clean file exits 0; any warning at all makes the status 1.
    EXPECT_EQ(checked.status, c.warnings.empty() ? 0 : 1);
    // Warnings do not stop the listing: the count line is printed either way.
    EXPECT_NE(checked.out.find(" waves\n"), std::string::npos) << "the waves are listed all the same";
}

// Shared endings of the warning texts, joined onto each case's own start below.
const std::string STALL = ": no seed would ever fall and the run would stall";
const std::string NO_WAVE_THERE = ", so normal and hard runs play no wave there; give a wave a difficulty range that holds it";
const std::string PASSED_OVER = " it, and after a hard run's first wave the first wave left in the list is never "
                                "chosen; give a later wave a difficulty range that holds it";

// Every case but the last three appends one wave to CLEAN, so its warnings name wave 4. Test names
// are taken from the case names, which must therefore be unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(
    WaveCheckerTable, WaveCheckerWarnings,
    ::testing::Values(
        WarningCase{"Clean", CLEAN, {}},
        // Untimed waves end only by planting out.
        WarningCase{"ZeroSeedRate", CLEAN + wave("0 2", "acorn 1 1 seedrate 0 0"),
                    {"F:4: wave 4: an untimed wave needs a seedrate above 0, not 0 0" + STALL}},
        WarningCase{"SeedRateLeftOut", CLEAN + wave("0 2", "acorn 1 1"),
                    {"F:4: wave 4: an untimed wave needs a seedrate above 0, not 0 0" + STALL}},
        WarningCase{"ZeroAtTheEasyEnd", CLEAN + wave("0 2", "acorn 1 1 seedrate 0 1"),
                    {"F:4: wave 4: an untimed wave needs a seedrate above 0, not 0 1" + STALL}},
        WarningCase{"NegativeSeedRate", CLEAN + wave("0 2", "acorn 1 1 seedrate -1 -1"),
                    {"F:4: wave 4: an untimed wave needs a seedrate above 0, not -1 -1: a seed would fall every frame"}},
        WarningCase{"TimedWaveEndsByItsClock", CLEAN + wave("0 2", "acorn 1 1 gauntlet 10 10"), {}},
        WarningCase{"NothingToPlant", CLEAN + wave("0 2", "seedrate 1 1 leftover 0 0"),
                    {"F:4: wave 4: an untimed wave with no creature line and no boss plants nothing and never "
                     "ends, so the run would stall; add a creature line, a boss or a gauntlet"}},
        WarningCase{"OnlyABossIsFine", CLEAN + wave("0 2", "boss cactus seedrate 1 1"), {}},
        // Numbers that would not play as written.
        WarningCase{"NegativeCount", CLEAN + wave("0 2", "acorn -1 2 seedrate 1 1"),
                    {"F:4: wave 4: acorn count -1 is below 0 and would be read as 4294967295; write 0 or more"}},
        WarningCase{"NegativeLeftover", CLEAN + wave("0 2", PLAIN + " leftover 0 -2"),
                    {"F:4: wave 4: leftover -2 is below 0 and would be read as 4294967294; write 0 or more"}},
        WarningCase{"NaNGauntlet", CLEAN + wave("0 2", PLAIN + " gauntlet nan nan"),
                    {"F:4: wave 4: gauntlet nan is not a finite number; write a plain number"}},
        WarningCase{"InfiniteCount", CLEAN + wave("0 2", "acorn inf 1 seedrate 1 1"),
                    {"F:4: wave 4: acorn count inf is not a finite number; write a plain number"}},
        WarningCase{"NaNDifficulty", CLEAN + wave("nan 2", PLAIN),
                    {"F:4: wave 4: difficulty nan is not a finite number; write a plain number"}},
        // A note gives its number's line, a wave's own warning the line of its "difficulty".
        WarningCase{"LinesOfAWaveOnSeveralLines", CLEAN + "difficulty 0 2 [\n\tacorn 1 1\n\tseedrate 0 0\n\tbulb -3 1\n]\n",
                    {"F:7: wave 4: bulb count -3 is below 0 and would be read as 4294967293; write 0 or more",
                     "F:4: wave 4: an untimed wave needs a seedrate above 0, not 0 0" + STALL}},
        // Progress steps no wave can be chosen at.
        WarningCase{"GapInTheRun",
                    wave("0 0", PLAIN) + wave("0 0.32", PLAIN) + wave("0 0.32", PLAIN) + wave("0.48 2", PLAIN) +
                        wave("0.48 2", PLAIN),
                    {"F: no wave covers progress 0.35 to 0.45" + NO_WAVE_THERE}},
        WarningCase{"RangesEndingOnTheLastStep", wave("0 0", PLAIN) + wave("0 1", PLAIN) + wave("0 1", PLAIN),
                    {"F: no wave covers progress 1" + NO_WAVE_THERE}},
        WarningCase{"HardRunsPassOverTheFirstWave", wave("0.04 2", PLAIN) + wave("0 0.02", PLAIN) + wave("0.04 0.52", PLAIN),
                    {"F: in hard runs no wave can be chosen at progress 0.55 to 1: only wave 1 (line 1) holds" +
                     PASSED_OVER}},
        WarningCase{"AFirstWaveThatOpensHandsItOnToTheSecond",
                    wave("0 0.02", PLAIN) + wave("0 2", PLAIN) + wave("0 0.52", PLAIN),
                    {"F: in hard runs no wave can be chosen at progress 0.55 to 1: only wave 2 (line 2) holds" +
                     PASSED_OVER}},
        // With one wave left, that wave is chosen whatever its range.
        WarningCase{"TwoWavesLoseNone", wave("0 2", PLAIN) + wave("0 2", PLAIN), {}}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

// The real executable: --check-waves, and a run that loads the wave file.
class WaveCheckerLaunch : public GameFolderTest {
protected:
    // Skips the intro and chooses Start: the run reads the wave file on its rules thread.
    Launch startARun()
    {
        // The script is written into the game folder, which the relative --input path in the
        // launch names. It presses Z on frame 10 and Return on frame 200.
        std::ofstream(root / "play.txt") << "10 press Z\n12 release Z\n200 press Return\n202 release Return\n";
        // The run stops after 300 frames, which leaves about 100 frames after Return for the first
        // wave to be generated.
        return launch("--frames 300 --fixed-dt 0.0166667 --offline --seed 5 --input play.txt");
    }
    // Replaces the game folder's wave file with a copy of source. With an empty source, no wave
    // file is left at all.
    void replaceWaveFile(const std::string& source)
    {
        // fs::remove reports false, rather than throwing, when there is nothing to remove. This
        // lets the call also work on a folder that already lacks the file.
        fs::remove(root / "waves");
        if (!source.empty())
            fs::copy_file(source, root / "waves");
    }
};

TEST_F(WaveCheckerLaunch, CheckWavesFailsOnFilesThatWouldStall)
{
    struct StallFile {
        const char* name;
        std::string warning;
    };
    // Each data file breaks in one way, and the expected warning carries that file's own line and
    // wave numbers.
    for (const StallFile& f :
         {StallFile{"stall_zero_rate", ":10: wave 3: an untimed wave needs a seedrate above 0, not 0 0" + STALL},
          StallFile{"stall_uncovered", ": no wave covers progress 0.35 to 0.45" + NO_WAVE_THERE},
          StallFile{"stall_negative_count", ":7: wave 2: acorn count -1 is below 0 and would be read as 4294967295; write 0 or more"},
          StallFile{"stall_nan_gauntlet", ":9: wave 2: gauntlet nan is not a finite number; write a plain number"}}) {
        const std::string path = DATA + f.name + ".waves";
        const Launch run = launch("--check-waves '" + path + "'");
        EXPECT_EQ(run.status, 1) << f.name;
        // Exactly one warning each, headed by the path as it was passed on the command line.
        EXPECT_EQ(run.err, "WAVE WARNING: " + path + f.warning + "\n");
        EXPECT_NE(run.out.find(" waves\n"), std::string::npos) << f.name << ": the waves are listed";
    }
}

TEST_F(WaveCheckerLaunch, ARunWritesTheCheckersWarningsAndStillStarts)
{
    // With no path argument, --check-waves reads the folder's "waves" file, and its warnings name
    // it by that relative path.
    replaceWaveFile(DATA + "stall_zero_rate.waves");
    const Launch checked = launch("--check-waves");
    ASSERT_EQ(checked.status, 1);
    ASSERT_NE(checked.err.find("WAVE WARNING: waves:10: wave 3:"), std::string::npos) << checked.err;

    const Launch run = startARun();
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole of the checker's error text must appear inside the run's error output. A run
    // therefore writes the same warnings as the checker, yet still exits 0.
    EXPECT_NE(run.err.find(checked.err), std::string::npos) << run.err;
    // "Generated Wave:" is the line nextWave prints when it picks a wave.
    EXPECT_NE(run.out.find("Generated Wave:"), std::string::npos) << "the run chose its first wave";
}

TEST_F(WaveCheckerLaunch, AMissingWaveFileIsNamedByTheGameAndTheChecker)
{
    replaceWaveFile("");
    // Both the game and the checker name the absolute path. canonical resolves links, so the
    // expected text matches however the scratch folder was reached.
    const std::string named = cannotOpen(fs::canonical(root) / "waves");
    const Launch checked = launch("--check-waves");
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.err, named + NO_WAVES);

    const Launch run = startARun();
    EXPECT_EQ(run.status, 0) << run.err;
    // Only a substring is searched for here, because a run writes other lines to its error stream
    // as well.
    EXPECT_NE(run.err.find(named + NO_WAVES), std::string::npos) << run.err;
}

TEST_F(WaveCheckerLaunch, InputLongerThanOneMebibyteIsRefused)
{
    // An endless device, and a file of good waves just too long.
    std::string longFile;
    // The loop stops at the first size above WAVE_FILE_MAX_BYTES, so the file is more than the
    // limit by less than one wave line.
    while (longFile.size() <= WAVE_FILE_MAX_BYTES)
        longFile += wave("0 2", PLAIN);
    std::ofstream(root / "long.waves") << longFile;
    // /dev/zero never ends and holds no line feed. Both inputs must get the same refusal before
    // any wave is read.
    for (const std::string& path : {std::string("/dev/zero"), (fs::canonical(root) / "long.waves").string()}) {
        const Launch run = launch("--check-waves '" + path + "'");
        EXPECT_EQ(run.status, 1) << path;
        // The refusal names the path as given, then reports the empty list.
        EXPECT_EQ(run.err, "WAVE PARSER ERROR: The wave file \"" + path +
                               "\" is longer than 1 MiB (1048576 bytes); none of it was used. Shorten it.\n" +
                               NO_WAVES);
        // Nothing is listed, because none of the text was used.
        EXPECT_EQ(run.out, "0 waves\n");
    }
}

} // namespace
