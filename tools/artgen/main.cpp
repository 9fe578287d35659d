// artgen: turns the pixel-art sources of content/art into sprite sheets with timing files (and lists
// the files it wrote, for the picture manifest), draws an overview (contact sheet) or the animation
// table of docs/content.md, and scales the icon drawings into the desktop's application icons.
#include "assets/VariantName.h"
#include "tools/artgen/ArtSource.h"
#include "tools/artgen/Atlas.h"
#include "tools/artgen/ContactSheet.h"
#include "tools/artgen/FrameBuilder.h"
#include "tools/artgen/Palette.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Output root for moon copies; it is also compared with spec.root to tell animations that already
// belong to the moon set.
const char* const MOON_ROOT = "im/game/moon";
// writeTable replaces everything from this marker through the end marker, and tableText emits both
// markers again, so the table can be regenerated any number of times.
const char* const TABLE_BEGIN = "<!-- animation table -->";
const char* const TABLE_END = "<!-- end of animation table -->";

const char* const USAGE =
    "usage: artgen --palette FILE (--out GAME_DIR [--list FILE] |\n"
    "              --contact-sheet OUT.png [--moon] [--only TEXT[,TEXT...]] [--kinds] [--gray] |\n"
    "              --table DOC.md |\n"
    "              --icons DIR --icon-name NAME) SOURCE...\n"
    "       artgen --atlas GAME_DIR [--page-size N]\n";

// The sizes of the desktop's application icons (the hicolor theme's usual set).
const int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};

// spec points into an ArtSource in main's `parsed` vector, which is sized once before any Built is
// made and never resized, so the pointer stays valid.
struct Built {
    const AnimSpec* spec;
    std::vector<Frame> frames;
};

bool writeFile(const fs::path& path, const std::string& text)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    // A failed open or write shows only in the stream state, so both are checked here after the
    // write.
    if (!out) {
        std::cerr << path.string() << ": cannot write\n";
        return false;
    }
    return true;
}

// Writes one animation (and its moon copy) below `gameDir` and adds the files to `written` (paths
// relative to `gameDir`). Variants share one timing file, so every variant must agree on it.
bool writeAnimation(const fs::path& gameDir, const Built& built, const Palette& palette,
                    std::map<std::string, std::string>& timings, std::vector<std::string>& written)
{
    const AnimSpec& spec = *built.spec;
    // Each animation goes to its own root uncoloured and, when it has a moon map, again to the
    // moon root through that map.
    std::vector<std::pair<std::string, std::string>> targets = {{spec.root, ""}};
    if (!spec.moonMap.empty())
        targets.emplace_back(MOON_ROOT, spec.moonMap);
    for (const auto& [root, mapName] : targets) {
        const fs::path stem = gameDir / root / spec.name;
        fs::create_directories(stem.parent_path());
        sf::Image sheet = renderSheet(built.frames, palette, mapName);
        // A picture's sheet holds only its first frame, and no timing file is written for it.
        if (spec.picture) {
            const std::vector<Frame> first(built.frames.begin(), built.frames.begin() + 1);
            sheet = renderSheet(first, palette, mapName);
        }
        if (!sheet.saveToFile(stem.string() + ".png"))
            return false;
        written.push_back(root + "/" + spec.name + ".png");
        if (spec.picture)
            continue;
        // timingStemFor lets several variant names share one timing file; timings is keyed by the
        // full path, so the same stem under the own root and the moon root are separate entries.
        const std::string timingFile = root + "/" + timingStemFor(spec.name) + ".txt";
        const std::string timingPath = (gameDir / timingFile).string();
        const std::string text = timingText(built.frames, spec.loop);
        const auto known = timings.find(timingPath);
        // Identical text from another variant simply rewrites the same file, while differing text
        // fails; written gets each timing file only once.
        if (known != timings.end() && known->second != text) {
            std::cerr << "anim " << spec.name << ": its timing differs from another variant sharing "
                      << timingPath << "\n";
            return false;
        }
        if (known == timings.end())
            written.push_back(timingFile);
        timings[timingPath] = text;
        if (!writeFile(timingPath, text))
            return false;
    }
    return true;
}

