#include "audio/OutputStream.h"

#include <algorithm>
#include <cmath>

namespace audio {

OutputStream::OutputStream(Mixer& source)
    : mixer(source), mixBuffer(CHUNK_FRAMES * OUTPUT_CHANNELS), outBuffer(CHUNK_FRAMES * OUTPUT_CHANNELS)
{
    initialize(OUTPUT_CHANNELS, SAMPLE_RATE);
}

OutputStream::~OutputStream()
{
    // The streaming thread reads the mixer; it must end before anything it reads goes.
    stop();
}

bool OutputStream::onGetData(Chunk& data)
{
    mixer.render(mixBuffer.data(), CHUNK_FRAMES);
    for (size_t i = 0; i < mixBuffer.size(); ++i)
        outBuffer[i] = static_cast<sf::Int16>(std::lround(std::clamp(mixBuffer[i], -1.f, 1.f) * 32767.f));
    data.samples = outBuffer.data();
    data.sampleCount = outBuffer.size();
    return true;
}

}  // namespace audio
