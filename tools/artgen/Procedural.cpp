#include "tools/artgen/Procedural.h"

namespace {

const float PI = 3.14159265f;

}  // namespace

// A planet disc of exactly `radius` pixels: a crisp grass rim, soil strata that wobble, pebbles and
// roots, and a darker core. keys: rim, grass, dark grass, soil, deep soil, core, pebble, root.
void drawPlanet(Canvas& canvas, float radius, int seed, const std::string& keys, int craters)
{
    const float cx = canvas.width / 2.f, cy = canvas.height / 2.f;
    const float GRASS = 3.f, DARK_GRASS = 6.f, SOIL = 0.3f, DEEP = 0.62f;
    canvas.forDisc(cx, cy, radius, [&](int x, int y, float d) {
        const float angle = std::atan2(y + 0.5f - cy, x + 0.5f - cx);
        const int sector = static_cast<int>((angle + PI) / (2 * PI) * 90.f);
        const float wobble = 2.5f * std::sin(angle * 7 + seed) + 1.5f * std::sin(angle * 13 + seed * 2);
        const float depth = radius - d;
        char key;
        if (depth < 1.f)
            key = keys[0];
        else if (depth < GRASS + (hash01(sector, seed, 1) < 0.3f ? 1.f : 0.f))
            key = keys[1];
        else if (depth < DARK_GRASS + wobble * 0.4f)
            key = keys[2];
        else if (depth < radius * SOIL + wobble)
            key = keys[3];
        else if (depth < radius * DEEP + wobble * 0.6f)
            key = keys[4];
        else
            key = keys[5];
        const float n = hash01(x / 2, y / 2, seed);
        if (depth > DARK_GRASS + 3 && n < 0.02f)
            key = keys[6];  // pebbles in blobs of a few pixels
        else if (depth > DARK_GRASS + 1 && depth < radius * SOIL && hash01(x, y, seed + 7) < 0.02f)
            key = keys[7];
        canvas.set(x, y, key);
    });
    // Craters (the moon): a lit rim round a dark hollow, kept inside the rim so the ground line stays round.
    for (int i = 0; i < craters; ++i) {
        const float a = hash01(i, seed, 11) * 2 * PI;
        const float size = 3.f + 5.f * hash01(i, seed, 12);
        const float r = (radius - size - DARK_GRASS) * std::sqrt(0.3f + 0.7f * hash01(i, seed, 13));
        const float px = cx + r * std::cos(a), py = cy + r * std::sin(a);
        canvas.forDisc(px, py, size, [&](int x, int y, float d) { canvas.set(x, y, d > size - 1.f ? keys[1] : keys[4]); });
        canvas.forDisc(px + 1, py + 1, size - 2.f, [&](int x, int y, float) { canvas.set(x, y, keys[5]); });
    }
    // Roots hanging from the grass into the soil.
    const int ROOTS = 28;
    for (int i = 0; i < ROOTS; ++i) {
        const float a = (i + hash01(i, seed, 3)) * 2 * PI / ROOTS;
        const float length = 4 + 8 * hash01(i, seed, 4);
        for (float r = radius - DARK_GRASS; r > radius - DARK_GRASS - length; r -= 0.5f) {
            const float bend = std::sin(r * 0.4f + i) * 0.01f;
            canvas.set(static_cast<int>(cx + r * std::cos(a + bend)), static_cast<int>(cy + r * std::sin(a + bend)), keys[7]);
        }
    }
}

