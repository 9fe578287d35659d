// The interface content the build draws and copies: every menu and HUD picture and font the
// game asks for loads, every HUD and combo animation's timing file fits its sheet, and the
// pictures keep the sizes and end states the screens depend on.
#include "assets/VariantName.h"

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// QB_GAME_DIR and QB_TEST_DATA come from the build. SET is the folder that holds the sheets and
// timing files named by manifest entries.
const std::string GAME = QB_GAME_DIR;
const std::string SET = GAME + "/im/game/quillbarrow/";

std::vector<std::string> manifest(const std::string& kind)
{
    // Only lines that start with the kind and a tab are kept, and each yields the text after the
    // tab up to the first space: "pic\tim/a.png x" gives "im/a.png". A missing manifest yields an
    // empty list, which the callers' count checks catch.
    std::ifstream in(QB_TEST_DATA "/assets/manifest.txt");
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(kind + "\t", 0) == 0) {
            std::string name = line.substr(kind.size() + 1);
            names.push_back(name.substr(0, name.find(' ')));
        }
    return names;
}

// An unopened or empty file reads as zero frames, well formed and looping, so callers check
// readable and frames themselves.
struct Timing {
    bool readable = false;
    bool wellFormed = true;
    int frames = 0;
    bool loop = true;
};

Timing readTiming(const std::string& path)
{
    Timing t;
    std::ifstream in(path);
    t.readable = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        // A "noloop" line turns looping off and does not count as a frame.
        if (line == "noloop") {
            t.loop = false;
            continue;
        }
        char* end = nullptr;
        const float seconds = std::strtof(line.c_str(), &end);
        // Every other line counts as a frame but must be a positive number and nothing else. An
        // empty line, a line without a number at its start, trailing text, zero, a negative or NaN
        // each mark the file malformed.
        if (line.empty() || end == line.c_str() || *end != '\0' || !(seconds > 0.f))
            t.wellFormed = false;
        ++t.frames;
    }
    return t;
}

sf::Image frameOf(const std::string& name, int index, int count)
{
    sf::Image sheet, frame;
    if (!sheet.loadFromFile(SET + name + ".png"))
        return frame;
    // Frames sit side by side at equal widths. A 96-wide sheet of 4 frames gives 24-wide frames,
    // and frame 2 starts at x 48. A sheet that fails to load gives an empty image.
    const unsigned w = sheet.getSize().x / static_cast<unsigned>(count);
    frame.create(w, sheet.getSize().y);
    frame.copy(sheet, 0, 0, sf::IntRect(static_cast<int>(w) * index, 0, static_cast<int>(w), static_cast<int>(sheet.getSize().y)));
    return frame;
}

bool samePixels(const sf::Image& a, const sf::Image& b)
{
    // Empty images never match, so two missing frames cannot pass as equal.
    if (a.getSize() != b.getSize() || a.getSize().x == 0)
        return false;
    for (unsigned y = 0; y < a.getSize().y; ++y)
        for (unsigned x = 0; x < a.getSize().x; ++x)
            if (a.getPixel(x, y) != b.getPixel(x, y))
                return false;
    return true;
}

sf::Vector2u sizeOf(const std::string& path)
{
    sf::Image image;
    // A picture that fails to load reads as 0 by 0, which the size checks then fail on.
    return image.loadFromFile(GAME + "/" + path) ? image.getSize() : sf::Vector2u();
}

}  // namespace

TEST(UiContent, EveryMenuAndHudPictureLoads)
{
    const auto pictures = manifest("pic");
    ASSERT_GT(pictures.size(), 50u) << "the manifest copy is missing or short";
    for (const std::string& path : pictures) {
        if (path == "im/nofile.png" || path == "im/icon.png")
            continue;  // drawn with the world art
        SCOPED_TRACE(path);
        sf::Image image;
        EXPECT_TRUE(image.loadFromFile(GAME + "/" + path));
        EXPECT_GT(image.getSize().x * image.getSize().y, 0u);
    }
}

