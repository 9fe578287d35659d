#include "tools/synth/Recipes.h"
#include "tools/synth/Voice.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace synth {

void applyStereoEcho(Stereo& buffer, float seconds, float feedback, float mix, float spread, bool wrap)
{
    const int64_t delay = static_cast<int64_t>(seconds * RATE);
    const int64_t size = static_cast<int64_t>(buffer.left.size());
    if (delay <= 0 || size == 0)
        return;
    const Stereo dry = buffer;
    float tap = mix;
    for (int k = 1; tap > 0.005f && k < 16; ++k, tap *= feedback) {
        // Odd repeats lean right, even ones left; each side keeps some of its own echo.
        const float side = (k % 2 ? 1.f : -1.f) * spread;
        const float toLeft = tap * std::min(1.f, 1.f - side), toRight = tap * std::min(1.f, 1.f + side);
        const int64_t shift = delay * k;
        for (int64_t n = 0; n < size; ++n) {
            int64_t from = n - shift;
            if (from < 0) {
                if (!wrap)
                    continue;
                from = ((from % size) + size) % size;
            }
            const size_t f = static_cast<size_t>(from), i = static_cast<size_t>(n);
            // Spread echoes the middle of the sound, so a hard-panned part still bounces across.
            const float l = dry.left[f] + (dry.right[f] - dry.left[f]) * 0.5f * spread;
            const float r = dry.right[f] + (dry.left[f] - dry.right[f]) * 0.5f * spread;
            buffer.left[i] += l * toLeft;
            buffer.right[i] += r * toRight;
        }
    }
}

namespace {

// One side of the room: four damped combs in parallel, then two all-passes in series.
class Room {
public:
    Room(int offset, float size, float damp)
        : feedback(0.7f + 0.28f * size), damping(damp)
    {
        static constexpr std::array<int, 4> COMBS{1116, 1277, 1422, 1557};  // frames, at 44100 Hz
        static constexpr std::array<int, 2> PASSES{556, 441};
        for (size_t i = 0; i < COMBS.size(); ++i)
            combs[i].line.assign(static_cast<size_t>(COMBS[i] + offset), 0.f);
        for (size_t i = 0; i < PASSES.size(); ++i)
            passes[i].line.assign(static_cast<size_t>(PASSES[i] + offset), 0.f);
    }

    float process(float in)
    {
        float wet = 0.f;
        for (auto& c : combs) {
            const float out = c.line[c.at];
            c.store = out * (1.f - damping) + c.store * damping;
            c.line[c.at] = in + c.store * feedback;
            c.at = (c.at + 1) % c.line.size();
            wet += out;
        }
        wet *= 0.25f;
        for (auto& p : passes) {
            const float delayed = p.line[p.at];
            p.line[p.at] = wet + delayed * 0.5f;
            p.at = (p.at + 1) % p.line.size();
            wet = delayed - wet;
        }
        return wet;
    }

private:
    struct Line {
        std::vector<float> line;
        size_t at = 0;
        float store = 0.f;
    };
    std::array<Line, 4> combs;
    std::array<Line, 2> passes;
    float feedback, damping;
};

}  // namespace

void applyReverb(Stereo& buffer, float mix, float size, float damp, bool wrap)
{
    constexpr int RIGHT_OFFSET = 23;  // frames: the right side's lines are a little longer
    constexpr float INPUT_GAIN = 0.3f;  // the combs ring up well above their input
    Room left(0, size, damp), right(RIGHT_OFFSET, size, damp);
    const size_t frames = buffer.left.size();
    // A loop runs through the room once first, so the tail of its end is in the room as it
    // starts again: the wet sound wraps round like every other tail of a loop.
    if (wrap)
        for (size_t i = 0; i < frames; ++i) {
            const float in = (buffer.left[i] + buffer.right[i]) * 0.5f * INPUT_GAIN;
            left.process(in);
            right.process(in);
        }
    for (size_t i = 0; i < frames; ++i) {
        const float in = (buffer.left[i] + buffer.right[i]) * 0.5f * INPUT_GAIN;
        buffer.left[i] += left.process(in) * mix;
        buffer.right[i] += right.process(in) * mix;
    }
}

void softLimit(Stereo& buffer, float ceilingDb)
{
    const float ceiling = std::pow(10.f, ceilingDb / 20.f);
    const float knee = ceiling * 0.5f;  // untouched below; above, bent smoothly towards the ceiling
    const auto bend = [&](float v) {
        const float a = std::fabs(v);
        if (a <= knee)
            return v;
        return std::copysign(knee + (ceiling - knee) * std::tanh((a - knee) / (ceiling - knee)), v);
    };
    for (float& v : buffer.left)
        v = bend(v);
    for (float& v : buffer.right)
        v = bend(v);
}

void masterLimit(const std::vector<Stereo*>& stems, float ceilingDb)
{
    constexpr float ATTACK_SECONDS = 0.002f;   // the gain is down by the time the peak arrives
    constexpr float RELEASE_SECONDS = 0.08f;   // and comes back up over this, without pumping
    const float ceiling = std::pow(10.f, ceilingDb / 20.f);
    const size_t frames = stems.front()->left.size();
    if (frames == 0)
        return;
    std::vector<float> gain(frames, 1.f);
    for (size_t i = 0; i < frames; ++i) {
        float l = 0.f, r = 0.f;
        for (const Stereo* s : stems) {
            l += s->left[i];
            r += s->right[i];
        }
        const float peak = std::max(std::fabs(l), std::fabs(r));
        if (peak > ceiling)
            gain[i] = ceiling / peak;
    }
    // Straight ramps: down ahead of each peak (walking backwards), back up after it (forwards).
    // Each walk goes round the loop twice, so the ramps cross its seam as the sound does.
    const float attack = 1.f / (ATTACK_SECONDS * RATE), release = 1.f / (RELEASE_SECONDS * RATE);
    for (size_t k = 2 * frames - 1; k-- > 0;) {
        const size_t i = k % frames, next = (k + 1) % frames;
        gain[i] = std::min(gain[i], gain[next] + attack);
    }
    for (size_t k = 1; k < 2 * frames; ++k) {
        const size_t i = k % frames, previous = (k - 1) % frames;
        gain[i] = std::min(gain[i], gain[previous] + release);
    }
    for (Stereo* s : stems)
        for (size_t i = 0; i < frames; ++i) {
            s->left[i] *= gain[i];
            s->right[i] *= gain[i];
        }
}

}  // namespace synth
