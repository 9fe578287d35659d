#include "audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {
constexpr float GAIN_GLIDE = 0.0045f;          // per frame: about 5 ms to settle, no zipper noise
constexpr float CUT_SECONDS = 0.003f;          // an immediate stop still ramps this long, no click
constexpr float LIMITER_RELEASE = 0.00005f;    // per frame back towards unity gain
constexpr float INT16_SCALE = 1.f / 32768.f;
// Ducking: loud effects push the music down, so they cut through and the sum stays under the
// limiter. Below the threshold nothing moves; above it the music gives way half a dB per dB of
// effect, by at most DUCK_MOST_DB.
constexpr float DUCK_THRESHOLD = 0.1f;         // -20 dBFS of effects
constexpr float DUCK_MOST_DB = 6.f;
constexpr float LEVEL_FALL = 0.9998f;          // per frame: the effects' level falls over ~0.1 s
constexpr float DUCK_ATTACK = 0.005f;          // per frame: about 5 ms to duck
constexpr float DUCK_RELEASE = 0.00015f;       // about 0.15 s to come back

// Frame `index` of a streamed voice's playing: from the head while it lasts, then from its
// ring. Null when the decoder has not reached it.
const int16_t* streamedFrame(const Sample& sample, StreamRing* ring, uint64_t index, bool decodeIfLate)
{
    if (index < sample.heldFrames())
        return sample.data.data() + index * sample.channels;
    return ring ? ring->frame(index, decodeIfLate) : nullptr;
}
}  // namespace

Mixer::Mixer()
{
    work.reserve(256);
    scheduled.reserve(64);
}

void Mixer::post(const std::vector<VoiceCommand>& commands)
{
    if (commands.empty())
        return;
    std::lock_guard<std::mutex> guard(lock);
    pending.insert(pending.end(), commands.begin(), commands.end());
}

void Mixer::setTargets(const std::array<VoiceTarget, MAX_VOICES>& t)
{
    std::lock_guard<std::mutex> guard(lock);
    sharedTargets = t;
}

uint64_t Mixer::readStatus(std::array<VoiceStatus, MAX_VOICES>& out)
{
    std::lock_guard<std::mutex> guard(lock);
    out = published;
    return publishedFrame;
}

void Mixer::setMasterGain(float gain)
{
    std::lock_guard<std::mutex> guard(lock);
    sharedMaster = gain;
}

void Mixer::finish(Voice& voice)
{
    voice.active = false;
    voice.params.sample.reset();
    voice.params.stream.reset();  // the stream thread lets go of the ring in turn
}

void Mixer::apply(const VoiceCommand& c)
{
    if (c.slot >= MAX_VOICES)
        return;
    Voice& v = voices[c.slot];
    VoiceStatus& s = status[c.slot];
    if (c.type == CommandType::Start) {
        v = Voice{};
        v.params = c.start;
        v.generation = c.generation;
        v.active = static_cast<bool>(v.params.sample) && v.params.sample->frames > 0;
        v.held = v.params.sustainEnd > v.params.sustainStart && v.params.sustainStart >= 0;
        v.gainL = v.targetL = c.start.gainL;
        v.gainR = v.targetR = c.start.gainR;
        v.rate = c.start.rate;
        v.startFrame = frame;
        if (targets[c.slot].generation == c.generation) {
            v.targetL = targets[c.slot].gainL;
            v.targetR = targets[c.slot].gainR;
            v.rate = targets[c.slot].rate;
        }
        s = VoiceStatus{};
        s.generation = c.generation;
        s.started = true;
        s.finished = !v.active;
        s.startFrame = frame;
        if (!v.active)
            finish(v);
        return;
    }
    if (v.generation != c.generation || !v.active)
        return;
    switch (c.type) {
    case CommandType::FadeOut:
    case CommandType::Kill: {
        const float seconds = c.type == CommandType::Kill ? CUT_SECONDS : std::max(c.seconds, CUT_SECONDS);
        const float step = 1.f / (seconds * SAMPLE_RATE);
        // A fade never slows one that is already faster.
        if (!v.fading || step > v.fadeStep) {
            v.fading = true;
            v.fadeStep = step;
        }
        break;
    }
    case CommandType::ReleaseSustain:
        v.held = false;
        break;
    case CommandType::Start:
        break;
    }
}

