// Menu icons: the title's lock, alert and mode selector, the page arrows, the options check
// boxes and the nursery's kill and death icons.
#include "tools/uigen/Anims.h"
#include "tools/uigen/Colours.h"
#include "tools/uigen/Context.h"

namespace {
constexpr int LOCK_FRAME = 17;   // room for the burst round a 9 x 11 lock
// The title places the alert half its height below the Nursery button's middle, so it stays
// short to keep close to that row.
constexpr int ALERT_W = 7, ALERT_H = 8;
constexpr int MODE_FRAME = 11;
constexpr int ARROW_W = 8, ARROW_H = 9;

Img place(const Img& art, int w, int h, int dx = 0, int dy = 0) {
    Img frame = blank(w, h);
    blit(frame, art, (w - width(art)) / 2 + dx, (h - height(art)) / 2 + dy);
    return frame;
}

void drawLock(const Context& ctx, const GridBook& book) {
    Img lock = ctx.grid(book, "lock");
    Img open = ctx.grid(book, "lock_open");
    Img glint = lock;
    put(glint, 2, 1, col::WHITE);
    put(glint, 1, 5, col::WHITE);
    put(glint, 2, 5, col::WHITE);
    auto f = [&](const Img& art, int dx = 0, int dy = 0) { return place(art, LOCK_FRAME, LOCK_FRAME, dx, dy); };
    ctx.out.anim("hud/menuanim/ico_lock", {f(lock), f(glint)}, {1.2f, 0.1f}, true);
    // The entry unlocks: the lock shakes, flashes, springs open and bursts into sparks.
    ctx.out.anim("hud/menuanim/ico_lock_burst",
                 {f(lock, -1), f(lock, 1), f(lock, -1), f(flashed(lock)), over(f(open, 1), sparkles(LOCK_FRAME, LOCK_FRAME, 5, 0)),
                  over(f(open, 1, -1), sparkles(LOCK_FRAME, LOCK_FRAME, 7, 1)), over(f(dithered(open, 0), 1, -2), sparkles(LOCK_FRAME, LOCK_FRAME, 8, 0)),
                  blank(LOCK_FRAME, LOCK_FRAME)},
                 {0.08f, 0.08f, 0.08f, 0.06f, 0.1f, 0.1f, 0.1f, 0.1f}, false);
    // Refusal: a sharp shake with a red flash.
    Img red = lock;
    recolor(red, col::YELLOW, col::RED);
    recolor(red, col::ORANGE, col::PURPLE);
    ctx.out.anim("hud/menuanim/ico_lock_nah", {f(red, -2), f(red, 2), f(lock, -1), f(lock, 1), f(lock)},
                 {0.05f, 0.05f, 0.05f, 0.05f, 0.1f}, false);
}

void drawAlert(const Context& ctx, const GridBook& book) {
    Img alert = ctx.grid(book, "alert");
    Img bright = alert;
    recolor(bright, col::RED, col::ORANGE);
    auto f = [&](const Img& art, int dy) { return place(art, ALERT_W, ALERT_H, 0, dy); };
    // Hops up once and blinks, then rests.
    ctx.out.anim("hud/menuanim/ico_alert", {f(alert, 0), f(alert, -1), f(bright, -1), f(alert, 0), f(bright, 0)},
                 {0.5f, 0.08f, 0.12f, 0.08f, 0.12f}, true);
}

void drawMode(const Context& ctx, const GridBook& book) {
    Img planet = ctx.grid(book, "planet");
    Img moon = ctx.grid(book, "moon");
    Img lit = planet;
    recolor(lit, col::GREEN, col::LIGHT_GREEN);
    auto f = [&](const Img& art, int dy = 0) { return place(art, MODE_FRAME, MODE_FRAME, 0, dy); };
    ctx.out.anim("hud/menuanim/ico_mode_normal", {f(planet), f(lit)}, {1.f, 0.15f}, true);
    ctx.out.anim("hud/menuanim/ico_mode_normal_select", {f(flashed(planet)), f(lit, -1), f(planet, -1), f(planet)},
                 {0.05f, 0.06f, 0.06f, 0.1f}, false);
    ctx.out.anim("hud/menuanim/ico_mode_hard_select", {f(flashed(moon)), f(moon, -1), f(moon, -1), f(moon)},
                 {0.05f, 0.06f, 0.06f, 0.1f}, false);
}

void drawArrows(const Context& ctx, const GridBook& book) {
    Img left = ctx.grid(book, "arrow");
    Img bright = left;
    recolor(bright, col::YELLOW, col::WHITE);
    recolor(bright, col::ORANGE, col::YELLOW);
    // Frames of the left arrow; the right one is its mirror. dx < 0 moves outwards.
    auto f = [&](const Img& art, int dx) { return place(art, ARROW_W, ARROW_H, dx); };
    std::vector<Img> idle = {f(left, 0), f(left, -1)};
    std::vector<Img> press = {f(flashed(left), -2), f(bright, -2), f(bright, -1), f(left, 0)};
    auto mirror = [](std::vector<Img> frames) {
        for (Img& frame : frames) frame = flippedH(frame);
        return frames;
    };
    const std::vector<float> idleTimes = {0.5f, 0.2f}, pressTimes = {0.05f, 0.06f, 0.06f, 0.1f};
    ctx.out.anim("hud/bt_arrow_l", idle, idleTimes, true);
    ctx.out.anim("hud/bt_arrow_r", mirror(idle), idleTimes, true);
    ctx.out.anim("hud/bt_arrow_select_l", press, pressTimes, false);
    ctx.out.anim("hud/bt_arrow_select_r", mirror(press), pressTimes, false);
}

void drawBoxesAndCounts(const Context& ctx, const GridBook& book) {
    Img box = ctx.grid(book, "box");
    Img checked = box;
    blit(checked, ctx.grid(book, "check"), 0, -1);
    ctx.out.picture("im/menu/options/ico_box.png", box);
    ctx.out.picture("im/menu/options/ico_box_check.png", padded(checked, 0, 0, 1, 0));
    ctx.out.picture("im/menu/ico_kill.png", ctx.grid(book, "skull"));
    ctx.out.picture("im/menu/ico_death.png", ctx.grid(book, "heart_crack"));
}
}  // namespace

void drawMenuIcons(const Context& ctx) {
    GridBook book = ctx.book("hud.txt");
    drawLock(ctx, book);
    drawAlert(ctx, book);
    drawMode(ctx, book);
    drawArrows(ctx, book);
    drawBoxesAndCounts(ctx, book);
}
