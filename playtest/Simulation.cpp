/*
 * Plays the game headless for a number of bot-played runs and prints one line per run and a
 * summary. runSimulation sends the game's own standard output to the error stream and starts a
 * Simulation. The Simulation makes a temporary save folder, a local or server online service and a
 * GameStuff that neither draws nor sounds, with the bot as its input devices and a screen flow on
 * a null render target. Each playRun reseeds the clock, the wave prototype and the bot. It then
 * steps fixed-time frames, with the bot acting before the flow updates, and reads the session
 * state to sort the run into won, died, timed out or stuck.
 */
#include "playtest/Simulation.h"

#include "audio/SessionAudio.h"
#include "menus/NullRenderTarget.h"
#include "menus/ScreenFlow.h"
#include "menus/TitleMenu.h"
#include "platform/GameStats.h"
#include "platform/LocalOnlineService.h"
#include "platform/ServerOnlineService.h"
#include "session/GameStuff.h"
#include "waves/GameMode.h"
#include "world/Player.h"
#include "world/Randomness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {
// Getting from the title into play, or from the panel back to the title, never takes this long;
// if it does the bot is stuck on a screen and the run is given up.
constexpr double MENU_TIME_LIMIT = 120.0;
// Progress gained per cleared wave. It also turns progress into a wave count: progress 0.37 gives
// 0.37 / 0.05 = 7.4, which lround makes 7 waves.
constexpr double WAVE_STEP = 0.05;  // progress gained per wave
constexpr double HALF_WAY = 0.5;
// A hard run whose level is above this counts as past half way; a normal run needs a level above
// 1.
constexpr float HARD_FIRST_LOOP_LEVEL = 2.f;

// mkdtemp replaces the XXXXXX in place inside pattern's buffer. On failure this returns an empty
// string, which startUp treats as fatal.
std::string makeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qbsimXXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    return made ? made : "";
}

// Sends everything the game writes to the standard output (its traces, through any library) to
// the error stream while it lives; the simulation's own lines go to the real standard output.
class TracesToErrorStream {
public:
    // Both the C++ and the C buffers are flushed before descriptor 1 is swapped, so text already
    // buffered still reaches the real output. If dup fails, nothing is redirected and print falls
    // back to descriptor 1.
    TracesToErrorStream()
    {
        std::cout.flush();
        std::fflush(stdout);
        realOutput = dup(STDOUT_FILENO);
        if (realOutput >= 0)
            dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    // Flushes again so that traces buffered while redirected land in the error stream before
    // descriptor 1 is restored.
    ~TracesToErrorStream()
    {
        std::cout.flush();
        std::fflush(stdout);
        if (realOutput >= 0) {
            dup2(realOutput, STDOUT_FILENO);
            close(realOutput);
        }
    }
    // A copy would restore and close the same saved descriptor a second time.
    TracesToErrorStream(const TracesToErrorStream&) = delete;
    TracesToErrorStream& operator=(const TracesToErrorStream&) = delete;

    // Writes with write() straight to the saved descriptor, past cout and stdout, whose buffers
    // now lead to the error stream. It loops over partial writes and gives up silently on an error
    // or a zero-byte write.
    void print(const std::string& text) const
    {
        const int fd = realOutput >= 0 ? realOutput : STDOUT_FILENO;
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }

private:
    int realOutput = -1;
};

// The precision comes from the argument: fixed(12.345, 1) gives "12.3".
std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}
} // namespace

// Kinds missing from the table print as their value in hex; kind 0 reads as "none".
std::string kindName(Kind k)
{
    static const std::map<Kind, const char*> names = {
        {0, "none"},
        {kind::Seed, "Seed"},
        {kind::Dolly, "Dolly"},
        {kind::Acorn, "Acorn"},
        {kind::Temper, "Temper"},
        {kind::Scrub, "Scrub"},
        {kind::Bulb, "Bulb"},
        {kind::Cactus, "Cactus"},
        {kind::Plume, "Plume"},
        {kind::Polyle, "Polyle"},
        {kind::Projectile, "Projectile"},
        {kind::ProjectileH, "ProjectileH"},
        {kind::ProjectileTemper, "ProjectileTemper"},
        {kind::Missile, "Missile"},
        {kind::TentacleSegment, "TentacleSegment"},
        {kind::BossRoot, "BossRoot"},
        {kind::TentacleHead, "TentacleHead"},
        {kind::Bramble, "Bramble"},
        {kind::BossNut, "BossNut"},
        {kind::BossStem, "BossStem"},
        {kind::BossVineHead, "BossVineHead"},
        {kind::BossNutShell, "BossNutShell"},
        {kind::HealthKit, "HealthKit"},
        {kind::Fume, "Fume"},
        {kind::ComboBanner, "ComboBanner"},
        {kind::HurtBurst, "HurtBurst"},
    };
    const auto found = names.find(k);
    if (found != names.end())
        return found->second;
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(k));
    return text;
}

