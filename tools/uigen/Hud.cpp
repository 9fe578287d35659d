// HUD pictures: progress and XP bars, the hit-point counter, the bar tips, the game-over pops
// and the drill-ready badge.
#include "tools/uigen/Anims.h"
#include "tools/uigen/Colours.h"
#include "tools/uigen/Context.h"

namespace {
constexpr int PROGRESS_W = 110, PROGRESS_H = 6;
constexpr int XP_W = 110, XP_H = 8;
constexpr int HP_W = 31, HP_H = 10, PIP_STEP = 10;
constexpr int TIP_SIZE = 15;
constexpr int POP_SIZE = 13;
constexpr int BADGE_W = 24;

// A bar: deep outline with cut corners, then the interior in bands from top to bottom.
Img bar(int w, int h, const std::vector<sf::Color>& bands) {
    Img img = blank(w, h);
    fillRect(img, 0, 0, w, h, col::OUTLINE);
    for (int x : {0, w - 1})
        for (int y : {0, h - 1}) put(img, x, y, sf::Color::Transparent);
    for (int y = 1; y < h - 1; ++y) {
        size_t band = static_cast<size_t>((y - 1) * static_cast<int>(bands.size()) / (h - 2));
        fillRect(img, 1, y, w - 2, 1, bands[band]);
    }
    return img;
}

// Fixed pictures of the picture set folder are loaded as animations too; a one-frame timing
// file beside each keeps that loading quiet.
void setPicture(const Context& ctx, const std::string& name, const Img& img) {
    ctx.out.anim(name, {img}, {1.f}, true);
}

void drawBars(const Context& ctx) {
    setPicture(ctx, "hud/bar_pr_empty", bar(PROGRESS_W, PROGRESS_H, {col::GREY, col::DARK_GREY, col::DARK_GREY, col::NAVY}));
    Img full = bar(PROGRESS_W, PROGRESS_H, {col::LIGHT_GREEN, col::GREEN, col::GREEN, col::DARK_GREEN});
    // Notches every tenth of the way, so the fill reads as progress through the waves.
    for (int x = PROGRESS_W / 10; x < PROGRESS_W - 2; x += PROGRESS_W / 10)
        fillRect(full, x, 2, 1, PROGRESS_H - 3, col::DARK_GREEN);
    setPicture(ctx, "hud/bar_pr_full", full);
    Img cursor = blank(5, 4);
    // An upward pointer, symmetric because it is drawn without the HUD's mirror.
    fillRect(cursor, 2, 0, 1, 1, col::OUTLINE);
    fillRect(cursor, 1, 1, 3, 1, col::OUTLINE);
    put(cursor, 2, 1, col::WHITE);
    fillRect(cursor, 0, 2, 5, 1, col::OUTLINE);
    fillRect(cursor, 1, 2, 3, 1, col::YELLOW);
    fillRect(cursor, 0, 3, 5, 1, col::OUTLINE);
    setPicture(ctx, "hud/bar_pr_cursor", cursor);
    setPicture(ctx, "hud/bar_xp_empty", bar(XP_W, XP_H, {col::GREY, col::DARK_GREY, col::DARK_GREY, col::DARK_GREY, col::NAVY, col::NAVY}));
    setPicture(ctx, "hud/bar_xp_full", bar(XP_W, XP_H, {col::WHITE, col::CYAN, col::LIGHT_BLUE, col::LIGHT_BLUE, col::BLUE, col::NAVY}));
}

Img emptyPip(const Img& heart) {
    Img slot = heart;
    recolor(slot, col::RED, col::DARK_GREY);
    recolor(slot, col::WHITE, col::GREY);
    recolor(slot, col::PURPLE, col::NAVY);
    return slot;
}

// Counter frame with `full` hearts, the pip at index `special` replaced by `art` when given.
Img counter(const Context& ctx, const GridBook& book, int full, int special = -1, const Img* art = nullptr,
            int shake = 0) {
    Img heart = ctx.grid(book, "heart");
    Img frame = blank(HP_W, HP_H);
    for (int i = 0; i < 3; ++i) {
        const Img& pip = i == special && art ? *art : (i < full ? heart : emptyPip(heart));
        blit(frame, pip, 1 + i * PIP_STEP + shake, 1);
    }
    return frame;
}

void drawHpCounter(const Context& ctx, const GridBook& book) {
    Img heart = ctx.grid(book, "heart");
    Img glint = heart;
    fillRect(glint, 2, 1, 2, 1, col::WHITE);
    put(glint, 5, 1, col::WHITE);
    ctx.out.anim("hud/hpcount",
                 {counter(ctx, book, 3), counter(ctx, book, 3, 0, &glint), counter(ctx, book, 3, 1, &glint),
                  counter(ctx, book, 3, 2, &glint)},
                 {1.4f, 0.07f, 0.07f, 0.07f}, true);

    // Heal: the new pip grows in with a flash. a ends on 3, b on 2, c on 1.
    Img small = ctx.grid(book, "heart_small");
    Img whiteHeart = flashed(heart);
    Img yellowHeart = heart;
    recolor(yellowHeart, col::RED, col::YELLOW);
    const char* healNames[] = {"hud/hpcount_heal_a", "hud/hpcount_heal_b", "hud/hpcount_heal_c"};
    const std::vector<float> healTimes = {0.05f, 0.06f, 0.06f, 0.08f, 0.08f, 0.1f};
    for (int v = 0; v < 3; ++v) {
        int before = 2 - v;  // hearts before the heal
        std::vector<Img> frames = {counter(ctx, book, before), counter(ctx, book, before, before, &small),
                                   counter(ctx, book, before, before, &whiteHeart),
                                   counter(ctx, book, before, before, &yellowHeart),
                                   counter(ctx, book, before + 1), counter(ctx, book, before + 1)};
        ctx.out.anim(healNames[v], frames, healTimes, false);
    }

    // Hurt: the last pip flashes, cracks and shatters. a ends on 2, b on 1, c on 0.
    Img crack = ctx.grid(book, "heart_crack");
    Img halves = blank(width(heart) + 2, height(heart) + 1);
    {
        Img left = blank(width(crack), height(crack)), right = left;
        for (int y = 0; y < height(crack); ++y)
            for (int x = 0; x < width(crack); ++x) {
                if (!opaque(crack, x, y)) continue;
                sf::Color c = crack.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
                put(x < 4 + (y > 3 ? 1 : 0) ? left : right, x, y, c);
            }
        blit(halves, left, 0, 1);
        blit(halves, right, 2, 0);
    }
    Img shards = dithered(halves, 0);
    const char* hurtNames[] = {"hud/hpcount_hurt_a", "hud/hpcount_hurt_b", "hud/hpcount_hurt_c"};
    const std::vector<float> hurtTimes = {0.06f, 0.08f, 0.08f, 0.08f, 0.08f, 0.1f};
    for (int v = 0; v < 3; ++v) {
        int before = 3 - v;
        int lost = before - 1;
        std::vector<Img> frames = {counter(ctx, book, before, lost, &whiteHeart, 1),
                                   counter(ctx, book, before, lost, &crack, -1),
                                   counter(ctx, book, before, lost, &halves),
                                   counter(ctx, book, lost, lost, &shards),
                                   counter(ctx, book, lost), counter(ctx, book, lost)};
        ctx.out.anim(hurtNames[v], frames, hurtTimes, false);
    }
}

Img inTip(const Img& art, int dx = 0, int dy = 0) {
    Img frame = blank(TIP_SIZE, TIP_SIZE);
    blit(frame, art, (TIP_SIZE - width(art)) / 2 + dx, (TIP_SIZE - height(art)) / 2 + dy);
    return frame;
}

void drawTips(const Context& ctx, const GridBook& book) {
    // The end of the progress bar is the boss: asleep during the waves, awake once it comes.
    Img nut = ctx.grid(book, "nut");
    Img angry = ctx.grid(book, "nut_angry");
    Img z1 = inTip(nut, 0, 1), z2 = inTip(nut, 0, 1);
    put(z1, 11, 2, col::LIGHT_GREY);
    put(z1, 12, 2, col::LIGHT_GREY);
    put(z2, 12, 0, col::WHITE);
    put(z2, 13, 0, col::WHITE);
    put(z2, 11, 3, col::LIGHT_GREY);
    const std::vector<float> tipTimes = {0.45f, 0.45f};
    ctx.out.anim("hud/bar_pr_tip_a", {z1, z2}, tipTimes, true);
    Img hot = angry;
    recolor(hot, col::OUTLINE, col::RED);
    ctx.out.anim("hud/bar_pr_tip_b", {inTip(angry), inTip(hot)}, tipTimes, true);
    ctx.out.anim("hud/bar_pr_tip_fill",
                 {inTip(nut), inTip(flashed(nut), 1), inTip(angry, -1), inTip(flashed(angry), 1), inTip(hot, -1),
                  inTip(angry)},
                 {0.08f, 0.06f, 0.06f, 0.06f, 0.08f, 0.1f}, false);

    // The end of the XP bar is the next nursery entry's lock.
    Img lock = ctx.grid(book, "lock");
    Img open = ctx.grid(book, "lock_open");
    Img glint = lock;
    put(glint, 2, 1, col::WHITE);
    put(glint, 1, 5, col::WHITE);
    put(glint, 2, 5, col::WHITE);
    ctx.out.anim("hud/bar_xp_tip", {inTip(lock), inTip(glint)}, {0.9f, 0.1f}, true);
    ctx.out.anim("hud/bar_xp_tip_unlock",
                 {inTip(lock, -1), inTip(lock, 1), inTip(flashed(lock)), over(inTip(open, 1), sparkles(TIP_SIZE, TIP_SIZE, 4, 0)),
                  over(inTip(open, 1), sparkles(TIP_SIZE, TIP_SIZE, 6, 1)), inTip(open, 1)},
                 {0.05f, 0.05f, 0.06f, 0.08f, 0.1f, 0.5f}, false);
}

void drawPops(const Context& ctx, const GridBook& book) {
    const std::pair<const char*, const char*> pops[] = {
        {"hud/ico_kill_pop", "skull"}, {"hud/ico_combo_pop", "cross"}, {"hud/ico_time_pop", "hourglass"}};
    for (const auto& [name, gridName] : pops) {
        Img icon = ctx.grid(book, gridName);
        Img dot = blank(3, 3);
        fillRect(dot, 0, 0, 3, 3, col::WHITE);
        auto frameOf = [](const Img& art, int dy) { return centredIn(shifted(padded(art, 0, 2, 0, 2), 0, dy), POP_SIZE, POP_SIZE); };
        ctx.out.anim(name, {frameOf(dot, 0), frameOf(flashed(icon), 0), frameOf(icon, -2), frameOf(icon, -1), frameOf(icon, 0)},
                     {0.05f, 0.05f, 0.06f, 0.06f, 1.f}, false);
    }
}

void drawComboArrow(const Context& ctx, const GridBook& book) {
    // Drill ready: a bobbing arrow pointing down at the player. The HUD puts the same badge
    // twice its width from the screen edge, so the frame is wide enough to clear the hit points.
    Img arrow = ctx.grid(book, "drill_arrow");
    Img bright = arrow;
    recolor(bright, col::LIGHT_BLUE, col::CYAN);
    recolor(bright, col::BLUE, col::LIGHT_BLUE);
    auto frame = [&](const Img& art, int dy, int spark) {
        Img f = blank(BADGE_W, height(art) + 4);
        blit(f, art, (BADGE_W - width(art)) / 2, 1 + dy);
        // Two sparks that pulse on either side.
        for (int side : {-1, 1}) {
            int x = BADGE_W / 2 + side * (width(art) / 2 + 3), y = 4 + spark;
            put(f, x, y, spark % 2 ? col::WHITE : col::CYAN);
            if (spark == 1) {
                put(f, x - 1, y, col::LIGHT_BLUE);
                put(f, x + 1, y, col::LIGHT_BLUE);
                put(f, x, y - 1, col::LIGHT_BLUE);
                put(f, x, y + 1, col::LIGHT_BLUE);
            }
        }
        return f;
    };
    ctx.out.anim("fx/combo_arrow", {frame(arrow, 0, 0), frame(arrow, 1, 1), frame(bright, 2, 2), frame(bright, 1, 1)},
                 {0.12f, 0.1f, 0.12f, 0.1f}, true);
}
}  // namespace

void drawHud(const Context& ctx) {
    GridBook book = ctx.book("hud.txt");
    drawBars(ctx);
    drawHpCounter(ctx, book);
    drawTips(ctx, book);
    drawPops(ctx, book);
    drawComboArrow(ctx, book);
}
