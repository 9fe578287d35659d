#pragma once
// Mixer: the fixed table of voices that the event runtime fills and the output thread mixes.
// The game thread only posts commands and per-voice targets; whichever thread renders (the
// output stream's, or the caller's for offline and silent rendering) owns the voices and
// publishes their status. One short lock guards the hand-over in each direction.
#include "audio/AudioTypes.h"
#include "audio/Sample.h"
#include "audio/Stream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace audio {

struct VoiceStart {
    std::shared_ptr<const Sample> sample;
    std::shared_ptr<StreamRing> stream;  // a streamed sample's frames after its head
    bool loop = false;
    int64_t sustainStart = -1;  // frames; while held, playback wraps from sustainEnd to here
    int64_t sustainEnd = -1;
    float gainL = 0.f, gainR = 0.f, rate = 1.f;
    bool ducked = false;  // music: it makes room while the effects are loud
};

enum class CommandType { Start, FadeOut, Kill, ReleaseSustain };

struct VoiceCommand {
    CommandType type = CommandType::Kill;
    uint32_t slot = 0;
    uint32_t generation = 0;   // the voice the command is meant for; stale commands are dropped
    uint64_t atFrame = 0;      // output frame at which it applies; 0 or past: at once
    float seconds = 0.f;       // fade length
    VoiceStart start;
};

// What the game wants a voice to sound like now; the mixer glides towards it.
struct VoiceTarget {
    uint32_t generation = 0;
    float gainL = 0.f, gainR = 0.f, rate = 1.f;
};

struct VoiceStatus {
    uint32_t generation = 0;
    bool started = false;      // its start command has been applied
    bool finished = false;     // it ended, faded out, was cut or replaced
    bool atSustain = false;    // held at its sustain region
    uint64_t startFrame = 0;   // output frame of its first sample
    double position = 0.0;     // in sample frames
    float level = 0.f;         // current loudness, for stealing
};

class Mixer {
public:
    static constexpr float OUTPUT_CEILING = 0.88f;  // just under -1 dBFS

    Mixer();

    // Game side.
    void post(const std::vector<VoiceCommand>& commands);
    void setTargets(const std::array<VoiceTarget, MAX_VOICES>& targets);
    uint64_t readStatus(std::array<VoiceStatus, MAX_VOICES>& out);  // returns the output frame
    void setMasterGain(float gain);
    // Offline rendering (tests, tools) decodes a stream that is behind on the spot; rendering
    // for the speakers never waits and plays the missing frames as silence. Set before rendering.
    void setDecodeLateStreams(bool onTheSpot) { decodeLateStreams = onTheSpot; }

    // Render side. `out` holds frames * 2 floats, or is null to advance time without output.
    void render(float* out, size_t frames);

private:
    struct Voice {
        VoiceStart params;
        uint32_t generation = 0;
        bool active = false;
        bool held = true;
        bool fading = false;
        double position = 0.0;
        float gainL = 0.f, gainR = 0.f;
        float targetL = 0.f, targetR = 0.f, rate = 1.f;
        float fade = 1.f, fadeStep = 0.f;
        uint64_t startFrame = 0;
        uint64_t passStart = 0;  // frames played before this pass of a loop (for its stream)
    };

    void apply(const VoiceCommand& command);
    void mixVoice(Voice& voice, float* out, size_t frames);
    template <bool Streamed>
    void mixFrames(Voice& voice, float* out, size_t frames);
    void advanceSilently(Voice& voice, size_t frames);
    void finish(Voice& voice);

    std::mutex lock;
    // Shared, under the lock.
    std::vector<VoiceCommand> pending;
    std::array<VoiceTarget, MAX_VOICES> sharedTargets{};
    std::array<VoiceStatus, MAX_VOICES> published{};
    uint64_t publishedFrame = 0;
    float sharedMaster = 1.f;
    // Render side only.
    std::array<Voice, MAX_VOICES> voices{};
    std::array<VoiceStatus, MAX_VOICES> status{};
    std::vector<VoiceCommand> work, scheduled;
    std::array<VoiceTarget, MAX_VOICES> targets{};
    std::vector<float> duckedMix;      // the ducked voices of one render, mixed apart
    uint64_t frame = 0;
    float master = 1.f;
    float effectsLevel = 0.f;          // peak follower of everything that is not ducked
    float duckGain = 1.f;
    float limiterGain = 1.f;
    bool decodeLateStreams = false;
};

}  // namespace audio
