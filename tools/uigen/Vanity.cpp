// The intro diorama floating in space: two astronauts, a bunch of beets, a computer, its
// mouse and monitor, two sheets of paper and the game's name in two pieces. Each prop is built
// from outlined parts, back to front, and drifts in a slow loop.
#include "tools/uigen/Anims.h"
#include "tools/uigen/Colours.h"
#include "tools/uigen/Context.h"
#include "tools/uigen/Parts.h"

#include <cmath>

namespace {
// Astronauts play at one and a half times this (0.33 s per frame) and the other props at it; the
// title pieces use their own 0.3 s.
constexpr float DRIFT_FRAME = 0.22f;  // seconds per frame of the slow floating loops

// Parts are laid back to front: pack, legs, body, arm, helmet. Each is outlined alone and then
// blitted over the ones before, so a nearer part's outline cuts across what lies behind it.
Img astronaut(int armLift, int legKick, sf::Color trim, sf::Color visor) {
    const int W = 20, H = 24;
    Img prop = blank(W, H);
    Part pack(W, H);
    fillRect(pack.img, 3, 9, 4, 8, col::GREY);
    fillRect(pack.img, 4, 10, 1, 6, col::LIGHT_GREY);
    pack.layOn(prop);
    Part legs(W, H);
    // legKick 1 shortens the front leg from below to rows 17 to 20 and lifts the back leg whole to
    // rows 16 to 20; both boots move up to row 20.
    fillRect(legs.img, 7, 17, 3, 5 - legKick, col::WHITE);
    fillRect(legs.img, 11, 17 - legKick, 3, 5, col::LIGHT_GREY);
    fillRect(legs.img, 7, 21 - legKick, 3, 1, trim);
    fillRect(legs.img, 11, 21 - legKick, 3, 1, trim);
    legs.layOn(prop);
    Part body(W, H);
    fillRect(body.img, 6, 9, 9, 9, col::WHITE);
    fillRect(body.img, 13, 10, 2, 8, col::LIGHT_GREY);
    fillRect(body.img, 8, 12, 3, 2, trim);
    put(body.img, 12, 12, col::RED);
    body.layOn(prop);
    Part arm(W, H);
    fillRect(arm.img, 15, 10 - armLift, 3, 5, col::WHITE);
    fillRect(arm.img, 15, 14 - armLift, 3, 1, trim);
    arm.layOn(prop);
    Part helmet(W, H);
    fillEllipse(helmet.img, 10.5f, 5.5f, 5.5f, 5.f, col::WHITE);
    fillEllipse(helmet.img, 12.f, 6.f, 3.5f, 3.f, visor);
    put(helmet.img, 11, 4, col::WHITE);
    put(helmet.img, 10, 5, col::CYAN);
    helmet.layOn(prop);
    return prop;
}

Img beets(int sway) {
    const int W = 20, H = 22;
    Img prop = blank(W, H);
    // Only the right leaf (x 14, the one past 10) shifts with sway; its stalk stays put, so the
    // leaf tilts off it.
    for (auto [x, y] : {std::pair{6, 3}, {10, 1}, {14, 4}}) {
        Part leaf(W, H);
        fillEllipse(leaf.img, x + 0.5f + sway * (x > 10 ? 1 : 0), y + 3.f, 2.f, 3.5f, col::GREEN);
        put(leaf.img, x + sway * (x > 10 ? 1 : 0), y + 2, col::LIGHT_GREEN);
        fillRect(leaf.img, x, y + 6, 1, 4, col::RED);
        leaf.layOn(prop);
    }
    // Beets are laid after the leaves so the roots sit over the stalks' lower ends; the middle
    // beet comes last and lies in front.
    for (auto [x, y] : {std::pair{6.5f, 13.f}, {14.f, 13.5f}, {10.f, 15.f}}) {
        Part beet(W, H);
        fillEllipse(beet.img, x, y, 3.5f, 3.5f, col::PURPLE);
        fillEllipse(beet.img, x - 0.5f, y - 0.5f, 2.5f, 2.5f, col::RED);
        put(beet.img, static_cast<int>(x) - 2, static_cast<int>(y) - 2, col::PINK);
        // The tail pixel is four rows below the centre, just past the 3.5 radius, so it sticks out
        // under the root.
        put(beet.img, static_cast<int>(x), static_cast<int>(y) + 4, col::PURPLE);
        beet.layOn(prop);
    }
    return prop;
}

Img computer(bool ledOn) {
    const int W = 16, H = 22;
    Img prop = blank(W, H);
    Part box(W, H);
    fillRect(box.img, 2, 1, 12, 20, col::LIGHT_GREY);
    fillRect(box.img, 12, 2, 2, 19, col::GREY);
    fillRect(box.img, 2, 1, 12, 1, col::WHITE);
    for (int y : {4, 7}) {
        fillRect(box.img, 4, y, 7, 2, col::GREY);
        fillRect(box.img, 5, y + 1, 5, 1, col::OUTLINE);
    }
    for (int y = 12; y < 19; y += 2) fillRect(box.img, 4, y, 7, 1, col::GREY);
    put(box.img, 10, 10, ledOn ? col::LIGHT_GREEN : col::DARK_GREEN);
    box.layOn(prop);
    return prop;
}

Img monitor(int flicker) {
    const int W = 26, H = 24;
    Img prop = blank(W, H);
    Part stand(W, H);
    fillRect(stand.img, 10, 17, 6, 3, col::GREY);
    fillRect(stand.img, 7, 20, 12, 2, col::LIGHT_GREY);
    stand.layOn(prop);
    Part shell(W, H);
    fillRect(shell.img, 1, 1, 24, 17, col::LIGHT_GREY);
    fillRect(shell.img, 1, 1, 24, 1, col::WHITE);
    fillRect(shell.img, 1, 16, 24, 2, col::GREY);
    fillRect(shell.img, 3, 3, 20, 12, col::OUTLINE);
    fillRect(shell.img, 4, 4, 18, 10, col::NAVY);
    // A few glowing lines of text; one line changes each frame.
    for (int line = 0; line < 4; ++line) {
        int len = 6 + (line * 5 + flicker * 3) % 10;
        fillRect(shell.img, 5, 5 + line * 2, len, 1, line == flicker % 4 ? col::LIGHT_GREEN : col::GREEN);
    }
    // The cursor moves four pixels per frame and wraps within 14 columns: flicker 4 puts it at 5 +
    // 16 % 14 = 7.
    put(shell.img, 5 + (flicker * 4) % 14, 13, col::WHITE);
    put(shell.img, 21, 16, col::LIGHT_GREEN);
    shell.layOn(prop);
    return prop;
}

Img mouse(int cableWave) {
    const int W = 14, H = 14;
    Img prop = blank(W, H);
    Part cable(W, H);
    // lround of values up to 1.5 gives offsets from −2 to 2, so the cable sways between columns 4
    // and 8, one pixel per row over rows 0 to 6.
    for (int y = 0; y < 7; ++y) put(cable.img, 6 + static_cast<int>(std::lround(std::sin(y * 0.9 + cableWave) * 1.5)), y, col::GREY);
    // The cable is thin: no outline round it.
    blit(prop, cable.img, 0, 0);
    Part body(W, H);
    fillEllipse(body.img, 7.f, 9.5f, 4.f, 4.f, col::LIGHT_GREY);
    fillRect(body.img, 7, 6, 1, 3, col::GREY);
    fillRect(body.img, 3, 9, 8, 1, col::GREY);
    put(body.img, 5, 7, col::WHITE);
    body.layOn(prop);
    return prop;
}

Img paper(int flutter, bool second) {
    const int W = 14, H = 16;
    Img prop = blank(W, H);
    Part sheet(W, H);
    for (int y = 1; y < 14; ++y) {
        // Rows slide a little to make the sheet ripple.
        int dx = static_cast<int>(std::lround(std::sin(y * 0.5 + flutter * 1.6) * 0.8));
        fillRect(sheet.img, 2 + dx, y, 10, 1, col::WHITE);
        // Text lines sit on even rows 4 to 12; the second sheet's lengths vary as 5 + y % 3 (6, 5,
        // 7, 6, 5), while the first's stay 6.
        if (y > 3 && y < 13 && y % 2 == 0) fillRect(sheet.img, 4 + dx, y, second ? 5 + (y % 3) : 6, 1, col::LIGHT_GREY);
    }
    // A folded corner.
    put(sheet.img, 11, 1, sf::Color::Transparent);
    put(sheet.img, 10, 1, col::LIGHT_GREY);
    put(sheet.img, 11, 2, col::LIGHT_GREY);
    if (second) fillRect(sheet.img, 4, 3, 4, 1, col::RED);
    sheet.layOn(prop);
    return prop;
}

// Bob a picture through the loop: down, rest, up, rest.
std::vector<Img> bobbed(const std::vector<Img>& poses) {
    const int offsets[] = {0, 1, 1, 0, -1, -1};
    std::vector<Img> frames;
    // Always six frames: poses repeat by index modulo their count, so three poses play twice and
    // four give 0, 1, 2, 3, 0, 1. Each pose is padded before the one-pixel shift of offsets[i].
    for (size_t i = 0; i < 6; ++i) frames.push_back(shifted(padded(poses[i % poses.size()], 0, 1, 0, 1), 0, offsets[i]));
    return frames;
}

std::vector<Img> titleFrames(const Img& word) {
    std::vector<Img> frames;
    const int W = width(word), H = height(word);
    const int steps = 6;
    for (int i = 0; i < steps; ++i) {
        Img f = word;
        // A glint sweeps across the letters once per loop.
        int sweep = i * (W + H) / (steps - 1) - H;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                sf::Color c = f.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
                // Only the letter fill colours turn white; outline pixels and all others stay.
                bool letterFill = c == col::YELLOW || c == col::ORANGE || c == col::RED;
                int d = x + y - sweep - H;
                if (letterFill && d >= 0 && d < 2) put(f, x, y, col::WHITE);
            }
        frames.push_back(f);
    }
    return bobbed(frames);
}
}  // namespace

