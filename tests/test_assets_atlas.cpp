// Atlas pages: the content tool packs every frame of a set once, with a border, and an index the
// game reads back; the store serves the same pixels from the pages as from the sheets, also when
// the pages load later, slice by slice, and falls back to the sheets when the atlas can't be used.
#include "assets/AtlasIndex.h"
#include "assets/TextureStore.h"
#include "test_assets_fixture.h"

#include <SFML/Graphics/Image.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string ARTGEN = std::string(QB_GAME_DIR) + "/../tools/artgen/artgen";
const std::string SET = "im/game/quillbarrow/";

struct ToolRun {
    int status;
    std::string err;
};

ToolRun packAtlases(const std::string& arguments = "")
{
    const std::string command = ARTGEN + " --atlas . " + arguments + " 2> err.txt";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile("err.txt")};
}

// A sheet whose every pixel differs from its neighbours, so a shifted cut or a bled edge shows.
void writePatternedSheet(const std::string& stem, unsigned width, unsigned height)
{
    const auto parent = fs::path(stem).parent_path();
    if (!parent.empty())
        fs::create_directories(parent);
    sf::Image image;
    image.create(width, height);
    for (unsigned x = 0; x < width; ++x)
        for (unsigned y = 0; y < height; ++y)
            image.setPixel(x, y, sf::Color(static_cast<sf::Uint8>(x * 7), static_cast<sf::Uint8>(y * 13),
                                           static_cast<sf::Uint8>(x + y), static_cast<sf::Uint8>(x % 3 == 0 ? 0 : 255)));
    ASSERT_TRUE(image.saveToFile(stem + ".png"));
}

AtlasIndex readIndex(const std::string& set)
{
    std::ifstream in(atlasIndexPath(set));
    AtlasIndex index;
    std::string error;
    EXPECT_TRUE(readAtlasIndex(in, index, error)) << error;
    return index;
}

// The pixels of `area` on `texture`.
sf::Image cut(const sf::Texture& texture, const sf::IntRect& area)
{
    const sf::Image whole = texture.copyToImage();
    sf::Image part;
    part.create(static_cast<unsigned>(area.width), static_cast<unsigned>(area.height));
    part.copy(whole, 0, 0, area);
    return part;
}

bool samePixels(const sf::Image& a, const sf::Image& b)
{
    const size_t bytes = static_cast<size_t>(a.getSize().x) * a.getSize().y * 4;
    return a.getSize() == b.getSize() && std::equal(a.getPixelsPtr(), a.getPixelsPtr() + bytes, b.getPixelsPtr());
}

// Every frame of every record of `got` shows what the same frame of `expected` shows.
void expectSamePictures(const std::unordered_map<std::string, Animation>& got,
                        const std::unordered_map<std::string, Animation>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, record] : expected) {
        SCOPED_TRACE(name);
        const auto found = got.find(name);
        ASSERT_NE(found, got.end());
        ASSERT_EQ(found->second.frames.size(), record.frames.size());
        EXPECT_EQ(found->second.loop, record.loop);
        for (size_t i = 0; i < record.frames.size(); ++i) {
            const AnimationFrame& a = found->second.frames[i];
            const AnimationFrame& b = record.frames[i];
            EXPECT_EQ(a.duration, b.duration);
            EXPECT_EQ(a.size, b.size);
            ASSERT_TRUE(a.texture && b.texture);
            EXPECT_TRUE(samePixels(cut(*a.texture, {a.area.left, a.area.top, int(a.size.x), int(a.size.y)}),
                                   cut(*b.texture, {b.area.left, b.area.top, int(b.size.x), int(b.size.y)})))
                << "frame " << i;
        }
    }
}

}  // namespace

