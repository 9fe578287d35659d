/*
 * Turns an animation spec into frames of palette keys, and frames into pictures and timing text.
 * buildFrames walks each FrameLine and for each of its steps computes t from 0 to 1; a first pass
 * over the line's ops gathers offset, scale, turn, flip, key swaps and rise into one Placement
 * used to draw the line's main grid, and a second pass applies every other op in the order written
 * as a layer on the same Canvas. Number arguments may be ranges a..b taken at t, which is how one
 * line yields a moving sequence. Every error goes through one fail callback that reports only the
 * first message, with source path and line. renderSheet maps keys to colours through the palette
 * and timingText lists each frame's duration.
 */
#include "tools/artgen/FrameBuilder.h"

#include "tools/artgen/Canvas.h"
#include "tools/artgen/Procedural.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>

namespace {

const float PI = 3.14159265f;
// Multiplier from degrees to radians.
const float DEG = PI / 180.f;

// True only when the text parses to its very end: "3" and "-1.5" pass, "3x" and the empty string
// fail.
bool parseNumber(const std::string& text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// Evaluates the arguments of one operation for frame `step` of a sequence at position t in [0, 1].
class Args {
public:
    // Keeps a reference to `op`, so an Args must not outlive it; buildFrames creates one per op
    // inside its loops.
    Args(const Op& op, float t, const std::function<void(const std::string&)>& fail)
        : op(op), t(t), fail(fail) {}

    // A missing or empty argument counts as absent, so "a::b" leaves the middle one to its
    // fallback.
    bool has(size_t i) const { return i < op.args.size() && !op.args[i].empty(); }
    // A plain number is returned as is; "a..b" is interpolated by t, e.g. "2..6" at t = 0.5 gives
    // 4 and "10..0" at t = 0.25 gives 7.5. Either half not being a number reports a failure and
    // yields the fallback.
    float num(size_t i, float fallback) const
    {
        if (!has(i))
            return fallback;
        const std::string& text = op.args[i];
        const size_t range = text.find("..");
        float from = 0, to = 0;
        if (!parseNumber(text.substr(0, range), from) ||
            (range != std::string::npos && !parseNumber(text.substr(range + 2), to))) {
            fail("not a number in " + op.name + ": " + text);
            return fallback;
        }
        return range == std::string::npos ? from : from + (to - from) * t;
    }
    std::string text(size_t i, const std::string& fallback = {}) const { return has(i) ? op.args[i] : fallback; }

private:
    const Op& op;
    float t;
    std::function<void(const std::string&)> fail;
};

// Per-frame placement of the main grid: offsets in canvas pixels, scales, a turn in degrees, a
// horizontal mirror, and `rise`, which clears everything below the ground line after drawing.
struct Placement {
    float dx = 0, dy = 0, sx = 1, sy = 1, rotation = 0;
    bool flip = false, rise = false;
    std::string swaps;  // pairs of keys
};

// Draws `grid` with its anchor point on (ax, ay), transformed; nearest-pixel sampling keeps it crisp.
void drawGrid(Canvas& canvas, const Grid& grid, Anchor anchor, float ax, float ay, const Placement& p)
{
    // Maps backwards: for every canvas pixel it finds the grid pixel that lands there, so enlarged
    // or turned grids have no holes. With Anchor::Ground the grid's bottom edge sits on the anchor
    // point, otherwise its centre does.
    const float gx = grid.width / 2.f;
    const float gy = anchor == Anchor::Ground ? static_cast<float>(grid.height) : grid.height / 2.f;
    // Negative angle, since the inverse turn is needed to go from canvas back to grid.
    const float c = std::cos(-p.rotation * DEG), s = std::sin(-p.rotation * DEG);
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            // Turning happens about the grid's middle, so spinning things stay in place.
            const float pivotY = (grid.height / 2.f - gy) * p.sy;
            // Pixel centre relative to the anchor and offset, moved so the grid's middle is the
            // origin; for a ground-anchored grid 16 tall at sy = 1, pivotY is -8, so the turn is
            // about the point 8 pixels above the anchor.
            float qx = x + 0.5f - ax - p.dx, qy = y + 0.5f - ay - p.dy - pivotY;
            // Turns about the pivot, then puts the pivot offset back.
            const float rx = qx * c - qy * s, ry = qx * s + qy * c + pivotY;
            // Scaling is undone after the inverse turn, which means the forward drawing scales
            // first and turns second.
            qx = rx / p.sx;
            qy = ry / p.sy;
            // Mirrors about the grid's vertical middle, since qx is still measured from it.
            if (p.flip)
                qx = -qx;
            // floor picks the one grid pixel under the sample point, giving crisp enlarged pixels.
            const int sxp = static_cast<int>(std::floor(qx + gx)), syp = static_cast<int>(std::floor(qy + gy));
            if (sxp < 0 || syp < 0 || sxp >= grid.width || syp >= grid.height)
                continue;
            char key = grid.at(sxp, syp);
            // The first pair whose first key matches wins and no further pair is tried, so "ab"
            // with "ba" swaps a and b instead of chaining back.
            for (size_t i = 0; i + 1 < p.swaps.size(); i += 2)
                if (key == p.swaps[i]) {
                    key = p.swaps[i + 1];
                    break;
                }
            // Canvas::set ignores the transparent key, so the grid's empty pixels leave what is
            // already drawn.
            canvas.set(x, y, key);
        }
}

// Reads neighbours from a copy taken first, so fresh outline pixels never grow further outline;
// the result is a one-pixel border on the four side neighbours, not the diagonals, and pixels
// beyond the canvas count as empty.
void addOutline(Canvas& canvas, char key)
{
    Canvas before = canvas;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            if (before.get(x, y) != Palette::TRANSPARENT_KEY)
                continue;
            const bool edge = before.get(x - 1, y) != Palette::TRANSPARENT_KEY ||
                              before.get(x + 1, y) != Palette::TRANSPARENT_KEY ||
                              before.get(x, y - 1) != Palette::TRANSPARENT_KEY ||
                              before.get(x, y + 1) != Palette::TRANSPARENT_KEY;
            if (edge)
                canvas.set(x, y, key);
        }
}

