#pragma once
// A private folder that links to the runnable folder's content, for launching the real
// executable (or running its frame loop in the test): its save file and online database stay
// out of the build.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

class GameFolderTest : public ::testing::Test {
protected:
    struct Launch {
        int status = -1;
        std::string out, err;
    };

    GameFolderTest()
    {
        for (const char* entry : {"im", "fonts", "sound", "waves", "quillbarrow"})
            std::filesystem::create_symlink(std::filesystem::path(QB_GAME_DIR) / entry, root / entry);
    }

    // Runs the game in the folder; `environment`: extra assignments for its command line,
    // after the defaults.
    Launch launch(const std::string& arguments, const std::string& environment = "")
    {
        const std::filesystem::path out = root / "stdout.txt", err = root / "stderr.txt";
        // QB_GAME_PRELOAD: libraries preloaded into the game alone. The sanitizer run keeps the GL
        // driver loaded this way: unloaded at exit, its allocations would reach the leak check
        // without a module name, and its suppression could not match them.
        const char* preload = std::getenv("QB_GAME_PRELOAD");
        const std::string env = preload && *preload ? "LD_PRELOAD='" + std::string(preload) + "' " : "";
        const std::string command = "cd '" + root.string() + "' && ALSOFT_DRIVERS=null " + env + environment + " ./quillbarrow " +
                                    arguments + " > '" + out.string() + "' 2> '" + err.string() + "'";
        Launch result;
        const int raw = std::system(command.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readFile(out);
        result.err = readFile(err);
        return result;
    }

    ScratchFolder scratch{"qbgame"};
    const std::filesystem::path root = scratch.path;
};
