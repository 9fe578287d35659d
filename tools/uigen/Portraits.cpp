// Creature portraits of the nursery: a framed night-sky card with a strip of planet, and the
// creature posed from its own sprite sheet, so the bestiary teaches the shapes met in play.
#include "tools/uigen/Portraits.h"

#include "tools/uigen/Colours.h"
#include "tools/uigen/Output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {
constexpr int CARD = 64;
constexpr int GROUND_Y = 53;      // top row of the planet strip at the card's middle
constexpr int FLOAT_MIDDLE_Y = 30;  // floating creatures hang centred about this row
constexpr int ROOM_W = 56, ROOM_H = 46;  // the most a posed sprite may cover
constexpr int MAX_ZOOM = 3;

// Which frame of which sheet shows each creature best. Standing creatures stand on the strip;
// floating ones hang in the sky.
struct Pose {
    const char* name;
    const char* sheet;
    int frame;
    bool floats;
};
const Pose POSES[] = {
    {"acon", "plant/acon_idle", 0, false},     {"scrub", "plant/scrub_idle", 0, false},
    {"bulb", "plant/bulb_walk", 0, false},     {"polyle", "plant/polyle_idle", 0, false},
    {"temper", "plant/temper_spin", 0, true},  {"plume", "plant/plume_float", 0, true},
    {"peash", "plant/peash_idle", 0, false},   {"boss", "plant/boss/headcase_big_open_idle", 0, true},
    {"locked", "plant/acon_idle", 0, false},
};

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "uigen: " << what << "; build the world art (artgen) into the game folder first\n";
    std::exit(1);
}

// One frame of a sprite sheet written by the world art: NAME.png holds the frames side by side,
// NAME.txt one line per frame (and "noloop").
Img spriteFrame(const std::string& gameDir, const std::string& sheetName, int index) {
    const std::string stem = gameDir + "/" + PICTURE_SET + sheetName;
    Img sheet;
    // Checked first: SFML would add a line of its own for a missing file.
    if (!std::filesystem::exists(stem + ".png") || !sheet.loadFromFile(stem + ".png")) fail("cannot read the sprite sheet " + stem + ".png");
    std::ifstream timing(stem + ".txt");
    int frames = 0;
    for (std::string line; std::getline(timing, line);)
        if (!line.empty() && line != "noloop") ++frames;
    if (frames <= index || width(sheet) % frames != 0) fail("no frame " + std::to_string(index) + " in " + stem + ".txt");
    const int w = width(sheet) / frames;
    Img frame = blank(w, height(sheet));
    frame.copy(sheet, 0, 0, sf::IntRect(index * w, 0, w, height(sheet)));
    return frame;
}

// The smallest rectangle holding every visible pixel.
sf::IntRect visibleBounds(const Img& img) {
    int x0 = width(img), y0 = height(img), x1 = -1, y1 = -1;
    for (int y = 0; y < height(img); ++y)
        for (int x = 0; x < width(img); ++x)
            if (opaque(img, x, y)) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    return x1 < 0 ? sf::IntRect(0, 0, 1, 1) : sf::IntRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

Img card(int seed) {
    Img img = blank(CARD, CARD);
    fillRect(img, 0, 0, CARD, CARD, col::SKY);
    for (int i = 0; i < 9; ++i) {
        int x = 4 + (i * 23 + seed * 11) % 56, y = 4 + (i * 13 + seed * 7) % 40;
        put(img, x, y, i % 3 ? col::GREY : col::LIGHT_GREY);
    }
    // A strip of the planet's rim to stand on.
    for (int y = 0; y < CARD; ++y)
        for (int x = 0; x < CARD; ++x) {
            float d = 60.f - std::hypot(x + 0.5f - 32.f, y + 0.5f - 112.f);
            if (d < 0) continue;
            put(img, x, y, d < 1 ? col::OUTLINE : d < 2.5f ? col::LIGHT_GREEN : d < 5 ? col::GREEN : col::DARK_GREEN);
        }
    return img;
}

void frame(Img& img) {
    frameRect(img, 0, 0, CARD, CARD, col::OUTLINE);
    frameRect(img, 1, 1, CARD - 2, CARD - 2, col::GREY);
    fillRect(img, 2, 1, CARD - 4, 1, col::LIGHT_GREY);
    frameRect(img, 2, 2, CARD - 4, CARD - 4, col::OUTLINE);
    for (int x : {0, CARD - 1})
        for (int y : {0, CARD - 1}) put(img, x, y, sf::Color::Transparent);
}

// The sprite cut to what is drawn, enlarged by the largest whole number that fits, standing on
// the strip or hanging in the sky.
void pose(Img& img, const Img& sprite, bool floats) {
    const sf::IntRect bounds = visibleBounds(sprite);
    Img cut = blank(bounds.width, bounds.height);
    cut.copy(sprite, 0, 0, bounds);
    const int zoom = std::max(1, std::min({MAX_ZOOM, ROOM_W / bounds.width, ROOM_H / bounds.height}));
    const Img big = scaled(cut, zoom);
    const int x = (CARD - width(big)) / 2;
    const int y = floats ? FLOAT_MIDDLE_Y - height(big) / 2 : GROUND_Y - height(big);
    blit(img, big, x, y);
}

// A creature not met yet: the acorn's outline, dark, with a question mark on it.
void hide(Img& img) {
    for (int y = 0; y < CARD; ++y)
        for (int x = 0; x < CARD; ++x)
            if (opaque(img, x, y)) put(img, x, y, col::DARK_GREY);
    const char* mark[] = {".####.", "##..##", "....##", "...##.", "..##..", "..##..", "......", "..##.."};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x)
            if (mark[y][x] == '#') fillRect(img, 26 + x * 2, 25 + y * 2, 2, 2, col::GREY);
}
}  // namespace

Img portrait(const std::string& gameDir, const std::string& name) {
    const int count = static_cast<int>(sizeof POSES / sizeof POSES[0]);
    for (int i = 0; i < count; ++i) {
        const Pose& p = POSES[i];
        if (name != p.name) continue;
        Img creature = blank(CARD, CARD);
        pose(creature, spriteFrame(gameDir, p.sheet, p.frame), p.floats);
        if (name == "locked") hide(creature);
        Img img = card(i);
        blit(img, creature, 0, 0);
        frame(img);
        return img;
    }
    std::cerr << "uigen: no portrait for " << name << "\n";
    std::exit(1);
}
