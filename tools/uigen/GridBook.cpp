// Text grid and palette readers for the interface picture generator.
#include "tools/uigen/GridBook.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {
// Strips trailing CR, spaces and tabs, so files with CRLF endings or stray trailing blanks give
// the same rows and widths.
std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}
}  // namespace

// Grids are added to book without clearing it, so a name already present, from this file or an
// earlier load, is reported as a duplicate.
bool loadGridBook(const std::string& path, GridBook& book) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "uigen: cannot read " << path << "\n";
        return false;
    }
    std::string line, current;
    while (std::getline(in, line)) {
        line = trimRight(line);
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        if (line.rfind("= ", 0) == 0) {
            current = line.substr(2);
            if (book.grids.count(current)) {
                std::cerr << "uigen: " << path << ": block " << current << " appears twice\n";
                return false;
            }
            // Creating the entry here keeps a block with no rows as an empty grid instead of
            // leaving it out.
            book.grids[current];
            book.order.push_back(current);
            continue;
        }
        if (current.empty()) {
            std::cerr << "uigen: " << path << ": rows before the first block\n";
            return false;
        }
        book.grids[current].push_back(line);
    }
    return true;
}

bool loadPalette(const std::string& path, Palette& palette) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "uigen: cannot read " << path << "\n";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        line = trimRight(line);
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        // A line needs a colour character, a space and six hex digits.
        if (line.size() < 8 || line[1] != ' ') {
            std::cerr << "uigen: " << path << ": bad palette line: " << line << "\n";
            return false;
        }
        // Bits 16–23 become red, 8–15 green and 0–7 blue; alpha stays at sf::Color's default of
        // 255, and a character listed again overwrites its earlier colour.
        unsigned long rgb = std::strtoul(line.substr(2, 6).c_str(), nullptr, 16);
        palette.colours[line[0]] = sf::Color(static_cast<sf::Uint8>(rgb >> 16),
                                             static_cast<sf::Uint8>(rgb >> 8), static_cast<sf::Uint8>(rgb));
    }
    return true;
}

Img gridImage(const Grid& grid, const Palette& palette, const std::string& name) {
    // The picture is as wide as the longest row; pixels beyond a shorter row's end are left as
    // blank made them.
    size_t w = 0;
    for (const std::string& row : grid) w = std::max(w, row.size());
    Img img = blank(static_cast<int>(w), static_cast<int>(grid.size()));
    for (size_t y = 0; y < grid.size(); ++y)
        for (size_t x = 0; x < grid[y].size(); ++x) {
            char ch = grid[y][x];
            // '.' and ' ' are skipped before the palette lookup, so a palette entry for either has
            // no effect.
            if (ch == '.' || ch == ' ') continue;
            auto it = palette.colours.find(ch);
            if (it == palette.colours.end()) {
                std::cerr << "uigen: grid " << name << " uses '" << ch << "', which the palette lacks\n";
                // Exits the whole process with status 1 instead of returning, so callers never
                // receive a partly drawn grid.
                std::exit(1);
            }
            put(img, static_cast<int>(x), static_cast<int>(y), it->second);
        }
    return img;
}