// A ring of soft translucent cloud puffs between two radii around the canvas centre. Each puff is
// a heap of round bumps, biggest in the middle; the heaps are shaded as one shape, lit along the
// top (away from the planet) and faint underneath (keys: lit top, body, underside), so they read
// as clouds and not as outlined rings.
void drawCloudRing(Canvas& canvas, float inner, float outer, int count, int seed, const std::string& keys)
{
    const float cx = canvas.width / 2.f, cy = canvas.height / 2.f;
    const char SOLID = 'x';
    Canvas shape(canvas.width, canvas.height);
    for (int i = 0; i < count; ++i) {
        const float a = (i + 0.8f * hash01(i, seed, 1)) * 2 * PI / count;
        const float r = inner + (outer - inner) * hash01(i, seed, 2);
        const float px = cx + r * std::cos(a), py = cy + r * std::sin(a);
        const int blobs = 3 + static_cast<int>(4 * hash01(i, seed, 3));
        const float tangentX = -std::sin(a), tangentY = std::cos(a);
        for (int b = 0; b < blobs; ++b) {
            const float u = (b + 0.5f) / blobs;
            const float along = (u - 0.5f) * blobs * 8.f;
            const float size = (5 + 7 * hash01(i, b, seed)) * (0.7f + 0.6f * std::sin(PI * u));
            // Middle bumps stand higher: a domed top over a flat base.
            const float bx = px + tangentX * along + std::cos(a) * size * 0.6f;
            const float by = py + tangentY * along + std::sin(a) * size * 0.6f;
            shape.forDisc(bx, by, size, [&](int x, int y, float) { shape.set(x, y, SOLID); });
        }
    }
    const int LIT = 3, SHADE = 4;  // how deep the light and the shade reach into a puff
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            if (shape.get(x, y) != SOLID)
                continue;
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy, d = std::max(1.f, std::hypot(dx, dy));
            auto solidAt = [&](int steps) {
                return shape.get(x + static_cast<int>(std::lround(dx / d * steps)),
                                 y + static_cast<int>(std::lround(dy / d * steps))) == SOLID;
            };
            // A dithered band softens the step from the lit top into the body.
            const bool dither = (x + y) % 2 == 0 && !solidAt(2 * LIT);
            canvas.set(x, y, !solidAt(LIT) || dither ? keys[0] : !solidAt(-SHADE) ? keys[2] : keys[1]);
        }
}

// One cloud puff filling the canvas: round bumps of different sizes, the biggest near the middle,
// on a short flat base; a thick lit top and a shaded underside. keys: body, lit top, shade.
void drawCloud(Canvas& canvas, int seed, const std::string& keys)
{
    const float base = canvas.height - 1.f;
    const int blobs = 2 + canvas.width / 16;
    float firstX = 0, lastX = 0;
    for (int b = 0; b < blobs; ++b) {
        const float u = (b + 0.5f) / blobs;
        const float r = canvas.height * (0.24f + 0.17f * std::sin(PI * u)) * (0.85f + 0.3f * hash01(b, seed, 2));
        const float x = canvas.width * (0.2f + 0.6f * u) + (hash01(b, seed, 1) - 0.5f) * 3;
        (b == 0 ? firstX : lastX) = x;
        canvas.forDisc(x, base - r, r + 0.5f, [&](int px, int py, float) {
            if (py < base)
                canvas.set(px, py, keys[0]);
        });
    }
    // A flat underside joins the bumps.
    for (int y = static_cast<int>(base) - 3; y < static_cast<int>(base); ++y)
        for (int x = static_cast<int>(firstX); x <= static_cast<int>(lastX); ++x)
            canvas.set(x, y, keys[0]);
    const Canvas body = canvas;
    auto clear = [&](int x, int y) { return body.get(x, y) == Palette::TRANSPARENT_KEY; };
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            if (clear(x, y))
                continue;
            if (y >= base - 2 || clear(x, y + 1) || clear(x, y + 2))
                canvas.set(x, y, keys[2]);  // shade along the base
            else if (clear(x, y - 1) || clear(x, y - 2) || clear(x - 1, y - 1))
                canvas.set(x, y, keys[1]);  // light on the tops
        }
}

// The sky's moon: a lit disc with craters and a shaded side. keys: light, mid, shade, crater.
void drawMoonBall(Canvas& canvas, float radius, int seed, const std::string& keys)
{
    const float cx = canvas.width / 2.f, cy = canvas.height / 2.f;
    canvas.forDisc(cx, cy, radius, [&](int x, int y, float) {
        const float lx = x + 0.5f - cx + radius * 0.35f, ly = y + 0.5f - cy + radius * 0.35f;
        const float lit = std::hypot(lx, ly) / radius;
        canvas.set(x, y, lit < 0.7f ? keys[0] : lit < 1.15f ? keys[1] : keys[2]);
    });
    const int CRATERS = 6;
    for (int i = 0; i < CRATERS; ++i) {
        const float a = hash01(i, seed, 1) * 2 * PI, r = radius * 0.7f * std::sqrt(hash01(i, seed, 2));
        const float size = 1.f + radius * 0.18f * hash01(i, seed, 3);
        canvas.forDisc(cx + r * std::cos(a), cy + r * std::sin(a), size, [&](int x, int y, float) {
            canvas.set(x, y, keys[3]);
        });
    }
}
