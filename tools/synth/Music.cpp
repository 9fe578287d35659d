/*
 * Renders a music recipe into stereo stems. parse reads the file into a Piece: top-level lines set
 * tempo, steps, bars, instruments, patterns and stems, and indented lines belong to the pattern or
 * stem opened above them. renderMusic renders each stem's tracks through renderTrack into a mono
 * buffer, pans each into the stem's mix, then applies the stem's echoes, reverbs, gain and
 * optional soft limit. With a master ceiling, the looping stems of the first stem's length share
 * one limiting gain. Each mix is finally interleaved into a two-channel Rendered.
 */
#include "tools/synth/Recipes.h"
#include "tools/synth/Voice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace synth {

namespace {

struct Instrument {
    VoiceParams voice;
    bool fixedPitch = false;  // drums: every hit plays the instrument's own pitch
    float gate = 0.85f;       // fraction of the held steps that the note sounds
};

// Pattern names are looked up only at render time, so a pattern may be declared after the track
// that uses it; the instrument must already be declared.
struct Track {
    std::string instrument;
    std::vector<std::string> refs;  // pattern[@transpose][*repeat]
};

// Echoes all run before reverbs, whatever their order in the file.
struct Stem {
    std::string name, out;
    bool loop = true;
    int bars = 0;            // 0: the piece's length
    float gain = 1.f;
    float ceilingDb = 0.f;   // below 0: peaks are rounded off under it
    std::vector<Track> tracks;
    std::vector<std::array<float, 4>> echoes;  // time, feedback, mix, spread
    std::vector<std::array<float, 3>> reverbs; // mix, size, damp
};

// steps is the number of steps in one bar of four beats at tempo.
struct Piece {
    float tempo = 120.f;
    int steps = 16;
    int bars = 0;
    float masterCeilingDb = 0.f;  // below 0: the whole arrangement's peaks stay under it
    std::map<std::string, Instrument> instruments;
    std::map<std::string, std::vector<std::string>> patterns;
    std::vector<Stem> stems;
};

bool parse(const std::string& path, Piece& piece, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::string line, currentPattern;
    Stem* currentStem = nullptr;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        stripComment(line);
        const std::string where = path + ":" + std::to_string(lineNo) + ": ";
        // A line that is not indented closes any open pattern or stem block.
        const bool indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        // Every word but '|' is appended; a repeated pattern header adds to the tokens already
        // there, because the entry is never cleared. An indented line with no open block is read
        // as a top-level line.
        if (indented && !currentPattern.empty()) {
            auto& tokens = piece.patterns[currentPattern];
            // When no word is left t stays empty and the loop ends.
            for (std::string t = key; !t.empty(); t.clear(), words >> t)
                if (t != "|")
                    tokens.push_back(t);
            continue;
        }
        if (indented && currentStem) {
            std::string rest;
            std::getline(words, rest);
            if (key == "track") {
                Track track;
                std::istringstream refs(rest);
                refs >> track.instrument;
                // The instrument must be declared above the stem that uses it.
                if (!piece.instruments.count(track.instrument)) {
                    error = where + "unknown instrument " + track.instrument;
                    return false;
                }
                for (std::string r; refs >> r;)
                    track.refs.push_back(r);
                currentStem->tracks.push_back(std::move(track));
            } else if (key == "echo") {
                // Unknown keys are ignored; only spread is clamped, to 0..1.
                std::array<float, 4> e{0.25f, 0.3f, 0.3f, 0.f};
                for (const auto& [k, v] : splitPairs(rest)) {
                    const float f = std::strtof(v.c_str(), nullptr);
                    if (k == "time") e[0] = f;
                    else if (k == "feedback") e[1] = f;
                    else if (k == "mix") e[2] = f;
                    else if (k == "spread") e[3] = std::clamp(f, 0.f, 1.f);
                }
                currentStem->echoes.push_back(e);
            } else if (key == "reverb") {
                std::array<float, 3> r{0.2f, 0.5f, 0.4f};
                for (const auto& [k, v] : splitPairs(rest)) {
                    // Every reverb value, mix included, is clamped to 0..1.
                    const float f = std::clamp(std::strtof(v.c_str(), nullptr), 0.f, 1.f);
                    if (k == "mix") r[0] = f;
                    else if (k == "size") r[1] = f;
                    else if (k == "damp") r[2] = f;
                }
                currentStem->reverbs.push_back(r);
            } else {
                error = where + "a stem holds 'track', 'echo' and 'reverb' lines";
                return false;
            }
            continue;
        }
        currentPattern.clear();
        currentStem = nullptr;
        std::string rest;
        std::getline(words, rest);
        if (key == "tempo")
            piece.tempo = std::strtof(rest.c_str(), nullptr);
        else if (key == "steps")
            piece.steps = std::atoi(rest.c_str());
        else if (key == "bars")
            piece.bars = std::atoi(rest.c_str());
        else if (key == "master") {
            for (const auto& [k, v] : splitPairs(rest))
                if (k == "ceiling")
                    piece.masterCeilingDb = std::min(0.f, std::strtof(v.c_str(), nullptr));
        }
        else if (key == "instrument") {
            std::istringstream r(rest);
            std::string name;
            r >> name;
            std::string params;
            std::getline(r, params);
            Instrument inst;
            for (const auto& [k, v] : splitPairs(params)) {
                if (k == "fixed")
                    inst.fixedPitch = v != "no";
                else if (k == "gate")
                    inst.gate = std::strtof(v.c_str(), nullptr);
                else if (!setParam(inst.voice, k, v, error)) {
                    error = where + error;
                    return false;
                }
            }
            // A second instrument line with the same name replaces the first.
            piece.instruments[name] = inst;
        } else if (key == "pattern") {
            std::istringstream r(rest);
            r >> currentPattern;
            // Creates the entry, so a pattern with no body still exists for renderTrack.
            piece.patterns[currentPattern];
        } else if (key == "stem") {
            std::istringstream r(rest);
            Stem stem;
            r >> stem.name;
            std::string params;
            std::getline(r, params);
            for (const auto& [k, v] : splitPairs(params)) {
                if (k == "out") stem.out = v;
                else if (k == "loop") stem.loop = v == "yes";
                else if (k == "bars") stem.bars = std::atoi(v.c_str());
                else if (k == "gain") stem.gain = std::strtof(v.c_str(), nullptr);
                else if (k == "ceiling") stem.ceilingDb = std::min(0.f, std::strtof(v.c_str(), nullptr));
            }
            if (stem.out.empty()) {
                error = where + "a stem needs out=<file>";
                return false;
            }
            piece.stems.push_back(std::move(stem));
            // The pointer stays valid because stems grows only on a top-level stem line, which
            // first resets currentStem.
            currentStem = &piece.stems.back();
        } else {
            error = where + "unknown line '" + key + "'";
            return false;
        }
    }
    // bars is required at top level even when every stem sets its own.
    if (piece.tempo <= 0.f || piece.steps <= 0 || piece.bars <= 0) {
        error = path + ": needs tempo, steps and bars";
        return false;
    }
    return true;
}

bool renderTrack(const Piece& piece, const Track& track, std::vector<float>& out, int totalSteps, bool loop,
                 std::string& error)
{
    const Instrument& inst = piece.instruments.at(track.instrument);
    // Four beats per bar: tempo 120, steps 16 gives 0.5 × 4 / 16 = 0.125 s a step.
    const float stepSeconds = 60.f / piece.tempo * 4.f / piece.steps;
    // Expand the references into one list of (token, transpose).
    std::vector<std::pair<std::string, int>> steps;
    for (const auto& ref : track.refs) {
        std::string name = ref;
        int repeat = 1, transpose = 0;
        const auto star = name.find('*');
        // '*' is cut first, then '@', so lead@5*2 plays pattern lead twice, 5 up; a repeat of 0 or
        // less adds nothing.
        if (star != std::string::npos) {
            repeat = std::atoi(name.c_str() + star + 1);
            name.erase(star);
        }
        const auto at = name.find('@');
        if (at != std::string::npos) {
            transpose = std::atoi(name.c_str() + at + 1);
            name.erase(at);
        }
        const auto pattern = piece.patterns.find(name);
        if (pattern == piece.patterns.end()) {
            error = "unknown pattern " + name;
            return false;
        }
        for (int i = 0; i < repeat; ++i)
            for (const auto& t : pattern->second)
                steps.emplace_back(t, transpose);
    }
    // A track with no steps leaves its buffer silent.
    if (steps.empty())
        return true;
    // A track shorter than the stem repeats until the stem is full.
    const size_t count = static_cast<size_t>(totalSteps);
    uint32_t seed = 1;
    for (size_t i = 0; i < count; ++i) {
        const auto& [token, transpose] = steps[i % steps.size()];
        // '.' is a rest and '-' continues the note before it; a '-' with no note before it is
        // skipped.
        if (token == "." || token == "-")
            continue;
        size_t held = 1;
        // Holds do not run past the stem's last step; e.g. C4 - - . holds 3 steps, gate 3 × 0.125
        // × 0.85 ≈ 0.319 s.
        while (i + held < count && steps[(i + held) % steps.size()].first == "-")
            ++held;
        const float gate = held * stepSeconds * inst.gate;
        const int64_t start = static_cast<int64_t>(std::llround(i * static_cast<double>(stepSeconds) * RATE));
        VoiceParams p = inst.voice;
        // The seed differs for every step and for every sounding token.
        p.seed = inst.voice.seed + static_cast<uint32_t>(i) * 2654435761u + (seed++);
        float accent = 1.f;
        // A fixed-pitch token only chooses the accent: X louder, o softer, any other token normal.
        if (inst.fixedPitch) {
            if (token == "X") accent = 1.35f;
            else if (token == "o") accent = 0.5f;
            renderVoice(out, start, gate, p, loop, accent);
            continue;
        }
        std::istringstream chord(token);
        // A chord such as C4+E4+G4 starts three voices with one start and gate.
        for (std::string note; std::getline(chord, note, '+');) {
            const float f = noteFrequency(note, transpose);
            if (f <= 0.f) {
                error = "bad note " + note + " in a " + track.instrument + " track";
                return false;
            }
            // A glide target scales with the note: instrument freq 220 and to 110, note 440 gives
            // to 220.
            const float ratio = f / p.freq;
            VoiceParams q = p;
            q.freq = f;
            if (p.to > 0.f)
                q.to = p.to * ratio;
            renderVoice(out, start, gate, q, loop);
        }
    }
    return true;
}

}  // namespace

bool renderMusic(const std::string& recipePath, std::vector<Rendered>& out, std::string& error)
{
    Piece piece;
    if (!parse(recipePath, piece, error))
        return false;
    const float barSeconds = 60.f / piece.tempo * 4.f;
    std::vector<Stereo> mixes;
    for (const auto& stem : piece.stems) {
        const int bars = stem.bars > 0 ? stem.bars : piece.bars;
        // A loop is exactly its bars long; a one-time stem gets room for its last notes to ring.
        const double seconds = bars * static_cast<double>(barSeconds) + (stem.loop ? 0.0 : 1.5);
        const size_t frames = static_cast<size_t>(std::llround(seconds * RATE));
        Stereo mix{std::vector<float>(frames, 0.f), std::vector<float>(frames, 0.f)};
        std::vector<float> track;
        for (const auto& t : stem.tracks) {
            // One buffer serves every track, reset to silence each time.
            track.assign(frames, 0.f);
            if (!renderTrack(piece, t, track, bars * piece.steps, stem.loop, error)) {
                error = recipePath + ": stem " + stem.name + ": " + error;
                return false;
            }
            // Equal power, scaled so that a centred instrument keeps its level on both sides.
            const float pan = std::clamp(piece.instruments.at(t.instrument).voice.pan, -1.f, 1.f);
            const float angle = (pan + 1.f) * 0.25f * 3.14159265f;
            const float left = std::cos(angle) * std::sqrt(2.f), right = std::sin(angle) * std::sqrt(2.f);
            for (size_t i = 0; i < frames; ++i) {
                mix.left[i] += track[i] * left;
                mix.right[i] += track[i] * right;
            }
        }
        for (const auto& e : stem.echoes)
            applyStereoEcho(mix, e[0], e[1], e[2], e[3], stem.loop);
        for (const auto& r : stem.reverbs)
            applyReverb(mix, r[0], r[1], r[2], stem.loop);
        for (size_t i = 0; i < frames; ++i) {
            mix.left[i] *= stem.gain;
            mix.right[i] *= stem.gain;
        }
        if (stem.ceilingDb < 0.f)
            softLimit(mix, stem.ceilingDb);
        mixes.push_back(std::move(mix));
    }
    if (piece.masterCeilingDb < 0.f) {
        // The stems are summed in the game, where nothing can limit them without pumping. So the
        // limiter runs here, on the whole arrangement with every looping stem in, and the same
        // gain rides every looping stem: any set of them then peaks under the ceiling too.
        std::vector<Stereo*> loops;
        // Only looping stems as long as the first stem (which need not loop itself) are limited
        // together, so the shared gain has one length.
        for (size_t s = 0; s < piece.stems.size(); ++s)
            if (piece.stems[s].loop && mixes[s].left.size() == mixes.front().left.size())
                loops.push_back(&mixes[s]);
        if (!loops.empty())
            masterLimit(loops, piece.masterCeilingDb);
    }
    for (size_t s = 0; s < piece.stems.size(); ++s) {
        const Stereo& mix = mixes[s];
        const size_t frames = mix.left.size();
        Rendered r;
        r.name = piece.stems[s].out;
        r.channels = 2;
        r.samples.resize(frames * 2);
        for (size_t i = 0; i < frames; ++i) {
            r.samples[i * 2] = mix.left[i];
            r.samples[i * 2 + 1] = mix.right[i];
        }
        out.push_back(std::move(r));
    }
    return true;
}

}  // namespace synth
