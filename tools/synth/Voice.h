#pragma once
// Voice: one synthesised note (oscillator, pitch slide, vibrato, envelope, filters) and the
// key=value text that describes it in the sound recipes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace synth {

constexpr int RATE = 44100;

enum class Wave { Square, Triangle, Saw, Sine, Noise };

struct VoiceParams {
    Wave wave = Wave::Square;
    float duty = 0.5f;
    float freq = 440.f;        // start frequency (Hz)
    float to = 0.f;            // slide target (Hz); 0: no slide
    float slide = 0.f;         // slide time (s); 0: over the gate
    bool expSlide = true;
    float attack = 0.002f, decay = 0.05f, sustain = 0.7f, release = 0.05f;
    float volume = 0.5f;
    float vibRate = 0.f, vibDepth = 0.f, vibDelay = 0.f;  // depth in semitones
    float lowpass = 0.f, lowpassTo = 0.f, highpass = 0.f; // Hz; 0: off
    float pan = 0.f;           // -1 left .. 1 right: where a music instrument sits (effects are mono)
    float crush = 0.f;         // bits; 0: off
    uint32_t seed = 1;
};

// Sets a field from key=value; returns false (with a reason) for an unknown key or bad value.
bool setParam(VoiceParams& p, const std::string& key, const std::string& value, std::string& error);
// Splits "key=value key=value ..." into pairs, in order.
std::vector<std::pair<std::string, std::string>> splitPairs(const std::string& text);

// Adds one note to `out` starting at sample `start`, gate `gate` seconds, followed by the
// release. With `wrap`, samples beyond the end fold back to the start (seamless loops).
void renderVoice(std::vector<float>& out, int64_t start, float gate, const VoiceParams& p, bool wrap,
                 float gain = 1.f);

// Removes a comment: '#' at the start of a word (a sharp inside a note name is no comment).
void stripComment(std::string& line);

// Frequency of a note name such as "C4", "F#5", "Bb2" (A4 = 440 Hz); negative when not a note.
float noteFrequency(const std::string& name, int transpose = 0);

}  // namespace synth