// Square particles scattered round (cx, cy) at about `dist`, over `spread` degrees (upward unless 360).
void drawBurst(Canvas& canvas, float cx, float cy, int count, float dist, float size, const std::string& keys,
               int seed, float spread)
{
    // Partial sprays are centred on 270 degrees, which points up because canvas y grows downward;
    // a spread of 150 covers 195 to 345 degrees.
    const float start = spread >= 360.f ? 0.f : 270.f - spread / 2;
    // A particle size below 0.5 draws nothing at all.
    for (int i = 0; i < count && size >= 0.5f; ++i) {
        // Each particle gets its own slice of spread/count degrees and sits inside the middle 60%
        // of it; with 8 particles over 360, particle 0 lands between 9 and 36 degrees.
        const float angle = (start + (i + 0.2f + 0.6f * hash01(i, seed, 1)) * spread / count) * DEG;
        // Distance varies from 65% to 100% of `dist`, fixed per particle and seed so every build
        // draws the same.
        const float r = dist * (0.65f + 0.35f * hash01(i, seed, 2));
        // Square side from 70% to 130% of `size`, at least one pixel.
        const int s = std::max(1, static_cast<int>(std::lround(size * (0.7f + 0.6f * hash01(i, seed, 3)))));
        // Subtracting half the side centres the square on its point.
        const int px = static_cast<int>(std::floor(cx + r * std::cos(angle) - s / 2.f));
        const int py = static_cast<int>(std::floor(cy + r * std::sin(angle) - s / 2.f));
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                canvas.set(px + x, py + y, keys[static_cast<size_t>(i) % keys.size()]);
    }
}

