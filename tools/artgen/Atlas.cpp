#include "tools/artgen/Atlas.h"

#include "assets/AtlasIndex.h"
#include "assets/VariantName.h"

#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const MANIFEST = "im/manifest.txt";
const char* const SET_ROOT = "im/game/";
const char* const SKIP_MARK = "nofile";  // sky pictures and the fallback are not animations

// Each frame is surrounded by a copy of its own edge pixels, so a sample that strays past the
// edge (a turned sprite's last column) reads what a texture of its own would have clamped to.
constexpr int BORDER = 1;

struct Cut {
    std::string sheet;
    const sf::Image* image;
    sf::IntRect area;  // on the sheet
};

// The top edge of what is packed so far, as runs of equal height from the left of the page.
class Skyline {
public:
    explicit Skyline(int pageSize) : size(pageSize), runs{{0, 0, pageSize}} {}

    // Finds the lowest place (then the leftmost) for a w x h box and takes it; false when none is left.
    bool place(int w, int h, sf::Vector2i& at)
    {
        int bestTop = size + 1;
        size_t best = runs.size();
        for (size_t i = 0; i < runs.size(); ++i) {
            const int x = runs[i].x;
            if (x + w > size)
                break;
            int top = 0;
            for (size_t j = i; j < runs.size() && runs[j].x < x + w; ++j)
                top = std::max(top, runs[j].y);
            if (top + h <= size && top < bestTop) {
                bestTop = top;
                best = i;
            }
        }
        if (best == runs.size())
            return false;
        at = {runs[best].x, bestTop};
        // The box's top becomes one run; runs it covers go, a run it half covers is cut.
        const int right = at.x + w;
        std::vector<Run> next(runs.begin(), runs.begin() + static_cast<long>(best));
        next.push_back({at.x, bestTop + h, w});
        for (size_t j = best; j < runs.size(); ++j) {
            const int end = runs[j].x + runs[j].width;
            if (end <= right)
                continue;
            const int from = std::max(runs[j].x, right);
            next.push_back({from, runs[j].y, end - from});
        }
        runs = std::move(next);
        return true;
    }

private:
    struct Run {
        int x, y, width;
    };
    int size;
    std::vector<Run> runs;
};

// Frames of the sheet: as many as its timing file has durations, cut as the game cuts them.
int frameCount(const fs::path& timingFile)
{
    std::ifstream timing(timingFile);
    int count = 0;
    std::string line;
    while (std::getline(timing, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line != "noloop")
            ++count;
    }
    return count;
}

// Copies `cut` to (x, y) of `page` with its border of repeated edge pixels around it.
void blitWithBorder(sf::Image& page, const Cut& cut, int x, int y)
{
    const sf::IntRect& a = cut.area;
    for (int dy = -BORDER; dy < a.height + BORDER; ++dy)
        for (int dx = -BORDER; dx < a.width + BORDER; ++dx) {
            const int sx = a.left + std::clamp(dx, 0, a.width - 1);
            const int sy = a.top + std::clamp(dy, 0, a.height - 1);
            page.setPixel(static_cast<unsigned>(x + dx), static_cast<unsigned>(y + dy),
                          cut.image->getPixel(static_cast<unsigned>(sx), static_cast<unsigned>(sy)));
        }
}

