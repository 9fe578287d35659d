/*
 * Reads the command line, chooses the game folders and then runs one mode: help or version, the
 * wave check, the player identity tools, the online listings, a headless simulation, or the
 * windowed game. Help and version come before the folder check, so they still work when the
 * folders can't be chosen. The content folder is entered before anything reads content. Player
 * folders are made only by the modes that need them. The process exits with 2 for a bad command
 * line or input script, 1 for other failures, and the mode's own result otherwise.
 */
#include "app/Application.h"

#include "app/CommandLine.h"
#include "app/Display.h"
#include "app/GameShell.h"
#include "app/StopSignals.h"
#include "platform/GameFolders.h"
#include "platform/OnlineService.h"
#include "platform/ServerOnlineService.h"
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
// Both lists can be asked for in one run, achievements first. The exit code is 1 if the service
// can't start or if either requested list couldn't be read.
int listOnlineRecords(const CommandLine& options, const GameFolders& folders)
{
    std::unique_ptr<OnlineService> online = makeOnlineService(folders.save, folders.settings);
    if (!online->initForListing()) {
        std::cerr << "Couldn't start the online service.\n";
        return 1;
    }
    // These start true, so a list that wasn't asked for doesn't count as a failure.
    bool achievementsRead = true, leaderboardRead = true;
    if (options.listAchievements)
        std::cout << online->listAchievements(&achievementsRead);
    if (options.listLeaderboard)
        std::cout << online->listLeaderboard(OnlineService::ENDLESS_BOARD, &leaderboardRead);
    online->shutdown();
    return achievementsRead && leaderboardRead ? 0 : 1;
}

// Any one of the five identity flags sends the run to runPlayerTool. `name` is an optional, so
// --name "" still counts.
bool wantsPlayerTool(const CommandLine& options)
{
    return options.printFriendCode || !options.addFriend.empty() || options.name || !options.exportIdentity.empty() ||
           !options.importIdentity.empty();
}

// --friend-code, --add-friend, --name, --export-identity, --import-identity: the player's identity on
// the leaderboard server, from the save folder's online.json (registered on first use).
int runPlayerTool(const CommandLine& options, const GameFolders& folders)
{
    // The identity lives on a leaderboard server, so without one configured there is nothing to
    // do.
    const std::string server = chosenLeaderboardServer(folders.settings);
    if (server.empty()) {
        std::cerr << "quillbarrow: there is no leaderboard server to ask; set QUILLBARROW_SERVER=URL or \"server\" "
                     "in settings.json\n";
        return 1;
    }
    ServerOnlineService online(folders.save, server);
    if (!online.init()) {
        std::cerr << "Couldn't start the online service.\n";
        return 1;
    }
    std::string message, code;
    bool done = true;
    // The steps run in a fixed order, whatever order the flags had: import, name, add friend,
    // friend code, export. Through `done`, each step runs only if every earlier requested step
    // succeeded. On failure `message` holds the failing step's text, which is printed below.
    if (!options.importIdentity.empty() && (done = online.importIdentity(options.importIdentity, message)))
        std::cout << message << "\n";
    if (done && options.name && (done = online.setDisplayName(*options.name, message)))
        std::cout << message << "\n";
    if (done && !options.addFriend.empty() && (done = online.addFriendByCode(options.addFriend, message)))
        std::cout << message << "\n";
    if (done && options.printFriendCode && (done = online.friendCode(code, message)))
        std::cout << code << "\n";
    if (done && !options.exportIdentity.empty() && (done = online.exportIdentity(options.exportIdentity, message)))
        std::cout << message << "\n";
    if (!done)
        std::cerr << "quillbarrow: " << message << "\n";
    // Flush and shutdown run on failure too.
    online.flush();
    online.shutdown();
    return done ? 0 : 1;
}

// The installed game works in its content folder, so every relative content path reads from
// there; the files named on the command line keep meaning what they meant where it was started.
bool enterContentFolder(CommandLine& options, const GameFolders& folders)
{
    // A content folder of "." is where the process already is, so no path needs rewriting.
    if (folders.content == ".")
        return true;
    namespace fs = std::filesystem;
    // Named files are made absolute before the directory changes, so a relative name still points
    // where it did in the starting folder. The waves path is rewritten only when it was given; the
    // default "waves" is meant to resolve inside the content folder.
    for (std::string* named : {&options.inputScript, &options.screenshot})
        if (!named->empty())
            *named = fs::absolute(*named).string();
    if (options.wavesPathGiven)
        options.wavesPath = fs::absolute(options.wavesPath).string();
    std::error_code error;
    // The error_code overload reports failure here instead of throwing.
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
    // Folders are chosen before help is handled, so the help text can describe them or say why
    // they couldn't be chosen.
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
    // The seed override is set before any mode runs.
    if (options->seed)
        setClockSeedOverride(true, *options->seed);
    buildWaveTables();
    if (options->checkWaves)
        return checkWaves(options->wavesPath, std::cout, std::cerr);
    // Modes are tried in a fixed order: wave check, player tools, listings, simulation, then the
    // game. With several mode flags given, only the first of these runs.
    if (wantsPlayerTool(*options)) {
        if (!makePlayerFolders(folders, error)) {
            std::cerr << error << "\n";
            return 1;
        }
        return runPlayerTool(*options, folders);
    }
    if (options->listAchievements || options->listLeaderboard)
        return listOnlineRecords(*options, folders);

    if (options->simulate) {
        SimulationOptions simulation;
        simulation.runs = *options->simulate;
        simulation.hard = options->hard;
        simulation.bot = options->bot;
        // Without --seed, every simulation takes the current time as its seed.
        simulation.seed = options->seed ? *options->seed : static_cast<uint32_t>(std::time(nullptr));
        // With a server, the runs go up as the player of this game folder.
        simulation.server = chosenLeaderboardServer(folders.settings);
        // Player folders are needed only when there is a server to post runs to.
        if (!simulation.server.empty() && !makePlayerFolders(folders, error)) {
            std::cerr << error << "\n";
            return 1;
        }
        simulation.onlineFolder = folders.save;
        // Signals are caught before the run starts, so a stop request can end a long simulation
        // early through `stopRequested`.
        catchStopSignals();
        simulation.stopRequested = stopRequested;
        return runSimulation(simulation);
    }

    if (!makePlayerFolders(folders, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    std::string noDisplay;
    // The display is checked before the shell exists; the window library would otherwise abort the
    // process.
    if (!display::available(noDisplay)) {
        std::cerr << "quillbarrow: " << noDisplay << "\n";
        return 1;
    }
    catchStopSignals();
    auto shell = std::make_unique<GameShell>(*options, folders);
    if (!options->inputScript.empty()) {
        // A script that fails to load ends the run with 2, the same code as a bad command line.
        // `scripted` is set only after a successful load.
        if (!shell->script.load(options->inputScript, error)) {
            std::cerr << "quillbarrow: " << error << "\n";
            return 2;
        }
        shell->scripted = true;
    }
    return shell->run();
}
