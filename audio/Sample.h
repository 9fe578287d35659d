#pragma once
// Sample data as the mixer plays it (16-bit, 44100 Hz, one or two channels) and the store
// that loads each sample file once through SFML.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace audio {

struct Sample {
    std::vector<int16_t> data;  // interleaved when stereo
    unsigned channels = 1;
    size_t frames = 0;
};

class SampleStore {
public:
    // The sample at `path`, loaded on first use and converted to 44100 Hz. Null when the file
    // cannot be read; the reason is written once as one line on the error stream.
    std::shared_ptr<const Sample> get(const std::string& path, const std::string& forEvent);
    void clear() { samples.clear(); }

private:
    std::map<std::string, std::shared_ptr<const Sample>> samples;
};

// Converts to 44100 Hz by linear interpolation (content is made at that rate already).
std::shared_ptr<Sample> makeSample(const int16_t* data, size_t sampleCount, unsigned channels,
                                   unsigned sampleRate);

}  // namespace audio
