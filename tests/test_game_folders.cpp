// Which folders the game reads its content from and keeps the player's files in.
#include "platform/GameFolders.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
// Makes the "im" folder and the empty "waves" file in a folder; the tests count a folder holding
// both as one with game content, which is why the build folder, the share folder and "other
// content" are accepted and "elsewhere" is not.
void makeContent(const fs::path& folder)
{
    fs::create_directories(folder / "im");
    // Writing an empty string still creates the file, and the temporary stream closes at the end
    // of the statement, so the file exists before anything looks for it.
    std::ofstream(folder / "waves") << "";
}

// An installed tree (prefix/bin/quillbarrow, prefix/share/quillbarrow) and a build folder.
class GameFoldersChoice : public ::testing::Test {
protected:
    // Builds the scratch tree afresh for each test. The executable path is only ever passed as a
    // path: prefix/bin exists, but no file named quillbarrow is made in it.
    GameFoldersChoice()
    {
        fs::create_directories(prefix / "bin");
        makeContent(prefix / "share/quillbarrow");
        makeContent(buildFolder);
        fs::create_directories(elsewhere);
    }

    // Clears error first so each call's message stands alone. It then hands chooseGameFolders a
    // lookup into the environment map rather than the process environment, so tests can set,
    // change and erase variables freely. The result is returned, and folders and error are filled
    // in place.
    bool choose(const fs::path& executable, const fs::path& working)
    {
        error.clear();
        return chooseGameFolders(
            [this](const char* name) -> const char* {
                // A missing key gives nullptr, which is how these tests mean "unset", as distinct
                // from a variable set to "". The returned pointer points into the map's string, so
                // it is valid only until that entry is changed or erased.
                const auto it = environment.find(name);
                return it == environment.end() ? nullptr : it->second.c_str();
            },
            executable, working, folders, error);
    }

    // Declaration order matters here: scratch is built before the paths below, because each of
    // them is derived from scratch.path.
    ScratchFolder scratch{"qbfolders"};
    const fs::path prefix = scratch.path / "prefix";
    const fs::path installed = prefix / "bin/quillbarrow";
    const fs::path buildFolder = scratch.path / "build/game";
    const fs::path elsewhere = scratch.path / "elsewhere";
    // HOME is a fixed absolute path that is never created; the expected folders are spelled out
    // from it, e.g. "/home/pat" plus "/.local/share/quillbarrow".
    std::map<std::string, std::string> environment{{"HOME", "/home/pat"}};
    GameFolders folders;
    std::string error;
};
}

// When the executable sits in the working folder with the content, every folder is relative:
// content ".", save and settings both "save". XDG_DATA_HOME is set here to show it is ignored in
// that case.
TEST_F(GameFoldersChoice, TheBuildKeepsEverythingInTheWorkingFolder)
{
    environment["XDG_DATA_HOME"] = "/xdg/data";
    ASSERT_TRUE(choose(buildFolder / "quillbarrow", buildFolder));
    EXPECT_FALSE(folders.installed);
    EXPECT_EQ(folders.content, ".");
    EXPECT_EQ(folders.save, "save");
    EXPECT_EQ(folders.settings, "save");
    // No content anywhere: the working folder, as always (the game then names what is missing).
    ASSERT_TRUE(choose(elsewhere / "quillbarrow", elsewhere));
    EXPECT_FALSE(folders.installed);
}

TEST_F(GameFoldersChoice, TheInstalledGameFindsItsContentBesideItsExecutableFromAnyFolder)
{
    for (const fs::path& working : {elsewhere, buildFolder}) {
        // The same installed executable is run from a folder without content and from the build
        // folder. Both give the installed tree, so the executable's location decides, not the
        // working folder.
        ASSERT_TRUE(choose(installed, working)) << error;
        EXPECT_TRUE(folders.installed);
        EXPECT_EQ(fs::path(folders.content), prefix / "share/quillbarrow");
        EXPECT_EQ(folders.save, "/home/pat/.local/share/quillbarrow");
        EXPECT_EQ(folders.settings, "/home/pat/.config/quillbarrow");
    }
}

TEST_F(GameFoldersChoice, XdgVariablesCountOnlyWhenAbsolute)
{
    struct Case {
        const char* data;
        const char* config;
        const char* save;
        const char* settings;
    };
    // Each case lists data, config, expected save and expected settings. nullptr leaves the
    // variable unset, "" sets it empty. Only absolute values are used, and a trailing slash adds
    // no second one: "/xdg/data/" gives "/xdg/data/quillbarrow". Relative and empty values fall
    // back to HOME.
    const Case cases[] = {
        {"/xdg/data", "/xdg/config", "/xdg/data/quillbarrow", "/xdg/config/quillbarrow"},
        {"/xdg/data/", nullptr, "/xdg/data/quillbarrow", "/home/pat/.config/quillbarrow"},
        {"relative/data", "", "/home/pat/.local/share/quillbarrow", "/home/pat/.config/quillbarrow"},
        {"", "./config", "/home/pat/.local/share/quillbarrow", "/home/pat/.config/quillbarrow"},
    };
    for (const Case& c : cases) {
        // Both variables are erased first, so a value from the previous case can't carry over.
        environment.erase("XDG_DATA_HOME");
        environment.erase("XDG_CONFIG_HOME");
        if (c.data)
            environment["XDG_DATA_HOME"] = c.data;
        if (c.config)
            environment["XDG_CONFIG_HOME"] = c.config;
        ASSERT_TRUE(choose(installed, elsewhere)) << error;
        // The failure message names the value tried, or "unset", so a failing row can be told
        // apart.
        EXPECT_EQ(folders.save, c.save) << (c.data ? c.data : "unset");
        EXPECT_EQ(folders.settings, c.settings) << (c.config ? c.config : "unset");
    }
}

