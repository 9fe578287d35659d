#pragma once
// The two recipe kinds: a sound effect (tones, arpeggios and effects on one timeline) and a
// piece of music (instruments, step patterns and the stems they are arranged into).
#include <string>
#include <vector>

namespace synth {

struct Rendered {
    std::string name;          // output file name, relative to the output folder
    std::vector<float> samples;
};

// Each returns false with one line in `error` (file and line) on a bad recipe.
bool renderEffect(const std::string& recipePath, Rendered& out, std::string& error);
bool renderMusic(const std::string& recipePath, std::vector<Rendered>& out, std::string& error);

// Circular echo (for loops the repeats wrap round to the start) and plain echo.
void applyEcho(std::vector<float>& buffer, float seconds, float feedback, float mix, bool wrap);

}  // namespace synth
