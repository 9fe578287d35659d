#pragma once
// Sample data as the mixer plays it (16-bit, 44100 Hz, one or two channels) and the store
// that loads each sample file once through SFML. Long samples (the music's stems) are not
// decoded whole: the store keeps their first half second, and the rest is streamed from the
// file while they play (audio/Stream.h).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace audio {

struct Sample {
    std::vector<int16_t> data;  // interleaved when stereo; a streamed sample's first frames only
    unsigned channels = 1;
    size_t frames = 0;          // the whole length
    std::string streamFrom;     // the file the rest is read from; empty when `data` holds it all

    bool streamed() const { return !streamFrom.empty(); }
    size_t heldFrames() const { return data.size() / channels; }
};

class SampleStore {
public:
    // Samples longer than this are streamed; every sound effect is shorter.
    static constexpr float STREAM_ABOVE_SECONDS = 4.f;
    // What a streamed sample keeps in memory: it plays while the stream thread starts decoding.
    static constexpr float STREAM_HEAD_SECONDS = 0.5f;

    // The sample at `path`, loaded on first use and converted to 44100 Hz. Null when the file
    // cannot be read; the reason is written once as one line on the error stream. A long file
    // is streamed when `mayStream` (a layer that wraps round a sustain region needs it whole).
    std::shared_ptr<const Sample> get(const std::string& path, const std::string& forEvent, bool mayStream = true);
    void clear() { samples.clear(); }

private:
    std::map<std::pair<std::string, bool>, std::shared_ptr<const Sample>> samples;
};

// Converts to 44100 Hz by linear interpolation (content is made at that rate already).
std::shared_ptr<Sample> makeSample(const int16_t* data, size_t sampleCount, unsigned channels,
                                   unsigned sampleRate);

}  // namespace audio