// A ring whose keys take turns in eight arcs, turned by `phase` degrees (spinning shields).
void drawRing(Canvas& canvas, float cx, float cy, float radius, float thick, const std::string& keys, float phase)
{
    // Visits the full disc and skips everything within radius - thick, leaving a band `thick`
    // pixels wide.
    canvas.forDisc(cx, cy, radius, [&](int x, int y, float d) {
        if (d <= radius - thick)
            return;
        // Adding 180 turns atan2's range into 0 to 360 before the phase shift, so each 45-degree
        // arc gets its own index.
        const float angle = std::atan2(y + 0.5f - cy, x + 0.5f - cx) / DEG + 180.f + phase;
        const int arc = static_cast<int>(std::floor(angle / 45.f));
        // The double modulo keeps arcs from a negative phase in 0 to 7; keys repeat round the
        // ring, so two keys alternate arcs.
        canvas.set(x, y, keys[static_cast<size_t>(((arc % 8) + 8) % 8) % keys.size()]);
    });
}

// Tapering spikes pointing out of a circle.
void drawSpikes(Canvas& canvas, float cx, float cy, float radius, float length, int count, char key, float phase)
{
    // Steps of 0.4 pixel along and across each spike leave no gaps; width shrinks linearly from
    // 1.2 on each side at the base to 0 at the tip.
    const float STEP = 0.4f, BASE_HALF_WIDTH = 1.2f;
    for (int i = 0; i < count; ++i) {
        const float angle = (phase + i * 360.f / count) * DEG;
        // Unit vector across the spike, perpendicular to its direction.
        const float nx = -std::sin(angle), ny = std::cos(angle);
        for (float d = radius; d <= radius + length; d += STEP) {
            // With length 3, the half width is 1.2 at the circle and 0.6 halfway out.
            const float half = (radius + length - d) / length * BASE_HALF_WIDTH;
            for (float w = -half; w <= half; w += STEP)
                canvas.set(static_cast<int>(std::floor(cx + d * std::cos(angle) + nx * w)),
                           static_cast<int>(std::floor(cy + d * std::sin(angle) + ny * w)), key);
        }
    }
}

}  // namespace

