// Leaderboard screen pictures: the three view titles, the row icons and the separator.
#include "tools/uigen/Colours.h"
#include "tools/uigen/Context.h"

#include <iostream>

namespace {
constexpr int SEPARATOR_W = 294, SEPARATOR_H = 2;
// The view title sits centred at x 160 between the 8-wide page arrows at x 122 and 190.
constexpr int TITLE_MAX_W = 52;

Img viewTitle(const Context& ctx, const std::string& text) {
    Img img = ctx.label(text, col::CYAN);
    dropShadow(img, col::NAVY, 0, 1);
    if (width(img) > TITLE_MAX_W) std::cerr << "uigen: the view title " << text << " is wider than the gap between the arrows\n";
    return img;
}

Img separator() {
    Img img = blank(SEPARATOR_W, SEPARATOR_H);
    for (int x = 0; x < SEPARATOR_W; ++x) {
        int edge = std::min(x, SEPARATOR_W - 1 - x);
        if (edge < 12 && x % 2) continue;  // the ends fade out in dots
        put(img, x, 0, col::LIGHT_GREY);
        put(img, x, 1, col::GREY);
    }
    return img;
}
}  // namespace

void drawLeaderboard(const Context& ctx) {
    GridBook book = ctx.book("hud.txt");
    ctx.out.picture("im/menu/leaderboard/ico_friend.png", ctx.grid(book, "friend"));
    ctx.out.picture("im/menu/leaderboard/ico_stats.png", ctx.grid(book, "stats"));
    ctx.out.picture("im/menu/leaderboard/ico_you_stats.png", ctx.grid(book, "you_stats"));
    ctx.out.picture("im/menu/leaderboard/separator.png", separator());
    ctx.out.picture("im/menu/leaderboard/friends.png", viewTitle(ctx, "Friends"));
    ctx.out.picture("im/menu/leaderboard/global.png", viewTitle(ctx, "Around you"));
    ctx.out.picture("im/menu/leaderboard/top.png", viewTitle(ctx, "Top ten"));
}
