// Sound runtime speed: the per-frame work with 200 attached sounds, and how soon a one-shot
// call is heard (frames of output before its first audible sample).
#include "audio/Mixer.h"
#include "audio/SessionAudio.h"
#include "world/Thing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr size_t FRAME_SAMPLES = 735;  // one 60 Hz frame of output
constexpr int ATTACHED = 200;

struct Scene {
    SessionState state = SessionState::Playing;
    bool musicOn = true;
    SessionAudio audio{state, musicOn, audio::OutputMode::Manual};
    Thing player;
    std::vector<std::unique_ptr<Thing>> plants;
    std::vector<float> mix = std::vector<float>(FRAME_SAMPLES * 2);
};

// The game's per-frame sound work: move the attached sounds, set the music, update the runtime.
void BM_FrameUpdate200Attached(benchmark::State& st)
{
    Scene scene;
    scene.audio.setListener(&scene.player);
    const char* names[] = {"Plant/Acon_Walk", "HealthkitFall", "Plant/Missile_Alert"};
    for (int i = 0; i < ATTACHED; ++i) {
        scene.plants.push_back(std::make_unique<Thing>());
        scene.plants.back()->sprite.setRotation(static_cast<float>(i * 7 % 360));
        scene.audio.attach(names[i % 3], scene.plants.back().get(), "", nullptr);
    }
    float angle = 0.f;
    for (auto _ : st) {
        angle += 1.f;
        scene.player.sprite.setRotation(angle);
        scene.audio.updateAttached(1.f / 60.f);
        scene.audio.setMusicParameter("Difficulty", 0.5f);
        scene.audio.update();
        st.PauseTiming();
        scene.audio.system()->render(scene.mix.data(), FRAME_SAMPLES);  // the stream thread's share
        st.ResumeTiming();
    }
    st.counters["attached"] = static_cast<double>(scene.audio.attachedCount());
}
BENCHMARK(BM_FrameUpdate200Attached)->Unit(benchmark::kMicrosecond);

// Mixing one frame of output with the music and 48 busy voices (the stream thread's cost). Offline,
// the music's stems are decoded in the same call; in the game the stream thread decodes them
// (BM_StreamOneSecondOfAStem).
void BM_MixOneFrameFullVoices(benchmark::State& st)
{
    Scene scene;
    scene.audio.setListener(&scene.player);
    for (int i = 0; i < ATTACHED; ++i) {
        scene.plants.push_back(std::make_unique<Thing>());
        scene.audio.attach("Plant/Acon_Walk", scene.plants.back().get(), "", nullptr);
    }
    scene.audio.update();
    for (auto _ : st) {
        scene.audio.system()->render(scene.mix.data(), FRAME_SAMPLES);
        benchmark::DoNotOptimize(scene.mix.data());
    }
}
BENCHMARK(BM_MixOneFrameFullVoices)->Unit(benchmark::kMicrosecond);

// From playOneShot to the first audible sample: the call time, and the output frames that pass
// before the sound appears (reported as latency_frames; one game frame is 735).
void BM_OneShotToFirstSample(benchmark::State& st)
{
    Scene scene;
    scene.audio.stopMusicNow();
    scene.audio.update();
    std::vector<float> chunk(512 * 2);
    double latency = 0.0;
    int64_t shots = 0;
    for (auto _ : st) {
        scene.audio.playOneShot("Player/Jump", "", 0.f, true);
        st.PauseTiming();
        size_t frames = 0;
        bool heard = false;
        while (!heard && frames < 44100) {
            scene.audio.system()->render(chunk.data(), 512);
            for (size_t i = 0; i < 512 && !heard; ++i, ++frames)
                heard = std::fabs(chunk[2 * i]) > 1e-3f;
        }
        latency += static_cast<double>(frames);
        ++shots;
        for (int k = 0; k < 40; ++k) {  // let it end before the next one
            scene.audio.system()->render(chunk.data(), 512);
            scene.audio.update();
        }
        st.ResumeTiming();
    }
    st.counters["latency_frames"] = shots ? latency / static_cast<double>(shots) : 0.0;
}
BENCHMARK(BM_OneShotToFirstSample)->Unit(benchmark::kMicrosecond)->Iterations(50);

// The stream thread's work for one second of one music stem: decoding it into the stem's ring.
// A run layers seven stems, so the stream thread's share of a core is seven times this per second.
void BM_StreamOneSecondOfAStem(benchmark::State& st)
{
    audio::SampleStore store;
    const auto stem = store.get("sound/music/main_core.ogg", "bench");
    if (!stem || !stem->streamed()) {
        st.SkipWithError("sound/music/main_core.ogg does not stream");
        return;
    }
    audio::StreamRing ring(stem, true);
    while (ring.fill()) {
    }
    uint64_t played = 0;
    for (auto _ : st) {
        played += audio::SAMPLE_RATE;
        ring.doneBefore(played);
        while (ring.fill()) {
        }
    }
}
BENCHMARK(BM_StreamOneSecondOfAStem)->Unit(benchmark::kMillisecond);

// Loading the four banks and the music's samples, as at start-up.
void BM_StartupWithMusic(benchmark::State& st)
{
    for (auto _ : st) {
        SessionState state = SessionState::Idle;
        bool musicOn = true;
        SessionAudio audio(state, musicOn, audio::OutputMode::Manual);
        benchmark::DoNotOptimize(audio.musicInstance);
    }
}
BENCHMARK(BM_StartupWithMusic)->Unit(benchmark::kMillisecond)->Iterations(3);

// One output block that works off a backlog of commands all due at once, as the stream thread
// meets when the game posts faster than real time (the simulation, the frame benchmarks). The
// cost must grow in step with the backlog.
void BM_MixBacklog(benchmark::State& st)
{
    const auto count = static_cast<size_t>(st.range(0));
    audio::Mixer mixer;
    std::vector<audio::VoiceCommand> backlog(count);
    for (size_t i = 0; i < count; ++i) {
        backlog[i].slot = static_cast<uint32_t>(i % audio::MAX_VOICES);
        backlog[i].generation = 1'000'000;  // meant for no voice: dropped when applied
    }
    std::vector<float> out(512 * 2);
    for (auto _ : st) {
        mixer.post(backlog);
        mixer.render(out.data(), 512);
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * count));
}
BENCHMARK(BM_MixBacklog)->Arg(1'000)->Arg(50'000)->Unit(benchmark::kMicrosecond);

}  // namespace