class AtlasFolder : public AssetFolder {
protected:
    // Three sheets of the normal set (one a variant sharing its timing file), one of the moon set,
    // and a sky picture the packer must leave alone.
    void writeContent()
    {
        writeTiming(SET + "walk", "0.1\n0.2\nnoloop\n0.3\n");
        writePatternedSheet(SET + "walk", 30, 10);
        writeTiming(SET + "fume", "0.5\n0.25\n");
        writePatternedSheet(SET + "fume_a", 16, 16);
        writePatternedSheet(SET + "fume_b", 17, 9);
        writeTiming("im/game/moon/big", "1\n");
        writePatternedSheet("im/game/moon/big", 40, 20);
        writePatternedSheet(SET + "world/cloud_big_a_nofile", 6, 4);
        writeAnimation("im/nofile", "1\n", 3, 3);
        writeManifest({"im/game/moon/big.png", "im/game/moon/big.txt", SET + "fume.txt", SET + "fume_a.png",
                       SET + "fume_b.png", SET + "walk.png", SET + "walk.txt", SET + "world/cloud_big_a_nofile.png"});
    }
};

using AtlasTool = AtlasFolder;
using AtlasStore = AtlasFolder;

TEST_F(AtlasTool, AtlasHoldsEveryFrameOnceWithItsBorderAndTheIndexReadsBack)
{
    writeContent();
    const ToolRun run = packAtlases();
    ASSERT_EQ(run.status, 0) << run.err;

    const AtlasIndex index = readIndex("quillbarrow");
    ASSERT_EQ(index.pages.size(), 1u);
    std::map<std::string, int> frames;
    for (const AtlasFrameEntry& f : index.frames)
        ++frames[f.sheet];
    EXPECT_EQ(frames, (std::map<std::string, int>{{"walk", 3}, {"fume_a", 2}, {"fume_b", 2}}));

    sf::Image page;
    ASSERT_TRUE(page.loadFromFile("im/atlas/" + index.pages[0].file));
    EXPECT_EQ(page.getSize(), sf::Vector2u(unsigned(index.pages[0].width), unsigned(index.pages[0].height)));
    std::map<std::string, int> seen;
    for (size_t i = 0; i < index.frames.size(); ++i) {
        const AtlasFrameEntry& f = index.frames[i];
        SCOPED_TRACE(f.sheet + " frame " + std::to_string(seen[f.sheet]));
        // The frame as the game cuts it from its sheet.
        sf::Image sheet;
        ASSERT_TRUE(sheet.loadFromFile(SET + f.sheet + ".png"));
        const int width = int(sheet.getSize().x) / frames[f.sheet];
        EXPECT_EQ(sf::Vector2i(f.width, f.height), sf::Vector2i(width, int(sheet.getSize().y)));
        const int left = width * seen[f.sheet]++;
        for (int y = -1; y <= f.height; ++y)
            for (int x = -1; x <= f.width; ++x) {
                // Inside: the frame's pixel; on the border: the nearest edge pixel.
                const int sx = left + std::clamp(x, 0, f.width - 1), sy = std::clamp(y, 0, f.height - 1);
                ASSERT_EQ(page.getPixel(unsigned(f.left + x), unsigned(f.top + y)), sheet.getPixel(unsigned(sx), unsigned(sy)))
                    << "at " << x << "," << y;
            }
        // No two frames, borders included, share a pixel.
        const sf::IntRect mine(f.left - 1, f.top - 1, f.width + 2, f.height + 2);
        for (size_t j = i + 1; j < index.frames.size(); ++j) {
            const AtlasFrameEntry& g = index.frames[j];
            EXPECT_FALSE(mine.intersects({g.left - 1, g.top - 1, g.width + 2, g.height + 2})) << g.sheet;
        }
    }

    std::ostringstream written;
    writeAtlasIndex(written, index);
    EXPECT_EQ(written.str(), readFile(atlasIndexPath("quillbarrow")));
    EXPECT_EQ(readIndex("moon").frames.size(), 1u);
}

TEST_F(AtlasTool, AFrameTooLargeForAPageStopsThePackingNamingItsSheet)
{
    writeContent();
    const ToolRun run = packAtlases("--page-size 24");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "artgen: im/game/moon/big.png: a frame of 40x20 px does not fit an atlas page of 24x24 px; "
                       "cut it into smaller frames\n");
}

