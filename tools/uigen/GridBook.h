#pragma once
// Reads the text grids of content/ui/: named blocks of character rows, turned into pictures
// through a palette of one character per colour.
#include "tools/uigen/Image.h"

#include <map>
#include <string>
#include <vector>

using Grid = std::vector<std::string>;

struct GridBook {
    std::map<std::string, Grid> grids;
    std::vector<std::string> order;  // names in file order
};

// Blocks start with a line "= name"; rows follow until the next block. Lines starting with
// "//" and empty lines are skipped. Returns false (with one line on stderr) when unreadable.
bool loadGridBook(const std::string& path, GridBook& book);

struct Palette {
    std::map<char, sf::Color> colours;  // '.' and ' ' are always transparent
};

// Lines "c RRGGBB name...": one character, its colour in hex, then free words.
bool loadPalette(const std::string& path, Palette& palette);

// Draws a grid; characters missing from the palette stop the tool with a message naming the grid.
Img gridImage(const Grid& grid, const Palette& palette, const std::string& name);