void Mixer::mixVoice(Voice& v, float* out, size_t frames)
{
    if (!out)
        advanceSilently(v, frames);
    else if (v.params.sample->streamed())
        mixFrames<true>(v, out, frames);
    else
        mixFrames<false>(v, out, frames);
}

template <bool Streamed>
void Mixer::mixFrames(Voice& v, float* out, size_t frames)
{
    const Sample& smp = *v.params.sample;
    const int16_t* data = smp.data.data();
    StreamRing* ring = v.params.stream.get();
    const size_t length = smp.frames;
    const unsigned ch = smp.channels;
    const double rate = std::max(0.f, v.rate);
    const bool sustain = v.held && v.params.sustainEnd > v.params.sustainStart;
    const double susEnd = std::min<double>(static_cast<double>(v.params.sustainEnd), static_cast<double>(length));
    const double susLen = susEnd - static_cast<double>(v.params.sustainStart);
    for (size_t i = 0; i < frames; ++i) {
        v.gainL += (v.targetL - v.gainL) * GAIN_GLIDE;
        v.gainR += (v.targetR - v.gainR) * GAIN_GLIDE;
        if (v.fading) {
            v.fade -= v.fadeStep;
            if (v.fade <= 0.f) {
                finish(v);
                return;
            }
        }
        {
            const size_t a = static_cast<size_t>(v.position);
            const float frac = static_cast<float>(v.position - a);
            size_t b = a + 1;
            if (b >= length)
                b = v.params.loop ? 0 : a;
            const int16_t* fa;
            const int16_t* fb;
            if constexpr (Streamed) {
                // The next pass of a loop begins where this one ends, in the stream's count.
                const uint64_t passB = b < a ? v.passStart + length : v.passStart;
                fa = streamedFrame(smp, ring, v.passStart + a, decodeLateStreams);
                fb = streamedFrame(smp, ring, passB + b, decodeLateStreams);
            } else {
                fa = data + a * ch;
                fb = data + b * ch;
            }
            // A streamed frame the decoder has not reached plays as silence; the voice keeps its place.
            if (!Streamed || (fa && fb)) {
                float left, right;
                if (ch == 1) {
                    left = right = (fa[0] + (fb[0] - fa[0]) * frac) * INT16_SCALE;
                } else {
                    left = (fa[0] + (fb[0] - fa[0]) * frac) * INT16_SCALE;
                    right = (fa[1] + (fb[1] - fa[1]) * frac) * INT16_SCALE;
                }
                out[i * 2] += left * v.gainL * v.fade;
                out[i * 2 + 1] += right * v.gainR * v.fade;
            }
        }
        v.position += rate;
        if (sustain && susLen > 0.0 && v.position >= susEnd) {
            v.position -= susLen;
        } else if (v.position >= static_cast<double>(length)) {
            if (!v.params.loop) {
                finish(v);
                return;
            }
            v.passStart += static_cast<uint64_t>(v.position / static_cast<double>(length)) * length;
            v.position = std::fmod(v.position, static_cast<double>(length));
        }
    }
    if (ring)
        ring->doneBefore(v.passStart + static_cast<uint64_t>(v.position));
}

void Mixer::advanceSilently(Voice& v, size_t frames)
{
    // The same outcome as mixing, without the per-sample work: positions, fades, ends.
    v.gainL = v.targetL;
    v.gainR = v.targetR;
    if (v.fading) {
        v.fade -= v.fadeStep * static_cast<float>(frames);
        if (v.fade <= 0.f) {
            finish(v);
            return;
        }
    }
    const double length = static_cast<double>(v.params.sample->frames);
    v.position += std::max(0.f, v.rate) * static_cast<double>(frames);
    const double susStart = static_cast<double>(v.params.sustainStart);
    const double susEnd = std::min<double>(static_cast<double>(v.params.sustainEnd), length);
    if (v.held && v.params.sustainStart >= 0 && susEnd > susStart && v.position >= susEnd)
        v.position = susStart + std::fmod(v.position - susStart, susEnd - susStart);
    else if (v.position >= length) {
        if (!v.params.loop) {
            finish(v);
            return;
        }
        v.passStart += static_cast<uint64_t>(v.position / length) * v.params.sample->frames;
        v.position = std::fmod(v.position, length);
    }
    if (v.params.stream)
        v.params.stream->doneBefore(v.passStart + static_cast<uint64_t>(v.position));
}

