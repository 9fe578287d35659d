// Menu buttons: a framed plate with lettering, in a plain look and a clearly brighter hover look.
#include "tools/uigen/Colours.h"
#include "tools/uigen/Context.h"

namespace {
constexpr int BUTTON_H = 14;      // 13 rows of plate and one clear row, so stacked buttons part
constexpr int PLATE_H = 13;
constexpr int LABEL_TOP = 3;      // cap line of the lettering inside the plate
constexpr int TITLE_W = 76;       // the title column and the game-over row
constexpr int OPTION_W = 64;      // option rows leave room for the arrows and the box
constexpr int BACK_W = 30;        // the nursery's page arrows sit just outside it

struct ButtonSpec {
    const char* path;  // without "_hov" and extension
    const char* label;
    int width;
};

const ButtonSpec BUTTONS[] = {
    {"im/menu/bt_start", "Start", TITLE_W},
    {"im/menu/bt_endless", "Endless", TITLE_W},
    {"im/menu/bt_leaderboard", "Leaderboard", TITLE_W},
    {"im/menu/bt_nursery", "Nursery", TITLE_W},
    {"im/menu/bt_options", "Options", TITLE_W},
    {"im/menu/bt_quit", "Quit", TITLE_W},
    {"im/menu/bt_back", "Back", BACK_W},
    {"im/menu/bt_resume", "Resume", TITLE_W},
    {"im/menu/bt_go_menu", "Menu", TITLE_W},
    {"im/menu/bt_go_quit", "Quit", TITLE_W},
    {"im/menu/bt_go_restart", "Restart", TITLE_W},
    {"im/menu/bt_go_leaderboard", "Leaderboard", TITLE_W},
    {"im/menu/options/bt_fullscreen", "Fullscreen", OPTION_W},
    {"im/menu/options/bt_music", "Music", OPTION_W},
};

void plate(Img& img, int w, bool hover) {
    fillRect(img, 0, 0, w, PLATE_H, col::OUTLINE);
    // Rounded corners.
    for (int x : {0, w - 1})
        for (int y : {0, PLATE_H - 1}) put(img, x, y, sf::Color::Transparent);
    if (hover) {
        fillRect(img, 1, 1, w - 2, PLATE_H - 2, col::YELLOW);
        fillRect(img, 2, 2, w - 4, PLATE_H - 4, col::BLUE);
        fillRect(img, 2, 2, w - 4, 1, col::LIGHT_BLUE);
        fillRect(img, 2, PLATE_H - 3, w - 4, 1, col::NAVY);
    } else {
        fillRect(img, 1, 1, w - 2, PLATE_H - 2, col::DARK_GREY);
        fillRect(img, 1, 1, w - 2, 1, col::GREY);
        fillRect(img, 1, PLATE_H - 2, w - 2, 1, col::NAVY);
    }
}

void chevrons(Img& img, int w) {
    // Small yellow pointers at the ends mark the chosen button.
    for (int i = 0; i < 3; ++i) {
        put(img, 3 + i, 4 + i, col::YELLOW);
        put(img, 3 + i, 8 - i, col::YELLOW);
        put(img, w - 4 - i, 4 + i, col::YELLOW);
        put(img, w - 4 - i, 8 - i, col::YELLOW);
    }
}

Img button(const Context& ctx, const ButtonSpec& spec, bool hover) {
    Img img = blank(spec.width, BUTTON_H);
    plate(img, spec.width, hover);
    int textW = ctx.font.textWidth(spec.label);
    int x = (spec.width - textW) / 2;
    if (hover) {
        if (spec.width >= 48) chevrons(img, spec.width);
        blit(img, ctx.label(spec.label, col::WHITE), x - 1, LABEL_TOP - 1);
    } else {
        Img text = padded(ctx.font.render(spec.label, col::LIGHT_GREY), 0, 0, 0, 1);
        dropShadow(text, col::OUTLINE, 0, 1);
        blit(img, text, x, LABEL_TOP);
    }
    return img;
}
}  // namespace

void drawButtons(const Context& ctx) {
    for (const ButtonSpec& spec : BUTTONS) {
        ctx.out.picture(std::string(spec.path) + ".png", button(ctx, spec, false));
        ctx.out.picture(std::string(spec.path) + "_hov.png", button(ctx, spec, true));
    }
}
