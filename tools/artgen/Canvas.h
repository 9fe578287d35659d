#pragma once
// A frame being drawn: one palette key per pixel, plus the deterministic noise the recipes use.
#include "tools/artgen/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

// Deterministic noise in [0, 1) from integers: pictures must come out the same on every build.
inline float hash01(int a, int b, int c)
{
    uint32_t h = static_cast<uint32_t>(a) * 0x8da6b343u ^ static_cast<uint32_t>(b) * 0xd8163841u ^
                 static_cast<uint32_t>(c) * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0x1000000);
}

struct Canvas {
    int width, height;
    std::string keys;
    Canvas(int w, int h) : width(w), height(h), keys(static_cast<size_t>(w * h), Palette::TRANSPARENT_KEY) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    char get(int x, int y) const { return inside(x, y) ? keys[static_cast<size_t>(y * width + x)] : Palette::TRANSPARENT_KEY; }
    void set(int x, int y, char k)
    {
        if (inside(x, y) && k != Palette::TRANSPARENT_KEY)
            keys[static_cast<size_t>(y * width + x)] = k;
    }
    void clear(int x, int y)
    {
        if (inside(x, y))
            keys[static_cast<size_t>(y * width + x)] = Palette::TRANSPARENT_KEY;
    }
    // Calls fn(x, y, distance) for every pixel whose centre lies within `radius` of (cx, cy).
    void forDisc(float cx, float cy, float radius, const std::function<void(int, int, float)>& fn) const
    {
        const int x0 = static_cast<int>(std::floor(cx - radius)), x1 = static_cast<int>(std::ceil(cx + radius));
        const int y0 = static_cast<int>(std::floor(cy - radius)), y1 = static_cast<int>(std::ceil(cy + radius));
        for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(width - 1, x1); ++x) {
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                if (d <= radius)
                    fn(x, y, d);
            }
    }
};
