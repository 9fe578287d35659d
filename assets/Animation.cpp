/*
 * Turns a timing file and a sprite sheet with its frames side by side into an Animation.
 * readTiming yields the durations in order and the loop flag. loadAnimation uses the number of
 * durations as the frame count, cuts the sheet into that many equal-width slices and, with
 * textures, uploads each slice as its own unsmoothed texture owned by the record. totalDuration
 * sums a record's frame times in seconds.
 */
#include "assets/Animation.h"

#include <SFML/Graphics/Image.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

const char* const NO_LOOP = "noloop";

// One duration in the syntax of strtof: leading blanks allowed, text after the number ignored.
// Values out of float range, NaN and negative times are not durations.
bool parseDuration(const std::string& line, float& out)
{
    const char* begin = line.c_str();
    char* end = nullptr;
    // Cleared first so that an ERANGE left by an earlier call is not read as this call's overflow.
    errno = 0;
    const float value = std::strtof(begin, &end);
    // When end equals begin, strtof consumed nothing, so an empty or blank line is refused here
    // rather than read as zero.
    if (end == begin || errno == ERANGE)
        return false;
    if (std::isnan(value) || value < 0.f)
        return false;
    out = value;
    return true;
}

}  // namespace

double totalDuration(const Animation& record)
{
    double total = 0;
    for (const AnimationFrame& frame : record.frames)
        total += frame.duration;
    return total;
}

bool readTiming(const std::string& timingPath, std::vector<double>& durations, bool& loop)
{
    // Both outputs are reset first so that nothing from the caller's earlier use of them survives
    // into this read.
    loop = true;
    durations.clear();
    std::ifstream timing(timingPath);
    if (!timing) {
        std::cerr << "Couldn't load " << timingPath << "\n";
        return false;
    }
    std::string line;
    for (size_t lineNumber = 1; std::getline(timing, line); ++lineNumber) {
        // Files written on Windows keep their carriage returns on this platform; drop them here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The marker may stand on any line and adds no frame; "0.1", "noloop", "0.2" gives two
        // frames that play once.
        if (line == NO_LOOP) {
            loop = false;
            continue;
        }
        float seconds = 0.f;
        if (!parseDuration(line, seconds)) {
            std::cerr << "Refused " << timingPath << ": line " << lineNumber
                      << " is neither a duration nor \"noloop\"\n";
            return false;
        }
        durations.push_back(seconds);
    }
    // A file holding only "noloop", or nothing at all, has no frames to cut the sheet into.
    if (durations.empty()) {
        std::cerr << "Refused " << timingPath << ": it holds no frame durations\n";
        return false;
    }
    return true;
}

bool loadAnimation(Animation& record, const std::string& name, bool textures)
{
    record.loop = true;
    record.frames.clear();
    record.ownTextures.clear();

    bool loop = true;
    std::vector<double> durations;
    if (!readTiming(timingStemFor(name) + ".txt", durations, loop))
        return false;

    sf::Image sheet;
    if (!sheet.loadFromFile(name + ".png"))
        return false;

    const unsigned count = static_cast<unsigned>(durations.size());
    const sf::Vector2u size = sheet.getSize();
    // Every frame needs at least one pixel column, or the integer division below would give
    // zero-width frames.
    if (size.x < count) {
        std::cerr << "Refused " << name << ".png: " << size.x << " px wide, narrower than its "
                  << count << " frames\n";
        return false;
    }

    // Integer division drops the remainder: a sheet 100 px wide with 3 durations gives 33 px
    // frames, and its rightmost column is never shown.
    const int frameWidth = static_cast<int>(size.x / count);
    const int frameHeight = static_cast<int>(size.y);
    record.frames.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        record.frames.emplace_back();
        AnimationFrame& frame = record.frames.back();
        frame.duration = durations[i];
        frame.size = sf::Vector2u(static_cast<unsigned>(frameWidth), static_cast<unsigned>(frameHeight));
        // The area starts at the origin because each frame gets a texture of its own, already cut
        // to its slice by the rectangle built below.
        frame.area = sf::IntRect(0, 0, frameWidth, frameHeight);
        if (!textures)
            continue;
        const sf::IntRect area(frameWidth * static_cast<int>(i), 0, frameWidth, frameHeight);
        auto texture = std::make_unique<sf::Texture>();
        if (!texture->loadFromImage(sheet, area)) {
            record.frames.clear();  // a record with missing frames would play wrongly; SFML said why
            record.ownTextures.clear();
            return false;
        }
        texture->setSmooth(false);
        frame.texture = texture.get();
        record.ownTextures.push_back(std::move(texture));
    }
    record.loop = loop;
    // The frame count is at least one by this point, because readTiming refuses a file without
    // durations.
    return !record.frames.empty();
}
