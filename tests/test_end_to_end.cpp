// The real game, launched as a player would (under the test's X server), in a private copy of
// the runnable folder so that its save file and online database stay out of the build.
#include "GameFolderFixture.h"

#include <SFML/Graphics/Image.hpp>

#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/Window/VideoMode.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct Background {
    bool asPlayer = false;        // without root's right to read and write every file
    bool inheritIgnored = false;  // started as nohup or `&` would: SIGINT, SIGHUP ignored
};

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
            const bool known = line.empty() || line == "Couldn't start the online service." ||
                               line.rfind("Warning: The created OpenGL context", 0) == 0 ||
                               line.rfind("Requested: version", 0) == 0 || line.rfind("Created: version", 0) == 0 ||
                               line == "Setting vertical sync not supported";
            if (!known)
                unexpected.push_back(line);
        }
        return unexpected;
    }

    // The game started in the background, as a desktop launcher would; its streams go to
    // stdout.txt and stderr.txt in the folder.
    pid_t spawn(const std::vector<std::string>& arguments, Background how = {})
    {
        const std::string out = (root / "stdout.txt").string(), err = (root / "stderr.txt").string();
        const pid_t child = fork();
        if (child != 0)
            return child;
        if (chdir(root.c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
            _exit(97);
        setenv("ALSOFT_DRIVERS", "null", 1);
        if (how.inheritIgnored) {
            std::signal(SIGINT, SIG_IGN);
            std::signal(SIGHUP, SIG_IGN);
        }
        if (how.asPlayer && getuid() == 0) {
            // Dropped from the bounding set, the rights stay gone through exec.
            if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)
                _exit(CANNOT_DROP_RIGHTS);
        }
        if (const char* preload = std::getenv("QB_GAME_PRELOAD"); preload && *preload)
            setenv("LD_PRELOAD", preload, 1);
        std::vector<char*> argv{const_cast<char*>("./quillbarrow")};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(99);
    }

    // The exit status, or -1 after killing a game that did not leave in time (or died of a signal).
    static int waitExit(pid_t child, int seconds = 20)
    {
        int raw = 0;
        if (waitFor([&] { return waitpid(child, &raw, WNOHANG) == child; }, seconds))
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        kill(child, SIGKILL);
        waitpid(child, &raw, 0);
        return -1;
    }

    static constexpr int CANNOT_DROP_RIGHTS = 98;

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
    EXPECT_EQ(online.err.find("Couldn't start the online service."), std::string::npos);
    const Launch offline = launch("--frames 2 --fixed-dt 0.0166667 --offline");
    EXPECT_NE(offline.err.find("Couldn't start the online service.\n"), std::string::npos);
}

TEST_F(GameFolder, WithoutADisplayItSaysHowToRunAndFailsWithOne)
{
    for (const char* environment : {"env -u DISPLAY", "DISPLAY=:77.0"}) {
        SCOPED_TRACE(environment);
        const Launch run = launch("--frames 2", environment);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("needs a graphical display"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("xvfb-run"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST_F(GameFolder, StopSignalsSaveAndLeaveWithZero)
{
    struct Case {
        int signal;
        bool inheritIgnored;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, false}, Case{SIGINT, true},
                         Case{SIGHUP, true}}) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.inheritIgnored ? " (inherited ignored)" : ""));
        const fs::path save = root / "save" / "data";
        fs::remove_all(root / "save");
        const pid_t game = spawn({"--offline"}, {false, c.inheritIgnored});
        ASSERT_TRUE(waitFor([&] { return fs::exists(save); })) << readFile(root / "stderr.txt");
        // Gone from the disk: only a save on the way out brings it back, changed or not.
        fs::remove(save);
        kill(game, c.signal);
        EXPECT_EQ(waitExit(game), 0) << readFile(root / "stderr.txt");
        EXPECT_TRUE(fs::exists(save));
    }
}

TEST_F(GameFolder, ASecondCopyOnTheSameSaveFolderLeavesAndToolsStillRead)
{
    const pid_t first = spawn({"--offline"});
    ASSERT_TRUE(waitFor([&] { return fs::exists(root / "save" / "data"); })) << readFile(root / "stderr.txt");
    const Launch second = launch("--frames 30 --offline");
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("Quillbarrow is already running on the save folder save (process " +
                              std::to_string(first) + ")"),
              std::string::npos)
        << second.err;
    for (const char* tool : {"--leaderboard", "--achievements", "--check-waves"}) {
        SCOPED_TRACE(tool);
        EXPECT_EQ(launch(tool).status, 0);
    }
    kill(first, SIGTERM);
    EXPECT_EQ(waitExit(first), 0);
    EXPECT_EQ(launch("--frames 2 --offline").status, 0) << "the lock went with the first copy";
}

