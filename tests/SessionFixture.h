#pragma once
// A session for tests: built once per test program from the runnable folder's content, with
// its save file in a private temporary folder, and emptied between tests.
#include "app/ProcessState.h"
#include "session/GameStuff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

inline std::string makeTempFolder(const char* prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    return mkdtemp(pattern.data());
}

class SessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = makeTempFolder("qbsession");
        SessionSetup setup;
        setup.saveFolder = folder;
        shared = std::make_unique<GameStuff>(setup);
    }
    static void TearDownTestSuite()
    {
        shared.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void SetUp() override
    {
        game = shared.get();
        game->objects.clear();
        game->spawnQueue.clear();
        game->state = SessionState::Idle;
        game->hardMode = false;
        currentScreen = Screen::Title;
        windowFocused = true;
    }

    template <class T>
    T& add(std::unique_ptr<T> object)
    {
        T& ref = *object;
        game->addObject(std::move(object));
        return ref;
    }

    GameStuff* game = nullptr;
    static inline std::unique_ptr<GameStuff> shared;
    static inline std::string folder;
};
