/*
 * Picks where the game reads its content and where the player's files go, then makes the player's
 * folders. chooseGameFolders looks for content named by QUILLBARROW_DATA, or else beside the
 * executable. If no content is found, or it is the working folder itself, the result keeps the
 * build defaults. Otherwise the save and settings folders come from the XDG variables or from
 * HOME. makePlayerFolders and describeGameFolders then act on that result, and both treat a
 * non-installed result as the build layout.
 */
#include "platform/GameFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
constexpr mode_t PLAYER_ONLY = 0700;
constexpr const char* CONTENT_MARKER_FILE = "waves";
constexpr const char* CONTENT_MARKER_FOLDER = "im";

// An XDG variable counts only when it holds an absolute path; a relative one is ignored, as the
// freedesktop base directory rules ask.
std::string absoluteVariable(const EnvironmentLookup& environment, const char* name)
{
    const char* value = environment(name);
    if (!value || !*value || !fs::path(value).is_absolute())
        return {};
    return value;
}

// $VARIABLE/quillbarrow, or $HOME/<fallback>/quillbarrow; empty when neither is usable.
std::string xdgFolder(const EnvironmentLookup& environment, const char* variable, const char* homeFallback)
{
    std::string base = absoluteVariable(environment, variable);
    if (base.empty()) {
        const std::string home = absoluteVariable(environment, "HOME");
        if (home.empty())
            return {};
        base = (fs::path(home) / homeFallback).string();
    }
    // lexically_normal folds "." and ".." without touching the disk. E.g. XDG_DATA_HOME unset and
    // HOME=/home/p gives /home/p/.local/share/quillbarrow, and XDG_DATA_HOME=/home/p/./data gives
    // /home/p/data/quillbarrow.
    return (fs::path(base) / GameFolders::GAME_FOLDER_NAME).lexically_normal().string();
}

bool sameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code ignored;
    // Gives false rather than throwing when either path is missing or can't be examined, so a
    // missing folder never counts as the same folder.
    return fs::equivalent(a, b, ignored);
}

bool makePrivateFolder(const fs::path& folder, std::string& error)
{
    std::error_code code;
    if (fs::is_directory(folder, code))
        return true;
    // Parents are made first by the same rule, so a missing chain such as ~/.local/share is
    // created too. The recursion stops at the root, whose parent_path is itself.
    if (folder.has_parent_path() && folder.parent_path() != folder && !makePrivateFolder(folder.parent_path(), error))
        return false;
    // EEXIST is accepted because the folder may appear between the check and mkdir. The 0700 mode
    // is further narrowed by the process umask.
    if (::mkdir(folder.c_str(), PLAYER_ONLY) != 0 && errno != EEXIST) {
        error = "quillbarrow: can't make the folder " + folder.string() + " (" + std::strerror(errno) +
                "); make it writable, or point XDG_DATA_HOME / XDG_CONFIG_HOME elsewhere";
        return false;
    }
    return true;
}
}

bool holdsGameContent(const fs::path& folder)
{
    std::error_code ignored;
    return fs::is_regular_file(folder / CONTENT_MARKER_FILE, ignored) &&
           fs::is_directory(folder / CONTENT_MARKER_FOLDER, ignored);
}

bool chooseGameFolders(const EnvironmentLookup& environment, const fs::path& executable, const fs::path& workingFolder,
                       GameFolders& folders, std::string& error)
{
    // Reset first, so every return starts from the build defaults and a false return leaves no
    // half-filled result.
    folders = GameFolders{};
    fs::path content;
    if (const char* data = environment(GameFolders::DATA_VARIABLE); data && *data) {
        // A relative value is resolved from the working folder; an absolute one replaces it under
        // operator/.
        content = (workingFolder / data).lexically_normal();
        if (!holdsGameContent(content)) {
            error = std::string("quillbarrow: ") + GameFolders::DATA_VARIABLE + " names " + content.string() +
                    ", which holds no game content (no waves file or im/ folder); point it at the game's "
                    "share/quillbarrow folder or unset it";
            return false;
        }
    } else if (!executable.empty()) {
        // The executable path is empty when /proc/self/exe could not be read, and then only
        // QUILLBARROW_DATA can lead to an installed layout.
        const fs::path beside = (executable.parent_path() / GameFolders::INSTALLED_CONTENT).lexically_normal();
        if (holdsGameContent(beside))
            content = beside;
    }
    // Content in the working folder (or none found at all) is the build's runnable folder.
    if (content.empty() || sameFolder(content, workingFolder))
        return true;

    const std::string save = xdgFolder(environment, "XDG_DATA_HOME", ".local/share");
    const std::string settings = xdgFolder(environment, "XDG_CONFIG_HOME", ".config");
    if (save.empty() || settings.empty()) {
        // The save folder is tested first, so when both are missing the message names
        // XDG_DATA_HOME.
        const std::string variable = save.empty() ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME";
        error = std::string("quillbarrow: no folder for the ") + (save.empty() ? "save" : "settings") +
                ": neither HOME nor " + variable + " is set to an absolute path; set HOME (or " + variable +
                ") to a folder of yours";
        return false;
    }
    folders.content = content.string();
    folders.save = save;
    folders.settings = settings;
    folders.installed = true;
    return true;
}

bool chooseGameFoldersForThisProcess(GameFolders& folders, std::string& error)
{
    std::error_code ignored;
    // Errors leave empty paths; an empty executable path skips the search beside the executable.
    const fs::path executable = fs::read_symlink("/proc/self/exe", ignored);
    const fs::path working = fs::current_path(ignored);
    return chooseGameFolders([](const char* name) { return std::getenv(name); }, executable, working, folders, error);
}

bool makePlayerFolders(const GameFolders& folders, std::string& error)
{
    if (!folders.installed)
        return true;  // the build's save/ is made by the save itself, as it always was
    // The settings folder is not attempted once the save folder fails, so `error` holds that first
    // failure.
    return makePrivateFolder(folders.save, error) && makePrivateFolder(folders.settings, error);
}

std::string describeGameFolders(const GameFolders& folders)
{
    if (!folders.installed)
        return "folders: run from the build, so content, save/ and save/settings.json are in the working folder\n";
    return "folders: content in " + folders.content + "\n" + "         save and online.db in " + folders.save +
           "\n" + "         settings.json in " + folders.settings + "\n";
}
