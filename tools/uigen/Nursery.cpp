// The nursery page: portraits, name plates, the page title and the divider.
#include "tools/uigen/Colours.h"
#include "tools/uigen/Context.h"
#include "tools/uigen/Portraits.h"

namespace {
constexpr int PLATE_W = 64, PLATE_H = 14;
constexpr int DIVIDER_W = 3, DIVIDER_H = 110;

// `part` names both the portrait and the two output files; `name` is the text on the plate.
struct Entry {
    const char* part;
    const char* name;
};
// Only the "locked" part gets the grey plate, because drawNursery compares the part string against
// it.
const Entry ENTRIES[] = {{"acon", "Acorn"},   {"scrub", "Scrub"},   {"bulb", "Bulb"},   {"polyle", "Polyle"}, {"temper", "Temper"},
                         {"plume", "Plume"},  {"peash", "Cactus"},  {"boss", "Boss Nut"}, {"locked", "???"}};

// The outline stops one row short of the bottom, leaving a transparent last row. The cut corners
// sit on rows 0 and PLATE_H - 2. Text is centred and starts at y 2, and a label wider than 64 is
// cropped at both sides.
Img namePlate(const Context& ctx, const std::string& name, bool locked) {
    Img img = blank(PLATE_W, PLATE_H);
    fillRect(img, 0, 0, PLATE_W, PLATE_H - 1, col::OUTLINE);
    fillRect(img, 1, 1, PLATE_W - 2, PLATE_H - 3, locked ? col::DARK_GREY : col::DARK_GREEN);
    fillRect(img, 1, 1, PLATE_W - 2, 1, locked ? col::GREY : col::GREEN);
    for (int x : {0, PLATE_W - 1})
        for (int y : {0, PLATE_H - 2}) put(img, x, y, sf::Color::Transparent);
    Img text = ctx.label(name, locked ? col::LIGHT_GREY : col::WHITE);
    blit(img, text, (PLATE_W - width(text)) / 2, 2);
    return img;
}

// The canvas adds 7 pixels on each side for the sprouts. For a word W wide, the image is W + 14
// wide and the right sprout stands at x W + 10, three pixels in from the edge, mirroring the left
// one at x 3.
Img title(const Context& ctx) {
    Img text = ctx.label("Nursery", col::YELLOW);
    dropShadow(text, col::PURPLE, 0, 1);
    const int sprout = 7;
    Img img = blank(width(text) + 2 * sprout, height(text) + 2);
    blit(img, text, sprout, 0);
    // Two sprouts frame the word.
    for (int side : {0, 1}) {
        int x = side ? width(img) - 4 : 3;
        fillRect(img, x, 4, 1, 6, col::GREEN);
        put(img, x - 1, 4, col::LIGHT_GREEN);
        put(img, x - 2, 3, col::LIGHT_GREEN);
        put(img, x + 1, 5, col::LIGHT_GREEN);
        put(img, x + 2, 4, col::LIGHT_GREEN);
        fillRect(img, x - 2, 10, 5, 1, col::DARK_GREEN);
    }
    return img;
}

// Within 10 rows of either end only even rows are drawn. The middle column is lighter on every
// fourth row.
Img divider() {
    Img img = blank(DIVIDER_W, DIVIDER_H);
    for (int y = 0; y < DIVIDER_H; ++y) {
        // Dotted, fading out at both ends.
        int edge = std::min(y, DIVIDER_H - 1 - y);
        if (edge < 10 && y % 2) continue;
        fillRect(img, 0, y, DIVIDER_W, 1, col::OUTLINE);
        put(img, 1, y, y % 4 == 0 ? col::LIGHT_GREY : col::GREY);
    }
    return img;
}
}  // namespace

// Each entry writes a portrait and a name plate in ENTRIES order, then the title and divider
// follow.
void drawNursery(const Context& ctx) {
    for (const Entry& e : ENTRIES) {
        ctx.out.picture(std::string("im/menu/nursery/portrait_") + e.part + ".png", portrait(ctx.out.root(), e.part));
        ctx.out.picture(std::string("im/menu/nursery/name_") + e.part + ".png", namePlate(ctx, e.name, std::string(e.part) == "locked"));
    }
    ctx.out.picture("im/menu/nursery/title_nursery.png", title(ctx));
    ctx.out.picture("im/menu/nursery/v_divider.png", divider());
}
