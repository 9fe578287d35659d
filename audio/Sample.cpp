/*
 * Turns sound files into Samples the mixer plays. makeSample converts interleaved 16-bit data to
 * mono or stereo at the output rate, loadWhole decodes a file read into memory in one go, and
 * SampleStore::get caches one result per path and streaming choice. A long file with at most two
 * channels, already at the output rate, may be kept as a decoded head only, with its path left for
 * the stream thread to read the rest. A file that cannot be opened or read is cached as null, so
 * its event plays silence.
 */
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
    // Two channels stay stereo; one channel, or three and more, become mono here, and `read` then
    // takes channel 0 of a file with more than two.
    sample->channels = channels == 2 ? 2 : 1;
    const size_t inFrames = channels ? sampleCount / channels : 0;
    // No frames or a zero rate gives a sample with zero frames, which the mixer's Start never
    // makes active.
    if (inFrames == 0 || sampleRate == 0)
        return sample;
    auto read = [&](size_t frame, unsigned ch) -> int16_t {
        // Extra channels beyond two are dropped; mono stays mono.
        return data[frame * channels + (channels == 1 ? 0 : ch)];
    };
    // Already at the output rate and in a layout the mixer plays: a straight copy.
    if (sampleRate == SAMPLE_RATE && channels <= 2) {
        sample->frames = inFrames;
        sample->data.assign(data, data + inFrames * channels);
        return sample;
    }
    // At the output rate but with more than two channels: frame by frame, keeping only the
    // channels `read` picks.
    if (sampleRate == SAMPLE_RATE) {
        sample->frames = inFrames;
        sample->data.resize(inFrames * sample->channels);
        for (size_t f = 0; f < inFrames; ++f)
            for (unsigned c = 0; c < sample->channels; ++c)
                sample->data[f * sample->channels + c] = read(f, c);
        return sample;
    }
    // Linear resampling. At 22050 Hz the step is 0.5, so 1000 input frames become 2000 and output
    // frame 3 mixes input frames 1 and 2 half and half; at 48000 Hz, 48000 frames become 44100.
    const double step = static_cast<double>(sampleRate) / SAMPLE_RATE;
    const size_t outFrames = static_cast<size_t>(inFrames / step);
    sample->frames = outFrames;
    sample->data.resize(outFrames * sample->channels);
    for (size_t f = 0; f < outFrames; ++f) {
        const double pos = f * step;
        const size_t i = static_cast<size_t>(pos);
        const double frac = pos - i;
        // Clamped to the last input frame, so the final output frames never read past the data.
        const size_t j = std::min(i + 1, inFrames - 1);
        for (unsigned c = 0; c < sample->channels; ++c)
            sample->data[f * sample->channels + c] =
                static_cast<int16_t>(read(i, c) * (1.0 - frac) + read(j, c) * frac);
    }
    return sample;
}

namespace {

void sayCannotRead(const std::string& path, const std::string& forEvent)
{
    std::cerr << "sound: the sample " << path << " of " << forEvent
              << " cannot be read; the event plays silence\n";
}

// The whole file decoded into memory. The file is read in one go: SFML decodes from memory much
// faster than through its file stream, which reads a WAV two bytes at a time.
std::shared_ptr<Sample> loadWhole(const std::string& path)
{
    std::vector<char> bytes;
    std::ifstream in{path, std::ios::binary | std::ios::ate};
    if (in) {
        bytes.resize(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    sf::InputSoundFile file;
    std::vector<sf::Int16> data;
    bool ok = false;
    quietSfmlErrors([&] {
        ok = in && !bytes.empty() && file.openFromMemory(bytes.data(), bytes.size()) && file.getChannelCount() > 0;
        if (ok) {
            data.resize(static_cast<size_t>(file.getSampleCount()));
            // A short read counts as a failure rather than a truncated sample.
            ok = file.read(data.data(), data.size()) == data.size();
        }
    });
    return ok ? makeSample(data.data(), data.size(), file.getChannelCount(), file.getSampleRate()) : nullptr;
}

}  // namespace

std::shared_ptr<const Sample> SampleStore::get(const std::string& path, const std::string& forEvent, bool mayStream)
{
    // The key holds mayStream, so one path can be cached both as a streamed head and as a whole
    // sample.
    const auto key = std::make_pair(path, mayStream);
    const auto found = samples.find(key);
    if (found != samples.end())
        return found->second;
    std::shared_ptr<Sample> result;
    // The header alone tells the length; SFML's own complaints are silenced, ours is the one
    // line that counts.
    sf::InputSoundFile file;
    bool opened = false;
    quietSfmlErrors([&] { opened = file.openFromFile(path) && file.getChannelCount() > 0; });
    // Whether a plain ifstream opens tells a missing file from one SFML cannot decode.
    if (!opened && !std::ifstream(path)) {
        std::cerr << "sound: the sample " << path << " of " << forEvent
                  << " is missing; the event plays silence\n";
    } else if (!opened) {
        sayCannotRead(path, forEvent);
    } else {
        const unsigned channels = file.getChannelCount();
        const size_t frames = static_cast<size_t>(file.getSampleCount() / channels);
        const bool streamable = mayStream && channels <= OUTPUT_CHANNELS && file.getSampleRate() == SAMPLE_RATE &&
                                frames > static_cast<size_t>(STREAM_ABOVE_SECONDS * SAMPLE_RATE);
        if (streamable) {
            // Only the head is decoded now; the stream thread reads the rest while it plays.
            result = std::make_shared<Sample>();
            result->channels = channels;
            result->frames = frames;
            result->streamFrom = path;
            result->data.resize(static_cast<size_t>(STREAM_HEAD_SECONDS * SAMPLE_RATE) * channels);
            // The whole head must be read; a short read drops the sample.
            if (file.read(result->data.data(), result->data.size()) != result->data.size()) {
                result.reset();
                sayCannotRead(path, forEvent);
            }
        } else {
            result = loadWhole(path);
            if (!result)
                sayCannotRead(path, forEvent);
        }
    }
    samples[key] = result;  // remembered either way, so a bad file is reported once
    return result;
}

}  // namespace audio
