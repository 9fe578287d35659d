// Smoothness: how long the frames of a minute of play take in the real window (the intro, the
// title, a run with the music streaming and pictures loading, a hero running and jumping), and
// how much processor the game takes while it idles on the title. Run from the game folder with a
// display: `cd build/game && xvfb-run -a ../quillbench --benchmark_filter='Minute|Idle'`.
#include "app/GameShell.h"
#include "session/GameStuff.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
constexpr float FRAME = 1.f / 60.f;
constexpr double FRAME_MS = 1000.0 / 60.0;
const char* const CONTENT[] = {"im", "fonts", "sound", "waves"};

// A scratch folder whose content entries link to the game folder's, so the game writes its save,
// settings and database there and never into the game folder.
struct ScratchGameFolder {
    fs::path content = fs::current_path();
    fs::path root;
    ScratchGameFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "qbbenchsmoothXXXXXX").string();
        root = mkdtemp(pattern.data());
        for (const char* entry : CONTENT)
            fs::create_symlink(content / entry, root / entry);
    }
    ~ScratchGameFolder()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// Skips the intro, starts a run and plays it: runs left and right in turns of two seconds with a
// jump in each, until the minute after the start is over.
constexpr long RUN_STARTS = 200, PLAY_FRAMES = 3600;
std::string minuteOfPlayScript()
{
    std::ostringstream script;
    script << "10 press Z\n12 release Z\n" << RUN_STARTS << " press Return\n" << RUN_STARTS + 2 << " release Return\n";
    constexpr long TURN = 120;
    for (long at = RUN_STARTS + 60, turn = 0; at + TURN < RUN_STARTS + PLAY_FRAMES; at += TURN, ++turn) {
        const char* way = turn % 2 ? "Right" : "Left";
        script << at << " press " << way << "\n"
               << at + 40 << " press Space\n" << at + 56 << " release Space\n"
               << at + TURN - 1 << " release " << way << "\n";
    }
    return script.str();
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

// A minute of play in the real window at 60 frames a second, with the hero invincible so the run
// lasts. Each frame's own work is timed (events, update, drawing, presenting); the wait for the
// next sixtieth of a second is not. A frame longer than one 60 Hz frame is a hitch.
void BM_MinuteOfPlayFrameTimes(benchmark::State& state)
{
    ScratchGameFolder folder;
    fs::current_path(folder.root);
    std::vector<double> frameMs;
    for (auto _ : state) {
        CommandLine options;
        options.fixedDt = FRAME;
        options.offline = true;
        options.seed = 1;
        GameShell shell(options);
        std::istringstream script(minuteOfPlayScript());
        std::string error;
        if (!shell.script.parse(script, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        shell.scripted = true;
        if (!shell.startUp()) {
            state.SkipWithError("start-up failed");
            break;
        }
        shell.game->options.invincible = true;
        const long frames = RUN_STARTS + PLAY_FRAMES;
        frameMs.clear();
        frameMs.reserve(static_cast<size_t>(frames));
        Clock::time_point tick = Clock::now();
        for (long i = 0; i < frames; ++i) {
            const Clock::time_point start = Clock::now();
            if (!shell.frame(FRAME))
                break;
            frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            tick += std::chrono::microseconds(static_cast<long>(FRAME_MS * 1000.0));
            std::this_thread::sleep_until(tick);
        }
        shell.shutDownOnClose();
    }
    fs::current_path(folder.content);
    if (frameMs.empty())
        return;
    state.counters["frames"] = static_cast<double>(frameMs.size());
    state.counters["p50_ms"] = percentile(frameMs, 0.50);
    state.counters["p99_ms"] = percentile(frameMs, 0.99);
    state.counters["max_ms"] = *std::max_element(frameMs.begin(), frameMs.end());
    state.counters["over_60Hz"] =
        static_cast<double>(std::count_if(frameMs.begin(), frameMs.end(), [](double ms) { return ms > FRAME_MS; }));
}
BENCHMARK(BM_MinuteOfPlayFrameTimes)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The processor seconds a process has used so far (user and system), from /proc.
double processorSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t afterName = text.rfind(')');
    if (afterName == std::string::npos)
        return -1.0;
    std::istringstream fields(text.substr(afterName + 2));
    std::string field;
    long user = 0, system = 0;
    // Fields 3 to 13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i)
        fields >> field;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The game itself, launched as a player would (vertical sync on, the clock's frame times) from a
// fresh save, left on the title: the share of one processor core it takes there, measured over
// a few seconds once the intro is skipped and the title has settled.
void BM_TitleIdleProcessor(benchmark::State& state)
{
    ScratchGameFolder folder;
    const fs::path game = folder.content / "quillbarrow";
    const fs::path script = folder.root / "skip-intro.txt";
    std::ofstream(script) << "10 press Z\n12 release Z\n";
    constexpr auto SETTLE = std::chrono::seconds(3), MEASURED = std::chrono::seconds(5);
    double share = 0.0;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(folder.root.c_str()) != 0)
                _exit(127);
            setenv("ALSOFT_DRIVERS", "null", 0);
            execl(game.c_str(), game.c_str(), "--offline", "--input", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(SETTLE);
        const double before = processorSeconds(pid);
        const Clock::time_point from = Clock::now();
        std::this_thread::sleep_for(MEASURED);
        const double used = processorSeconds(pid) - before;
        const double wall = std::chrono::duration<double>(Clock::now() - from).count();
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        if (before < 0.0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the game did not stay on the title (it left early or failed)");
            break;
        }
        share = used / wall;
    }
    state.counters["core_percent"] = share * 100.0;
}
BENCHMARK(BM_TitleIdleProcessor)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
} // namespace
