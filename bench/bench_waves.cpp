// Wave system speed: parsing the shipped wave file and one of nearly 1 MiB (the most the game
// reads), and the wave mode's per-frame rules with 500 objects in the world. Run under a display
// (xvfb-run) from anywhere.
#include "session/GameStuff.h"
#include "waves/GameMode.h"
#include "waves/WaveParser.h"
#include "world/Player.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The runnable folder beside the benchmark executable.
fs::path gameDir()
{
    return fs::read_symlink("/proc/self/exe").parent_path() / "game";
}

// Discards everything written to it.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
};

std::ostream& nullStream()
{
    static NullBuffer buffer;
    static std::ostream stream(&buffer);
    return stream;
}

void BM_ParseShippedWaves(benchmark::State& state)
{
    const std::string path = (gameDir() / "waves").string();
    for (auto _ : state) {
        std::vector<Wave> list;
        parseWaveFile(path, list, nullStream());
        benchmark::DoNotOptimize(list.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_ParseShippedWaves)->Unit(benchmark::kMicrosecond);

// Nearly the longest text read: many ordinary waves (arg 0), or one wave on a single line (arg 1).
std::string nearlyOneMebibyte(bool oneLine)
{
    constexpr size_t TARGET = WAVE_FILE_MAX_BYTES - 256;
    std::string text;
    text.reserve(TARGET + 256);
    if (oneLine) {
        text = "difficulty 0 1 [";
        while (text.size() < TARGET)
            text += " acorn 3 6 requires bulb seedrate 0.5 1.0";
        text += " ]\n";
        return text;
    }
    while (text.size() < TARGET)
        text += "# a wave\ndifficulty 0 0.3 [\n\tacorn 3 6\n\tbulb 1 2 requires acorn\n\tseedrate 0.5 1.0\n"
                "\tseeddist 20 40\n\tseedspeed 40 60\n\tleftover 1 2\n\tboss tentacle\n]\n";
    return text;
}

void BM_ParseNearlyOneMebibyte(benchmark::State& state)
{
    const std::string text = nearlyOneMebibyte(state.range(0) == 1);
    for (auto _ : state) {
        std::istringstream in(text);
        std::vector<Wave> list;
        parseWaveStream(in, list, nullStream());
        benchmark::DoNotOptimize(list.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseNearlyOneMebibyte)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One session for the whole program, built in the runnable folder.
GameStuff& session()
{
    static std::unique_ptr<GameStuff> game = [] {
        fs::current_path(gameDir());
        std::cout.setstate(std::ios::failbit);  // the asset loader's trace lines
        auto built = std::make_unique<GameStuff>();
        std::cout.clear();
        return built;
    }();
    return *game;
}

// The world of a busy frame: 500 plants and seeds, a hurt player, a wave in progress
// (arg 0 untimed, arg 1 timed).
void BM_WaveModeUpdate500(benchmark::State& state)
{
    GameStuff& game = session();
    game.objects.clear();
    game.spawnQueue.clear();
    game.state = SessionState::Playing;
    const Kind kinds[] = {kind::Seed, kind::Acorn, kind::Scrub, kind::Bulb, kind::Polyle, kind::Temper};
    for (int i = 0; i < 499; ++i) {
        auto thing = std::make_unique<Thing>(&game);
        thing->kind = kinds[i % 6];
        game.addObject(std::move(thing));
    }
    auto player = std::make_unique<Player>(&game);
    player->health = 1;
    game.addObject(std::move(player));

    WaveMode mode(&game);
    Wave wave;
    wave.difficulty = {0.f, 1.f};
    wave.spawns = {{kind::Acorn, 1000000, 1000000, kind::Cactus, 0}, {kind::Bulb, 1000000, 1000000, kind::Plume, 0}};
    wave.seedRate = {30.f, 30.f};
    wave.seedDist = {40.f, 40.f};
    wave.gauntlet = state.range(0) == 1 ? FloatPair{1e9f, 1e9f} : FloatPair{0.f, 0.f};
    mode.waveList = {wave};
    std::cout.setstate(std::ios::failbit);
    mode.nextWave();
    std::cout.clear();

    for (auto _ : state) {
        mode.update(1.f / 60.f);
        game.spawnQueue.clear();
    }
    game.objects.clear();
}
BENCHMARK(BM_WaveModeUpdate500)->Arg(0)->Arg(1);

} // namespace
