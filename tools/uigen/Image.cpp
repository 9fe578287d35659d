// Drawing helpers for the interface picture generator.
#include "tools/uigen/Image.h"

#include <algorithm>

// Sizes below 1 are raised to 1, so blank(0, 5) gives a 1 x 5 transparent image and no helper ever
// works on an empty image.
Img blank(int w, int h) {
    Img img;
    img.create(static_cast<unsigned>(std::max(w, 1)), static_cast<unsigned>(std::max(h, 1)),
               sf::Color::Transparent);
    return img;
}

int width(const Img& img) { return static_cast<int>(img.getSize().x); }
int height(const Img& img) { return static_cast<int>(img.getSize().y); }

// Out-of-range coordinates count as transparent, so the neighbour tests in outline and dropShadow
// need no edge checks; any alpha above zero counts as visible.
bool opaque(const Img& img, int x, int y) {
    if (x < 0 || y < 0 || x >= width(img) || y >= height(img)) return false;
    return img.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y)).a > 0;
}

void put(Img& img, int x, int y, sf::Color c) {
    if (x < 0 || y < 0 || x >= width(img) || y >= height(img)) return;
    img.setPixel(static_cast<unsigned>(x), static_cast<unsigned>(y), c);
}

// Fully transparent source pixels are skipped, but half-transparent ones replace the destination
// pixel outright with no blending.
void blit(Img& dst, const Img& src, int x, int y) {
    for (int j = 0; j < height(src); ++j)
        for (int i = 0; i < width(src); ++i) {
            sf::Color c = src.getPixel(static_cast<unsigned>(i), static_cast<unsigned>(j));
            if (c.a > 0) put(dst, x + i, y + j, c);
        }
}

// A zero or negative width or height draws nothing, and the parts outside the image are dropped by
// put.
void fillRect(Img& img, int x, int y, int w, int h, sf::Color c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) put(img, i, j, c);
}

// The four edges overlap at the corners; with w or h of 1 the opposite edges fall on the same row
// or column.
void frameRect(Img& img, int x, int y, int w, int h, sf::Color c) {
    fillRect(img, x, y, w, 1, c);
    fillRect(img, x, y + h - 1, w, 1, c);
    fillRect(img, x, y, 1, h, c);
    fillRect(img, x + w - 1, y, 1, h, c);
}

Img padded(const Img& img, int left, int top, int right, int bottom) {
    Img out = blank(width(img) + left + right, height(img) + top + bottom);
    blit(out, img, left, top);
    return out;
}

// Neighbours are read from the untouched copy, so freshly coloured outline pixels never count as
// visible and the ring stays one pixel thick.
void outline(Img& img, sf::Color c, bool corners) {
    Img src = img;
    for (int y = 0; y < height(img); ++y)
        for (int x = 0; x < width(img); ++x) {
            if (opaque(src, x, y)) continue;
            bool near = opaque(src, x - 1, y) || opaque(src, x + 1, y) || opaque(src, x, y - 1) ||
                        opaque(src, x, y + 1);
            if (corners)
                near = near || opaque(src, x - 1, y - 1) || opaque(src, x + 1, y - 1) ||
                       opaque(src, x - 1, y + 1) || opaque(src, x + 1, y + 1);
            if (near) put(img, x, y, c);
        }
}

// A transparent pixel at (x, y) takes colour c when (x - dx, y - dy) was visible in the copy. A
// second call sees the first shadow as visible, so two calls with (0, 1) give a shadow two rows
// deep.
void dropShadow(Img& img, sf::Color c, int dx, int dy) {
    Img src = img;
    for (int y = 0; y < height(img); ++y)
        for (int x = 0; x < width(img); ++x)
            if (!opaque(src, x, y) && opaque(src, x - dx, y - dy)) put(img, x, y, c);
}

// Nearest neighbour: output pixel (x, y) reads source (x / factor, y / factor). For example, a 3 x
// 2 image at factor 2 becomes 6 x 4, and pixel (5, 3) reads (2, 1).
Img scaled(const Img& img, int factor) {
    Img out = blank(width(img) * factor, height(img) * factor);
    for (int y = 0; y < height(out); ++y)
        for (int x = 0; x < width(out); ++x)
            out.setPixel(static_cast<unsigned>(x), static_cast<unsigned>(y),
                         img.getPixel(static_cast<unsigned>(x / factor), static_cast<unsigned>(y / factor)));
    return out;
}

Img flippedH(const Img& img) {
    Img out = img;
    out.flipHorizontally();
    return out;
}

// Only red, green and blue are compared, and transparent pixels are never touched. A match is
// overwritten with `to` including its alpha.
void recolor(Img& img, sf::Color from, sf::Color to) {
    for (int y = 0; y < height(img); ++y)
        for (int x = 0; x < width(img); ++x) {
            sf::Color c = img.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
            if (c.a > 0 && c.r == from.r && c.g == from.g && c.b == from.b) put(img, x, y, to);
        }
}

void tint(Img& img, sf::Color c) {
    for (int y = 0; y < height(img); ++y)
        for (int x = 0; x < width(img); ++x) {
            sf::Color p = img.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
            if (p.a > 0) put(img, x, y, sf::Color(c.r, c.g, c.b, p.a));
        }
}

// Pixels moved past the frame edges are lost.
Img shifted(const Img& img, int dx, int dy) {
    Img out = blank(width(img), height(img));
    blit(out, img, dx, dy);
    return out;
}

// The offset uses integer division, so an odd leftover goes to the right or bottom. An 11-wide
// picture in 8 gets offset -1, losing one column on the left and two on the right.
Img centredIn(const Img& img, int w, int h) {
    Img out = blank(w, h);
    blit(out, img, (w - width(img)) / 2, (h - height(img)) / 2);
    return out;
}

// The sizes start at 1, so an empty list gives a 1 x 1 transparent sheet. Frame i starts at i
// times the widest frame's width.
Img sheet(const std::vector<Img>& frames) {
    int w = 1, h = 1;
    for (const Img& f : frames) {
        w = std::max(w, width(f));
        h = std::max(h, height(f));
    }
    Img out = blank(w * static_cast<int>(frames.size()), h);
    for (size_t i = 0; i < frames.size(); ++i)
        blit(out, centredIn(frames[i], w, h), static_cast<int>(i) * w, 0);
    return out;
}

// Each pixel's centre (x + 0.5, y + 0.5) is tested. With cx 2 and rx 2, columns 0 to 3 fall
// inside.
void fillEllipse(Img& img, float cx, float cy, float rx, float ry, sf::Color c) {
    for (int y = 0; y < height(img); ++y)
        for (int x = 0; x < width(img); ++x) {
            float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.f) put(img, x, y, c);
        }
}
