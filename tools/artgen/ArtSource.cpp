/*
 * Reads an art source text file line by line into `out`: named key grids and the animation specs
 * that use them. The root, moon, size, ground, anchor and time statements set running values, and
 * each anim copies them when it is declared. A grid statement makes the following lines its rows
 * until a blank line, and f/seq lines attach to the most recent anim. Order matters: size comes
 * before ground and before the first anim, and frame lines come after an anim. The first error
 * prints "path:line: message" and returns false, leaving whatever was already parsed in `out`.
 */
#include "tools/artgen/ArtSource.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Output folder for anims until a root statement replaces it.
const char* const DEFAULT_ROOT = "im/game/quillbarrow";
const double DEFAULT_FRAME_TIME = 0.1;
const int MAX_FRAME_SIDE = 1024;
const int MAX_SEQUENCE = 64;

// Treats a carriage return as space, so files with CRLF endings give the same lines; a line of
// blanks only gives an empty string.
std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// getline drops a final empty field, so one is added back: "a:" gives {"a", ""}, while empty text
// gives no parts.
std::vector<std::string> split(const std::string& text, char by)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by))
        parts.push_back(part);
    if (!text.empty() && text.back() == by)
        parts.emplace_back();
    return parts;
}

// "name=a:b" gives name "name" and args {"a", "b"}; a word without '=' is all name with no args.
Op parseOp(const std::string& word)
{
    Op op;
    const size_t eq = word.find('=');
    op.name = word.substr(0, eq);
    if (eq != std::string::npos)
        op.args = split(word.substr(eq + 1), ':');
    return op;
}

}  // namespace

bool parseArtSource(const std::string& path, ArtSource& out)
{
    std::ifstream in(path);
    if (!in) {
        std::cerr << path << ": cannot open\n";
        return false;
    }
    out.path = path;

    std::string root = DEFAULT_ROOT, moonMap;
    int width = 0, height = 0;
    Anchor anchor = Anchor::Ground;
    int ground = 0;
    double time = DEFAULT_FRAME_TIME;
    Grid* grid = nullptr;  // the grid whose rows are being read
    // Set to null by a grid statement, so frame lines after a grid block fail until a new anim.
    AnimSpec* anim = nullptr;

    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        auto fail = [&](const std::string& why) {
            std::cerr << path << ":" << number << ": " << why << "\n";
            return false;
        };
        const std::string line = trim(raw);
        // While a grid is open every line is a row, even one starting with '#'; only a blank line
        // closes it.
        if (grid) {
            if (line.empty()) {
                grid = nullptr;
                continue;
            }
            // The first row fixes the width; a grid closed at once stays 0 by 0.
            if (grid->width == 0)
                grid->width = static_cast<int>(line.size());
            if (static_cast<int>(line.size()) != grid->width)
                return fail("grid rows must all be " + std::to_string(grid->width) + " wide");
            grid->keys += line;
            ++grid->height;
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;

        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "root") {
            if (!(words >> root))
                return fail("root needs a folder");
        } else if (keyword == "moon") {
            if (!(words >> moonMap))
                return fail("moon needs a recolour map name, or - for none");
            if (moonMap == "-")
                moonMap.clear();
        } else if (keyword == "size") {
            if (!(words >> width >> height) || width <= 0 || height <= 0 || width > MAX_FRAME_SIDE ||
                height > MAX_FRAME_SIDE)
                return fail("size needs a width and a height of 1 to 1024");
            // The old ground offset may not fit the new height, so it is reset.
            ground = 0;
        } else if (keyword == "ground") {
            // The offset must lie strictly inside half the height: a height of 10 allows -4 to 4.
            if (!(words >> ground) || height == 0 || ground <= -height / 2 || ground >= height / 2)
                return fail("ground needs a row offset inside the frame, after size");
        } else if (keyword == "anchor") {
            std::string which;
            words >> which;
            if (which == "ground")
                anchor = Anchor::Ground;
            else if (which == "centre")
                anchor = Anchor::Centre;
            else
                return fail("anchor is ground or centre");
        } else if (keyword == "time") {
            if (!(words >> time) || time < 0)
                return fail("time needs a duration in seconds");
        } else if (keyword == "grid") {
            std::string name;
            if (!(words >> name))
                return fail("grid needs a name");
            if (out.grids.count(name))
                return fail("grid defined twice: " + name);
            // Map elements keep their address, so this pointer stays valid while later grids are
            // inserted.
            grid = &out.grids[name];
            anim = nullptr;
        } else if (keyword == "anim") {
            AnimSpec spec;
            if (!(words >> spec.name))
                return fail("anim needs a name");
            if (width == 0)
                return fail("give a size before the first anim");
            std::string flag;
            while (words >> flag) {
                if (flag == "noloop")
                    spec.loop = false;
                else if (flag == "picture")
                    spec.picture = true;
                else
                    return fail("unknown anim flag " + flag);
            }
            // The same name may be reused under a different root.
            for (const AnimSpec& other : out.anims)
                if (other.name == spec.name && other.root == root)
                    return fail("anim defined twice: " + spec.name);
            // The anim keeps the settings as they are now; later statements change only later
            // anims.
            spec.width = width;
            spec.height = height;
            spec.anchor = anchor;
            spec.ground = ground;
            spec.time = time;
            spec.root = root;
            spec.moonMap = moonMap;
            spec.line = number;
            out.anims.push_back(spec);
            // Taken again after each push_back, so it points into the vector as it now stands.
            anim = &out.anims.back();
        } else if (keyword == "f" || keyword == "seq") {
            if (!anim)
                return fail("frame line outside an anim");
            FrameLine frame;
            frame.line = number;
            // A seq count comes before the grid name, e.g. "seq 4 walk".
            if (keyword == "seq" && (!(words >> frame.count) || frame.count < 1 || frame.count > MAX_SEQUENCE))
                return fail("seq needs a frame count of 1 to 64");
            if (!(words >> frame.grid))
                return fail("a frame line needs a grid name or -");
            std::string word;
            while (words >> word)
                frame.ops.push_back(parseOp(word));
            anim->frames.push_back(frame);
        } else {
            return fail("unknown statement " + keyword);
        }
    }
    // Checked only after the whole file is read, and reported at the anim's own line.
    for (const AnimSpec& spec : out.anims) {
        if (spec.frames.empty()) {
            std::cerr << path << ":" << spec.line << ": anim " << spec.name << " has no frames\n";
            return false;
        }
    }
    return true;
}
