/*
 * Palette parses a text file line by line into three tables indexed by a key character's unsigned
 * value: a colour per key, a flag marking which keys are defined, and named recolour maps that
 * send every key to another key. colour() applies the named map first, then returns transparent
 * for the transparent key and the stored colour otherwise. Map entries are checked with knows()
 * while their line is parsed, so a map line can only use colours defined on earlier lines.
 */
#include "tools/artgen/Palette.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

const size_t HEX_DIGITS = 6;

bool parseHex(const std::string& text, sf::Color& out)
{
    // With no slash, substr(0, npos) takes the whole text as the RGB part.
    const size_t slash = text.find('/');
    const std::string rgb = text.substr(0, slash);
    if (rgb.size() != HEX_DIGITS || rgb.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    // For example "ff8000" gives 0xff8000, split into (255, 128, 0); alpha stays at the
    // constructor's 255 unless a "/ALPHA" part follows.
    const unsigned long value = std::stoul(rgb, nullptr, 16);
    out = sf::Color((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
    if (slash != std::string::npos) {
        const std::string alpha = text.substr(slash + 1);
        // At most three digits keeps stoi far from overflow, and the check below rejects 256 to
        // 999.
        if (alpha.empty() || alpha.size() > 3 || alpha.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const int a = std::stoi(alpha);
        if (a > 255)
            return false;
        out.a = static_cast<sf::Uint8>(a);
    }
    return true;
}

}  // namespace

bool Palette::load(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        std::cerr << path << ": cannot open the palette\n";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string first;
        // A blank or all-space line fails the extraction and is skipped, so first[0] is only read
        // when first is non-empty.
        if (!(words >> first) || first[0] == '#')
            continue;
        auto fail = [&](const std::string& why) {
            std::cerr << path << ":" << number << ": " << why << "\n";
            return false;
        };
        if (first == "map") {
            std::string name, pair;
            if (!(words >> name))
                return fail("a map needs a name");
            // Starts as the identity, so keys a map does not list keep their own colour.
            std::array<char, 256> map{};
            for (size_t i = 0; i < map.size(); ++i)
                map[i] = static_cast<char>(i);
            while (words >> pair) {
                if (pair.size() != 3 || pair[1] != '>' || !knows(pair[0]) || !knows(pair[2]))
                    return fail("map entries are KEY>KEY with known keys: " + pair);
                // A later entry for the same source key overrides an earlier one.
                map[index(pair[0])] = pair[2];
            }
            // A second map with the same name replaces the first without an error.
            maps[name] = map;
            continue;
        }
        std::string hex;
        // Words after the colour are read as a name and ignored.
        if (first.size() != 1 || first[0] == TRANSPARENT_KEY || !(words >> hex))
            return fail("expected KEY RRGGBB[/ALPHA] name");
        sf::Color colour;
        if (!parseHex(hex, colour))
            return fail("bad colour " + hex);
        if (known[index(first[0])])
            return fail(std::string("key defined twice: ") + first);
        colours[index(first[0])] = colour;
        known[index(first[0])] = true;
    }
    return true;
}

sf::Color Palette::colour(char key, const std::string& mapName) const
{
    if (!mapName.empty()) {
        const auto map = maps.find(mapName);
        // An unknown map name leaves the key unchanged.
        if (map != maps.end())
            key = map->second[index(key)];
    }
    if (key == TRANSPARENT_KEY)
        return sf::Color::Transparent;
    return colours[index(key)];
}

size_t Palette::size() const
{
    size_t count = 0;
    // Counts only defined keys; the transparent key is never stored, so it is not counted.
    for (bool k : known)
        count += k ? 1 : 0;
    return count;
}