TEST(AtlasIndexFormat, RefusesLinesThatAreNotAPageOrAFrameOnOne)
{
    const struct {
        const char* text;
        bool good;
    } cases[] = {
        {"# a comment\npage p.png 8 8\nframe a 0 0 0 8 8\n", true},
        {"page p.png 8 8\nframe a 0 1 0 8 8\n", false},      // beyond the page's right edge
        {"page p.png 8 8\nframe a 1 0 0 2 2\n", false},      // no page 1
        {"frame a 0 0 0 2 2\npage p.png 8 8\n", false},      // a frame before its page
        {"page p.png 8 8\nframe a 0 0 0 2\n", false},        // a number short
        {"page p.png 8 8 extra\n", false},
        {"pages p.png 8 8\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        AtlasIndex index;
        std::string error;
        EXPECT_EQ(readAtlasIndex(in, index, error), c.good);
        if (!c.good) {
            EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
        }
    }
}

TEST_F(AtlasStore, TheAtlasServesTheSheetsPixelsNowOrSliceBySliceLater)
{
    writeContent();
    // A page taller than one upload slice.
    writeTiming(SET + "tall", "0.1\n");
    writePatternedSheet(SET + "tall", 300, 2000);
    std::ofstream("im/manifest.txt", std::ios::app) << SET << "tall.png\n" << SET << "tall.txt\n";
    ASSERT_EQ(packAtlases().status, 0);

    testing::internal::CaptureStdout();
    TextureStore now, later, sheets;
    fs::rename("im/atlas", "im/atlas.off");
    sheets.loadAssetSet("quillbarrow");
    fs::rename("im/atlas.off", "im/atlas");
    now.loadAssetSet("quillbarrow");
    later.loadAssetSet("quillbarrow", true);
    const std::string loaded = testing::internal::GetCapturedStdout();
    EXPECT_NE(loaded.find("Loaded im/game/quillbarrow/fume_b\n"), std::string::npos) << loaded;

    EXPECT_TRUE(now.setReady("quillbarrow"));
    expectSamePictures(now.animations, sheets.animations);
    EXPECT_EQ(now.find("walk", false)->frames[2].duration, 0.3f);

    EXPECT_FALSE(later.setReady("quillbarrow"));
    testing::internal::CaptureStderr();
    int frames = 0;
    while (!later.keepLoading())
        ASSERT_LT(++frames, 100000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_GE(frames, 2) << "the page goes up in slices";
    EXPECT_TRUE(later.setReady("quillbarrow"));
    expectSamePictures(later.animations, sheets.animations);
}

TEST_F(AtlasStore, AnAtlasThatNoLongerMatchesItsSheetsGivesWayToThem)
{
    writeContent();
    ASSERT_EQ(packAtlases().status, 0);
    TextureStore sheets;
    fs::rename("im/atlas", "im/atlas.off");
    testing::internal::CaptureStdout();
    sheets.loadAssetSet("quillbarrow");
    fs::rename("im/atlas.off", "im/atlas");

    // A timing file edited after packing: that sheet is loaded by itself.
    writeTiming(SET + "walk", "0.1\n0.2\n");
    TextureStore stale;
    testing::internal::CaptureStderr();
    stale.loadAssetSet("quillbarrow");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The atlas im/atlas/quillbarrow.index holds 3 frames of im/game/quillbarrow/walk.png but its timing "
              "file gives 2; the sheet is loaded by itself. Rebuild the game's content.\n");
    EXPECT_EQ(stale.find("walk", false)->frames.size(), 2u);
    writeTiming(SET + "walk", "0.1\n0.2\nnoloop\n0.3\n");

    // A page that can't be read, found when it is decoded later: the sheets stand in.
    std::ofstream("im/atlas/quillbarrow-0.png", std::ios::trunc) << "not a PNG";
    TextureStore broken;
    broken.loadAssetSet("quillbarrow", true);
    testing::internal::CaptureStderr();
    broken.finishLoading();
    const std::string said = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Couldn't use the atlas page im/atlas/quillbarrow-0.png"), std::string::npos) << said;
    EXPECT_TRUE(broken.setReady("quillbarrow"));
    expectSamePictures(broken.animations, sheets.animations);
}
