#pragma once
// OutputStream: the one SFML sound stream (stereo, 44100 Hz) that pulls mixed sound from the
// Mixer on SFML's own streaming thread.
#include "audio/Mixer.h"

#include <SFML/Audio/SoundStream.hpp>

#include <vector>

namespace audio {

class OutputStream : public sf::SoundStream {
public:
    // About 23 ms per buffer. SFML keeps three queued and looks for a spent one every 10 ms, so
    // the thread must come round within two buffers: with 12 ms buffers a hiccup of the CPU was
    // a gap in the sound. Commands reach the sound this much later at most: 70 ms, where 46 ms
    // buffers (no gap either with both cores kept busy) made a jump's sound lag 0.14 s.
    static constexpr size_t CHUNK_FRAMES = 1024;

    explicit OutputStream(Mixer& mixer);
    ~OutputStream() override;

protected:
    bool onGetData(Chunk& data) override;
    void onSeek(sf::Time) override {}

private:
    Mixer& mixer;
    bool threadRaised = false;
    std::vector<float> mixBuffer;
    std::vector<sf::Int16> outBuffer;
};

}  // namespace audio
