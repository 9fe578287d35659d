/*
 * Renders a sound-effect recipe into one mono buffer. renderEffect reads every line once, strips
 * comments, then makes two passes. The first reads the header values that size and finish the
 * buffer. The second renders tone, arp and echo lines in file order, so an echo repeats only what
 * the lines above it have already drawn. takeFloat and takeString pull a line's timing keys out
 * before applyPairs hands the rest to setParam. The result is scaled to the recipe's peak and,
 * unless it loops, faded out at its end.
 */
#include "tools/synth/Recipes.h"
#include "tools/synth/Voice.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace synth {

// Adds delayed copies of the untouched input, the k-th shifted by k delays and scaled by mix times
// feedback to the power k-1, until a tap is 0.005 or less or 15 repeats are made; e.g. mix 0.3,
// feedback 0.3 gives taps 0.3, 0.09, 0.027, 0.0081, then stops.
void applyEcho(std::vector<float>& buffer, float seconds, float feedback, float mix, bool wrap)
{
    const int64_t delay = static_cast<int64_t>(seconds * RATE);
    const int64_t size = static_cast<int64_t>(buffer.size());
    if (delay <= 0 || size == 0)
        return;
    // Repeats read this copy, not the buffer being added to, so one echo is never echoed again
    // within the same call.
    const std::vector<float> dry = buffer;
    float tap = mix;
    for (int k = 1; tap > 0.005f && k < 16; ++k, tap *= feedback) {
        const int64_t shift = delay * k;
        for (int64_t n = 0; n < size; ++n) {
            int64_t from = n - shift;
            if (from < 0) {
                if (!wrap)
                    continue;
                // The double modulo keeps the index inside the buffer even when the shift exceeds
                // its length: size 100, from -130 gives -30, then 70.
                from = ((from % size) + size) % size;
            }
            buffer[static_cast<size_t>(n)] += dry[static_cast<size_t>(from)] * tap;
        }
    }
}

namespace {

// Parses the first pair with this key (text strtof cannot read gives 0) and removes it so
// applyPairs never sees it; when the key is absent, value keeps the caller's default.
bool takeFloat(std::vector<std::pair<std::string, std::string>>& pairs, const std::string& key, float& value)
{
    for (auto it = pairs.begin(); it != pairs.end(); ++it)
        if (it->first == key) {
            value = std::strtof(it->second.c_str(), nullptr);
            pairs.erase(it);
            return true;
        }
    return false;
}

// Returns an empty string when the key is absent.
std::string takeString(std::vector<std::pair<std::string, std::string>>& pairs, const std::string& key)
{
    for (auto it = pairs.begin(); it != pairs.end(); ++it)
        if (it->first == key) {
            std::string v = it->second;
            pairs.erase(it);
            return v;
        }
    return {};
}

// Stops at the first pair setParam rejects, leaving its message in error.
bool applyPairs(VoiceParams& p, const std::vector<std::pair<std::string, std::string>>& pairs, std::string& error)
{
    for (const auto& [k, v] : pairs)
        if (!setParam(p, k, v, error))
            return false;
    return true;
}

}  // namespace

