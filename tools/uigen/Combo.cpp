// Combo banners fx/combo_a .. fx/combo_k: words that rise beside the player at every fifth
// stomp of a chain, growing louder from a plain "Nice" to a rainbow "GODLIKE!!".
#include "tools/uigen/Anims.h"
#include "tools/uigen/Colours.h"
#include "tools/uigen/Context.h"

#include <cmath>

namespace {
constexpr int MARGIN = 4;         // room for two outlines and the wave
constexpr int FRAME_H = 21;
constexpr int BASE_TOP = 6;       // cap line of the word at rest
// One timing for every banner, about 0.8 s at normal speed (the game slows them at high combos).
const std::vector<float> COMBO_TIMES = {0.04f, 0.05f, 0.06f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.06f, 0.06f};

enum class Style { Plain, Glow, Hot, Rainbow };

struct ComboWord {
    char letter;
    const char* word;
    Style style;
    sf::Color fill;
    sf::Color glow;
};

// One banner per five stomps: a at 5, b at 10 ... k at 55 (60 on cycles e to i).
const ComboWord WORDS[] = {
    {'a', "Nice", Style::Plain, col::WHITE, col::OUTLINE},
    {'b', "Good!", Style::Plain, col::CYAN, col::OUTLINE},
    {'c', "Great!", Style::Plain, col::LIGHT_GREEN, col::OUTLINE},
    {'d', "Super!", Style::Plain, col::YELLOW, col::OUTLINE},
    {'e', "Wow!!", Style::Glow, col::YELLOW, col::ORANGE},
    {'f', "Awesome!", Style::Glow, col::ORANGE, col::RED},
    {'g', "Amazing!", Style::Hot, col::YELLOW, col::PURPLE},
    {'h', "Fantastic!", Style::Hot, col::YELLOW, col::RED},
    {'i', "Incredible!", Style::Rainbow, col::WHITE, col::PURPLE},
    {'j', "UNREAL!!", Style::Rainbow, col::WHITE, col::BLUE},
    {'k', "GODLIKE!!", Style::Rainbow, col::WHITE, col::WHITE},
};

const sf::Color RAINBOW[] = {col::RED, col::ORANGE, col::YELLOW, col::LIGHT_GREEN, col::CYAN, col::LIGHT_BLUE, col::PINK};
constexpr int RAINBOW_N = 7;

struct Look {
    int dy = 0;          // whole word offset (rise in, overshoot)
    int phase = -1;      // wave and colour phase; -1 holds still
    bool flash = false;  // white silhouette
};

Img word(const Context& ctx, const ComboWord& w, const Look& look) {
    const std::string text = w.word;
    int textW = ctx.font.textWidth(text);
    Img ink = blank(textW + 2 * MARGIN, FRAME_H);
    int x = MARGIN;
    for (size_t i = 0; i < text.size(); ++i) {
        std::string ch(1, text[i]);
        sf::Color fill = w.fill;
        int wave = 0;
        if (look.phase >= 0 && w.style >= Style::Hot)
            wave = static_cast<int>(std::lround(std::sin((look.phase + static_cast<int>(i)) * 1.2) * (w.style == Style::Rainbow ? 2 : 1)));
        if (w.style == Style::Rainbow) fill = RAINBOW[(i + static_cast<size_t>(std::max(look.phase, 0))) % RAINBOW_N];
        Img glyph = ctx.font.render(ch, fill);
        if (w.style == Style::Hot)
            for (int y = 4; y < height(glyph); ++y)
                for (int gx = 0; gx < width(glyph); ++gx)
                    if (opaque(glyph, gx, y)) put(glyph, gx, y, y < 6 ? col::ORANGE : col::RED);
        if (look.flash) tint(glyph, col::WHITE);
        blit(ink, glyph, x, BASE_TOP + look.dy + wave);
        x += ctx.font.textWidth(ch) + 1;
    }
    outline(ink, col::OUTLINE, true);
    if (w.style != Style::Plain) {
        sf::Color outer = w.glow;
        if (w.style == Style::Rainbow && look.phase >= 0 && look.phase % 2) outer = col::YELLOW;
        outline(ink, outer, false);
    }
    return ink;
}
}  // namespace

void drawCombo(const Context& ctx) {
    for (const ComboWord& w : WORDS) {
        std::vector<Img> frames = {word(ctx, w, {3, -1, true}), word(ctx, w, {-1, -1, false}), word(ctx, w, {0, 0, false}),
                                   word(ctx, w, {0, 1, false}), word(ctx, w, {0, 2, false}), word(ctx, w, {0, 3, false}),
                                   word(ctx, w, {0, 4, false}), word(ctx, w, {0, 5, false})};
        if (w.style >= Style::Glow) {
            // Louder words throw sparks while they hold.
            int fw = width(frames[0]);
            for (int i = 3; i < 7; ++i) frames[static_cast<size_t>(i)] = over(frames[static_cast<size_t>(i)], sparkles(fw, FRAME_H, fw / 2 - 1 - (i % 2) * 2, i));
        }
        frames.push_back(dithered(frames.back(), 0));
        Img sparse = dithered(frames.back(), 1);
        frames.push_back(dithered(shifted(sparse, 0, -1), 1));
        ctx.out.anim(std::string("fx/combo_") + w.letter, frames, COMBO_TIMES, false);
    }
}