std::string tableText(const std::vector<Built>& all)
{
    std::ostringstream out;
    out << TABLE_BEGIN << "\n\n| animation | set | frame | frames | total s | loop |\n|---|---|---|---|---|---|\n";
    for (const Built& b : all) {
        double total = 0;
        for (const Frame& f : b.frames)
            total += f.duration;
        const AnimSpec& s = *b.spec;
        std::string set = s.root;
        if (set.rfind("im/game/", 0) == 0)
            set = set.substr(8);
        if (!s.moonMap.empty())
            set += " + moon (" + s.moonMap + ")";
        // Without std::fixed, setprecision(3) counts significant digits: a total of 12.345 s
        // prints as "12.3", and 2.4 prints as "2.4".
        out << "| " << s.name << " | " << set << " | " << s.width << "x" << s.height << " | "
            << (s.picture ? 1 : b.frames.size()) << " | " << std::setprecision(3) << total << " | "
            << (s.picture ? "picture" : s.loop ? "yes" : "no") << " |\n";
    }
    out << "\n" << TABLE_END;
    return out.str();
}

bool writeTable(const std::string& docPath, const std::vector<Built>& all)
{
    // An unreadable document reads as empty text, and the marker check below then reports it.
    std::ifstream in(docPath);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string doc = buffer.str();
    // Only the first occurrence of each marker counts; an end marker before the begin marker is
    // refused.
    const size_t begin = doc.find(TABLE_BEGIN), end = doc.find(TABLE_END);
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        std::cerr << docPath << ": needs the lines " << TABLE_BEGIN << " and " << TABLE_END << "\n";
        return false;
    }
    // The replaced length runs through the last character of the end marker.
    doc.replace(begin, end + std::strlen(TABLE_END) - begin, tableText(all));
    return writeFile(docPath, doc);
}

// True when `name` contains one of the comma-separated texts of `wanted`.
bool nameContainsAny(const std::string& name, const std::string& wanted)
{
    std::istringstream texts(wanted);
    std::string text;
    // Empty pieces, as in "a,,b" or a trailing comma, are skipped so they do not match every name.
    while (std::getline(texts, text, ','))
        if (!text.empty() && name.find(text) != std::string::npos)
            return true;
    return false;
}

// True for the square pictures drawn as application icons: "icon" and "icon_*".
bool isIconDrawing(const Built& built)
{
    const AnimSpec& spec = *built.spec;
    const std::string& name = spec.name;
    return spec.picture && spec.width == spec.height && (name == "icon" || name.rfind("icon_", 0) == 0);
}

