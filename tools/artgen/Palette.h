#pragma once
// The shared pixel-art palette: one character per colour, plus named recolour maps (the moon set).
#include <SFML/Graphics/Color.hpp>

#include <array>
#include <map>
#include <string>

class Palette {
public:
    static constexpr char TRANSPARENT_KEY = '.';

    // Reads "KEY RRGGBB[/ALPHA] name..." lines and "map NAME a>b c>d ..." lines; '#' starts a
    // comment line. On a problem prints "path:line: message" to stderr and returns false.
    bool load(const std::string& path);

    bool knows(char key) const { return key == TRANSPARENT_KEY || known[index(key)]; }
    bool hasMap(const std::string& name) const { return maps.count(name) != 0; }
    // The colour of `key`, after the recolour map `mapName` when it is not empty.
    sf::Color colour(char key, const std::string& mapName = {}) const;
    size_t size() const;

private:
    static size_t index(char key) { return static_cast<unsigned char>(key); }

    std::array<sf::Color, 256> colours{};
    std::array<bool, 256> known{};
    std::map<std::string, std::array<char, 256>> maps;
};
