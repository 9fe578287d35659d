#pragma once
// OutputStream: the one SFML sound stream (stereo, 44100 Hz) that pulls mixed sound from the
// Mixer on SFML's own streaming thread.
#include "audio/Mixer.h"

#include <SFML/Audio/SoundStream.hpp>

#include <vector>

namespace audio {

class OutputStream : public sf::SoundStream {
public:
    static constexpr size_t CHUNK_FRAMES = 512;  // about 12 ms per buffer

    explicit OutputStream(Mixer& mixer);
    ~OutputStream() override;

protected:
    bool onGetData(Chunk& data) override;
    void onSeek(sf::Time) override {}

private:
    Mixer& mixer;
    std::vector<float> mixBuffer;
    std::vector<sf::Int16> outBuffer;
};

}  // namespace audio