// Any value outside the four outcomes prints as "?".
const char* outcomeName(RunResult::Outcome outcome)
{
    switch (outcome) {
    case RunResult::Won: return "won";
    case RunResult::Died: return "died";
    case RunResult::TimedOut: return "timeout";
    case RunResult::Stuck: return "stuck";
    }
    return "?";
}

std::string formatRunLine(const RunResult& r)
{
    std::ostringstream line;
    line << "run " << r.index << ": outcome=" << outcomeName(r.outcome) << " score=" << r.score
         << " progress=" << fixed(r.progress, 2) << " waves=" << r.wavesCleared << " level=" << fixed(r.level, 0)
         << " bestCombo=" << r.bestCombo << " kills=" << r.kills << " kitsCaught=" << r.kitsCaught
         << " kitsMissed=" << r.kitsMissed << " cause=" << kindName(r.cause) << " sim=" << fixed(r.simSeconds, 2)
         << "s wall=" << fixed(r.wallSeconds, 3) << "s";
    return line.str();
}

std::string formatSummary(const std::vector<RunResult>& runs, const SimulationOptions& options)
{
    std::ostringstream out;
    const size_t n = runs.size();
    int won = 0, died = 0, timedOut = 0, stuck = 0, halfWay = 0;
    double progressSum = 0.0, scoreSum = 0.0, wavesSum = 0.0, simSum = 0.0, wallSum = 0.0;
    uint32_t bestScore = 0, bestCombo = 0;
    std::vector<double> progresses, survivals;
    std::map<std::string, int> causes;
    for (const RunResult& r : runs) {
        won += r.outcome == RunResult::Won;
        died += r.outcome == RunResult::Died;
        timedOut += r.outcome == RunResult::TimedOut;
        stuck += r.outcome == RunResult::Stuck;
        // A looped hard run has been past half way too.
        halfWay += r.progress >= HALF_WAY - WAVE_STEP / 2 || r.outcome == RunResult::Won ||
                   r.level > (options.hard ? HARD_FIRST_LOOP_LEVEL : 1.f);
        progressSum += r.progress;
        scoreSum += r.score;
        wavesSum += r.wavesCleared;
        simSum += r.simSeconds;
        wallSum += r.wallSeconds;
        bestScore = std::max(bestScore, r.score);
        bestCombo = std::max(bestCombo, r.bestCombo);
        progresses.push_back(r.progress);
        survivals.push_back(r.simSeconds);
        if (r.outcome == RunResult::Died)
            ++causes[kindName(r.cause)];
    }
    // Sorts in place. It uses the run count n, which matches both vectors' sizes. An even count
    // averages the middle two: progresses 0.2, 0.4, 0.6 and 0.8 give 0.5. No runs give 0.
    const auto medianOf = [n](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    };
    const double median = medianOf(progresses);
    // With no runs the sums are divided by 1, so every mean prints as 0.
    const double count = n == 0 ? 1.0 : static_cast<double>(n);
    out << "summary: runs=" << n << " mode=" << (options.hard ? "hard" : "normal") << " seed=" << options.seed
        << " bot=" << botSkillName(options.bot) << " won=" << won << " died=" << died << " timeout=" << timedOut
        << " stuck=" << stuck << " halfway=" << halfWay << "/" << n << " meanProgress=" << fixed(progressSum / count, 3)
        << " medianProgress=" << fixed(median, 3) << " medianSurvival=" << fixed(medianOf(survivals), 1) << "s"
        << " meanWaves=" << fixed(wavesSum / count, 1)
        << " meanScore=" << fixed(scoreSum / count, 0) << " bestScore=" << bestScore << " bestCombo=" << bestCombo
        << "\n";
    std::vector<std::pair<std::string, int>> sorted(causes.begin(), causes.end());
    // The map is already ordered by name, so the stable sort by count, highest first, keeps tied
    // causes in alphabetical order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    out << "deaths:";
    if (sorted.empty())
        out << " none";
    for (const auto& [name, times] : sorted)
        out << " " << name << "=" << times;
    out << "\n";
    // The ratio is simulated seconds per wall second; it prints 0 when no wall time was measured.
    out << "speed: sim=" << fixed(simSum, 1) << "s wall=" << fixed(wallSum, 3)
        << "s ratio=" << fixed(wallSum > 0.0 ? simSum / wallSum : 0.0, 0)
        << "x wallPerRun=" << fixed(wallSum / count, 3) << "s\n";
    return out.str();
}

