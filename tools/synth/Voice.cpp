/*
 * Parses the key=value words of a sound recipe into VoiceParams and renders one note from them
 * into a float sample buffer. splitPairs cuts a line into pairs, setParam applies one pair at a
 * time to a VoiceParams, and noteFrequency turns note names into Hz for the pitch keys.
 * stripComment cuts '#' comments from a line without cutting sharps out of note names. renderVoice
 * reads the finished parameters and adds the note sample by sample onto what the buffer already
 * holds, so several calls mix voices together.
 */
#include "tools/synth/Voice.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace synth {

namespace {
// One full turn in radians (2π); phases below are kept in cycles and scaled by this for sin and
// for the filter coefficients.
constexpr double TAU = 6.283185307179586;

// Advances the state in place and returns the new value; a zero state stays zero forever, which is
// why renderVoice replaces a zero seed with 1.
uint32_t nextRandom(uint32_t& state)
{
    // xorshift32: the same noise on every machine and every build
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

bool toFloat(const std::string& s, float& out)
{
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    // The whole string must be consumed and the result finite; the empty check is needed because
    // strtof on an empty string leaves end at the terminator and would otherwise pass.
    return end && *end == '\0' && !s.empty() && std::isfinite(out);
}
}  // namespace

// Words split on whitespace and each at its first '=', so "vib=5:0.3:0.1" gives ("vib",
// "5:0.3:0.1") and a bare word gives an empty value; duplicates are kept, in order.
std::vector<std::pair<std::string, std::string>> splitPairs(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        const auto eq = word.find('=');
        if (eq == std::string::npos)
            pairs.emplace_back(word, "");
        else
            pairs.emplace_back(word.substr(0, eq), word.substr(eq + 1));
    }
    return pairs;
}

// Keys are tried in a fixed order: the named keys first, then the numeric field table, then seed;
// on failure error is set and false returned.
bool setParam(VoiceParams& p, const std::string& key, const std::string& value, std::string& error)
{
    if (key == "wave") {
        static const std::map<std::string, Wave> waves{{"square", Wave::Square}, {"triangle", Wave::Triangle},
                                                       {"saw", Wave::Saw}, {"sine", Wave::Sine},
                                                       {"noise", Wave::Noise}};
        const auto w = waves.find(value);
        if (w == waves.end()) {
            error = "unknown wave " + value;
            return false;
        }
        p.wave = w->second;
        return true;
    }
    if (key == "slidecurve") {
        // Only the exact value "lin" selects a linear slide; any other word, even a misspelt one,
        // keeps the exponential curve.
        p.expSlide = value != "lin";
        return true;
    }
    if (key == "vib") {  // rate:depth[:delay]
        std::istringstream in(value);
        std::string a, b, c;
        std::getline(in, a, ':');
        std::getline(in, b, ':');
        std::getline(in, c, ':');
        // A missing delay leaves vibDelay as it was, but a missing depth leaves b empty, which
        // toFloat rejects.
        if (!toFloat(a, p.vibRate) || !toFloat(b, p.vibDepth) || (!c.empty() && !toFloat(c, p.vibDelay))) {
            error = "vib wants rate:depth[:delay]";
            return false;
        }
        return true;
    }
    // A note name such as "A4" is tried first; anything noteFrequency rejects falls through to the
    // numeric table, so "f=440" and "f=A4" both work, and "to" behaves the same way.
    if (key == "f" || key == "note") {
        const float n = noteFrequency(value);
        if (n > 0.f) {
            p.freq = n;
            return true;
        }
    }
    if (key == "to") {
        const float n = noteFrequency(value);
        if (n > 0.f) {
            p.to = n;
            return true;
        }
    }
    static const std::map<std::string, float VoiceParams::*> fields{
        {"duty", &VoiceParams::duty},       {"f", &VoiceParams::freq},         {"to", &VoiceParams::to},
        {"slide", &VoiceParams::slide},     {"a", &VoiceParams::attack},       {"d", &VoiceParams::decay},
        {"s", &VoiceParams::sustain},       {"r", &VoiceParams::release},      {"vol", &VoiceParams::volume},
        {"lp", &VoiceParams::lowpass},      {"lpto", &VoiceParams::lowpassTo}, {"hp", &VoiceParams::highpass},
        {"pan", &VoiceParams::pan},         {"crush", &VoiceParams::crush}};
    const auto field = fields.find(key);
    if (field != fields.end()) {
        if (!toFloat(value, p.*(field->second))) {
            error = "bad number for " + key + ": " + value;
            return false;
        }
        return true;
    }
    if (key == "seed") {
        float s = 0.f;
        if (!toFloat(value, s)) {
            error = "bad seed";
            return false;
        }
        // The seed is read as a float and truncated; setting the low bit keeps it odd and never
        // zero, so seed=4 becomes 5.
        p.seed = static_cast<uint32_t>(s) | 1u;
        return true;
    }
    error = "unknown key " + key;
    return false;
}

// A '#' counts only at the line start or after a space or tab, so "note=F#4 # low" keeps the sharp
// and is cut to "note=F#4 ".
void stripComment(std::string& line)
{
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
            line.erase(i);
            return;
        }
}

