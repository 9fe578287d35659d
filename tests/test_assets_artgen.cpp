// The picture tool, run as the build runs it: sources in, sheets and timing files out, and one
// clear line for a broken source.
#include "test_assets_fixture.h"

#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Both paths are built from the build's game folder and test data folder, so the tool and the
// shipped palette are found wherever the tests run.
const std::string ARTGEN = std::string(QB_GAME_DIR) + "/../tools/artgen/artgen";
const std::string PALETTE = std::string(QB_TEST_DATA) + "/../../content/art/palette.txt";

// status is the tool's exit code, or -1 when it did not exit normally; err is everything it wrote
// to stderr.
struct ToolRun {
    int status;
    std::string err;
};

ToolRun artgen(const std::string& arguments)
{
    // Each run overwrites err.txt in the working folder, so err holds only this run's output.
    const std::string command = ARTGEN + " --palette " + PALETTE + " " + arguments + " 2> err.txt";
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, so it is decoded before it is compared with exit codes.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile("err.txt")};
}

void writeSource(const std::string& path, const std::string& text)
{
    // Binary mode writes the newlines exactly as given, so line numbers in messages match the
    // source text.
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

using ArtTool = AssetFolder;

TEST_F(ArtTool, WritesSheetsTimingVariantsPicturesAndMoonCopies)
{
    // plant/dot has one plain frame and three seq frames, and fume_a and fume_b have one frame
    // each under moon moon; after moon -, pic is a picture with no moon copy.
    writeSource("a.art",
                "moon moon\nsize 8 8\nanchor centre\ntime 0.1\n"
                "grid dot\ngg\ngg\n\n"
                "anim plant/dot noloop\nf dot\nseq 3 dot dx=-2..2 t=0.05\n"
                "anim fume_a\nf dot t=1\nanim fume_b\nf dot rot=90 t=1\n"
                "moon -\nanim pic picture\nf dot\nf dot\n");
    // --list collects every file written, relative to the --out folder.
    const ToolRun run = artgen("--out game --list written.txt a.art");
    ASSERT_EQ(run.status, 0) << run.err;

    sf::Image sheet;
    ASSERT_TRUE(sheet.loadFromFile("game/im/game/quillbarrow/plant/dot.png"));
    // Four 8 px frames side by side make 32x8.
    EXPECT_EQ(sheet.getSize(), sf::Vector2u(32, 8));
    // The plain frame takes the default time 0.1, each of the three seq frames t=0.05, and noloop
    // ends the file.
    EXPECT_EQ(readFile("game/im/game/quillbarrow/plant/dot.txt"), "0.1\n0.05\n0.05\n0.05\nnoloop\n");
    EXPECT_EQ(readFile("game/im/game/quillbarrow/fume.txt"), "1\n");  // shared by fume_a and fume_b

    sf::Image moon;
    ASSERT_TRUE(moon.loadFromFile("game/im/game/moon/plant/dot.png"));
    EXPECT_NE(moon.getPixel(3, 3), sheet.getPixel(3, 3));  // greens become greys on the moon
    // Pixel (0,0) lies outside the centred 2x2 grid of the 8x8 frame, so it stays transparent
    // after the recolouring.
    EXPECT_EQ(moon.getPixel(0, 0).a, 0);

    sf::Image picture;
    ASSERT_TRUE(picture.loadFromFile("game/im/game/quillbarrow/pic.png"));
    // Although pic lists two frames, a picture comes out as one 8x8 image with no timing file.
    EXPECT_EQ(picture.getSize(), sf::Vector2u(8, 8));
    EXPECT_FALSE(std::filesystem::exists("game/im/game/quillbarrow/pic.txt"));
    EXPECT_FALSE(std::filesystem::exists("game/im/game/moon/pic.png"));

    // The list the picture manifest is made of: each file once, as written, below the game folder.
    EXPECT_EQ(readFile("written.txt"),
              "im/game/quillbarrow/plant/dot.png\nim/game/quillbarrow/plant/dot.txt\n"
              "im/game/moon/plant/dot.png\nim/game/moon/plant/dot.txt\n"
              "im/game/quillbarrow/fume_a.png\nim/game/quillbarrow/fume.txt\n"
              "im/game/moon/fume_a.png\nim/game/moon/fume.txt\n"
              "im/game/quillbarrow/fume_b.png\nim/game/moon/fume_b.png\n"
              "im/game/quillbarrow/pic.png\n");

    // A contact sheet needs no --out folder.
    EXPECT_EQ(artgen("--contact-sheet sheet.png a.art").status, 0);
    EXPECT_TRUE(std::filesystem::exists("sheet.png"));
}

TEST_F(ArtTool, BrokenSourcesStopWithTheirLine)
{
    struct Case { const char* source; const char* message; };
    const Case cases[] = {
        {"size 4 4\ngrid g\nggg\ngg\n\nanim a\nf g\n", "bad.art:4: grid rows must all be 3 wide"},
        {"size 4 4\ngrid g\nZZ\n\nanim a\nf g\n", "bad.art:6: unknown palette key 'Z'"},
        {"size 4 4\nanim a\nf missing\n", "bad.art:3: unknown grid missing"},
        {"size 4 4\nanim a\nf - wobble=3\n", "bad.art:3: unknown operation wobble"},
        {"size 4 4\nanim a\nf - dx=x..2\n", "bad.art:3: not a number in dx"},
        {"f - \n", "bad.art:1: frame line outside an anim"},
        {"anim a\nf -\n", "bad.art:1: give a size before the first anim"},
        {"size 4 4\nanim a\n", "bad.art:2: anim a has no frames"},
        {"size 4 4\nanim v_a\nf - t=1\nanim v_b\nf - t=2\n", "its timing differs from another variant"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        writeSource("bad.art", c.source);
        const ToolRun run = artgen("--out game bad.art");
        // Exit status 1 means a broken source; bad arguments give 2 below.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Exactly one newline means the whole complaint is a single line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(artgen("--out").status, 2);
    EXPECT_EQ(artgen("--list written.txt bad.art").status, 2);  // a list of what, without --out
}

TEST_F(ArtTool, NurseryPortraitsArePosedFromTheCreaturesOwnSprites)
{
    const std::string art = std::string(QB_TEST_DATA) + "/../../content/art/";
    const std::string ui = std::string(QB_TEST_DATA) + "/../../content/ui";
    const std::string uigen = std::string(QB_GAME_DIR) + "/../tools/uigen/uigen";
    std::string plants = readFile(art + "plants.art");
    // Writes the plant source, packs it together with the shipped boss.art, then runs uigen's
    // nursery step over the game folder. ASSERT inside the lambda only leaves the lambda, not the
    // test.
    auto drawPortraits = [&](const std::string& plantSource) {
        writeSource("plants.art", plantSource);
        ASSERT_EQ(artgen("--out game plants.art " + art + "boss.art").status, 0);
        ASSERT_EQ(std::system((uigen + " " + ui + " game nursery 2> err.txt").c_str()), 0) << readFile("err.txt");
    };
    auto portrait = [](const std::string& part) {
        sf::Image image;
        EXPECT_TRUE(image.loadFromFile("game/im/menu/nursery/portrait_" + part + ".png"));
        return image;
    };
    auto pixels = [](const sf::Image& image) {
        // Raw RGBA bytes, four per pixel, so two images compare as plain strings.
        return std::string(reinterpret_cast<const char*>(image.getPixelsPtr()), image.getSize().x * image.getSize().y * 4);
    };
    auto countColour = [](const sf::Image& image, sf::Color colour) {
        int n = 0;
        for (unsigned y = 0; y < image.getSize().y; ++y)
            for (unsigned x = 0; x < image.getSize().x; ++x)
                n += image.getPixel(x, y) == colour;
        return n;
    };
    drawPortraits(plants);
    const sf::Image acorn = portrait("acon"), scrub = portrait("scrub");
    const sf::Color thornRed(0x7a, 0x1f, 0x3d);  // palette key R, which the acorn does not wear
    EXPECT_EQ(countColour(acorn, thornRed), 0);

    // Repaint the acorn's cap in the source: its portrait follows, the others stay as they were.
    const size_t from = plants.find("grid acon\n"), to = plants.find("anim plant/acon_sprout");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // The + 10 skips the 10 characters of "grid acon\n", so only the acorn's grid rows up to its
    // sprout anim change, with every D becoming R.
    std::replace(plants.begin() + static_cast<long>(from) + 10, plants.begin() + static_cast<long>(to), 'D', 'R');
    drawPortraits(plants);
    const sf::Image newAcorn = portrait("acon");
    EXPECT_TRUE(pixels(newAcorn) != pixels(acorn));
    EXPECT_GT(countColour(newAcorn, thornRed), 9 * 4);  // the cap's pixels, enlarged a whole number of times
    // Scrub's source did not change, so its portrait must match byte for byte.
    EXPECT_TRUE(pixels(portrait("scrub")) == pixels(scrub));

    // Without the sheets there is no portrait to pose: one line saying what to build.
    std::filesystem::remove_all("game/im/game");
    // With the sheets removed, uigen must fail instead of posing empty portraits.
    EXPECT_NE(std::system((uigen + " " + ui + " game nursery 2> err.txt").c_str()), 0);
    const std::string err = readFile("err.txt");
    // The one message names the sheet that is missing, plant/acon_idle.png.
    EXPECT_NE(err.find("plant/acon_idle.png"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}
