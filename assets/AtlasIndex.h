#pragma once
// The index of one picture set's atlas: the pages (pictures holding many frames) and, for every
// frame of every sheet, the page and the rectangle it lies in. Header-only, so the content tool
// writes it and the game reads it with one definition of the format.
//
//   # comment
//   page quillbarrow-0.png 1024 900        (file beside the index, its width and height)
//   frame plant/acon_walk 0 1 1 24 24       (sheet name, page number, left top width height)
//
// A sheet's frames follow each other in frame order.
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

struct AtlasPageEntry {
    std::string file;  // beside the index
    int width = 0, height = 0;
};

struct AtlasFrameEntry {
    std::string sheet;  // the sheet's name below its set folder, without ".png"
    int page = 0;
    int left = 0, top = 0, width = 0, height = 0;
};

struct AtlasIndex {
    std::vector<AtlasPageEntry> pages;
    std::vector<AtlasFrameEntry> frames;
};

// Where a set's atlas lives below the game folder: im/atlas/SET.index and its pages.
inline std::string atlasFolder() { return "im/atlas/"; }
inline std::string atlasIndexPath(const std::string& set) { return atlasFolder() + set + ".index"; }

inline void writeAtlasIndex(std::ostream& out, const AtlasIndex& index)
{
    out << "# Where each frame lies on the atlas pages; written by artgen --atlas.\n";
    for (const AtlasPageEntry& page : index.pages)
        out << "page " << page.file << " " << page.width << " " << page.height << "\n";
    for (const AtlasFrameEntry& f : index.frames)
        out << "frame " << f.sheet << " " << f.page << " " << f.left << " " << f.top << " " << f.width << " "
            << f.height << "\n";
}

// Fills `index` from `in`. On a line that is not a page or a frame, or a frame outside its page,
// returns false with `error` naming the line.
inline bool readAtlasIndex(std::istream& in, AtlasIndex& index, std::string& error)
{
    index = {};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string word, rest;
        words >> word;
        bool good = false;
        if (word == "page") {
            AtlasPageEntry page;
            good = static_cast<bool>(words >> page.file >> page.width >> page.height) && !(words >> rest) &&
                   page.width > 0 && page.height > 0;
            if (good)
                index.pages.push_back(page);
        } else if (word == "frame") {
            AtlasFrameEntry f;
            good = static_cast<bool>(words >> f.sheet >> f.page >> f.left >> f.top >> f.width >> f.height) &&
                   !(words >> rest) && f.page >= 0 && static_cast<size_t>(f.page) < index.pages.size() &&
                   f.left >= 0 && f.top >= 0 && f.width > 0 && f.height > 0 &&
                   f.left + f.width <= index.pages[static_cast<size_t>(f.page)].width &&
                   f.top + f.height <= index.pages[static_cast<size_t>(f.page)].height;
            if (good)
                index.frames.push_back(f);
        }
        if (!good) {
            error = "line " + std::to_string(number) + " is neither a page nor a frame on a listed page";
            return false;
        }
    }
    return true;
}