// Builds a MIDI number with A4 at 69 and maps it by equal temperament: "A4" is 5·12+9 = 69, giving
// 440 Hz, and "C4" is 60, about 261.6 Hz. Accidentals may cross the octave, so "Cb4" gives 59, the
// same as B3.
float noteFrequency(const std::string& name, int transpose)
{
    if (name.size() < 2)
        return -1.f;
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G')
        return -1.f;
    int semitone = base[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    // Exactly one octave digit must end the name, so only octaves 0 to 9 pass; "C10" and "C#" are
    // rejected.
    if (i >= name.size() || !std::isdigit(static_cast<unsigned char>(name[i])) || i + 1 != name.size())
        return -1.f;
    const int octave = name[i] - '0';
    const int midi = (octave + 1) * 12 + semitone + transpose;
    return 440.f * std::pow(2.f, (midi - 69) / 12.f);
}

void renderVoice(std::vector<float>& out, int64_t start, float gate, const VoiceParams& p, bool wrap, float gain)
{
    // Length in samples covers gate and release: gate 0.75 s with release 0.25 s gives 44100
    // samples.
    const int64_t total = static_cast<int64_t>((gate + p.release) * RATE);
    const int64_t size = static_cast<int64_t>(out.size());
    if (size == 0 || total <= 0)
        return;
    uint32_t rng = p.seed ? p.seed : 1u;
    double phase = 0.0;
    float noiseValue = 0.f;
    float lowState = 0.f, highState = 0.f, highPrev = 0.f;
    // Without an explicit slide time the slide spans the whole gate; the 1 ms floor keeps the
    // division below off zero.
    const float slideTime = p.slide > 0.f ? p.slide : std::max(gate, 0.001f);
    // Negative until the gate ends; then it holds the envelope level reached at that moment, so
    // the release falls from wherever attack or decay had got to.
    float releaseFrom = -1.f;
    for (int64_t n = 0; n < total; ++n) {
        int64_t index = start + n;
        // With wrap, indices fold into the buffer both ways (size 100: 103 becomes 3, −3 becomes
        // 97); without it the note stops at the end and samples before the start are skipped.
        if (wrap)
            index = ((index % size) + size) % size;
        else if (index >= size)
            break;
        if (index < 0)
            continue;
        const float t = static_cast<float>(n) / RATE;

        // Envelope: attack, decay to sustain, held to the gate, then released.
        float env;
        // A zero attack or decay fails its comparison and is passed over, so neither divides by
        // zero.
        if (t < p.attack)
            env = t / p.attack;
        else if (t < p.attack + p.decay)
            env = 1.f - (1.f - p.sustain) * (t - p.attack) / p.decay;
        else
            env = p.sustain;
        if (t >= gate) {
            if (releaseFrom < 0.f)
                releaseFrom = env;
            // Linear fall to silence over the release; a zero release cuts the note off at the
            // gate.
            env = p.release > 0.f ? releaseFrom * std::max(0.f, 1.f - (t - gate) / p.release) : 0.f;
        }

        float freq = p.freq;
        if (p.to > 0.f) {
            // k runs 0 to 1 over slideTime, then holds; sliding 440 to 880 Hz, halfway gives about
            // 622 Hz on the exponential curve and 660 Hz on the linear one.
            const float k = std::min(1.f, t / slideTime);
            freq = p.expSlide ? p.freq * std::pow(p.to / p.freq, k) : p.freq + (p.to - p.freq) * k;
        }
        // Bends pitch by up to vibDepth semitones either way once vibDelay has passed; depth 1
        // swings the frequency by about ±5.9%.
        if (p.vibDepth > 0.f && t > p.vibDelay)
            freq *= std::pow(2.f, p.vibDepth / 12.f * std::sin(static_cast<float>(TAU) * p.vibRate * (t - p.vibDelay)));

        // Phase is kept in cycles within [0, 1); the previous value lets the noise wave see when a
        // period wraps.
        const double previous = phase;
        phase += freq / RATE;
        phase -= std::floor(phase);
        float v = 0.f;
        switch (p.wave) {
        case Wave::Square: v = phase < p.duty ? 1.f : -1.f; break;
        case Wave::Triangle: v = static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase); break;
        case Wave::Saw: v = static_cast<float>(2.0 * phase - 1.0); break;
        case Wave::Sine: v = static_cast<float>(std::sin(TAU * phase)); break;
        case Wave::Noise:
            // A new random level each period: pitched noise, as on old sound chips.
            if (phase < previous || n == 0)
                noiseValue = static_cast<float>(nextRandom(rng) & 0xffff) / 32768.f - 1.f;
            // noiseValue holds between wraps; the level drawn from the low 16 random bits lies in
            // [−1, 1).
            v = noiseValue;
            break;
        }
        if (p.lowpass > 0.f) {
            // With lowpassTo set, the cutoff moves exponentially from lowpass to lowpassTo over
            // the whole note.
            const float cutoff = p.lowpassTo > 0.f
                                     ? p.lowpass * std::pow(p.lowpassTo / p.lowpass, std::min(1.f, t / std::max(gate + p.release, 0.001f)))
                                     : p.lowpass;
            // One-pole low-pass coefficient; a 1000 Hz cutoff gives k ≈ 0.133, so each sample
            // moves that fraction of the way to the input.
            const float k = 1.f - std::exp(-static_cast<float>(TAU) * cutoff / RATE);
            lowState += (v - lowState) * k;
            v = lowState;
        }
        if (p.highpass > 0.f) {
            // One-pole high-pass: changes in the input pass, while a steady level decays by a
            // factor of k each sample, k being nearer 1 for lower cutoffs.
            const float k = std::exp(-static_cast<float>(TAU) * p.highpass / RATE);
            highState = k * (highState + v - highPrev);
            highPrev = v;
            v = highState;
        }
        if (p.crush > 0.f) {
            // crush gives 2^(crush−1) steps per unit of amplitude, so crush 4 rounds to multiples
            // of 1/8.
            const float levels = std::pow(2.f, p.crush - 1.f);
            v = std::round(v * levels) / levels;
        }
        // Added rather than stored, so overlapping notes and wrapped tails sum in the buffer.
        out[static_cast<size_t>(index)] += v * env * p.volume * gain;
    }
}

}  // namespace synth
