// The shipped pictures: every animation the game asks for exists and loads without a complaint,
// and the gameplay-relevant sizes hold.
#include "TestSupport.h"
#include "assets/TextureStore.h"
#include "assets/VariantName.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

const std::string GAME = QB_GAME_DIR;

// What the game asks for: tests/data/assets/manifest.txt, a copy of the list of every name the
// game's code asks for, as (kind, name) pairs; a name's first word only ("cloud_big (one or more
// files...)" gives "cloud_big").
std::vector<std::pair<std::string, std::string>> namesTheGameAsksFor()
{
    std::ifstream in(QB_TEST_DATA "/assets/manifest.txt");
    std::vector<std::pair<std::string, std::string>> names;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        const std::string name = line.substr(tab + 1);
        names.emplace_back(line.substr(0, tab), name.substr(0, name.find(' ')));
    }
    return names;
}

std::vector<std::string> manifestAnimations()
{
    std::vector<std::string> anims;
    for (const auto& [kind, name] : namesTheGameAsksFor())
        if (kind == "anim")
            anims.push_back(name);
    return anims;
}

// The picture manifest the build wrote into the runnable folder.
std::set<std::string> listedByTheBuild()
{
    std::ifstream in(GAME + "/im/manifest.txt");
    std::set<std::string> paths;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            paths.insert(line);
    return paths;
}

class ShippedContent : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WorkingFolder inGame(QB_GAME_DIR);
        store = new TextureStore;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        fallbackLoaded = store->loadFallback();
        store->loadAssetSet("quillbarrow");
        store->loadAssetSet("moon");
        scanOut = testing::internal::GetCapturedStdout();
        scanErr = testing::internal::GetCapturedStderr();
    }
    static void TearDownTestSuite()
    {
        delete store;
        store = nullptr;
    }

    static TextureStore* store;
    static bool fallbackLoaded;
    static std::string scanOut, scanErr;
};

TextureStore* ShippedContent::store = nullptr;
bool ShippedContent::fallbackLoaded = false;
std::string ShippedContent::scanOut, ShippedContent::scanErr;

// Radius of the opaque disc along the image's vertical centre line, counted from the centre.
int discRadius(const std::string& path)
{
    sf::Image image;
    if (!image.loadFromFile(path))
        return -1;
    const int cx = static_cast<int>(image.getSize().x / 2), cy = static_cast<int>(image.getSize().y / 2);
    int r = 0;
    while (cy - r - 1 >= 0 && image.getPixel(cx, cy - r - 1).a == 255)
        ++r;
    return r;
}

}  // namespace

TEST_F(ShippedContent, ScanLoadsEverythingWithoutAnErrorLine)
{
    ASSERT_TRUE(fallbackLoaded);
    EXPECT_EQ(scanErr, "");
    EXPECT_NE(scanOut.find("Loaded im/game/quillbarrow/char_idle\n"), std::string::npos);
}

TEST_F(ShippedContent, EveryManifestAnimationResolvesInBothSets)
{
    const auto names = manifestAnimations();
    ASSERT_GT(names.size(), 100u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Animation* normal = store->find(name, false);
        EXPECT_NE(normal, store->error());
        EXPECT_FALSE(normal->frames.empty());
        EXPECT_NE(store->find(name, true), store->error());
    }
}

TEST_F(ShippedContent, TheBuildsManifestListsEveryPictureTheGameAsksForAndEachExists)
{
    const std::set<std::string> listed = listedByTheBuild();
    ASSERT_GT(listed.size(), 300u) << "im/manifest.txt is missing or short";
    const std::string normal = "im/game/quillbarrow/", moon = "im/game/moon/";
    auto listedInWorld = [&](const std::string& set, const std::string& part) {
        const std::string world = set + "world/";
        return std::any_of(listed.begin(), listed.end(), [&](const std::string& path) {
            return path.rfind(world, 0) == 0 && path.find(part, world.size()) != std::string::npos;
        });
    };
    int checked = 0;
    for (const auto& [kind, name] : namesTheGameAsksFor()) {
        SCOPED_TRACE(kind + " " + name);
        if (kind == "anim") {
            EXPECT_EQ(listed.count(normal + name + ".png"), 1u);
            EXPECT_EQ(listed.count(normal + timingStemFor(name) + ".txt"), 1u);
        } else if (kind == "sky") {
            EXPECT_TRUE(listedInWorld(normal, name));
            EXPECT_TRUE(listedInWorld(moon, name));
        } else if (kind == "pic") {
            EXPECT_EQ(listed.count(name), 1u);
        } else {
            continue;  // fonts, sounds and the wave file are not pictures
        }
        ++checked;
    }
    EXPECT_GT(checked, 200);
    for (const std::string& path : listed)
        EXPECT_TRUE(std::filesystem::is_regular_file(GAME + "/" + path)) << path;
}

