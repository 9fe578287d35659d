#pragma once
// The bank files: JSON of our own (docs/banks.md). Each bank carries events, each event its
// sample layers and what each named parameter does to them; the master bank carries the
// bus volumes and the strings bank the list of every event path.
#include <map>
#include <string>
#include <vector>

namespace audio {

// A piecewise-linear curve over a parameter's value; clamped at both ends.
struct Curve {
    std::vector<std::pair<float, float>> points;  // sorted by x
    float at(float x) const;
};

enum class DriveTarget { Volume, Pitch, Pan };

// One effect of a parameter: multiplies a layer's volume or pitch, or adds to its pan.
struct Drive {
    DriveTarget target = DriveTarget::Volume;
    std::vector<std::string> layers;  // empty: every layer of the event
    Curve curve;
};

struct ParameterDef {
    std::string name;
    float minimum = 0.f;
    float maximum = 1.f;
    float initial = 0.f;
    float seekSpeed = 0.f;  // units per second towards a new value; 0 jumps at once
    std::vector<Drive> drives;
};

struct LayerDef {
    std::string name;
    std::string sample;      // file path relative to the working directory, as resolved at load
    bool loop = false;
    float volume = 1.f;      // linear
    float pan = 0.f;         // -1 left .. 1 right
    // A layer that waits for a parameter to reach `triggerAt`, then starts on the next
    // multiple of `quantize` seconds of the event's timeline (0: at once).
    std::string triggerParameter;
    float triggerAt = 0.f;
    float quantize = 0.f;
    float fadeOthers = 0.f;  // when it starts, the event's other layers fade out over this time
    // A sustain region (seconds): while the event waits for its cue, playback wraps from
    // sustainEnd back to sustainStart; the cue lets it run on to the end.
    float sustainStart = -1.f;
    float sustainEnd = -1.f;
};

struct EventDef {
    std::string path;
    bool oneshot = true;
    int priority = 128;      // higher wins when voices run out
    float volume = 1.f;
    float fadeOut = 0.2f;    // seconds, stop mode 0
    std::string bus = "sfx";
    std::vector<LayerDef> layers;
    std::vector<ParameterDef> parameters;
};

struct BankData {
    std::string name;
    std::vector<EventDef> events;
    std::map<std::string, float> buses;   // master bank: bus volumes
    float masterVolume = -1.f;             // master bank: output volume (negative: not set)
    std::vector<std::string> strings;      // strings bank: every event path
};

// Reads a bank file. On failure returns false with a one-line reason in `error`.
// Sample paths are resolved against the bank file's folder.
bool loadBank(const std::string& path, BankData& out, std::string& error);

}  // namespace audio
