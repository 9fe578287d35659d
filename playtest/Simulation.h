#pragma once
// Headless simulation: `quillbarrow --simulate N [--seed S] [--hard] [--bot novice]` plays N runs
// with the playtest bot at a fixed frame time, with no window, no drawing and no frame pacing. Each run
// starts from the title as a player's would (the intro's skip, the title's Start, the run
// start's camera moves) and ends on the game-over panel's menu button. One line per run and a
// summary go to the standard output; the game's own traces go to the error stream meanwhile.
// The save file and the online database live in a temporary folder that is removed at the end.
#include "playtest/PlaytestBot.h"
#include "world/Kinds.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GameStuff;
class OnlineService;
class ScreenFlow;
class WaveMode;
class NullRenderTarget;

struct RunResult {
    enum Outcome { Won, Died, TimedOut, Stuck };
    int index = 1;
    Outcome outcome = Died;
    uint32_t score = 0;
    double progress = 0.0;
    int wavesCleared = 0;
    float level = 1.f;
    uint32_t bestCombo = 0;
    uint32_t kills = 0;
    uint32_t kitsCaught = 0;
    uint32_t kitsMissed = 0;
    Kind cause = 0;          // kind of the object that dealt the last hit; 0 when never hit
    double simSeconds = 0.0;  // time in play, from the arrival to the end of the run
    double wallSeconds = 0.0; // the whole run, title to title
};

struct SimulationOptions {
    static constexpr float FRAME_TIME = 1.f / 60.f;
    static constexpr double RUN_TIME_LIMIT = 1800.0;  // simulated seconds of play per run
    int runs = 1;
    uint32_t seed = 0;  // run i (from 0) plays with every clock seed fixed to seed + i
    bool hard = false;
    BotSkill bot = BotSkill::Default;
    float frameTime = FRAME_TIME;
    double runTimeLimit = RUN_TIME_LIMIT;
    // A leaderboard server to play on, with the identity in `onlineFolder`; none: a local service
    // in the simulation's own throwaway folder.
    std::string server;
    std::string onlineFolder;
    // Asked between runs: true ends the simulation early (a stop signal), still delivering what
    // waits for the server.
    std::function<bool()> stopRequested;
};

class Simulation {
public:
    explicit Simulation(const SimulationOptions& options);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Builds the session (saves in a temporary folder), the wave-mode prototype and the screen
    // flow over a target that draws nothing.
    bool startUp();
    // One run, from the current screen (the intro or the title) back to the title.
    RunResult playRun(int index);
    // One frame: the bot's decision, the online pump and the screen flow, as the game plays it.
    void frame(float dt);

    SimulationOptions options;
    std::string folder;
    std::unique_ptr<OnlineService> online;
    std::unique_ptr<GameStuff> game;
    std::unique_ptr<WaveMode> prototype;
    std::unique_ptr<NullRenderTarget> target;
    std::unique_ptr<ScreenFlow> flow;
    PlaytestBot bot;

private:
    void reportLeftovers(int index) const;

    double soundFrames = 0.0;  // sound frames of simulated time not rendered yet
};

// Short names of the kinds that can deal a hit ("Scrub", "ProjectileH", ...); "none" for 0.
std::string kindName(Kind k);
const char* outcomeName(RunResult::Outcome outcome);
// The line of one run; the wall time is its last field ("wall=..."), the only one that varies
// between two simulations with the same seed.
std::string formatRunLine(const RunResult& run);
// The summary lines: counts, progress, survival and score figures, where runs died; the last line
// ("speed ...") holds the wall-time figures.
std::string formatSummary(const std::vector<RunResult>& runs, const SimulationOptions& options);

// The --simulate entry: plays the runs and prints their lines; returns the process's exit status.
int runSimulation(const SimulationOptions& options);
