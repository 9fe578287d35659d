// The headless simulation: its output lines, and two launches of the real game with the same
// seed printing the same runs (everything but the wall time), with the save kept out of the
// working folder.
#include "GameFolderFixture.h"

#include "playtest/Simulation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Returns the keys of the key=value words in a line, in order: "run 3: outcome=died sim=312.50s"
// gives {outcome, sim}. Words without '=', such as "run" and "3:", are skipped, and only the text
// before the first '=' is kept.
std::vector<std::string> keysOf(const std::string& line)
{
    std::vector<std::string> keys;
    std::istringstream words(line);
    std::string word;
    while (words >> word)
        if (const size_t eq = word.find('='); eq != std::string::npos)
            keys.push_back(word.substr(0, eq));
    return keys;
}
}

// The key list fixes the order of all twelve fields, with wall last. The value printed for level
// is not checked here.
TEST(SimulationOutput, RunLineNamesEveryFieldWithTheWallTimeLast)
{
    RunResult run;
    run.index = 3;
    run.outcome = RunResult::Died;
    run.score = 4210;
    run.progress = 0.55;
    run.wavesCleared = 11;
    run.bestCombo = 17;
    run.kills = 140;
    run.kitsCaught = 2;
    run.kitsMissed = 1;
    run.cause = kind::ProjectileH;
    run.simSeconds = 312.5;
    run.wallSeconds = 0.4;

    const std::string line = formatRunLine(run);
    // rfind starting at position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(line.rfind("run 3: ", 0), 0u) << line;
    const std::vector<std::string> expected = {"outcome", "score",      "progress",   "waves", "level",
                                               "bestCombo", "kills",    "kitsCaught", "kitsMissed",
                                               "cause",   "sim",        "wall"};
    EXPECT_EQ(keysOf(line), expected) << line;
    // sim is printed with two decimals and an s, so 312.5 becomes 312.50s.
    for (const char* field : {"outcome=died", "score=4210", "progress=0.55", "waves=11", "bestCombo=17",
                              "kills=140", "kitsCaught=2", "kitsMissed=1", "cause=ProjectileH", "sim=312.50s"})
        EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;
}

TEST(SimulationOutput, CauseNamesCoverTheHurtingKindsAndFallBackToHex)
{
    // Kind 0 is named none, and a kind without a name, here 0x8, is printed as hex.
    const std::pair<Kind, const char*> cases[] = {
        {0, "none"},           {kind::Acorn, "Acorn"},   {kind::Fume, "Fume"},
        {kind::Missile, "Missile"}, {kind::TentacleSegment, "TentacleSegment"}, {0x8, "0x8"},
    };
    for (const auto& [k, name] : cases)
        EXPECT_EQ(kindName(k), name);
}

// A median of four values averages the middle two. Progress 0.3, 0.5, 0.55, 1.0 gives (0.5 + 0.55)
// / 2 = 0.525, and survival 30, 80, 95.5, 500 gives 87.75, printed as 87.8s. halfway counts runs
// at progress 0.5 or more, three of the four.
TEST(SimulationOutput, SummaryCountsOutcomesAndWhereRunsDied)
{
    std::vector<RunResult> runs(4);
    runs[0].outcome = RunResult::Died, runs[0].cause = kind::Scrub, runs[0].progress = 0.3;
    runs[1].outcome = RunResult::Died, runs[1].cause = kind::Scrub, runs[1].progress = 0.55;
    runs[2].outcome = RunResult::Died, runs[2].cause = kind::Missile, runs[2].progress = 0.5;
    runs[3].outcome = RunResult::Won, runs[3].progress = 1.0;
    // Survival is the median of the runs' play time, won runs included.
    runs[0].simSeconds = 30.0, runs[1].simSeconds = 500.0, runs[2].simSeconds = 80.0, runs[3].simSeconds = 95.5;
    SimulationOptions options;
    options.seed = 9;
    const std::string summary = formatSummary(runs, options);
    for (const char* part : {"runs=4", "seed=9", "bot=default", "won=1", "died=3", "halfway=3/4",
                             "medianProgress=0.525", "medianSurvival=87.8s", "deaths: Scrub=2 Missile=1", "speed: "})
        EXPECT_NE(summary.find(part), std::string::npos) << part << " in\n" << summary;

    options.bot = BotSkill::Novice;
    runs.pop_back();
    // With the won run dropped, three times remain (30, 500 and 80), and their median is the
    // middle one, 80.0s.
    const std::string novice = formatSummary(runs, options);
    for (const char* part : {"bot=novice", "medianSurvival=80.0s"})
        EXPECT_NE(novice.find(part), std::string::npos) << part << " in\n" << novice;
}

// Launches of the real executable in a private folder that links to the content.
class SimulationLaunch : public GameFolderTest {
protected:
    // Standard output with the wall-time figures taken out; -1 status on a failed launch.
    std::string simulate(const std::string& arguments, int& status)
    {
        // launch comes from the fixture. The speed: line and each " wall=...s" figure depend on
        // the machine, so both are removed to let two launches compare equal.
        const Launch run = launch(arguments);
        status = run.status;
        std::istringstream lines(run.out);
        std::string line, kept;
        while (std::getline(lines, line)) {
            if (line.rfind("speed:", 0) == 0)
                continue;
            kept += std::regex_replace(line, std::regex(" wall=[0-9.]+s"), "") + "\n";
        }
        return kept;
    }
};

TEST_F(SimulationLaunch, SameSeedPrintsTheSameRunsAndLeavesNoSaveBehind)
{
    int first = -1, second = -1;
    const std::string a = simulate("--simulate 2 --seed 11", first);
    const std::string b = simulate("--simulate 2 --seed 11", second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    // Equal output after stripping means the runs themselves repeat for the same seed.
    EXPECT_EQ(a, b);
    EXPECT_NE(a.find("run 1: outcome="), std::string::npos) << a;
    EXPECT_NE(a.find("run 2: outcome="), std::string::npos) << a;
    EXPECT_NE(a.find("summary: runs=2 mode=normal seed=11"), std::string::npos) << a;
    // Only the simulation's lines reach the standard output: the game's traces went elsewhere.
    std::istringstream lines(a);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_TRUE(line.rfind("run ", 0) == 0 || line.rfind("summary:", 0) == 0 || line.rfind("deaths:", 0) == 0)
            << line;
    // Both launches ran in the private folder, so any save written there would show here.
    EXPECT_FALSE(fs::exists(root / "save")) << "the simulation wrote a save in the working folder";
}

// The novice's loose timing is drawn per run from the seed: its runs repeat, and they are not the
// default bot's runs.
TEST_F(SimulationLaunch, NoviceRunsRepeatWithTheSeedAndDifferFromTheDefaultBot)
{
    int status = -1;
    const std::string first = simulate("--simulate 2 --seed 5 --bot novice", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(simulate("--simulate 2 --seed 5 --bot novice", status), first);
    EXPECT_NE(first.find("summary: runs=2 mode=normal seed=5 bot=novice"), std::string::npos) << first;
    EXPECT_NE(first.find(" medianSurvival="), std::string::npos) << first;

    const std::string byDefault = simulate("--simulate 1 --seed 5 --bot default", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(byDefault.find("bot=default"), std::string::npos) << byDefault;
    // Takes the first line, which is run 1's line whatever the run count. This lets the two-run
    // novice launch and the one-run default launch be compared.
    const auto firstRun = [](const std::string& out) { return out.substr(0, out.find('\n')); };
    // Same seed, different bot: the first runs must differ.
    EXPECT_NE(firstRun(first), firstRun(byDefault));
}
