#include "app/Application.h"

#include "app/CommandLine.h"
#include "app/Display.h"
#include "app/GameShell.h"
#include "app/StopSignals.h"
#include "platform/OnlineService.h"
#include "playtest/Simulation.h"
#include "session/GameStuff.h"
#include "waves/WaveChecker.h"
#include "waves/WaveParser.h"
#include "world/Randomness.h"

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>

namespace {
int listOnlineRecords(const CommandLine& options)
{
    OnlineService online;
    if (!online.initForListing()) {
        std::cerr << "Couldn't open the local online service.\n";
        return 1;
    }
    bool achievementsRead = true, leaderboardRead = true;
    if (options.listAchievements)
        std::cout << online.listAchievements(&achievementsRead);
    if (options.listLeaderboard)
        std::cout << online.listLeaderboard(OnlineService::ENDLESS_BOARD, &leaderboardRead);
    online.shutdown();
    return achievementsRead && leaderboardRead ? 0 : 1;
}
}

int runQuillbarrow(int argc, char** argv)
{
    std::string error;
    const std::optional<CommandLine> options = parseCommandLine(argc, argv, error);
    if (!options) {
        std::cerr << "quillbarrow: " << error << "\n" << usageText();
        return 2;
    }
    if (options->help) {
        std::cout << usageText();
        return 0;
    }
    if (options->version) {
        std::cout << "Quillbarrow " << QB_VERSION << "\n";
        return 0;
    }
    if (options->seed)
        setClockSeedOverride(true, *options->seed);
    buildWaveTables();
    if (options->checkWaves)
        return checkWaves(options->wavesPath, std::cout, std::cerr);
    if (options->listAchievements || options->listLeaderboard)
        return listOnlineRecords(*options);

    if (options->simulate) {
        SimulationOptions simulation;
        simulation.runs = *options->simulate;
        simulation.hard = options->hard;
        simulation.bot = options->bot;
        simulation.seed = options->seed ? *options->seed : static_cast<uint32_t>(std::time(nullptr));
        return runSimulation(simulation);
    }

    std::string noDisplay;
    if (!display::available(noDisplay)) {
        std::cerr << "quillbarrow: " << noDisplay << "\n";
        return 1;
    }
    catchStopSignals();
    auto shell = std::make_unique<GameShell>(*options);
    if (!options->inputScript.empty()) {
        if (!shell->script.load(options->inputScript, error)) {
            std::cerr << "quillbarrow: " << error << "\n";
            return 2;
        }
        shell->scripted = true;
    }
    return shell->run();
}
