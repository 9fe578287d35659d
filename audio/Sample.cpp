#include "audio/Sample.h"

#include "audio/AudioTypes.h"
#include "audio/QuietSfml.h"

#include <SFML/Audio/InputSoundFile.hpp>

#include <fstream>
#include <iostream>

namespace audio {

std::shared_ptr<Sample> makeSample(const int16_t* data, size_t sampleCount, unsigned channels,
                                   unsigned sampleRate)
{
    auto sample = std::make_shared<Sample>();
    sample->channels = channels == 2 ? 2 : 1;
    const size_t inFrames = channels ? sampleCount / channels : 0;
    if (inFrames == 0 || sampleRate == 0)
        return sample;
    auto read = [&](size_t frame, unsigned ch) -> int16_t {
        // Extra channels beyond two are dropped; mono stays mono.
        return data[frame * channels + (channels == 1 ? 0 : ch)];
    };
    if (sampleRate == SAMPLE_RATE && channels <= 2) {
        sample->frames = inFrames;
        sample->data.assign(data, data + inFrames * channels);
        return sample;
    }
    if (sampleRate == SAMPLE_RATE) {
        sample->frames = inFrames;
        sample->data.resize(inFrames * sample->channels);
        for (size_t f = 0; f < inFrames; ++f)
            for (unsigned c = 0; c < sample->channels; ++c)
                sample->data[f * sample->channels + c] = read(f, c);
        return sample;
    }
    const double step = static_cast<double>(sampleRate) / SAMPLE_RATE;
    const size_t outFrames = static_cast<size_t>(inFrames / step);
    sample->frames = outFrames;
    sample->data.resize(outFrames * sample->channels);
    for (size_t f = 0; f < outFrames; ++f) {
        const double pos = f * step;
        const size_t i = static_cast<size_t>(pos);
        const double frac = pos - i;
        const size_t j = std::min(i + 1, inFrames - 1);
        for (unsigned c = 0; c < sample->channels; ++c)
            sample->data[f * sample->channels + c] =
                static_cast<int16_t>(read(i, c) * (1.0 - frac) + read(j, c) * frac);
    }
    return sample;
}

std::shared_ptr<const Sample> SampleStore::get(const std::string& path, const std::string& forEvent)
{
    const auto found = samples.find(path);
    if (found != samples.end())
        return found->second;
    std::shared_ptr<const Sample> result;
    // The whole file is read in one go: SFML decodes from memory much faster than through its
    // file stream, which reads two bytes at a time (loading the music: 0.62 s -> 0.36 s).
    std::vector<char> bytes;
    std::ifstream in{path, std::ios::binary | std::ios::ate};
    if (in) {
        bytes.resize(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    if (!in) {
        std::cerr << "sound: the sample " << path << " of " << forEvent
                  << " is missing; the event plays silence\n";
    } else {
        // Read straight from the file: the mixer needs the samples, not an OpenAL buffer.
        // SFML's own complaints are silenced; ours is the one line that counts.
        sf::InputSoundFile file;
        std::vector<sf::Int16> data;
        bool ok = false;
        quietSfmlErrors([&] {
            ok = !bytes.empty() && file.openFromMemory(bytes.data(), bytes.size()) && file.getChannelCount() > 0;
            if (ok) {
                data.resize(static_cast<size_t>(file.getSampleCount()));
                ok = file.read(data.data(), data.size()) == data.size();
            }
        });
        if (!ok)
            std::cerr << "sound: the sample " << path << " of " << forEvent
                      << " cannot be read; the event plays silence\n";
        else
            result = makeSample(data.data(), data.size(), file.getChannelCount(), file.getSampleRate());
    }
    samples[path] = result;  // remembered either way, so a bad file is reported once
    return result;
}

}  // namespace audio
