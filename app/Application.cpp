#include "app/Application.h"

#include "app/CommandLine.h"
#include "app/Display.h"
#include "app/GameShell.h"
#include "app/StopSignals.h"
#include "platform/GameFolders.h"
#include "platform/OnlineService.h"
#include "playtest/Simulation.h"
#include "session/GameStuff.h"
#include "waves/WaveChecker.h"
#include "waves/WaveParser.h"
#include "world/Randomness.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {
int listOnlineRecords(const CommandLine& options, const GameFolders& folders)
{
    std::unique_ptr<OnlineService> online = makeOnlineService(folders.save, folders.settings);
    if (!online->initForListing()) {
        std::cerr << "Couldn't start the online service.\n";
        return 1;
    }
    bool achievementsRead = true, leaderboardRead = true;
    if (options.listAchievements)
        std::cout << online->listAchievements(&achievementsRead);
    if (options.listLeaderboard)
        std::cout << online->listLeaderboard(OnlineService::ENDLESS_BOARD, &leaderboardRead);
    online->shutdown();
    return achievementsRead && leaderboardRead ? 0 : 1;
}

// The installed game works in its content folder, so every relative content path reads from
// there; the files named on the command line keep meaning what they meant where it was started.
bool enterContentFolder(CommandLine& options, const GameFolders& folders)
{
    if (folders.content == ".")
        return true;
    namespace fs = std::filesystem;
    for (std::string* named : {&options.inputScript, &options.screenshot})
        if (!named->empty())
            *named = fs::absolute(*named).string();
    if (options.wavesPathGiven)
        options.wavesPath = fs::absolute(options.wavesPath).string();
    std::error_code error;
    fs::current_path(folders.content, error);
    if (error) {
        std::cerr << "quillbarrow: can't enter the content folder " << folders.content << " (" << error.message()
                  << "); reinstall the game or point QUILLBARROW_DATA at its content\n";
        return false;
    }
    return true;
}
}

int runQuillbarrow(int argc, char** argv)
{
    std::string error;
    std::optional<CommandLine> options = parseCommandLine(argc, argv, error);
    if (!options) {
        std::cerr << "quillbarrow: " << error << "\n" << usageText();
        return 2;
    }
    GameFolders folders;
    std::string folderError;
    const bool foldersChosen = chooseGameFoldersForThisProcess(folders, folderError);
    if (options->help) {
        std::cout << usageText();
        if (foldersChosen)
            std::cout << describeGameFolders(folders);
        else
            std::cout << folderError << "\n";
        return 0;
    }
    if (options->version) {
        std::cout << "Quillbarrow " << QB_VERSION << "\n";
        return 0;
    }
    if (!foldersChosen) {
        std::cerr << folderError << "\n";
        return 1;
    }
    if (!enterContentFolder(*options, folders))
        return 1;
    if (options->seed)
        setClockSeedOverride(true, *options->seed);
    buildWaveTables();
    if (options->checkWaves)
        return checkWaves(options->wavesPath, std::cout, std::cerr);
    if (options->listAchievements || options->listLeaderboard)
        return listOnlineRecords(*options, folders);

    if (options->simulate) {
        SimulationOptions simulation;
        simulation.runs = *options->simulate;
        simulation.hard = options->hard;
        simulation.bot = options->bot;
        simulation.seed = options->seed ? *options->seed : static_cast<uint32_t>(std::time(nullptr));
        return runSimulation(simulation);
    }

    if (!makePlayerFolders(folders, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    std::string noDisplay;
    if (!display::available(noDisplay)) {
        std::cerr << "quillbarrow: " << noDisplay << "\n";
        return 1;
    }
    catchStopSignals();
    auto shell = std::make_unique<GameShell>(*options, folders);
    if (!options->inputScript.empty()) {
        if (!shell->script.load(options->inputScript, error)) {
            std::cerr << "quillbarrow: " << error << "\n";
            return 2;
        }
        shell->scripted = true;
    }
    return shell->run();
}