Simulation::Simulation(const SimulationOptions& o) : options(o), bot(o.hard, o.bot) {}

// The flow, built on the game, goes first. The online service is shut down while the game still
// exists. The game is reset here, before the bot member is destroyed, because the game's input
// reader holds answers that read the bot. The temporary folder is removed last, with errors
// ignored.
Simulation::~Simulation()
{
    flow.reset();
    if (online)
        online->shutdown();
    game.reset();
    prototype.reset();
    online.reset();
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

bool Simulation::startUp()
{
    folder = makeTempFolder();
    if (folder.empty()) {
        std::cerr << "quillbarrow: cannot make a temporary folder for the simulation's save\n";
        return false;
    }
    // Seeds the clock from the base seed for startup; each run later sets it again.
    setClockSeedOverride(true, options.seed);
    // The local service keeps its data in the temporary folder. The server service uses the
    // configured folder and address, and only its init failure is reported.
    if (options.server.empty())
        online = std::make_unique<LocalOnlineService>(folder);
    else
        online = std::make_unique<ServerOnlineService>(options.onlineFolder, options.server);
    if (!options.server.empty() && !online->init())
        std::cerr << "Couldn't start the online service.\n";
    else if (options.server.empty())
        online->init();

    SessionSetup setup;
    setup.online = online.get();
    setup.saveFolder = folder;
    setup.drawing = false;  // nothing is shown: no window, no GL context
    setup.heard = false;    // nor heard: the sounds play silently in the simulated time
    game = std::make_unique<GameStuff>(setup);
    game->input.devices = bot.devices();
    // The bot can pick the hard mode on the title only once it is unlocked.
    if (options.hard)
        game->settings.endlessUnlocked = true;

    // The prototype is owned here, and the game keeps only a raw pointer to it.
    prototype = WaveMode::makePrototype(game.get());
    game->waveModePrototype = prototype.get();
    game->resetCamera();

    target = std::make_unique<NullRenderTarget>(sf::Vector2u(game->settings.windowWidth, game->settings.windowHeight));
    flow = std::make_unique<ScreenFlow>(*game, *target);
    return true;
}

void Simulation::frame(float dt)
{
    // The bot decides on the screen as it stands, before this frame's online callbacks and flow
    // update, as act requires.
    bot.act(*game, flow->screen, flow->title.get(), dt);
    online->runCallbacks();
    flow->update(dt);  // the bot never asks for the fullscreen switch or to quit
    // The sounds' time follows the game's, as it would with a player listening: one-shots end and
    // fades finish in the frames they would take, however fast the simulation runs.
    soundFrames += static_cast<double>(dt) * audio::SAMPLE_RATE;
    // Only whole sound frames are rendered and the fraction carries over, so nothing drifts. If dt
    // times the rate were 734.4, frames would render 734, 734, 735 as the carry passes 1.
    const auto whole = static_cast<size_t>(soundFrames);
    soundFrames -= static_cast<double>(whole);
    game->audio->system()->render(nullptr, whole);
}

void Simulation::reportLeftovers(int index) const
{
    // What kept the run going: the creatures still in the world (a diagnostic line).
    std::map<std::string, int> left;
    // Counts collidable objects that are not dying, by kind name, leaving out the player.
    for (const auto& object : game->objects)
        if (object->kind >= kind::FirstCollidable && object->kind != kind::Player && !object->dying)
            ++left[kindName(object->kind)];
    std::cerr << "simulation: run " << index << " timed out with";
    for (const auto& [name, count] : left)
        std::cerr << " " << name << "=" << count;
    std::cerr << "\n";
}

RunResult Simulation::playRun(int index)
{
    // Run index 2 with seed 7 plays seed 9 (unsigned, so it wraps) and is reported as run 3.
    const uint32_t runSeed = options.seed + static_cast<uint32_t>(index);
    setClockSeedOverride(true, runSeed);
    prototype->rng.seed(runSeed);
    bot.startRun(runSeed);

    RunResult result;
    result.index = index + 1;
    const auto wallStart = std::chrono::steady_clock::now();
    const float dt = options.frameTime;
    // At dt = 1/60 the 120-second menu limit is 7200 frames.
    const long menuFrameLimit = static_cast<long>(MENU_TIME_LIMIT / dt);
    const long playFrameLimit = static_cast<long>(options.runTimeLimit / dt);

    long menuFrames = 0, playFrames = 0;
    bool playing = false, over = false;
    uint32_t lastHealth = 0;
    // simSeconds counts play frames only, so time spent on menus and panels is left out.
    const auto snapshot = [&](RunResult::Outcome outcome) {
        const Player* player = game->findPlayer();
        result.outcome = outcome;
        result.score = player ? player->score.get() : 0;
        result.progress = game->modeProgress();
        result.wavesCleared = static_cast<int>(std::lround(result.progress / WAVE_STEP));
        result.level = game->modeLevel();
        if (game->stats) {
            result.bestCombo = game->stats->bestCombo;
            result.kills = game->stats->kills;
            result.kitsCaught = game->stats->kitsCaught;
            result.kitsMissed = game->stats->kitsMissed;
        }
        result.simSeconds = playFrames * static_cast<double>(dt);
    };

    for (;;) {
        frame(dt);
        // Play starts on the first frame that is both on the game screen and in the Playing state.
        // Health is sampled then, so later drops mean hits.
        if (!playing && flow->screen == Screen::Game && game->state == SessionState::Playing) {
            playing = true;
            if (const Player* player = game->findPlayer())
                lastHealth = player->health;
        }
        if (playing && !over) {
            if (game->state == SessionState::Playing) {
                ++playFrames;
                if (const Player* player = game->findPlayer()) {
                    // Overwritten on every health drop, so the cause kept is the last hit before
                    // the end.
                    if (player->health < lastHealth)
                        result.cause = player->hurtBy;
                    lastHealth = player->health;
                }
                // A timed-out run leaves at once instead of waiting for the title.
                if (playFrames >= playFrameLimit) {
                    snapshot(RunResult::TimedOut);
                    reportLeftovers(result.index);
                    flow->leaveRun();
                    break;
                }
            } else if (game->state == SessionState::RunOver) {
                const Player* player = game->findPlayer();
                // The run is Won if the player is still alive at RunOver, otherwise Died. The menu
                // count restarts, so the game-over panel gets the full menu limit.
                snapshot(player && player->health > 0 ? RunResult::Won : RunResult::Died);
                over = true;
                menuFrames = 0;
            }
        }
        // The run ends once the bot is back on an idle title.
        if (over && flow->screen == Screen::Title && game->state == SessionState::Idle)
            break;
        // Frames before play and after game over share this limit. Past it the run is Stuck, and a
        // run already over keeps its snapshot but gets the outcome Stuck.
        if (!playing || over) {
            if (++menuFrames > menuFrameLimit) {
                if (!over)
                    snapshot(RunResult::Stuck);
                else
                    result.outcome = RunResult::Stuck;
                flow->leaveRun();
                break;
            }
        }
    }
    // Lets go of every key so nothing held carries into the next run.
    bot.releaseAll(*game);
    result.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return result;
}

int runSimulation(const SimulationOptions& options)
{
    // Made first and destroyed last, so all output from the simulation, its destructor included,
    // goes to the error stream.
    TracesToErrorStream traces;
    Simulation simulation(options);
    if (!simulation.startUp())
        return 1;
    std::vector<RunResult> runs;
    // stopRequested is optional and is checked before each run starts.
    for (int i = 0; i < options.runs && !(options.stopRequested && options.stopRequested()); ++i) {
        runs.push_back(simulation.playRun(i));
        traces.print(formatRunLine(runs.back()) + "\n");
    }
    // What waits for the server goes now, as far as it can in a few seconds.
    simulation.online->flush();
    traces.print(formatSummary(runs, options));
    return 0;
}