bool packSet(const fs::path& gameDir, const std::string& set, const std::vector<std::string>& sheets, int pageSize)
{
    const std::string base = SET_ROOT + set + "/";
    std::vector<sf::Image> images(sheets.size());
    std::vector<Cut> cuts;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string stem = sheets[i].substr(0, sheets[i].size() - 4);
        const int count = frameCount(gameDir / (timingStemFor(stem) + ".txt"));
        if (count == 0 || !images[i].loadFromFile((gameDir / sheets[i]).string()))
            continue;  // the game reports such a sheet when it looks for it
        const sf::Vector2u size = images[i].getSize();
        const int width = static_cast<int>(size.x) / count, height = static_cast<int>(size.y);
        if (width == 0)
            continue;
        if (width + 2 * BORDER > pageSize || height + 2 * BORDER > pageSize) {
            std::cerr << "artgen: " << sheets[i] << ": a frame of " << width << "x" << height
                      << " px does not fit an atlas page of " << pageSize << "x" << pageSize
                      << " px; cut it into smaller frames\n";
            return false;
        }
        for (int f = 0; f < count; ++f)
            cuts.push_back({stem.substr(base.size()), &images[i], sf::IntRect(f * width, 0, width, height)});
    }

    // Tallest frames first, each where it ends lowest on the page's skyline (then leftmost); equal
    // frames keep the manifest's order, so a build is repeatable.
    std::vector<size_t> order(cuts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (cuts[a].area.height != cuts[b].area.height)
            return cuts[a].area.height > cuts[b].area.height;
        return cuts[a].area.width > cuts[b].area.width;
    });
    AtlasIndex index;
    index.frames.resize(cuts.size());
    std::vector<sf::Vector2i> pageUsed;
    std::vector<Skyline> skylines;
    for (const size_t i : order) {
        const int w = cuts[i].area.width + 2 * BORDER, h = cuts[i].area.height + 2 * BORDER;
        sf::Vector2i at;
        if (skylines.empty() || !skylines.back().place(w, h, at)) {
            skylines.emplace_back(pageSize);
            pageUsed.emplace_back(0, 0);
            skylines.back().place(w, h, at);  // fits: checked against the page size above
        }
        sf::Vector2i& used = pageUsed.back();
        used = {std::max(used.x, at.x + w), std::max(used.y, at.y + h)};
        index.frames[i] = {cuts[i].sheet, static_cast<int>(pageUsed.size()) - 1, at.x + BORDER, at.y + BORDER,
                           cuts[i].area.width, cuts[i].area.height};
    }

    std::vector<sf::Image> pages(pageUsed.size());
    for (size_t p = 0; p < pages.size(); ++p) {
        pages[p].create(static_cast<unsigned>(pageUsed[p].x), static_cast<unsigned>(pageUsed[p].y), sf::Color::Transparent);
        index.pages.push_back({set + "-" + std::to_string(p) + ".png", pageUsed[p].x, pageUsed[p].y});
    }
    for (size_t i = 0; i < cuts.size(); ++i) {
        const AtlasFrameEntry& at = index.frames[i];
        blitWithBorder(pages[static_cast<size_t>(at.page)], cuts[i], at.left, at.top);
    }
    const fs::path folder = gameDir / atlasFolder();
    for (size_t p = 0; p < pages.size(); ++p)
        if (!pages[p].saveToFile((folder / index.pages[p].file).string()))
            return false;
    std::ofstream out(gameDir / atlasIndexPath(set), std::ios::binary);
    writeAtlasIndex(out, index);
    if (!out) {
        std::cerr << "artgen: " << (gameDir / atlasIndexPath(set)).string() << ": cannot write\n";
        return false;
    }
    return true;
}

}  // namespace

bool packAtlases(const fs::path& gameDir, int pageSize)
{
    std::ifstream manifest(gameDir / MANIFEST);
    if (!manifest) {
        std::cerr << "artgen: " << (gameDir / MANIFEST).string() << ": cannot read the picture manifest\n";
        return false;
    }
    std::map<std::string, std::vector<std::string>> sheetsOfSet;
    std::string line;
    while (std::getline(manifest, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(SET_ROOT, 0) != 0 || line.find(SKIP_MARK) != std::string::npos || line.size() < 4 ||
            line.compare(line.size() - 4, 4, ".png") != 0)
            continue;
        const size_t setEnd = line.find('/', std::string(SET_ROOT).size());
        if (setEnd == std::string::npos)
            continue;
        sheetsOfSet[line.substr(std::string(SET_ROOT).size(), setEnd - std::string(SET_ROOT).size())].push_back(line);
    }

    const fs::path folder = gameDir / atlasFolder();
    std::error_code ignored;
    fs::remove_all(folder, ignored);  // pages of a set that shrank must not linger
    fs::create_directories(folder);
    for (const auto& [set, sheets] : sheetsOfSet)
        if (!packSet(gameDir, set, sheets, pageSize))
            return false;
    return true;
}