// Clears `out`, then pushes one frame per step of every FrameLine. After an error the current line
// stops at the end of its step and the function returns false before the next line, so `out` may
// hold frames when it fails.
bool buildFrames(const ArtSource& source, const Palette& palette, const AnimSpec& spec, std::vector<Frame>& out)
{
    out.clear();
    bool ok = true;
    // Moved to each frame line's number so messages point at the line being built.
    int failingLine = spec.line;
    // Only the first failure is printed; later ones merely keep `ok` false.
    auto fail = [&](const std::string& why) {
        if (ok)
            std::cerr << source.path << ":" << failingLine << ": " << why << "\n";
        ok = false;
    };
    auto knownKeys = [&](const std::string& keys, const std::string& what) {
        for (char k : keys)
            if (!palette.knows(k))
                fail(std::string("unknown palette key '") + k + "' in " + what);
    };
    auto findGrid = [&](const std::string& name) -> const Grid* {
        const auto it = source.grids.find(name);
        if (it == source.grids.end()) {
            fail("unknown grid " + name);
            return nullptr;
        }
        return &it->second;
    };

    // Grid anchor: canvas centre across, and for ground-anchored specs `ground` pixels below the
    // centre; a 32x32 spec with ground 8 gives (16, 24).
    const float groundX = spec.width / 2.f;
    const float groundY = spec.height / 2.f + static_cast<float>(spec.ground);
    for (const FrameLine& line : spec.frames) {
        failingLine = line.line;
        // "-" means no main grid: only the ops draw on the frame.
        const Grid* main = line.grid == "-" ? nullptr : findGrid(line.grid);
        // Stops at an unknown grid or at an error left by the previous line.
        if (!ok)
            return false;
        if (main)
            knownKeys(main->keys, "grid " + line.grid);
        for (int step = 0; step < line.count && ok; ++step) {
            // Example: count 5 gives t = 0, 0.25, 0.5, 0.75, 1; a single step gets t = 0.
            const float t = line.count > 1 ? static_cast<float>(step) / static_cast<float>(line.count - 1) : 0.f;
            Canvas canvas(spec.width, spec.height);
            Frame frame;
            frame.width = spec.width;
            frame.height = spec.height;
            // Spec time is the default; a "t" op overrides it for this frame.
            frame.duration = spec.time;

            Placement place;
            // First pass, regardless of where placement ops stand in the line: a "dx" written
            // after "burst" still moves the main grid.
            for (const Op& op : line.ops) {
                const Args a(op, t, fail);
                if (op.name == "dx") place.dx = a.num(0, 0);
                else if (op.name == "dy") place.dy = a.num(0, 0);
                else if (op.name == "sx") place.sx = a.num(0, 1);
                else if (op.name == "sy") place.sy = a.num(0, 1);
                else if (op.name == "s") place.sx = place.sy = a.num(0, 1);
                else if (op.name == "rot") place.rotation = a.num(0, 0);
                else if (op.name == "flip") place.flip = true;
                else if (op.name == "swap") {
                    // Swap takes its pairs as raw text, never as ranges; every argument is
                    // appended.
                    for (const std::string& pair : op.args) {
                        if (pair.size() % 2 != 0)
                            fail("swap takes pairs of keys: " + pair);
                        knownKeys(pair, "swap");
                        place.swaps += pair;
                    }
                } else if (op.name == "rise") {
                    place.dy = a.num(0, 0);
                    place.rise = true;
                }
            }
            // Zero scale would divide by zero in drawGrid.
            if (place.sx == 0.f || place.sy == 0.f)
                fail("scale 0 draws nothing; leave the grid out instead");
            const float anchorY = spec.anchor == Anchor::Ground ? groundY : spec.height / 2.f;
            if (main && ok)
                drawGrid(canvas, *main, spec.anchor, groundX, anchorY, place);
            // Clears from the ground row down right after the main grid, so a rising thing appears
            // cut at the ground while later layers may still draw there.
            if (place.rise)
                for (int y = static_cast<int>(groundY); y < spec.height; ++y)
                    for (int x = 0; x < spec.width; ++x)
                        canvas.clear(x, y);

            // Procedural layers, in the order written, around the effect centre.
            float ex = groundX, ey = anchorY;
            // Second pass: every other op is a layer drawn in written order, each over what came
            // before.
            for (const Op& op : line.ops) {
                const Args a(op, t, fail);
                const std::string& n = op.name;
                // Placement ops were used in the first pass.
                if (n == "dx" || n == "dy" || n == "sx" || n == "sy" || n == "s" || n == "rot" || n == "flip" ||
                    n == "swap" || n == "rise") {
                    continue;
                } else if (n == "t") {
                    frame.duration = a.num(0, static_cast<float>(spec.time));
                    if (frame.duration < 0)
                        fail("negative duration");
                } else if (n == "ax") {
                    // "ax" and "ay" move the effect centre relative to the anchor and affect only
                    // the ops written after them.
                    ex = groundX + a.num(0, 0);
                } else if (n == "ay") {
                    ey = anchorY + a.num(0, 0);
                } else if (n == "over") {
                    // Draws another grid with its own offsets and flip, not the line's placement;
                    // an unknown grid ends this frame's ops at the break.
                    const Grid* grid = findGrid(a.text(0));
                    if (!grid)
                        break;
                    knownKeys(grid->keys, "grid " + a.text(0));
                    Placement p;
                    p.dx = a.num(1, 0);
                    p.dy = a.num(2, 0);
                    p.flip = a.text(3) == "flip";
                    drawGrid(canvas, *grid, spec.anchor, groundX, anchorY, p);
                } else if (n == "trail") {
                    // dx : dy : copies : keys; silhouettes of the grid behind it, nearest first
                    const std::string keys = a.text(3, "S");
                    knownKeys(keys, "trail");
                    if (!main || keys.empty()) {
                        fail("trail needs a grid and keys");
                        break;
                    }
                    // Ghosts are drawn from the farthest (k = copies, default 2) inward, each
                    // offset k times (dx, dy), and fill only pixels still transparent, so the main
                    // grid is never covered and where ghosts overlap the one drawn first keeps the
                    // pixel.
                    const int copies = static_cast<int>(a.num(2, 2));
                    for (int k = copies; k >= 1; --k) {
                        Canvas ghost(spec.width, spec.height);
                        Placement p = place;
                        p.dx += a.num(0, 0) * static_cast<float>(k);
                        p.dy += a.num(1, 2) * static_cast<float>(k);
                        drawGrid(ghost, *main, spec.anchor, groundX, anchorY, p);
                        const char key = keys[static_cast<size_t>(k - 1) % keys.size()];
                        for (int y = 0; y < spec.height; ++y)
                            for (int x = 0; x < spec.width; ++x)
                                if (ghost.get(x, y) != Palette::TRANSPARENT_KEY && canvas.get(x, y) == Palette::TRANSPARENT_KEY)
                                    canvas.set(x, y, key);
                    }
                } else if (n == "burst") {
                    // count : distance : particle size : keys : seed : spread in degrees
                    const std::string keys = a.text(3, "w");
                    knownKeys(keys, "burst");
                    // Partial sprays point up (away from the ground); on the ground the default is one.
                    const float spread = a.num(5, spec.anchor == Anchor::Ground ? 150.f : 360.f);
                    // Defaults: 8 particles, distance 4, size 1, seed 1.
                    drawBurst(canvas, ex, ey, static_cast<int>(a.num(0, 8)), a.num(1, 4), a.num(2, 1), keys,
                              static_cast<int>(a.num(4, 1)), spread);
                } else if (n == "ring") {
                    // radius : thickness : keys (cycled round the ring in 8 arcs) : phase in degrees
                    const std::string keys = a.text(2, "w");
                    knownKeys(keys, "ring");
                    // Defaults: radius 8, thickness 1, phase 0.
                    drawRing(canvas, ex, ey, a.num(0, 8), a.num(1, 1), keys, a.num(3, 0));
                } else if (n == "disc") {
                    const float r = a.num(0, 4);
                    const std::string key = a.text(1, "w");
                    knownKeys(key, "disc");
                    // Only the first key is used.
                    canvas.forDisc(ex, ey, r, [&](int x, int y, float) { canvas.set(x, y, key[0]); });
                } else if (n == "spikes") {
                    // inner radius : length : count : key : phase in degrees
                    const std::string key = a.text(3, "w");
                    knownKeys(key, "spikes");
                    // Defaults: inner radius 8, length 3, 8 spikes, phase 0.
                    drawSpikes(canvas, ex, ey, a.num(0, 8), a.num(1, 3), static_cast<int>(a.num(2, 8)), key[0], a.num(4, 0));
                } else if (n == "mound") {
                    // half width : height : key; a heap of earth on the ground line
                    const float w = a.num(0, 5), h = a.num(1, 2);
                    const std::string key = a.text(2, "B");
                    knownKeys(key, "mound");
                    for (int y = 0; y < spec.height; ++y)
                        for (int x = 0; x < spec.width; ++x) {
                            // Ellipse about (ex, groundY) with half width w and height h; only
                            // rows above the ground line count, so it is the upper half.
                            const float fx = (x + 0.5f - ex) / w, fy = (y + 0.5f - groundY) / h;
                            // Behind what is already drawn: the sprout shows in front of its heap.
                            if (y < groundY && fx * fx + fy * fy <= 1.f && canvas.get(x, y) == Palette::TRANSPARENT_KEY)
                                canvas.set(x, y, key[0]);
                        }
                } else if (n == "dissolve") {
                    // A pixel is cleared when its fixed hash is below the fraction, so with one
                    // seed a growing range such as "0..1" clears a growing set, and every pixel
                    // cleared earlier stays cleared.
                    const float fraction = a.num(0, 0.5f);
                    const int seed = static_cast<int>(a.num(1, 1));
                    for (int y = 0; y < spec.height; ++y)
                        for (int x = 0; x < spec.width; ++x)
                            if (hash01(x, y, seed) < fraction)
                                canvas.clear(x, y);
                } else if (n == "clip") {
                    // Same clearing as "rise", but at this point in the order.
                    for (int y = static_cast<int>(groundY); y < spec.height; ++y)
                        for (int x = 0; x < spec.width; ++x)
                            canvas.clear(x, y);
                } else if (n == "alpha") {
                    // Kept on the frame and applied to every pixel's alpha in renderSheet.
                    frame.alpha = std::clamp(a.num(0, 1), 0.f, 1.f);
                } else if (n == "outline") {
                    const std::string key = a.text(0, "k");
                    knownKeys(key, "outline");
                    // Outlines only what is drawn so far; later layers get no outline.
                    addOutline(canvas, key[0]);
                } else if (n == "planet") {
                    // Checks the count and the keys before drawing, and draws only while no error
                    // has been reported.
                    const std::string keys = a.text(2, "lgtBDpSD");
                    if (keys.size() != 8)
                        fail("planet needs 8 keys: rim grass darkgrass soil deep core pebble root");
                    knownKeys(keys, "planet");
                    if (ok)
                        drawPlanet(canvas, a.num(0, 100), static_cast<int>(a.num(1, 1)), keys,
                                   static_cast<int>(a.num(3, 0)));
                } else if (n == "clouds") {
                    const std::string keys = a.text(4, "XWV");
                    if (keys.size() != 3)
                        fail("clouds needs 3 keys: lit top, body, underside");
                    knownKeys(keys, "clouds");
                    if (ok)
                        drawCloudRing(canvas, a.num(0, 150), a.num(1, 300), static_cast<int>(a.num(2, 20)),
                                      static_cast<int>(a.num(3, 1)), keys);
                } else if (n == "cloud") {
                    const std::string keys = a.text(1, "Ssd");
                    if (keys.size() != 3)
                        fail("cloud needs 3 keys: body, lit top, shade");
                    knownKeys(keys, "cloud");
                    if (ok)
                        drawCloud(canvas, static_cast<int>(a.num(0, 1)), keys);
                } else if (n == "moonball") {
                    const std::string keys = a.text(2, "wsSd");
                    if (keys.size() != 4)
                        fail("moonball needs 4 keys: light, mid, shade, crater");
                    knownKeys(keys, "moonball");
                    if (ok)
                        drawMoonBall(canvas, a.num(0, 14), static_cast<int>(a.num(1, 1)), keys);
                } else {
                    fail("unknown operation " + n);
                }
            }
            // Copies the finished keys; the frame is pushed even when an op failed.
            frame.keys = canvas.keys;
            out.push_back(frame);
        }
    }
    return ok;
}

