#pragma once
// Helpers for the sound tests: a runtime with no device whose time moves only when the test
// renders, tiny generated samples beside a small test bank, and level measurement.
#include "TestSupport.h"
#include "audio/EventSystem.h"

#include <SFML/Audio/OutputSoundFile.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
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

// Writes a stereo stem of `seconds` (a multiple of 5 s, so it loops seamlessly) in the format its
// name gives (.ogg or .wav), multiplied by `sign`. Its tones have no period shorter than 5 s, so a
// copy that slips by any number of frames no longer cancels the original.
inline void writeStem(const std::string& path, float seconds, float sign = 1.f)
{
    const size_t frames = static_cast<size_t>(seconds * audio::SAMPLE_RATE);
    std::vector<sf::Int16> samples(frames * 2);
    auto tone = [](float freq, size_t i, float phase = 0.f) {
        return std::sin(6.2831853f * freq * static_cast<float>(i) / audio::SAMPLE_RATE + phase);
    };
    for (size_t i = 0; i < frames; ++i) {
        const float left = 0.3f * tone(441.2f, i) + 0.2f * tone(3001.4f, i);
        const float right = 0.25f * tone(660.6f, i) + 0.15f * tone(3001.4f, i, 1.f);
        samples[2 * i] = static_cast<sf::Int16>(sign * left * 32767.f);
        samples[2 * i + 1] = static_cast<sf::Int16>(sign * right * 32767.f);
    }
    sf::OutputSoundFile file;
    file.openFromFile(path, audio::SAMPLE_RATE, 2);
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

// The stems' bank (tests/data/audio/Stems.bank): a 5 s stem, its inverse, and broken stems.
struct StemBank {
    static constexpr float SECONDS = 5.f;
    ScratchFolder scratch{"quill_stem_test"};
    const std::string dir = scratch.path.string();
    const std::string bank = dir + "/Stems.bank";
    StemBank()
    {
        writeStem(dir + "/stem.ogg", SECONDS);
        writeStem(dir + "/anti.ogg", SECONDS, -1.f);
        std::ofstream(dir + "/not_ogg.ogg") << "OggS, or so it says";
        // The inverse with a stretch in its second half overwritten: the head and the first
        // seconds decode, then the file fails under the stream.
        std::string bytes = readFile(dir + "/anti.ogg");
        for (size_t i = bytes.size() * 6 / 10; i < bytes.size() * 7 / 10; ++i)
            bytes[i] = static_cast<char>(i * 31);
        std::ofstream(dir + "/damaged.ogg", std::ios::binary) << bytes;
        std::filesystem::copy_file(std::string(QB_TEST_DATA) + "/audio/Stems.bank", bank,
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
