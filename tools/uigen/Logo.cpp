// The title logo: the game's name in big shaded letters standing on the rim of a tiny planet.
#include "tools/uigen/Colours.h"
#include "tools/uigen/Context.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace {
constexpr int LOGO_W = 160;
constexpr int LOGO_H = 40;
constexpr int LETTER_GAP = 2;
constexpr int WORD_TOP = 1;
// The planet rim under the name: a circle whose top touches y = RIM_TOP at the middle.
constexpr float RIM_RADIUS = 190.f;
constexpr float RIM_TOP = 26.f;
constexpr int HEDGEHOG_X = 124;

sf::Color shadeForRow(int row) {
    if (row < 8) return col::YELLOW;
    if (row < 12) return col::ORANGE;
    return col::RED;
}
}  // namespace

Img logoWord(const Context& ctx, const std::string& word) {
    int w = 0, h = 0;
    std::vector<Img> letters;
    for (char ch : word) {
        auto it = ctx.logoFont.grids.find(std::string(1, ch));
        if (it == ctx.logoFont.grids.end()) {
            std::cerr << "uigen: the logo font has no letter '" << ch << "'\n";
            std::exit(1);
        }
        Img letter = gridImage(it->second, {{{'#', col::WHITE}}}, std::string(1, ch));
        w += width(letter) + LETTER_GAP;
        h = std::max(h, height(letter));
        letters.push_back(letter);
    }
    Img ink = blank(w - LETTER_GAP, h);
    int x = 0;
    for (const Img& letter : letters) {
        blit(ink, letter, x, 0);
        x += width(letter) + LETTER_GAP;
    }
    // Warm gradient from the top down, with a bright edge where light falls on the letters.
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < width(ink); ++i) {
            if (!opaque(ink, i, y)) continue;
            put(ink, i, y, opaque(ink, i, y - 1) ? shadeForRow(y) : col::WHITE);
        }
    Img word2 = padded(ink, 1, 1, 1, 3);
    outline(word2, col::OUTLINE, true);
    dropShadow(word2, col::PURPLE, 0, 1);
    dropShadow(word2, col::PURPLE, 0, 1);
    return word2;
}

void drawLogo(const Context& ctx) {
    Img logo = blank(LOGO_W, LOGO_H);
    // Planet rim: grass edge, then deeper ground fading out at the bottom.
    const float cx = LOGO_W / 2.f, cy = RIM_TOP + RIM_RADIUS;
    for (int y = 0; y < LOGO_H; ++y)
        for (int x = 0; x < LOGO_W; ++x) {
            float d = RIM_RADIUS - std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            if (d < 0) continue;
            sf::Color c = d < 1 ? col::OUTLINE : d < 2 ? col::LIGHT_GREEN : d < 4 ? col::GREEN
                        : d < 7 ? col::DARK_GREEN : col::NAVY;
            // The deep ground dissolves into the sky over the last rows.
            int fromBottom = LOGO_H - 1 - y;
            if (d >= 7 && fromBottom < 3 && (x + y * 2) % (4 - fromBottom) != 0) continue;
            put(logo, x, y, c);
        }
    // A few sprouts on the rim.
    for (int sx : {22, 47, 118, 141}) {
        float dx = sx + 0.5f - cx;
        int top = static_cast<int>(std::floor(cy - std::sqrt(RIM_RADIUS * RIM_RADIUS - dx * dx)));
        put(logo, sx, top - 1, col::GREEN);
        put(logo, sx, top - 2, col::GREEN);
        put(logo, sx - 1, top - 3, col::LIGHT_GREEN);
        put(logo, sx + 1, top - 3, col::LIGHT_GREEN);
        put(logo, sx, top - 2, col::GREEN);
    }
    // The hero trots along the rim.
    {
        Img hog = ctx.grid(ctx.book("hud.txt"), "hedgehog");
        const int hx = HEDGEHOG_X;
        float dx = hx + width(hog) / 2.f - cx;
        int ground = static_cast<int>(std::floor(cy - std::sqrt(RIM_RADIUS * RIM_RADIUS - dx * dx)));
        blit(logo, hog, hx, ground - height(hog) + 2);
    }
    Img word = logoWord(ctx, "Quillbarrow");
    blit(logo, word, (LOGO_W - width(word)) / 2, WORD_TOP);
    // Twinkles in the corners.
    for (auto [x, y] : {std::pair{6, 6}, {152, 4}, {148, 15}, {10, 19}}) {
        put(logo, x, y, col::WHITE);
        put(logo, x - 1, y, col::LIGHT_GREY);
        put(logo, x + 1, y, col::LIGHT_GREY);
        put(logo, x, y - 1, col::LIGHT_GREY);
        put(logo, x, y + 1, col::LIGHT_GREY);
    }
    ctx.out.picture("im/menu/title_menu.png", logo);
}
