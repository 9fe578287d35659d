#pragma once
// Where the game reads its content and keeps what it writes. Run from the build, everything is
// relative to the working directory (save/ holds the save, the databases and settings.json).
// Installed, the content sits in ../share/quillbarrow beside the executable (or wherever
// QUILLBARROW_DATA points) and the player's files go to the XDG folders in their home.
#include <filesystem>
#include <functional>
#include <string>

struct GameFolders {
    std::string content = ".";      // im/, fonts/, sound/, the wave file
    std::string save = "save";      // the save file, online.db, the lock, pad mappings
    std::string settings = "save";  // settings.json
    bool installed = false;

    // Relative to an installed executable's folder.
    static constexpr const char* INSTALLED_CONTENT = "../share/quillbarrow";
    static constexpr const char* DATA_VARIABLE = "QUILLBARROW_DATA";
    static constexpr const char* GAME_FOLDER_NAME = "quillbarrow";
};

// Reads one environment variable; null when unset (std::getenv in the game).
using EnvironmentLookup = std::function<const char*(const char*)>;

// True when the folder holds the game's content (its wave file and pictures).
bool holdsGameContent(const std::filesystem::path& folder);

// Chooses the folders from the environment, the executable's own path and the working folder.
// False, with one line in `error`, when the content or a folder for the player's files can't be
// named (QUILLBARROW_DATA without content; installed with neither HOME nor the XDG variables).
bool chooseGameFolders(const EnvironmentLookup& environment, const std::filesystem::path& executable,
                       const std::filesystem::path& workingFolder, GameFolders& folders, std::string& error);

// The same for this process (std::getenv, /proc/self/exe, the current folder).
bool chooseGameFoldersForThisProcess(GameFolders& folders, std::string& error);

// Installed only: creates the save and settings folders (and missing parents) readable by the
// player alone. False, with one line in `error`, when one can't be made.
bool makePlayerFolders(const GameFolders& folders, std::string& error);

// Lines for --help: which folders this copy of the game uses.
std::string describeGameFolders(const GameFolders& folders);