// Writes DIR/SxS/apps/NAME.png for every icon size, each from the largest icon drawing whose side
// divides the size, scaled up by a whole number so that every pixel stays a sharp square.
bool writeIcons(const fs::path& dir, const std::string& name, const std::vector<Built>& all, const Palette& palette)
{
    for (const int size : ICON_SIZES) {
        const Built* best = nullptr;
        // Picks the widest icon drawing whose side divides the size: with drawings of 16 and 32
        // px, 48 uses 16 at scale 3, 64 uses 32 at scale 2, and 16 uses 16 at scale 1.
        for (const Built& built : all)
            if (isIconDrawing(built) && size % built.spec->width == 0 &&
                (!best || built.spec->width > best->spec->width))
                best = &built;
        if (!best) {
            std::cerr << "artgen: no icon drawing fits " << size << "x" << size
                      << " px; draw an icon picture whose side divides it\n";
            return false;
        }
        const std::vector<Frame> first(best->frames.begin(), best->frames.begin() + 1);
        const sf::Image drawing = renderSheet(first, palette, "");
        // Exact, because the chosen width divides the size.
        const unsigned scale = static_cast<unsigned>(size / best->spec->width);
        sf::Image icon;
        icon.create(static_cast<unsigned>(size), static_cast<unsigned>(size), sf::Color::Transparent);
        // Nearest-neighbour scaling: every output pixel copies drawing pixel (x / scale, y /
        // scale).
        for (unsigned y = 0; y < icon.getSize().y; ++y)
            for (unsigned x = 0; x < icon.getSize().x; ++x)
                icon.setPixel(x, y, drawing.getPixel(x / scale, y / scale));
        // For example DIR/48x48/apps/NAME.png.
        const fs::path file = dir / (std::to_string(size) + "x" + std::to_string(size)) / "apps" / (name + ".png");
        fs::create_directories(file.parent_path());
        if (!icon.saveToFile(file.string()))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Atlas pages are made from the pictures already written, after every generator ran.
    if (argc >= 3 && std::strcmp(argv[1], "--atlas") == 0) {
        int pageSize = ATLAS_PAGE_SIZE;
        // Three arguments keep the default page size, and five take the given one; any other
        // count, or a size that atoi reads as zero or less, prints the usage.
        if (argc == 5 && std::strcmp(argv[3], "--page-size") == 0)
            pageSize = std::atoi(argv[4]);
        else if (argc != 3)
            pageSize = 0;
        if (pageSize <= 0) {
            std::cerr << USAGE;
            return 2;
        }
        return packAtlases(argv[2], pageSize) ? 0 : 1;
    }
    std::string palettePath, outDir, listPath, contactPath, tablePath, only, iconDir, iconName;
    bool moonCopies = false, kinds = false, gray = false;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument as the option's value; a missing value makes the chain below
        // fail.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        // Value-taking options yield true only when their value is missing; every other argument
        // yields false and goes on to the checks below.
        if (arg == "--palette" ? !value(palettePath)
            : arg == "--out" ? !value(outDir)
            : arg == "--list" ? !value(listPath)
            : arg == "--contact-sheet" ? !value(contactPath)
            : arg == "--table" ? !value(tablePath)
            : arg == "--only" ? !value(only)
            : arg == "--icons" ? !value(iconDir)
            : arg == "--icon-name" ? !value(iconName)
            : false) {
            std::cerr << USAGE;
            return 2;
        }
        if (arg == "--moon")
            moonCopies = true;
        else if (arg == "--kinds")
            kinds = true;
        else if (arg == "--gray")
            gray = true;
        else if (arg.rfind("--", 0) == 0 && arg != "--palette" && arg != "--out" && arg != "--list" &&
                 arg != "--contact-sheet" && arg != "--table" && arg != "--only" && arg != "--icons" &&
                 arg != "--icon-name") {
            std::cerr << USAGE;
            return 2;
        } else if (arg.rfind("--", 0) != 0)
            sources.push_back(arg);
    }
    // Needs a palette, at least one source and at least one output mode; --list only makes sense
    // with --out, and --icons and --icon-name must come together.
    if (palettePath.empty() || sources.empty() ||
        (outDir.empty() && contactPath.empty() && tablePath.empty() && iconDir.empty()) ||
        (!listPath.empty() && outDir.empty()) || iconDir.empty() != iconName.empty()) {
        std::cerr << USAGE;
        return 2;
    }

    Palette palette;
    if (!palette.load(palettePath))
        return 1;

    // Sized up front so the AnimSpec pointers kept in Built stay valid while later sources are
    // parsed.
    std::vector<ArtSource> parsed(sources.size());
    std::vector<Built> all;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!parseArtSource(sources[i], parsed[i]))
            return 1;
        for (const AnimSpec& spec : parsed[i].anims) {
            // A moon map unknown to the palette is reported at the animation's source line before
            // any frames are built.
            if (!spec.moonMap.empty() && !palette.hasMap(spec.moonMap)) {
                std::cerr << sources[i] << ":" << spec.line << ": unknown recolour map " << spec.moonMap << "\n";
                return 1;
            }
            Built built{&spec, {}};
            if (!buildFrames(parsed[i], palette, spec, built.frames))
                return 1;
            all.push_back(std::move(built));
        }
    }

    // Files are written as each animation is processed, so a failure partway leaves the earlier
    // files on disk and writes no list.
    if (!outDir.empty()) {
        std::map<std::string, std::string> timings;
        std::vector<std::string> written;
        for (const Built& built : all)
            if (!writeAnimation(outDir, built, palette, timings, written))
                return 1;
        if (!listPath.empty()) {
            std::string list;
            for (const std::string& file : written)
                list += file + "\n";
            if (!writeFile(listPath, list))
                return 1;
        }
    }
    if (!contactPath.empty()) {
        std::vector<ContactRow> rows;
        for (const Built& built : all) {
            // With --moon, only animations that have a moon copy or already live in the moon root
            // are shown.
            if (moonCopies && built.spec->moonMap.empty() && built.spec->root != MOON_ROOT)
                continue;
            // The kinds sheet without --moon leaves out the moon set.
            if (kinds && !moonCopies && built.spec->root == MOON_ROOT)  // one set at a time
                continue;
            if (!only.empty() && !nameContainsAny(built.spec->name, only))
                continue;
            // Moon-root animations have an empty moonMap, so they are drawn uncoloured even with
            // --moon.
            const std::string mapName = moonCopies ? built.spec->moonMap : std::string();
            std::ostringstream label;
            label << built.spec->name << "  " << built.frames.size() << "f " << (built.spec->loop ? "loop" : "once");
            rows.push_back({label.str(), built.frames, mapName, built.spec->loop});
        }
        sf::Image sheet = kinds ? makeKindsSheet(rows, palette) : makeContactSheet(rows, palette);
        if (gray)
            makeGray(sheet);
        if (!sheet.saveToFile(contactPath))
            return 1;
    }
    // The modes run in this order, and the first failure exits with 1.
    if (!tablePath.empty() && !writeTable(tablePath, all))
        return 1;
    if (!iconDir.empty() && !writeIcons(iconDir, iconName, all, palette))
        return 1;
    return 0;
}