TEST_F(GameFoldersChoice, NoHomeAndNoXdgVariablesIsOneLineNamingWhatToSet)
{
    // Three unusable homes: empty, relative and unset. The nullptr is cast so the braced list has
    // one element type, const char*.
    for (const char* home : {"", "relative/home", static_cast<const char*>(nullptr)}) {
        // Clearing the map also drops any XDG variable, so only HOME (or its absence) is tested.
        environment.clear();
        if (home)
            environment["HOME"] = home;
        EXPECT_FALSE(choose(installed, elsewhere));
        EXPECT_NE(error.find("set HOME"), std::string::npos) << error;
        EXPECT_NE(error.find("XDG_DATA_HOME"), std::string::npos) << error;
        // The whole message must fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    // With both XDG variables the home folder is not needed; with one, the other is named.
    environment["XDG_DATA_HOME"] = "/xdg/data";
    // With XDG_DATA_HOME alone the choice still fails, and the message names the missing
    // XDG_CONFIG_HOME.
    EXPECT_FALSE(choose(installed, elsewhere));
    EXPECT_NE(error.find("XDG_CONFIG_HOME"), std::string::npos) << error;
    environment["XDG_CONFIG_HOME"] = "/xdg/config";
    EXPECT_TRUE(choose(installed, elsewhere)) << error;
    // The build needs no home at all.
    EXPECT_TRUE(choose(buildFolder / "quillbarrow", buildFolder)) << error;
}

TEST_F(GameFoldersChoice, QuillbarrowDataPointsAtTheContent)
{
    const fs::path other = scratch.path / "other content";
    makeContent(other);
    environment["QUILLBARROW_DATA"] = other.string();
    ASSERT_TRUE(choose(installed, elsewhere)) << error;
    EXPECT_TRUE(folders.installed);
    EXPECT_EQ(fs::path(folders.content), other);
    EXPECT_EQ(folders.save, "/home/pat/.local/share/quillbarrow");

    // Relative to where the game was started.
    environment["QUILLBARROW_DATA"] = "../other content";
    // The relative value is resolved against the working folder: elsewhere/../other content is
    // scratch/other content. The space in the name must survive.
    ASSERT_TRUE(choose(installed, elsewhere)) << error;
    EXPECT_EQ(fs::path(folders.content), other);

    // Pointing at the working folder is running from the build.
    environment["QUILLBARROW_DATA"] = buildFolder.string();
    // An override that names the working folder's own content counts as running from the build, so
    // installed is false.
    ASSERT_TRUE(choose(installed, buildFolder)) << error;
    EXPECT_FALSE(folders.installed);

    // A folder without content is an error naming it, not a silent fallback.
    environment["QUILLBARROW_DATA"] = elsewhere.string();
    // "elsewhere" exists but has no content, so the choice fails, and the message names both the
    // path and the variable.
    EXPECT_FALSE(choose(installed, buildFolder));
    EXPECT_NE(error.find(elsewhere.string()), std::string::npos) << error;
    EXPECT_NE(error.find("QUILLBARROW_DATA"), std::string::npos) << error;
}

// HOME is moved into the scratch folder so makePlayerFolders really creates the folders. The mode
// check includes the intermediate .local folder, not just the two leaves.
TEST_F(GameFoldersChoice, ThePlayersFoldersAreMadeForThemAlone)
{
    environment["HOME"] = (scratch.path / "home").string();
    ASSERT_TRUE(choose(installed, elsewhere)) << error;
    ASSERT_TRUE(makePlayerFolders(folders, error)) << error;
    for (const fs::path& folder : {fs::path(folders.save), fs::path(folders.settings), scratch.path / "home/.local"}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
        // Masking with 0777 keeps only the permission bits; 0700 means the owner alone may read,
        // write or enter.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    // Made again: nothing to do. A folder that can't be made is named.
    EXPECT_TRUE(makePlayerFolders(folders, error)) << error;
    // A plain file named "blocked" stands where a folder would have to be, so blocked/quillbarrow
    // can't be created. The error must name that path on one line.
    std::ofstream(scratch.path / "blocked") << "";
    folders.save = (scratch.path / "blocked/quillbarrow").string();
    EXPECT_FALSE(makePlayerFolders(folders, error));
    EXPECT_NE(error.find(folders.save), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}