bool renderEffect(const std::string& recipePath, Rendered& out, std::string& error)
{
    std::ifstream in(recipePath);
    if (!in) {
        error = recipePath + ": cannot open";
        return false;
    }
    float length = 0.f, peakDb = -3.f, endFade = 0.005f;
    bool loop = false;
    std::vector<std::string> lines;
    std::string line;
    // All lines are kept because they are walked twice, and the header may come after the lines it
    // sizes.
    while (std::getline(in, line)) {
        stripComment(line);
        lines.push_back(line);
    }
    // First pass: the header values, which size the buffer.
    for (const auto& l : lines) {
        std::istringstream words(l);
        std::string key;
        words >> key;
        if (key == "length")
            words >> length;
        else if (key == "peak")
            words >> peakDb;
        else if (key == "loop") {
            std::string v;
            words >> v;
            loop = v == "yes";
        } else if (key == "endfade")
            words >> endFade;
    }
    // Written as a negation so a missing length (still 0) or a value that is not a number also
    // fails.
    if (!(length > 0.f && length < 30.f)) {
        error = recipePath + ": needs 'length <seconds>' (0..30)";
        return false;
    }
    out.samples.assign(static_cast<size_t>(length * RATE), 0.f);
    // Counts blank and comment lines too, so the line in an error message matches the file.
    int lineNo = 0;
    for (const auto& l : lines) {
        ++lineNo;
        std::istringstream words(l);
        std::string key;
        words >> key;
        std::string rest;
        std::getline(words, rest);
        auto pairs = splitPairs(rest);
        const std::string where = recipePath + ":" + std::to_string(lineNo) + ": ";
        if (key == "tone") {
            float at = 0.f, gate = 0.1f;
            takeFloat(pairs, "at", at);
            takeFloat(pairs, "gate", gate);
            VoiceParams p;
            if (!applyPairs(p, pairs, error)) {
                error = where + error;
                return false;
            }
            renderVoice(out.samples, static_cast<int64_t>(at * RATE), gate, p, loop);
        } else if (key == "arp") {
            // notes=C5,E5,G5 step=0.05 count=6: one note per step, cycling through the list.
            float at = 0.f, step = 0.05f, count = 0.f, hold = 0.8f, fadeTo = 1.f;
            takeFloat(pairs, "at", at);
            takeFloat(pairs, "step", step);
            takeFloat(pairs, "count", count);
            takeFloat(pairs, "hold", hold);
            takeFloat(pairs, "fadeto", fadeTo);
            std::vector<std::string> notes;
            std::istringstream list(takeString(pairs, "notes"));
            for (std::string n; std::getline(list, n, ',');)
                notes.push_back(n);
            VoiceParams p;
            if (notes.empty() || step <= 0.f || !applyPairs(p, pairs, error)) {
                error = where + (error.empty() ? "arp needs notes and step" : error);
                return false;
            }
            // Without a positive count each note plays once; a fractional count is truncated.
            const int total = count > 0.f ? static_cast<int>(count) : static_cast<int>(notes.size());
            for (int i = 0; i < total; ++i) {
                VoiceParams q = p;
                // Notes cycle: notes=C5,E5,G5 count=6 plays C5 E5 G5 C5 E5 G5, the i-th at at + i
                // × step.
                q.freq = noteFrequency(notes[static_cast<size_t>(i) % notes.size()]);
                if (q.freq <= 0.f) {
                    error = where + "bad note " + notes[static_cast<size_t>(i) % notes.size()];
                    return false;
                }
                q.to = 0.f;
                // Each note gets its own seed, offset from the recipe's seed.
                q.seed = p.seed + static_cast<uint32_t>(i) * 7919u;
                // k runs from 0 to 1 over the notes, so the level goes linearly from 1 to fadeto:
                // fadeto=0.4 over four notes gives 1, 0.8, 0.6, 0.4.
                const float k = total > 1 ? static_cast<float>(i) / (total - 1) : 0.f;
                renderVoice(out.samples, static_cast<int64_t>((at + i * step) * RATE), step * hold, q, loop,
                            1.f + (fadeTo - 1.f) * k);
            }
        } else if (key == "echo") {
            float time = 0.1f, feedback = 0.3f, mix = 0.3f;
            takeFloat(pairs, "time", time);
            takeFloat(pairs, "feedback", feedback);
            takeFloat(pairs, "mix", mix);
            // When the effect loops, its repeats wrap round to the start.
            applyEcho(out.samples, time, feedback, mix, loop);
        } else if (!key.empty() && key != "length" && key != "peak" && key != "loop" &&
                   key != "endfade") {
            error = where + "unknown line '" + key + "'";
            return false;
        }
    }
    // Normalise to the recipe's peak, so the banks alone set the balance between events.
    float peak = 0.f;
    for (float v : out.samples)
        peak = std::max(peak, std::fabs(v));
    if (peak > 0.f) {
        // E.g. peak -3 dB is about 0.708; with a loudest sample of 2.0 the scale is about 0.354. A
        // silent buffer is left as it is.
        const float scale = std::pow(10.f, peakDb / 20.f) / peak;
        for (float& v : out.samples)
            v *= scale;
    }
    if (!loop) {
        // Never end on a step: a short fade closes every one-shot.
        const size_t fade = std::min(out.samples.size(), static_cast<size_t>(endFade * RATE));
        for (size_t i = 0; i < fade; ++i)
            out.samples[out.samples.size() - 1 - i] *= static_cast<float>(i) / fade;
    }
    return true;
}

}  // namespace synth