TEST_F(ShippedContent, PlanetDiscsHaveTheGameRadiiAndTheSkyIsComplete)
{
    EXPECT_EQ(discRadius(GAME + "/im/game/quillbarrow/world/planet.png"), 100);
    EXPECT_EQ(discRadius(GAME + "/im/game/moon/world/planet.png"), 87);
    for (const SkyTextures& sky : store->sky) {
        EXPECT_FALSE(sky.bigClouds.empty());
        EXPECT_FALSE(sky.smallClouds.empty());
        EXPECT_GT(sky.moon.getSize().x, 0u);
    }
    EXPECT_EQ(store->stars.getSize(), sf::Vector2u(20, 9));
    EXPECT_NE(store->moonAnimations.count("world/planet"), 0u);
}

TEST_F(ShippedContent, FrameSizesThatDecideHitShapes)
{
    struct Case { const char* name; unsigned width, height; };
    const Case cases[] = {
        {"char_idle", 24, 24}, {"char_spin", 24, 24},   {"plant/acon_walk", 24, 24},
        {"plant/peash_idle", 24, 32}, {"projectile/seed_spin", 12, 12},
        {"plant/boss/headcase_big_idle", 56, 56}, {"plant/boss/snare_sprout", 16, 32},
        {"plant/boss/dolly_fall", 40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Animation* record = store->find(c.name, false);
        for (const AnimationFrame& frame : record->frames)
            EXPECT_EQ(frame.size, sf::Vector2u(c.width, c.height));
    }
}

TEST_F(ShippedContent, EveryWorldSheetKeepsItsFrameSize)
{
    // tests/data/assets/frame-sizes.txt holds the sizes the creatures were tuned with; a redraw that
    // changes one changes hit shapes or ground lines, and must be played before the list changes.
    std::ifstream in(QB_TEST_DATA "/assets/frame-sizes.txt");
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string set, name, size;
        fields >> set >> name >> size;
        SCOPED_TRACE(line);
        const auto& anims = set == "moon" ? store->moonAnimations : store->animations;
        const auto found = anims.find(name);
        ASSERT_NE(found, anims.end());
        for (const AnimationFrame& frame : found->second.frames) {
            const sf::Vector2u got = frame.size;
            EXPECT_EQ(std::to_string(got.x) + "x" + std::to_string(got.y), size);
        }
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST_F(ShippedContent, SproutsEndWhenTheirRisingHitShapesReachTheBody)
{
    // Acorn: offset -size rising by D*dt*size reaches 0 after D = 1 s. Cactus and temper: offset
    // -0.75*h rising by D*dt*h reaches 0 after D = sqrt(0.75) s. Snare: rises for 0.56 s.
    struct Case { const char* name; double seconds; };
    const Case cases[] = {
        {"plant/acon_sprout", 1.0}, {"plant/peash_sprout", 0.866}, {"plant/peash_resprout", 0.866},
        {"plant/temper_sprout", 0.866}, {"plant/boss/snare_sprout", 0.56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(totalDuration(*store->find(c.name, false)), c.seconds, 0.01);
    }
}

TEST_F(ShippedContent, FrameCountsTheCreaturesCountOn)
{
    // Frames the behaviour code waits for: shots leave after frame 6, 9 or on frame 5.
    struct Case { const char* name; size_t atLeast; };
    const Case cases[] = {
        {"plant/bulb_fire", 8}, {"plant/bulb_sprout", 8}, {"plant/peash_fire", 11},
        {"plant/temper_spin", 6}, {"plant/temper_fire", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GE(store->find(c.name, false)->frames.size(), c.atLeast);
    }
}