void Mixer::render(float* out, size_t frames)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        work.insert(work.end(), pending.begin(), pending.end());
        pending.clear();
        targets = sharedTargets;
        master = sharedMaster;
    }
    for (auto& c : work)
        scheduled.push_back(std::move(c));
    work.clear();
    for (uint32_t i = 0; i < MAX_VOICES; ++i) {
        Voice& v = voices[i];
        if (v.active && targets[i].generation == v.generation) {
            v.targetL = targets[i].gainL;
            v.targetR = targets[i].gainR;
            v.rate = targets[i].rate;
        }
    }
    if (out) {
        std::fill(out, out + frames * OUTPUT_CHANNELS, 0.f);
        duckedMix.assign(frames * OUTPUT_CHANNELS, 0.f);
    }

    size_t done = 0;
    while (done < frames) {
        // Apply every command due now, in posting order, then mix up to the next one that falls
        // in this block. The rest close up in the same pass: erasing each applied command on its
        // own made a backlog of commands quadratic to work off.
        uint64_t nextDue = frame + (frames - done);
        size_t kept = 0;
        for (size_t k = 0; k < scheduled.size(); ++k) {
            if (scheduled[k].atFrame <= frame) {
                apply(scheduled[k]);
            } else {
                nextDue = std::min(nextDue, scheduled[k].atFrame);
                if (kept != k)
                    scheduled[kept] = std::move(scheduled[k]);
                ++kept;
            }
        }
        scheduled.erase(scheduled.begin() + static_cast<long>(kept), scheduled.end());
        const size_t span = static_cast<size_t>(nextDue - frame);
        float* part = out ? out + done * OUTPUT_CHANNELS : nullptr;
        float* duckedPart = out ? duckedMix.data() + done * OUTPUT_CHANNELS : nullptr;
        for (Voice& v : voices)
            if (v.active)
                mixVoice(v, v.params.ducked ? duckedPart : part, span);
        done += span;
        frame += span;
    }

    if (out) {
        // The music ducks under the effects, then master gain, then a limiter with instant attack:
        // the output never clips.
        for (size_t i = 0; i < frames; ++i) {
            const float effects = std::max(std::fabs(out[i * 2]), std::fabs(out[i * 2 + 1])) * master;
            effectsLevel = std::max(effects, effectsLevel * LEVEL_FALL);
            float duckTo = 1.f;
            if (effectsLevel > DUCK_THRESHOLD)
                duckTo = std::pow(10.f, -std::min(DUCK_MOST_DB, 10.f * std::log10(effectsLevel / DUCK_THRESHOLD)) / 20.f);
            duckGain += (duckTo - duckGain) * (duckTo < duckGain ? DUCK_ATTACK : DUCK_RELEASE);
            const float l = (out[i * 2] + duckedMix[i * 2] * duckGain) * master;
            const float r = (out[i * 2 + 1] + duckedMix[i * 2 + 1] * duckGain) * master;
            const float peak = std::max(std::fabs(l), std::fabs(r));
            limiterGain = std::min(1.f, limiterGain + LIMITER_RELEASE);
            if (peak * limiterGain > OUTPUT_CEILING)
                limiterGain = OUTPUT_CEILING / peak;
            out[i * 2] = l * limiterGain;
            out[i * 2 + 1] = r * limiterGain;
        }
    }

    for (uint32_t i = 0; i < MAX_VOICES; ++i) {
        const Voice& v = voices[i];
        VoiceStatus& s = status[i];
        if (s.generation != v.generation)
            continue;
        s.finished = !v.active;
        s.position = v.position;
        s.atSustain = v.active && v.held && v.params.sustainStart >= 0 &&
                      v.position >= static_cast<double>(v.params.sustainStart);
        s.level = v.active ? std::max(v.gainL, v.gainR) * v.fade : 0.f;
    }
    std::lock_guard<std::mutex> guard(lock);
    published = status;
    publishedFrame = frame;
}

}  // namespace audio
