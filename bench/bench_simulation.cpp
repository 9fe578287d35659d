// Headless simulation speed: whole runs of the playtest bot from the title and back, and a fixed
// stretch of play, in simulated seconds per wall second (the counter "sim_per_wall"). Run from the
// game folder with a display: `cd build/game && xvfb-run -a ../quillbench --benchmark_filter=Sim`.
#include "playtest/Simulation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {
constexpr uint32_t BENCH_SEED = 2026;

Simulation& simulation()
{
    static std::unique_ptr<Simulation> made = [] {
        SimulationOptions options;
        options.seed = BENCH_SEED;
        auto sim = std::make_unique<Simulation>(options);
        sim->startUp();
        return sim;
    }();
    return *made;
}

void BM_SimulatedRun(benchmark::State& state)
{
    Simulation& sim = simulation();
    double simulated = 0.0, wall = 0.0, progress = 0.0;
    int index = 0;
    for (auto _ : state) {
        const RunResult run = sim.playRun(index++);
        simulated += run.simSeconds;
        wall += run.wallSeconds;
        progress += run.progress;
    }
    state.counters["sim_s_per_run"] = simulated / index;
    state.counters["sim_per_wall"] = wall > 0.0 ? simulated / wall : 0.0;
    state.counters["progress"] = progress / index;
}
BENCHMARK(BM_SimulatedRun)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// Ten simulated seconds of a run's opening, frame by frame (bot decisions included).
void BM_SimulatedTenSeconds(benchmark::State& state)
{
    Simulation& sim = simulation();
    constexpr int FRAMES = 600;
    double wall = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        sim.playRun(0);  // back on the title, ready for a new start
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < FRAMES; ++i)
            sim.frame(sim.options.frameTime);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double simulated = static_cast<double>(state.iterations()) * FRAMES * sim.options.frameTime;
    state.counters["sim_per_wall"] = wall > 0.0 ? simulated / wall : 0.0;
}
BENCHMARK(BM_SimulatedTenSeconds)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace
