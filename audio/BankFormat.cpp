/*
 * Turns a bank file's JSON into a BankData without letting exceptions escape. loadBank opens and
 * parses the file, then walks the events array through readEvent, which builds each layer and
 * parameter and hands each drive to readDrive and each curve to readCurve. Every helper fails by
 * returning false with a message in the shared error string, and callers prefix their own context
 * as the failure climbs. The result is built in a local BankData and moved into `out` only after
 * everything has been read, so a failed load leaves `out` as it was. Curve::at evaluates the
 * sorted points by linear interpolation.
 */
#include "audio/BankFormat.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <fstream>

namespace audio {

// Outside the point range the end value holds; inside, the first point at or beyond x and its
// predecessor are interpolated. With points (0,0),(1,2), at(0.25) takes i=1, span 1, and returns 0
// + 2 * 0.25 = 0.5. An empty curve yields 1.
float Curve::at(float x) const
{
    if (points.empty())
        return 1.f;
    if (x <= points.front().first)
        return points.front().second;
    if (x >= points.back().first)
        return points.back().second;
    for (size_t i = 1; i < points.size(); ++i) {
        const auto& [x1, y1] = points[i];
        if (x <= x1) {
            const auto& [x0, y0] = points[i - 1];
            const float span = x1 - x0;
            // Two points with the same x give a zero span; the later point's y is returned rather
            // than dividing by zero.
            return span > 0.f ? y0 + (y1 - y0) * (x - x0) / span : y1;
        }
    }
    // Reached only when no comparison above holds, as with a NaN x; the last y is returned.
    return points.back().second;
}

namespace {

using nlohmann::json;

const json& listAt(const json& j, const char* key)
{
    // A missing key yields this shared empty array, so callers can loop over optional lists
    // without checking for them first.
    static const json empty = json::array();
    const auto found = j.find(key);
    return found == j.end() ? empty : *found;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    // Keeps the trailing slash ("banks/ui.json" gives "banks/"); a path without a slash gives an
    // empty prefix, leaving samples relative to the working directory.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool readCurve(const json& j, Curve& curve, std::string& error)
{
    if (!j.is_array() || j.empty()) {
        error = "a curve must be a non-empty array of [x, y] pairs";
        return false;
    }
    for (const auto& p : j) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
            error = "a curve point must be [x, y]";
            return false;
        }
        curve.points.emplace_back(p[0].get<float>(), p[1].get<float>());
    }
    // Stable, so points with equal x keep their file order, which the zero-span case in Curve::at
    // relies on to pick the later one.
    std::stable_sort(curve.points.begin(), curve.points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

bool readDrive(const json& j, Drive& drive, std::string& error)
{
    const std::string target = j.value("target", "volume");
    if (target == "volume")
        drive.target = DriveTarget::Volume;
    else if (target == "pitch")
        drive.target = DriveTarget::Pitch;
    else if (target == "pan")
        drive.target = DriveTarget::Pan;
    else {
        error = "unknown drive target \"" + target + "\"";
        return false;
    }
    if (j.contains("layers"))
        drive.layers = j.at("layers").get<std::vector<std::string>>();
    // "curve" is required: at() throws when it is absent, and loadBank turns that exception into
    // an error.
    return readCurve(j.at("curve"), drive.curve, error);
}

bool readEvent(const json& j, const std::string& folder, EventDef& ev, std::string& error)
{
    ev.path = j.at("path").get<std::string>();
    ev.oneshot = j.value("oneshot", true);
    // Read wide and clamped: a number beyond int (1e300) must not wrap to the lowest priority.
    ev.priority = static_cast<int>(std::clamp(j.value("priority", 128.0), double(INT_MIN), double(INT_MAX)));
    ev.volume = j.value("volume", 1.f);
    ev.fadeOut = std::max(0.f, j.value("fadeOut", 0.2f));
    ev.bus = j.value("bus", "sfx");
    for (const auto& lj : listAt(j, "layers")) {
        LayerDef layer;
        layer.name = lj.value("name", "");
        const std::string sample = lj.value("sample", "");
        // An empty sample name stays empty, meaning the layer has no sample; it is not turned into
        // the bank's folder path.
        layer.sample = sample.empty() ? std::string() : folder + sample;
        layer.loop = lj.value("loop", false);
        layer.volume = lj.value("volume", 1.f);
        layer.pan = std::clamp(lj.value("pan", 0.f), -1.f, 1.f);
        if (lj.contains("trigger")) {
            const auto& t = lj.at("trigger");
            layer.triggerParameter = t.at("parameter").get<std::string>();
            layer.triggerAt = t.value("at", 1.f);
            layer.quantize = std::max(0.f, t.value("quantize", 0.f));
            layer.fadeOthers = std::max(0.f, t.value("fadeOthers", 0.f));
        }
        if (lj.contains("sustain")) {
            const auto& s = lj.at("sustain");
            layer.sustainStart = s.at("start").get<float>();
            layer.sustainEnd = s.at("end").get<float>();
            // Written as a negated conjunction, so any pair that does not satisfy 0 <= start < end
            // is rejected.
            if (!(layer.sustainStart >= 0.f && layer.sustainEnd > layer.sustainStart)) {
                error = "event " + ev.path + ": a sustain region needs 0 <= start < end";
                return false;
            }
        }
        ev.layers.push_back(std::move(layer));
    }
    for (const auto& pj : listAt(j, "parameters")) {
        ParameterDef p;
        p.name = pj.at("name").get<std::string>();
        p.minimum = pj.value("min", 0.f);
        p.maximum = pj.value("max", 1.f);
        if (p.maximum < p.minimum) {
            error = "event " + ev.path + ": parameter " + p.name + " has max below min";
            return false;
        }
        // The initial value defaults to the minimum and is clamped into range, so an instance
        // always starts inside [min, max].
        p.initial = std::clamp(pj.value("initial", p.minimum), p.minimum, p.maximum);
        p.seekSpeed = std::max(0.f, pj.value("seek", 0.f));
        for (const auto& dj : listAt(pj, "drives")) {
            Drive d;
            if (!readDrive(dj, d, error)) {
                error = "event " + ev.path + ", parameter " + p.name + ": " + error;
                return false;
            }
            p.drives.push_back(std::move(d));
        }
        ev.parameters.push_back(std::move(p));
    }
    return true;
}

}  // namespace

// Type errors from value(), at() and get() throw json exceptions; the try block catches them so a
// field of the wrong type is an ordinary failure like any other.
bool loadBank(const std::string& path, BankData& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    // No exceptions leave this function: a malformed file is an ordinary failure.
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!j.is_object()) {
        error = "the top level is not an object";
        return false;
    }
    BankData bank;
    try {
        bank.name = j.value("bank", "");
        const std::string folder = folderOf(path);
        for (const auto& ej : listAt(j, "events")) {
            EventDef ev;
            if (!readEvent(ej, folder, ev, error))
                return false;
            bank.events.push_back(std::move(ev));
        }
        if (j.contains("buses"))
            for (const auto& [name, volume] : j.at("buses").items())
                bank.buses[name] = volume.get<float>();
        // -1 marks "not set"; System applies the master volume only when it is not negative.
        bank.masterVolume = j.value("master", -1.f);
        if (j.contains("strings"))
            bank.strings = j.at("strings").get<std::vector<std::string>>();
    } catch (const json::exception& e) {
        error = std::string("bad field: ") + e.what();
        return false;
    }
    out = std::move(bank);
    return true;
}

}  // namespace audio
