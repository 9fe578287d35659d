#pragma once
// Animation records and their loader: a sprite sheet (NAME.png, frames side by side) plus a timing
// file (NAME.txt, one duration per line and optionally "noloop") become a list of textured frames.
#include "assets/VariantName.h"

#include <SFML/Graphics/Texture.hpp>

#include <memory>
#include <string>
#include <vector>

struct AnimationFrame {
    // The texture the frame lies on (an atlas page, or a texture of its own for a sheet loaded by
    // itself), no smoothing; none without a window (making even an empty texture needs a display).
    const sf::Texture* texture = nullptr;
    sf::IntRect area;     // where on the texture (left and top; its size is `size`)
    sf::Vector2u size;    // the frame's size in pixels, which hit shapes are made from
    double duration = 0;  // seconds
};

struct Animation {
    bool loop = true;
    std::vector<AnimationFrame> frames;
    // The frames' own textures when the sheet was loaded by itself (atlas pages belong to the store).
    std::vector<std::unique_ptr<sf::Texture>> ownTextures;
};

// Reads a timing file: the durations in order and the loop flag. Reports on stderr as
// loadAnimation does and returns false when the file is missing, has a bad line or no duration.
bool readTiming(const std::string& timingPath, std::vector<double>& durations, bool& loop);

// Resets `record` and fills it from `name` (a path stem relative to the working directory, "/" as
// separator, no extension): the sheet NAME.png and the timing file timingStemFor(NAME) + ".txt".
// Returns true when the record holds at least one frame; on false the record is empty.
// Reports on stderr, one line naming the file: a missing timing file ("Couldn't load NAME.txt"),
// a timing line that is neither "noloop" nor a duration, a timing file with no durations, and a
// sheet narrower than its frame count; an unreadable sheet is reported by SFML.
// Without `textures` (a session without a window) the frames get their sizes and times only.
bool loadAnimation(Animation& record, const std::string& name, bool textures = true);

// Total display time of one pass, in seconds.
double totalDuration(const Animation& record);
