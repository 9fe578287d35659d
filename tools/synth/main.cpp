// synth: turns the sound recipes of content/sound into sample files and writes the banks.
//   synth effect <recipe> <out.wav>      one sound effect
//   synth music <recipe> <out folder>    every stem of a piece
//   synth bank <source.json> <out.bank>  checks an event bank and writes it
//   synth strings <out.bank> <source.json>...   the strings bank: every event path
#include "audio/BankFormat.h"
#include "tools/synth/Recipes.h"

#include <SFML/Audio/OutputSoundFile.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

bool writeWav(const std::string& path, const std::vector<float>& samples, unsigned channels)
{
    std::vector<sf::Int16> pcm(samples.size());
    size_t clipped = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        float v = samples[i];
        if (std::fabs(v) > 1.f) {
            ++clipped;
            v = std::clamp(v, -1.f, 1.f);
        }
        pcm[i] = static_cast<sf::Int16>(std::lround(v * 32767.f));
    }
    if (clipped)
        std::cerr << "synth: " << path << " clips on " << clipped << " samples\n";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Written straight to the file: no OpenAL buffer, so no audio device is touched.
    sf::OutputSoundFile file;
    if (!file.openFromFile(path, 44100, channels))
        return false;
    file.write(pcm.data(), pcm.size());
    return true;
}

nlohmann::json readJson(const std::string& path, bool& ok)
{
    std::ifstream in(path);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    ok = in.good() || in.eof();
    ok = ok && !j.is_discarded();
    return j;
}

bool writeJson(const std::string& path, const nlohmann::json& j)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << j.dump(1) << '\n';
    return static_cast<bool>(out);
}

int fail(const std::string& message)
{
    std::cerr << "synth: " << message << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "effect") {
        synth::Rendered r;
        std::string error;
        if (!synth::renderEffect(args[1], r, error))
            return fail(error);
        return writeWav(args[2], r.samples, r.channels) ? 0 : fail("cannot write " + args[2]);
    }
    if (args.size() >= 3 && args[0] == "music") {
        std::vector<synth::Rendered> stems;
        std::string error;
        if (!synth::renderMusic(args[1], stems, error))
            return fail(error);
        for (const auto& s : stems)
            if (!writeWav(args[2] + "/" + s.name, s.samples, s.channels))
                return fail("cannot write " + s.name);
        return 0;
    }
    if (args.size() >= 3 && args[0] == "bank") {
        // The runtime's own reader checks the source, so a bank that builds is a bank that loads.
        audio::BankData data;
        std::string error;
        if (!audio::loadBank(args[1], data, error))
            return fail(args[1] + ": " + error);
        bool ok = false;
        const auto j = readJson(args[1], ok);
        return ok && writeJson(args[2], j) ? 0 : fail("cannot write " + args[2]);
    }
    if (args.size() >= 2 && args[0] == "strings") {
        nlohmann::json strings = nlohmann::json::array();
        for (size_t i = 2; i < args.size(); ++i) {
            audio::BankData data;
            std::string error;
            if (!audio::loadBank(args[i], data, error))
                return fail(args[i] + ": " + error);
            for (const auto& ev : data.events)
                strings.push_back(ev.path);
        }
        return writeJson(args[1], {{"bank", "Master Bank.strings"}, {"strings", strings}}) ? 0
                                                                                            : fail("cannot write " + args[1]);
    }
    std::cerr << "usage: synth effect <recipe> <out.wav> | music <recipe> <folder> | bank <source> <out> | "
                 "strings <out> <sources...>\n";
    return 2;
}