TEST(UiContent, FontsLoadAndDrawAtTheHudSizesWithTheirLicences)
{
    const auto files = manifest("file");
    int fonts = 0;
    for (const std::string& path : files) {
        if (path.rfind("fonts/", 0) != 0)
            continue;
        ++fonts;
        SCOPED_TRACE(path);
        sf::Font font;
        ASSERT_TRUE(font.loadFromFile(GAME + "/" + path));
        // A bitmap-only face loads but draws nothing at sizes other than its own.
        for (unsigned size : {42u, 48u, 54u})
            EXPECT_GT(font.getGlyph('0', size, false).bounds.width, 0.f) << "size " << size;
        EXPECT_TRUE(std::filesystem::exists(GAME + "/" + path + ".copyright"));
    }
    EXPECT_EQ(fonts, 3);
}

TEST(UiContent, HudAndComboTimingFilesFitTheirSheets)
{
    int checked = 0;
    for (const std::string& name : manifest("anim")) {
        if (name.rfind("hud/", 0) != 0 && name.rfind("fx/combo_", 0) != 0)
            continue;
        ++checked;
        SCOPED_TRACE(name);
        // The timing text is read under the stem that timingStemFor gives for the sheet's name,
        // while the sheet itself loads under that name.
        const Timing t = readTiming(SET + timingStemFor(name) + ".txt");
        ASSERT_TRUE(t.readable);
        EXPECT_TRUE(t.wellFormed);
        ASSERT_GT(t.frames, 0);
        sf::Image sheet;
        ASSERT_TRUE(sheet.loadFromFile(SET + name + ".png"));
        // The width must split evenly into the frames with at least one pixel each, so frameOf's
        // integer division loses nothing.
        EXPECT_EQ(sheet.getSize().x % static_cast<unsigned>(t.frames), 0u) << "width " << sheet.getSize().x;
        EXPECT_GE(sheet.getSize().x, static_cast<unsigned>(t.frames));
    }
    // This count guards against a manifest that lists too few HUD and combo sheets.
    EXPECT_GT(checked, 40);
}