// Lays frames side by side in one strip, all sized like the first; an empty list gives an empty
// image. Frame alpha scales the palette alpha: 0.5 on 255 gives lround(127.5) = 128.
sf::Image renderSheet(const std::vector<Frame>& frames, const Palette& palette, const std::string& mapName)
{
    sf::Image sheet;
    if (frames.empty())
        return sheet;
    const int w = frames[0].width, h = frames[0].height;
    sheet.create(static_cast<unsigned>(w * static_cast<int>(frames.size())), static_cast<unsigned>(h),
                 sf::Color::Transparent);
    for (size_t i = 0; i < frames.size(); ++i)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                sf::Color colour = palette.colour(frames[i].keys[static_cast<size_t>(y * w + x)], mapName);
                colour.a = static_cast<sf::Uint8>(std::lround(colour.a * frames[i].alpha));
                sheet.setPixel(static_cast<unsigned>(static_cast<int>(i) * w + x), static_cast<unsigned>(y), colour);
            }
    return sheet;
}

// One duration per line in frame order, plus a closing "noloop" line for one-shot animations.
std::string timingText(const std::vector<Frame>& frames, bool loop)
{
    std::ostringstream out;
    for (const Frame& frame : frames)
        out << frame.duration << "\n";
    if (!loop)
        out << "noloop\n";
    return out.str();
}
