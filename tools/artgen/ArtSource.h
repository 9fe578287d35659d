#pragma once
// A parsed art source (content/art/*.art): key-frame grids and the animations built from them.
// The format is described in docs/content.md.
#include <map>
#include <string>
#include <vector>

struct Grid {
    int width = 0, height = 0;
    std::string keys;  // row by row, Palette::TRANSPARENT_KEY where empty
    char at(int x, int y) const { return keys[static_cast<size_t>(y * width + x)]; }
};

// One argument list of an operation: "name=a:b:c"; each argument may be a range "from..to".
struct Op {
    std::string name;
    std::vector<std::string> args;
};

// A frame line: `f GRID ops` (one frame) or `seq N GRID ops` (N frames, ranges interpolated).
struct FrameLine {
    int count = 1;
    std::string grid;  // "-" for an empty canvas
    std::vector<Op> ops;
    int line = 0;
};

enum class Anchor { Ground, Centre };

struct AnimSpec {
    std::string name;
    bool loop = true;
    bool picture = false;  // a single picture without timing file
    int width = 0, height = 0;
    Anchor anchor = Anchor::Ground;
    int ground = 0;  // rows below the frame centre at which the ground line lies
    double time = 0.1;
    std::string root;     // output folder below the game folder
    std::string moonMap;  // when set, a recoloured copy also goes into the moon set
    std::vector<FrameLine> frames;
    int line = 0;
};

struct ArtSource {
    std::string path;
    std::map<std::string, Grid> grids;
    std::vector<AnimSpec> anims;
};

// Parses `path`; on an error prints "path:line: message" to stderr and returns false.
bool parseArtSource(const std::string& path, ArtSource& out);