TEST_F(GameFolder, ASaveReadableByNoOneIsLeftWholeAndThePlayerIsTold)
{
    // The player's own folder, with a save holding progress that nobody may read.
    const fs::path folder = root / "save", save = folder / "data";
    fs::create_directories(folder);
    std::string progress(80, '\0');
    progress[1] = '\xC0', progress[2] = '\x03', progress[5] = '\x1C', progress[6] = '\x02';
    progress[10] = 99;       // experience
    progress[14] = '\x07';  // three bestiary entries
    std::ofstream(save, std::ios::binary) << progress;
    fs::permissions(save, fs::perms::none);

    // Frame 560 shows the title after the intro's camera move. A scripted run takes its focus
    // from the script alone: another window opened on the display meanwhile would freeze the intro.
    std::ofstream(root / "nobody.txt") << "# nobody at the keys\n";
    const pid_t game = spawn({"--frames", "560", "--fixed-dt", "0.0166667", "--offline", "--input", "nobody.txt",
                              "--screenshot", "notice.png"},
                             {true, false});
    const int status = waitExit(game, 60);
    if (status == CANNOT_DROP_RIGHTS)
        GTEST_SKIP() << "root's right to read every file can't be dropped here";
    EXPECT_EQ(status, 0);
    const std::string err = readFile(root / "stderr.txt");
    EXPECT_NE(err.find("Couldn't read the save file save/data (Permission denied)"), std::string::npos) << err;
    EXPECT_EQ(fs::status(save).permissions(), fs::perms::none);
    fs::permissions(save, fs::perms::owner_read);
    EXPECT_EQ(readFile(save), progress) << "the progress in the file is untouched";
    // The notice's text, in the leaderboard's blue, stands at the foot of the title.
    sf::Image shot;
    ASSERT_TRUE(shot.loadFromFile((root / "notice.png").string()));
    const sf::Color noticeBlue(142, 209, 219);
    int blue = 0;
    for (unsigned y = shot.getSize().y * 85 / 100; y < shot.getSize().y; ++y)
        for (unsigned x = 0; x < shot.getSize().x; ++x)
            blue += shot.getPixel(x, y) == noticeBlue;
    EXPECT_GT(blue, 1000);
}

TEST_F(GameFolder, AHugeSavedWindowOpensNoLargerThanTheDesktop)
{
    fs::create_directories(root / "save");
    std::string record(80, '\0');
    record[1] = 0, record[2] = 0x40;  // 16384 wide
    record[5] = 0, record[6] = 0x40;  // 16384 high
    record[79] = 6;
    std::ofstream(root / "save" / "data", std::ios::binary) << record;
    const Launch run = launch("--frames 2 --fixed-dt 0.0166667 --offline --screenshot huge.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("The saved window size 16384 x 16384 doesn't fit this desktop"), std::string::npos) << run.err;
    sf::Image shot;
    ASSERT_TRUE(shot.loadFromFile((root / "huge.png").string()));
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
    EXPECT_EQ(shot.getSize(), sf::Vector2u(desktop.width, desktop.height));
}

// What the title plays through the real sound path, recorded by OpenAL's wave writer: silence
// with both volumes at 0, the music at the defaults.
TEST_F(GameFolder, VolumesAtZeroKeepTheTitleSilentAndTheDefaultsAreHeard)
{
    struct Case {
        const char* settings;  // save/settings.json, or none
        bool heard;
    } cases[] = {{nullptr, true}, {R"({"music_volume": 0, "effects_volume": 0})", false}};
    for (const Case& c : cases) {
        fs::remove_all(root / "save");
        fs::create_directories(root / "save");
        if (c.settings)
            std::ofstream(root / "save" / "settings.json") << c.settings;
        const fs::path wav = root / "title.wav", conf = root / "alsoft.conf";
        fs::remove(wav);
        // 16-bit samples: the writer's default, float, is a format the sound library can't read.
        std::ofstream(conf) << "[general]\nsample-type = int16\n[wave]\nfile = " << wav.string() << "\n";
        const Launch run = launch("--frames 240 --offline", "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + conf.string() + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        sf::SoundBuffer recorded;
        ASSERT_TRUE(recorded.loadFromFile(wav.string()));
        ASSERT_GT(recorded.getDuration().asSeconds(), 2.f);
        double sum = 0.0;
        const sf::Int16* samples = recorded.getSamples();
        for (sf::Uint64 i = 0; i < recorded.getSampleCount(); ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        const double rms = std::sqrt(sum / static_cast<double>(recorded.getSampleCount())) / 32768.0;
        if (c.heard) {
            EXPECT_GT(rms, 0.01) << "the title's music at the default volume";
        } else {
            EXPECT_LT(rms, 1e-4) << "nothing at all with both volumes at 0";
            EXPECT_NE(readFile(root / "save" / "settings.json").find("\"screen_shake\""), std::string::npos)
                << "the file was completed with every setting";
        }
    }
}
