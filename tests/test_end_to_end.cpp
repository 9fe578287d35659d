// The real game, launched as a player would (under the test's X server), in a private copy of
// the runnable folder so that its save file and online database stay out of the build.
#include "GameFolderFixture.h"

#include <SFML/Graphics/Image.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
class GameFolder : public GameFolderTest {
protected:
    // Lines on the error stream other than the game's own and the graphics library's notices
    // about the context and vertical sync that a virtual X server gives.
    static std::vector<std::string> unexpectedErrorLines(const std::string& err)
    {
        std::vector<std::string> unexpected;
        std::istringstream lines(err);
        std::string line;
        while (std::getline(lines, line)) {
            const bool known = line.empty() || line == "Couldn't initialize steam." ||
                               line.rfind("Warning: The created OpenGL context", 0) == 0 ||
                               line.rfind("Requested: version", 0) == 0 || line.rfind("Created: version", 0) == 0 ||
                               line == "Setting vertical sync not supported";
            if (!known)
                unexpected.push_back(line);
        }
        return unexpected;
    }

    static bool isFlat(const sf::Image& image)
    {
        const sf::Color first = image.getPixel(0, 0);
        for (unsigned y = 0; y < image.getSize().y; y += 7)
            for (unsigned x = 0; x < image.getSize().x; x += 7)
                if (image.getPixel(x, y) != first)
                    return false;
        return true;
    }
};
}

TEST_F(GameFolder, RunsTheIntroForAFixedNumberOfFramesAndLeavesCleanly)
{
    const Launch run = launch("--frames 120 --fixed-dt 0.0166667 --offline --screenshot intro.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(unexpectedErrorLines(run.err), std::vector<std::string>{});
    EXPECT_NE(run.out.find("Loaded im/game/quillbarrow/char_idle"), std::string::npos);
    sf::Image shot;
    ASSERT_TRUE(shot.loadFromFile((root / "intro.png").string()));
    EXPECT_EQ(shot.getSize(), sf::Vector2u(960, 540));
    EXPECT_FALSE(isFlat(shot));
    // A fresh save file was written on the way out.
    EXPECT_EQ(fs::file_size(root / "save" / "data"), 80u);
}

TEST_F(GameFolder, AScriptedPlayerStartsARunLandsRunsAndJumps)
{
    std::ofstream(root / "play.txt") << "# skip the intro, choose Start, run and jump\n"
                                        "10 press Z\n12 release Z\n"
                                        "200 press Return\n202 release Return\n"
                                        "480 press Left\n540 press Space\n556 release Space\n600 release Left\n";
    const Launch run = launch("--frames 620 --fixed-dt 0.0166667 --offline --seed 5 --input play.txt "
                              "--screenshot play.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(unexpectedErrorLines(run.err), std::vector<std::string>{});
    EXPECT_NE(run.out.find("Generated Wave:"), std::string::npos) << "the run's first wave was chosen";
    sf::Image shot;
    ASSERT_TRUE(shot.loadFromFile((root / "play.png").string()));
    EXPECT_FALSE(isFlat(shot));
}

TEST_F(GameFolder, WithoutAnAudioDeviceTheGameRunsSilentAndSaysSoOnce)
{
    // No sound backend at all: the stream must not start (its thread failed on every pass, with
    // an error each time, and raced the start-up on SFML's error stream).
    const Launch run = launch("--frames 60 --offline --screenshot silent.png", "ALSOFT_DRIVERS=no-such-backend");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(unexpectedErrorLines(run.err),
              std::vector<std::string>{"sound: no audio device; the game runs silent"});
    sf::Image shot;
    ASSERT_TRUE(shot.loadFromFile((root / "silent.png").string()));
    EXPECT_FALSE(isFlat(shot));
}

TEST_F(GameFolder, UnknownFlagPrintsTheUsageAndFailsWithTwo)
{
    const Launch run = launch("--no-such-flag");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: quillbarrow"), std::string::npos);
}

TEST_F(GameFolder, TheOnlineServiceStartsByDefaultAndNotWhenOffline)
{
    const Launch online = launch("--frames 2 --fixed-dt 0.0166667");
    EXPECT_EQ(online.status, 0);
    EXPECT_EQ(online.err.find("Couldn't initialize steam."), std::string::npos);
    const Launch offline = launch("--frames 2 --fixed-dt 0.0166667 --offline");
    EXPECT_NE(offline.err.find("Couldn't initialize steam.\n"), std::string::npos);
}
