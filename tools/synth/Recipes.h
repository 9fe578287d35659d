#pragma once
// The two recipe kinds: a sound effect (tones, arpeggios and effects on one timeline) and a
// piece of music (instruments, step patterns and the stems they are arranged into).
#include <string>
#include <vector>

namespace synth {

struct Rendered {
    std::string name;          // output file name, relative to the output folder
    std::vector<float> samples;  // interleaved left, right when stereo
    unsigned channels = 1;       // effects are mono (the game places them); music stems stereo
};

// Each returns false with one line in `error` (file and line) on a bad recipe.
bool renderEffect(const std::string& recipePath, Rendered& out, std::string& error);
bool renderMusic(const std::string& recipePath, std::vector<Rendered>& out, std::string& error);

// Circular echo (for loops the repeats wrap round to the start) and plain echo.
void applyEcho(std::vector<float>& buffer, float seconds, float feedback, float mix, bool wrap);

// The stereo stages of the music, on separate left and right buffers of one length.
struct Stereo {
    std::vector<float> left, right;
};
// The same echo on a stereo pair; with `spread` the repeats bounce between the sides
// (0: each side echoes itself, 1: the repeats alternate hard right and hard left).
void applyStereoEcho(Stereo& buffer, float seconds, float feedback, float mix, float spread, bool wrap);
// A small room (parallel combs into all-passes, slightly different lengths on each side so the
// two sides differ): `mix` of wet sound, `size` 0..1 the decay, `damp` 0..1 the darkening.
// A loop is run through twice so its tail wraps round to the start without a seam.
void applyReverb(Stereo& buffer, float mix, float size, float damp, bool wrap);
// Rounds off peaks above `ceilingDb` (a soft knee up to full scale), so a stem's loudest hits
// do not decide how loud the whole piece can be.
void softLimit(Stereo& buffer, float ceilingDb);
// A look-ahead limiter for looping stems of one length played together: the gain that keeps
// their sum under `ceilingDb` is applied to each of them (it wraps round like their tails).
void masterLimit(const std::vector<Stereo*>& stems, float ceilingDb);

}  // namespace synth