// Every animation here has six frames and loops, named under hud/vanity/.
void drawVanity(const Context& ctx) {
    const std::string v = "hud/vanity/";
    std::vector<Img> astroA, astroB;
    // B is mirrored and moves against A: arm lifts 2, 1, 0 against 0, 1, 2, and leg kicks 1, 0, 1
    // against 0, 1, 0.
    for (int i = 0; i < 3; ++i) {
        astroA.push_back(astronaut(i, i % 2, col::ORANGE, col::LIGHT_BLUE));
        astroB.push_back(flippedH(astronaut(2 - i, (i + 1) % 2, col::LIGHT_GREEN, col::YELLOW)));
    }
    const std::vector<float> astroTimes(6, DRIFT_FRAME * 1.5f), driftTimes(6, DRIFT_FRAME);
    ctx.out.anim(v + "prop_astro_a", bobbed(astroA), astroTimes, true);
    ctx.out.anim(v + "prop_astro_b", bobbed(astroB), astroTimes, true);

    // The sway sequence follows the bob offsets 0, 1, 1, 0, −1, −1.
    ctx.out.anim(v + "prop_beets", bobbed({beets(0), beets(1), beets(1), beets(0), beets(-1), beets(-1)}), driftTimes, true);
    ctx.out.anim(v + "prop_computer", bobbed({computer(true), computer(true), computer(false)}), driftTimes, true);
    ctx.out.anim(v + "prop_monitor", bobbed({monitor(0), monitor(1), monitor(2), monitor(3), monitor(4), monitor(5)}), driftTimes, true);
    ctx.out.anim(v + "prop_mouse", bobbed({mouse(0), mouse(1), mouse(2), mouse(3), mouse(4), mouse(5)}), driftTimes, true);
    ctx.out.anim(v + "prop_papers_a", bobbed({paper(0, false), paper(1, false), paper(2, false), paper(3, false)}), driftTimes, true);
    // The second sheet is mirrored and starts two flutter steps ahead of the first.
    ctx.out.anim(v + "prop_papers_b", bobbed({flippedH(paper(2, true)), flippedH(paper(3, true)), flippedH(paper(0, true)), flippedH(paper(1, true))}), driftTimes, true);

    const std::vector<float> titleTimes(6, 0.3f);
    // The name is drawn as two separate words, each with its own glint loop.
    ctx.out.anim(v + "title_a", titleFrames(logoWord(ctx, "Quill")), titleTimes, true);
    ctx.out.anim(v + "title_b", titleFrames(logoWord(ctx, "barrow")), titleTimes, true);
}
