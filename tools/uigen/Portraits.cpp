// Creature portraits of the nursery: a framed night-sky card with a strip of planet, and the
// creature drawn large in the world art's palette and outline.
#include "tools/uigen/Portraits.h"

#include "tools/uigen/Colours.h"
#include "tools/uigen/Parts.h"

#include <cmath>
#include <tuple>
#include <cstdlib>
#include <iostream>

namespace {
constexpr int CARD = 64;

void eye(Img& img, int x, int y, bool angry, bool lookRight = true) {
    fillRect(img, x, y, 4, 4, col::WHITE);
    fillRect(img, x + (lookRight ? 2 : 0), y + 1, 2, 3, col::OUTLINE);
    if (angry) fillRect(img, x, y - 1, 4, 1, col::OUTLINE);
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

void acorn(Img& img) {
    Part legs(CARD, CARD);
    fillRect(legs.img, 24, 48, 5, 6, col::ORANGE);
    fillRect(legs.img, 36, 48, 5, 6, col::ORANGE);
    legs.layOn(img);
    Part body(CARD, CARD);
    fillEllipse(body.img, 32.5f, 37.f, 13.f, 13.5f, col::RED);
    fillEllipse(body.img, 31.f, 36.f, 11.5f, 12.f, col::ORANGE);
    fillEllipse(body.img, 27.f, 33.f, 4.f, 3.f, col::YELLOW);
    fillRect(body.img, 24, 30, 3, 1, col::YELLOW);
    fillRect(body.img, 30, 44, 7, 1, col::OUTLINE);
    eye(body.img, 26, 34, true);
    eye(body.img, 35, 34, true);
    body.layOn(img);
    Part cap(CARD, CARD);
    fillEllipse(cap.img, 32.5f, 26.f, 16.f, 7.f, col::NUT);
    for (int y = 21; y < 32; y += 2)
        for (int x = 18 + (y % 4); x < 48; x += 4) put(cap.img, x, y, col::PURPLE);
    fillRect(cap.img, 31, 15, 3, 5, col::NUT);
    cap.layOn(img);
}

void scrub(Img& img) {
    Part snout(CARD, CARD);
    fillRect(snout.img, 40, 38, 16, 8, col::DARK_GREEN);
    fillRect(snout.img, 40, 38, 16, 2, col::GREEN);
    fillRect(snout.img, 53, 40, 2, 4, col::OUTLINE);
    snout.layOn(img);
    for (auto [x, y, r] : {std::tuple{22.f, 38.f, 10.f}, {34.f, 32.f, 12.f}, {40.f, 44.f, 9.f}, {26.f, 47.f, 8.f}}) {
        Part blob(CARD, CARD);
        fillEllipse(blob.img, x, y, r, r * 0.9f, col::GREEN);
        fillEllipse(blob.img, x - r * 0.3f, y - r * 0.35f, r * 0.45f, r * 0.35f, col::LIGHT_GREEN);
        blob.layOn(img);
    }
    Part face(CARD, CARD);
    eye(face.img, 28, 33, true);
    eye(face.img, 36, 33, true);
    blit(img, face.img, 0, 0);
    Part stem(CARD, CARD);
    fillRect(stem.img, 30, 50, 4, 6, col::DARK_GREEN);
    stem.layOn(img);
}

void bulb(Img& img) {
    Part leaves(CARD, CARD);
    fillEllipse(leaves.img, 27.f, 14.f, 3.f, 7.f, col::GREEN);
    fillEllipse(leaves.img, 37.f, 13.f, 3.f, 8.f, col::LIGHT_GREEN);
    leaves.layOn(img);
    Part body(CARD, CARD);
    fillEllipse(body.img, 32.f, 40.f, 16.f, 14.f, col::PINK);
    fillEllipse(body.img, 32.f, 27.f, 7.f, 9.f, col::PINK);
    for (int x : {24, 32, 40})
        for (int y = 28; y < 53; ++y)
            if (opaque(body.img, x, y)) put(body.img, x + (y > 42 ? (x - 32) / 8 : 0), y, col::PURPLE);
    fillEllipse(body.img, 25.f, 34.f, 3.f, 4.f, col::LIGHT_PINK);
    fillEllipse(body.img, 32.f, 20.f, 4.f, 3.f, col::OUTLINE);  // the mouth that lobs the shots
    eye(body.img, 26, 38, false);
    eye(body.img, 35, 38, false);
    body.layOn(img);
    for (auto [x, y] : {std::pair{20.f, 9.f}, {44.f, 7.f}, {32.f, 4.f}}) {
        Part shot(CARD, CARD);
        fillEllipse(shot.img, x, y, 2.f, 2.f, col::YELLOW);
        shot.layOn(img);
    }
}

void polyle(Img& img) {
    // Springing out of the ground in an arc, head first and upside down.
    const int SEGMENTS = 7;
    for (int i = 0; i < SEGMENTS; ++i) {
        float a = 3.14159f * (1.f - i / (SEGMENTS - 1.f) * 0.85f);
        float x = 32.f + std::cos(a) * 17.f, y = 50.f - std::sin(a) * 26.f;
        Part seg(CARD, CARD);
        float r = i == SEGMENTS - 1 ? 8.f : 5.5f + i * 0.3f;
        if (i == SEGMENTS - 1) {
            // Leaves on the head, which comes out of the ground first.
            Part leaves(CARD, CARD);
            fillEllipse(leaves.img, x - 4.f, y + 9.f, 2.f, 3.5f, col::GREEN);
            fillEllipse(leaves.img, x + 3.f, y + 10.f, 2.f, 3.5f, col::LIGHT_GREEN);
            leaves.layOn(img);
        }
        fillEllipse(seg.img, x, y, r, r, i % 2 ? col::PINK : col::LIGHT_PINK);
        if (i == SEGMENTS - 1) {
            eye(seg.img, static_cast<int>(x) - 5, static_cast<int>(y), false);
            eye(seg.img, static_cast<int>(x) + 1, static_cast<int>(y), false);
            fillRect(seg.img, static_cast<int>(x) - 3, static_cast<int>(y) - 4, 6, 1, col::OUTLINE);
        } else {
            put(seg.img, static_cast<int>(x) - 2, static_cast<int>(y) - 2, col::WHITE);
        }
        seg.layOn(img);
    }
}

void temper(Img& img) {
    // Orbit ring first, behind the flower.
    for (int i = 0; i < 40; ++i) {
        float a = i * 6.2832f / 40.f;
        if (i % 3 == 0) continue;
        put(img, 32 + static_cast<int>(std::lround(std::cos(a) * 26.f)), 30 + static_cast<int>(std::lround(std::sin(a) * 9.f)), col::CYAN);
    }
    for (int i = 0; i < 6; ++i) {
        float a = i * 1.0472f + 0.3f;
        Part petal(CARD, CARD);
        fillEllipse(petal.img, 32.f + std::cos(a) * 11.f, 30.f + std::sin(a) * 11.f, 6.f, 6.f, i % 2 ? col::RED : col::ORANGE);
        petal.layOn(img);
    }
    Part core(CARD, CARD);
    fillEllipse(core.img, 32.f, 30.f, 8.f, 8.f, col::YELLOW);
    eye(core.img, 27, 27, true);
    eye(core.img, 33, 27, true);
    fillRect(core.img, 30, 34, 4, 1, col::OUTLINE);
    core.layOn(img);
    for (auto [x, y] : {std::pair{10, 44}, {14, 50}, {52, 46}, {56, 40}}) {
        fillRect(img, x, y, 2, 2, col::ORANGE);
        put(img, x, y, col::YELLOW);
    }
}

void plume(Img& img) {
    for (auto [x, y, r] : {std::tuple{18.f, 12.f, 5.f}, {46.f, 10.f, 6.f}, {32.f, 6.f, 4.f}}) {
        Part puff(CARD, CARD);
        fillEllipse(puff.img, x, y, r, r * 0.8f, col::LIGHT_GREY);
        fillEllipse(puff.img, x - 1, y - 1, r * 0.5f, r * 0.4f, col::WHITE);
        puff.layOn(img);
    }
    Part stem(CARD, CARD);
    fillRect(stem.img, 29, 46, 6, 9, col::DARK_GREEN);
    stem.layOn(img);
    Part body(CARD, CARD);
    fillEllipse(body.img, 32.f, 32.f, 19.f, 17.f, col::PURPLE);
    fillEllipse(body.img, 30.f, 29.f, 15.f, 13.f, col::PINK);
    for (auto [x, y] : {std::pair{20, 24}, {40, 22}, {44, 36}, {24, 40}, {33, 43}}) fillEllipse(body.img, x, y, 2.f, 2.f, col::LIGHT_PINK);
    fillRect(body.img, 26, 31, 4, 1, col::OUTLINE);  // squinting, about to burst
    fillRect(body.img, 35, 31, 4, 1, col::OUTLINE);
    fillEllipse(body.img, 32.f, 37.f, 2.f, 2.f, col::OUTLINE);
    body.layOn(img);
}

void cactus(Img& img) {
    Part arms(CARD, CARD);
    fillRect(arms.img, 16, 32, 10, 5, col::GREEN);
    fillRect(arms.img, 16, 22, 5, 12, col::GREEN);
    fillRect(arms.img, 38, 28, 10, 5, col::GREEN);
    fillRect(arms.img, 43, 18, 5, 12, col::GREEN);
    arms.layOn(img);
    Part trunk(CARD, CARD);
    fillRect(trunk.img, 25, 16, 14, 40, col::GREEN);
    fillEllipse(trunk.img, 32.f, 16.f, 7.f, 4.f, col::GREEN);
    for (int x : {28, 35})
        for (int y = 15; y < 56; ++y) put(trunk.img, x, y, col::DARK_GREEN);
    fillRect(trunk.img, 26, 16, 1, 38, col::LIGHT_GREEN);
    for (int y = 20; y < 54; y += 5)
        for (int x : {26, 31, 37}) put(trunk.img, x + (y % 2), y, col::WHITE);
    eye(trunk.img, 27, 26, true);
    eye(trunk.img, 33, 26, true);
    trunk.layOn(img);
    Part flower(CARD, CARD);
    fillEllipse(flower.img, 32.f, 11.f, 5.f, 3.f, col::RED);
    fillEllipse(flower.img, 32.f, 11.f, 2.f, 1.5f, col::YELLOW);
    flower.layOn(img);
    // A homing spine in flight.
    for (int i = 0; i < 6; ++i) put(img, 50 + i, 8 + i / 2, i < 2 ? col::WHITE : col::LIGHT_GREY);
}

void boss(Img& img) {
    for (int side : {-1, 1}) {
        // Vine necks ending in snapping heads.
        Part vine(CARD, CARD);
        for (int i = 0; i < 22; ++i) {
            float t = i / 21.f;
            float x = 32.f + side * (10.f + t * 14.f), y = 36.f - t * 22.f + std::sin(t * 6.f) * 3.f;
            fillEllipse(vine.img, x, y, 2.2f, 2.2f, col::DARK_GREEN);
        }
        vine.layOn(img);
        Part head(CARD, CARD);
        float hx = 32.f + side * 24.f, hy = 12.f;
        fillEllipse(head.img, hx, hy, 6.f, 5.f, col::GREEN);
        fillRect(head.img, static_cast<int>(hx) - 4, static_cast<int>(hy) + 1, 8, 1, col::OUTLINE);
        put(head.img, static_cast<int>(hx) - 1, static_cast<int>(hy) - 2, col::YELLOW);
        put(head.img, static_cast<int>(hx) + 1, static_cast<int>(hy) - 2, col::YELLOW);
        head.layOn(img);
    }
    for (int i = 0; i < 4; ++i) {
        Part tentacle(CARD, CARD);
        for (int j = 0; j < 10; ++j)
            fillEllipse(tentacle.img, 16.f + i * 10.f + std::sin(j * 0.8f + i) * 2.f, 46.f + j, 2.5f - j * 0.12f, 1.5f, col::PURPLE);
        tentacle.layOn(img);
    }
    Part shell(CARD, CARD);
    fillEllipse(shell.img, 32.f, 38.f, 19.f, 15.f, col::GREY);
    fillEllipse(shell.img, 30.f, 35.f, 15.f, 11.f, col::LIGHT_GREY);
    for (int x = 16; x < 50; x += 6)
        for (int y = 26; y < 52; ++y)
            if (opaque(shell.img, x, y)) put(shell.img, x, y, col::GREY);
    for (auto [x, y] : {std::pair{20, 30}, {44, 30}, {24, 46}, {40, 46}}) put(shell.img, x, y, col::WHITE);
    fillRect(shell.img, 24, 36, 16, 4, col::OUTLINE);
    fillRect(shell.img, 26, 37, 3, 2, col::RED);
    fillRect(shell.img, 35, 37, 3, 2, col::RED);
    shell.layOn(img);
    Part cap(CARD, CARD);
    fillEllipse(cap.img, 32.f, 24.f, 17.f, 6.f, col::NUT);
    for (int x = 18; x < 47; x += 4) put(cap.img, x, 23, col::PURPLE);
    cap.layOn(img);
}

void locked(Img& img) {
    // A dark, unknown shape with a question mark.
    Part blob(CARD, CARD);
    fillEllipse(blob.img, 32.f, 38.f, 14.f, 14.f, col::DARK_GREY);
    fillEllipse(blob.img, 32.f, 24.f, 8.f, 6.f, col::DARK_GREY);
    blob.layOn(img);
    const char* mark[] = {".####.", "##..##", "....##", "...##.", "..##..", "..##..", "......", "..##.."};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x)
            if (mark[y][x] == '#') fillRect(img, 26 + x * 2, 24 + y * 2, 2, 2, col::GREY);
}
}  // namespace

Img portrait(const std::string& name) {
    struct Entry { const char* name; void (*draw)(Img&); };
    const Entry entries[] = {{"acon", acorn},   {"scrub", scrub}, {"bulb", bulb},   {"polyle", polyle}, {"temper", temper},
                             {"plume", plume}, {"peash", cactus}, {"boss", boss}, {"locked", locked}};
    for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i)
        if (name == entries[i].name) {
            Img img = card(static_cast<int>(i));
            entries[i].draw(img);
            frame(img);
            return img;
        }
    std::cerr << "uigen: no portrait for " << name << "\n";
    std::exit(1);
}
