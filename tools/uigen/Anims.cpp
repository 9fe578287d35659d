// Frame recipes for the interface animations.
#include "tools/uigen/Anims.h"

#include "tools/uigen/Colours.h"

#include <cmath>

// Works on a copy, so the source frame stays usable for later frames.
Img flashed(const Img& img) {
    Img out = img;
    tint(out, col::WHITE);
    return out;
}

// Clears pixels where x + y + phase is even; phases 0 and 1 clear opposite halves, so applying
// both leaves nothing visible.
Img dithered(const Img& img, int phase) {
    Img out = img;
    for (int y = 0; y < height(out); ++y)
        for (int x = 0; x < width(out); ++x)
            if ((x + y + phase) % 2 == 0) put(out, x, y, sf::Color::Transparent);
    return out;
}

Img sparkles(int w, int h, int spread, int seed) {
    constexpr int SPECKS = 8;
    Img out = blank(w, h);
    for (int i = 0; i < SPECKS; ++i) {
        // Eight specks sit evenly round a circle of radius spread; each unit of seed turns them by
        // half a speck's spacing.
        float a = (i + seed * 0.5f) * 6.2831853f / SPECKS;
        int x = w / 2 + static_cast<int>(std::lround(std::cos(a) * spread));
        int y = h / 2 + static_cast<int>(std::lround(std::sin(a) * spread));
        put(out, x, y, i % 2 ? col::YELLOW : col::WHITE);
        if (spread < 5 && i % 2 == 0) {
            put(out, x + 1, y, col::YELLOW);
            put(out, x, y + 1, col::YELLOW);
        }
    }
    return out;
}

Img over(const Img& a, const Img& b) {
    Img out = a;
    blit(out, b, 0, 0);
    return out;
}
