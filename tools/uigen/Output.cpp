// Picture and animation writer of the interface generator.
#include "tools/uigen/Output.h"

#include "assets/VariantName.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

// Both the frame sheets and their timing files are written under this folder.
const char* const PICTURE_SET = "im/game/quillbarrow/";

namespace fs = std::filesystem;

// Directories that already exist are fine; any other failure ends the run with status 1.
static void makeParent(const fs::path& p) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    if (ec) {
        std::cerr << "uigen: cannot create " << p.parent_path().string() << ": " << ec.message() << "\n";
        std::exit(1);
    }
}

// Paths keep the order of their first write, and a repeat is dropped after a linear search.
void Output::remember(const std::string& path) const {
    if (std::find(written_.begin(), written_.end(), path) == written_.end()) written_.push_back(path);
}

void Output::picture(const std::string& path, const Img& img) const {
    fs::path p = fs::path(root_) / path;
    makeParent(p);
    if (!img.saveToFile(p.string())) {
        std::cerr << "uigen: cannot write " << p.string() << "\n";
        std::exit(1);
    }
    remember(path);
}

// Binary mode keeps each "\n" in the body unchanged on every platform.
void Output::text(const std::string& path, const std::string& body) const {
    fs::path p = fs::path(root_) / path;
    makeParent(p);
    std::ofstream out(p, std::ios::binary);
    out << body;
    if (!out) {
        std::cerr << "uigen: cannot write " << p.string() << "\n";
        std::exit(1);
    }
    remember(path);
}

// The body holds one time per line, plus a "noloop" line when not looping. For example, times
// {1.4, 0.07} with looping give "1.4\n0.07\n". The sheet is written before the timing file.
void Output::anim(const std::string& name, const std::vector<Img>& frames, const std::vector<float>& times,
                  bool loop) const {
    // Mismatched counts or an empty animation end the run rather than writing an unusable sheet.
    if (frames.size() != times.size() || frames.empty()) {
        std::cerr << "uigen: animation " << name << " has " << frames.size() << " frames and "
                  << times.size() << " times\n";
        std::exit(1);
    }
    std::ostringstream body;
    for (float t : times) body << t << "\n";
    if (!loop) body << "noloop\n";
    const std::string timingPath = std::string(PICTURE_SET) + timingStemFor(name) + ".txt";
    // timings_ remembers each timing path's body, so variants whose names map to the same timing
    // stem must have identical times and loop flag, or the run stops.
    const auto known = timings_.find(timingPath);
    if (known != timings_.end() && known->second != body.str()) {
        std::cerr << "uigen: animation " << name << ": its timing differs from another variant sharing "
                  << timingPath << "\n";
        std::exit(1);
    }
    timings_[timingPath] = body.str();
    picture(std::string(PICTURE_SET) + name + ".png", sheet(frames));
    text(timingPath, body.str());
}
