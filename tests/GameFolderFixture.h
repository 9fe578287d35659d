#pragma once
// A private folder that links to the runnable folder's content, for launching the real
// executable: its save file and online database stay out of the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class GameFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qbgameXXXXXX").string();
        root = mkdtemp(pattern.data());
        for (const char* entry : {"im", "fonts", "sound", "waves", "quillbarrow"})
            std::filesystem::create_symlink(std::filesystem::path(QB_GAME_DIR) / entry, root / entry);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::filesystem::path root;
};