TEST(UiContent, OneShotAnimationsDoNotLoopAndIdleOnesDo)
{
    struct Case { const char* stem; bool loop; };
    const Case cases[] = {
        {"hud/hpcount", true},         {"hud/hpcount_heal", false},   {"hud/hpcount_hurt", false},
        {"fx/combo", false},           {"fx/combo_arrow", true},      {"hud/bt_arrow_select", false},
        {"hud/bar_pr_tip_fill", false}, {"hud/menuanim/ico_lock_burst", false}, {"hud/vanity/title", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        EXPECT_EQ(readTiming(SET + std::string(c.stem) + ".txt").loop, c.loop);
    }
}

TEST(UiContent, HitPointAnimationsEndOnTheirNewCount)
{
    // There is one heal and one hurt sheet per target count. Heal a, b and c go from two, one and
    // zero up to three, two and one. Hurt a, b and c end on two, one and zero. Three is the idle
    // counter's first frame. Two, one and zero are taken from heal b's last frame and heal c's
    // last and first frames.
    const int heal = readTiming(SET + "hud/hpcount_heal.txt").frames;
    const int hurt = readTiming(SET + "hud/hpcount_hurt.txt").frames;
    ASSERT_GT(heal, 1);
    ASSERT_GT(hurt, 1);
    const sf::Image three = frameOf("hud/hpcount", 0, readTiming(SET + "hud/hpcount.txt").frames);
    const sf::Image two = frameOf("hud/hpcount_heal_b", heal - 1, heal);
    const sf::Image one = frameOf("hud/hpcount_heal_c", heal - 1, heal);
    const sf::Image zero = frameOf("hud/hpcount_heal_c", 0, heal);
    EXPECT_TRUE(samePixels(frameOf("hud/hpcount_heal_a", heal - 1, heal), three));
    EXPECT_TRUE(samePixels(frameOf("hud/hpcount_heal_b", 0, heal), one));
    EXPECT_TRUE(samePixels(frameOf("hud/hpcount_heal_a", 0, heal), two));
    EXPECT_TRUE(samePixels(frameOf("hud/hpcount_hurt_a", hurt - 1, hurt), two));
    EXPECT_TRUE(samePixels(frameOf("hud/hpcount_hurt_b", hurt - 1, hurt), one));
    EXPECT_TRUE(samePixels(frameOf("hud/hpcount_hurt_c", hurt - 1, hurt), zero));
    // These two checks keep different counts from matching, for example if every frame were blank.
    EXPECT_FALSE(samePixels(three, two));
    EXPECT_FALSE(samePixels(one, zero));
}

TEST(UiContent, MenuPicturesFitTheirPlaces)
{
    // Title: the logo at y 20, then five buttons stacked from 90 - (height + 16) must fit in 180.
    const auto logo = sizeOf("im/menu/title_menu.png");
    const auto start = sizeOf("im/menu/bt_start.png");
    ASSERT_GT(logo.y, 0u);
    ASSERT_GT(start.y, 0u);
    // Worked with 20-tall buttons: Start's top is 90 - 36 = 54, so the logo may be at most 34
    // tall, and five buttons end at 154, within 180.
    const int startY = 90 - (static_cast<int>(start.y) + 16);
    EXPECT_LE(20 + static_cast<int>(logo.y), startY);
    EXPECT_LE(startY + 5 * static_cast<int>(start.y), 180);
    // The logo must be no wider than the 320-wide stage.
    EXPECT_LE(logo.x, 320u);
    // Nursery: the page arrows at x 140 and 182 flank the Back button centred at 160.
    EXPECT_LE(sizeOf("im/menu/bt_back_hov.png").x, 34u);
    EXPECT_EQ(sizeOf("im/menu/nursery/portrait_acon.png"), sf::Vector2u(64, 64));
    // Leaderboard: each view title fits between the arrows at x 150 and 210.
    for (const char* title : {"friends", "global", "top"})
        EXPECT_LE(sizeOf(std::string("im/menu/leaderboard/") + title + ".png").x, 52u) << title;
    // Option rows: button centred at 160, then arrow, box, arrow to the right on screen.
    EXPECT_LE(160 + sizeOf("im/menu/options/bt_fullscreen.png").x / 2 + 30, 320u);
}

TEST(UiContent, TitleButtonsPointFromBothEndsWhenChosen)
{
    // The pointers stand in the plate's outer columns, mirrored: the same look on every button.
    constexpr unsigned POINTER_COLUMNS = 7;
    for (const char* name : {"start", "leaderboard", "nursery", "options", "quit"}) {
        SCOPED_TRACE(name);
        sf::Image hover;
        ASSERT_TRUE(hover.loadFromFile(GAME + "/im/menu/bt_" + name + "_hov.png"));
        const sf::Vector2u size = hover.getSize();
        // For each of the 7 outer columns, column x must equal column size.x - 1 - x pixel for
        // pixel.
        for (unsigned x = 0; x < POINTER_COLUMNS; ++x)
            for (unsigned y = 0; y < size.y; ++y)
                EXPECT_EQ(hover.getPixel(x, y).toInteger(), hover.getPixel(size.x - 1 - x, y).toInteger())
                    << "column " << x << " row " << y;
    }
}

TEST(UiContent, TheHudsTwoFontNamesHoldOneFace)
{
    sf::Font score, combo;
    ASSERT_TRUE(score.loadFromFile(GAME + "/fonts/Score.ttf"));
    ASSERT_TRUE(combo.loadFromFile(GAME + "/fonts/Combo.ttf"));
    // The Score and Combo files must report the same family name.
    EXPECT_EQ(score.getInfo().family, combo.getInfo().family);
}
