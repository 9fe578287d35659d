#pragma once
// Helpers for the sound tests: a runtime with no device whose time moves only when the test
// renders, tiny generated samples beside a small test bank, and level measurement.
#include "TestSupport.h"
#include "audio/EventSystem.h"

#include <SFML/Audio/OutputSoundFile.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace audiotest {

constexpr size_t CHUNK = 512;

// Renders `seconds` of output in chunks, updating the runtime after each, as the game would.
inline std::vector<float> run(audio::System& system, float seconds, bool keep = false)
{
    std::vector<float> all, chunk(CHUNK * 2);
    const size_t chunks = static_cast<size_t>(std::ceil(seconds * audio::SAMPLE_RATE / CHUNK));
    for (size_t i = 0; i < chunks; ++i) {
        system.render(chunk.data(), CHUNK);
        system.update();
        if (keep)
            all.insert(all.end(), chunk.begin(), chunk.end());
    }
    return all;
}

inline float peakOf(const std::vector<float>& s)
{
    float p = 0.f;
    for (float v : s)
        p = std::max(p, std::fabs(v));
    return p;
}

inline float rmsOf(const std::vector<float>& s)
{
    double sum = 0.0;
    for (float v : s)
        sum += static_cast<double>(v) * v;
    return s.empty() ? 0.f : static_cast<float>(std::sqrt(sum / s.size()));
}

inline float dbfs(float linear) { return 20.f * std::log10(std::max(linear, 1e-9f)); }

// Writes a mono sine of `seconds` at `level` (44100 Hz, 16 bit).
inline void writeTone(const std::string& path, float seconds, float freq, float level)
{
    std::vector<sf::Int16> samples(static_cast<size_t>(seconds * audio::SAMPLE_RATE));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<sf::Int16>(level * 32767.f * std::sin(6.2831853f * freq * i / audio::SAMPLE_RATE));
    sf::OutputSoundFile file;
    file.openFromFile(path, audio::SAMPLE_RATE, 1);
    file.write(samples.data(), samples.size());
}

// A folder in the temp area holding the test bank (tests/data/audio/Test.bank) and its samples.
struct TestBank {
    ScratchFolder scratch{"quill_audio_test"};
    const std::string dir = scratch.path.string();
    const std::string bank = dir + "/Test.bank";
    TestBank()
    {
        writeTone(dir + "/beep.wav", 0.1f, 440.f, 0.5f);
        writeTone(dir + "/loop.wav", 0.2f, 220.f, 0.5f);   // 44 whole cycles: a clean loop
        writeTone(dir + "/pad.wav", 1.0f, 330.f, 0.5f);
        writeTone(dir + "/tail.wav", 0.3f, 660.f, 0.5f);
        std::filesystem::copy_file(std::string(QB_TEST_DATA) + "/audio/Test.bank", bank,
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

inline std::unique_ptr<audio::System> manualSystem()
{
    std::unique_ptr<audio::System> system;
    audio::System::create(system);
    system->initialize(512, audio::OutputMode::Manual);
    return system;
}

inline audio::EventInstance* make(audio::System& system, const std::string& path)
{
    audio::EventDescription* d = nullptr;
    system.getEvent(path, &d);
    audio::EventInstance* i = nullptr;
    if (d)
        d->createInstance(&i);
    return i;
}

inline audio::PlaybackState stateOf(const audio::EventInstance* i)
{
    audio::PlaybackState s = audio::PLAYBACK_STOPPED;
    i->getPlaybackState(&s);
    return s;
}

}  // namespace audiotest
