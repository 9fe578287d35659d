// The texture store: fallback, the pictures the manifest lists, hard-mode lookups and the sky folder.
#include "assets/TextureStore.h"
#include "test_assets_fixture.h"

#include <algorithm>
#include <fstream>

using TextureStoreScan = AssetFolder;

namespace {

// Each test gives its sheets distinct widths, so the first frame's width shows which file a lookup
// came from. at(0) throws if the record has no frames.
size_t frameWidth(const Animation* record)
{
    return record->frames.at(0).texture->getSize().x;
}

}  // namespace

// Only .png lines of the manifest under the requested set become animations. The .txt lines, paths
// containing nofile, files on disk that are not listed, and lines of another set load nothing.
TEST_F(TextureStoreScan, LoadsTheListedSheetsOnlyAndSkipsNofilePaths)
{
    const std::string base = "im/game/quillbarrow/";
    // im/nofile is the stem loadFallback reads; the fallback is stored under the key "ERROR".
    writeAnimation("im/nofile", "1\n", 2, 2);
    writeAnimation(base + "plant/acon_walk", "0.1\n", 16, 8);
    writeAnimation(base + "plant/nofile_thing", "0.1\n");
    writeAnimation(base + "nofile/inside", "0.1\n");
    writeSheet(base + "plant/untimed", 4, 4);  // listed sheet without timing: reported
    // Left behind by an older build: whole animations, but the manifest does not list them.
    writeAnimation(base + "plant/stale", "0.1\n");
    writeAnimation(base + "plant/acon_walk.old", "0.1\n", 32, 8);
    // The moon line names files that do not exist, yet it brings no message, because only the
    // quillbarrow set is loaded.
    writeManifest({base + "plant/acon_walk.png", base + "plant/acon_walk.txt", base + "plant/nofile_thing.png",
                   base + "nofile/inside.png", base + "plant/untimed.png", "im/game/moon/plant/acon_walk.png"});

    TextureStore store;
    ASSERT_TRUE(store.loadFallback());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // loadAssetSet prints each animation it loads to stdout and each failure to stderr. Both
    // streams are captured so they can be compared whole.
    store.loadAssetSet("quillbarrow");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    // The listed untimed sheet is the only one reported, and it is named by its missing timing
    // file. The skipped nofile paths and unlisted files print nothing.
    EXPECT_EQ(err, "Couldn't load im/game/quillbarrow/plant/untimed.txt\n");
    EXPECT_EQ(store.animations.size(), 2u);  // ERROR and plant/acon_walk
    // The store keys animations by their path below the set folder, with no extension.
    EXPECT_EQ(frameWidth(store.find("plant/acon_walk", false)), 16u);
    // Lookups of unknown names may print missing-picture notices to stderr. They are captured here
    // and thrown away.
    testing::internal::CaptureStderr();
    for (const char* unlisted : {"plant/nofile_thing", "nofile/inside", "plant/stale", "plant/acon_walk.old"})
        EXPECT_EQ(store.find(unlisted, false), store.error()) << unlisted;
    testing::internal::GetCapturedStderr();
    // The fallback was loaded before stdout was captured, so acon_walk is the only "Loaded" line.
    EXPECT_EQ(out, "Loaded im/game/quillbarrow/plant/acon_walk\n");
}

// With the hard flag set, find looks in the moon set first and then in the normal set. Without it,
// only the normal set is searched.
TEST_F(TextureStoreScan, HardModePrefersTheMoonSetAndUnknownNamesGetTheFallback)
{
    writeAnimation("im/nofile", "1\n", 3, 3);
    writeAnimation("im/game/quillbarrow/both", "1\n", 4, 4);
    writeAnimation("im/game/quillbarrow/normal_only", "1\n", 5, 5);
    writeAnimation("im/game/moon/both", "1\n", 6, 6);
    writeAnimation("im/game/moon/moon_only", "1\n", 7, 7);
    writeManifest({"im/game/quillbarrow/both.png", "im/game/quillbarrow/normal_only.png", "im/game/moon/both.png",
                   "im/game/moon/moon_only.png"});

    TextureStore store;
    ASSERT_TRUE(store.loadFallback());
    testing::internal::CaptureStdout();
    store.loadAssetSet("quillbarrow");
    store.loadAssetSet("moon");
    testing::internal::GetCapturedStdout();

    // "both" exists in both sets: the moon sheet (6 pixels) wins in hard mode, and the normal
    // sheet (4 pixels) is used otherwise.
    EXPECT_EQ(frameWidth(store.find("both", true)), 6u);
    EXPECT_EQ(frameWidth(store.find("both", false)), 4u);
    EXPECT_EQ(frameWidth(store.find("normal_only", true)), 5u);
    EXPECT_EQ(frameWidth(store.find("moon_only", true)), 7u);
    testing::internal::CaptureStderr();
    // A name found only in the moon set is unknown when the hard flag is off, so it falls back.
    EXPECT_EQ(store.find("moon_only", false), store.error());
    EXPECT_EQ(store.find("no/such/thing", true), store.error());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(frameWidth(store.error()), 3u);
    // error() returns the address of the "ERROR" entry, which is why the pointer comparisons above
    // work.
    EXPECT_EQ(store.error(), &store.animations.at("ERROR"));
}

TEST_F(TextureStoreScan, AMissingOrBrokenSheetIsNamedOnceAndTheFallbackStandsIn)
{
    const std::string base = "im/game/quillbarrow/";
    writeAnimation("im/nofile", "1\n", 3, 3);
    // This timing file is not listed in the manifest, so loading never touches it. Its absence
    // first shows when it is looked up.
    writeTiming(base + "timing_only", "0.1\n");     // its sheet is missing
    writeAnimation(base + "no_durations", "noloop\n");
    writeTiming(base + "not_a_picture", "0.1\n");
    // The .png holds plain text, so decoding fails while the set loads, and the decoder names the
    // file then.
    std::ofstream(base + "not_a_picture.png") << "not a PNG";
    writeManifest({base + "no_durations.png", base + "not_a_picture.png"});

    TextureStore store;
    ASSERT_TRUE(store.loadFallback());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    store.loadAssetSet("quillbarrow");
    const std::string loading = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    // The refusal of a timing file that holds only noloop is printed while the set loads, not at
    // lookup.
    EXPECT_NE(loading.find("Refused im/game/quillbarrow/no_durations.txt: it holds no frame durations\n"),
              std::string::npos)
        << loading;
    EXPECT_NE(loading.find("im/game/quillbarrow/not_a_picture.png"), std::string::npos) << loading;

    testing::internal::CaptureStderr();
    // Three rounds of lookups check that repeated calls do not repeat the notice. The two names
    // already reported during loading bring no further message.
    for (int frame = 0; frame < 3; ++frame)
        for (const char* name : {"timing_only", "no_durations", "not_a_picture"})
            EXPECT_EQ(store.find(name, false), store.error()) << name;
    // Only the sheet nobody has named yet is told about, once.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Missing picture im/game/quillbarrow/timing_only.png (or its timing file); the fallback picture "
              "stands in. Reinstall the game's content.\n");
}

// With no fallback files present, loadFallback fails and names the missing timing file.
TEST_F(TextureStoreScan, BeforeTheFallbackLookupsStillGiveAFrame)
{
    TextureStore store;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.loadFallback());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't load im/nofile.txt\n");
    // Even then find returns a non-null record with one frame.
    const Animation* blank = store.find("anything", false);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->frames.size(), 1u);
}

// The world folder of the moon set fills sky[1]. Big cloud sheets keep the order in which the
// manifest lists them, medium ones become small clouds, and the moon and the stars each take one
// texture.
TEST_F(TextureStoreScan, WorldFolderFillsTheSkyOfItsSetInTheManifestsOrder)
{
    const std::string world = "im/game/moon/world/";
    writeSheet(world + "cloud_big_a", 8, 3);
    writeSheet(world + "cloud_big_b", 6, 3);
    writeSheet(world + "cloud_med_a", 4, 2);
    writeSheet(world + "cloud_big_old", 10, 3);  // left by an older build, not listed
    writeSheet(world + "moon", 9, 9);
    writeSheet(world + "stars", 20, 9);
    writeTiming(world + "cloud_big", "1\n");
    writeTiming(world + "cloud_med", "1\n");
    writeTiming(world + "moon", "1\n");
    writeTiming(world + "stars", "1\n");
    // This entry is listed between b and a. It is reported and skipped, so the big clouds are only
    // b and a.
    std::ofstream(world + "cloud_big_broken.png") << "not a picture";
    writeManifest({world + "cloud_big_b.png", world + "cloud_big_broken.png", world + "cloud_big_a.png",
                   world + "cloud_big.txt", world + "cloud_med_a.png", world + "cloud_med.txt", world + "moon.png",
                   world + "moon.txt", world + "stars.png", world + "stars.txt"});

    TextureStore store;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // No fallback is loaded here: the sky is filled even without it.
    store.loadAssetSet("moon");
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_NE(err.find("The file im/game/moon/world/cloud_big_broken.png isn't a valid png for a big cloud.\n"),
              std::string::npos) << err;
    ASSERT_EQ(store.sky[1].bigClouds.size(), 2u);
    EXPECT_EQ(store.sky[1].bigClouds[0].getSize().x, 6u);  // b first, as listed
    EXPECT_EQ(store.sky[1].bigClouds[1].getSize().x, 8u);
    EXPECT_EQ(store.sky[1].smallClouds.size(), 1u);
    EXPECT_EQ(store.sky[1].moon.getSize(), sf::Vector2u(9, 9));
    // The stars are a single texture for the whole store, not a member of sky[1].
    EXPECT_EQ(store.stars.getSize(), sf::Vector2u(20, 9));
    EXPECT_TRUE(store.sky[0].bigClouds.empty());
    // cloud_big_a is also kept as an animation in moonAnimations, timed by cloud_big.txt, which it
    // shares with the other big-cloud variant.
    EXPECT_EQ(store.moonAnimations.count("world/cloud_big_a"), 1u);
}

TEST_F(TextureStoreScan, ASetTheManifestDoesNotListIsEmptyAndAMissingManifestIsOneLine)
{
    // Files on disk under a set folder do nothing unless the manifest lists them.
    writeAnimation("im/game/absent/char_idle", "1\n");
    TextureStore store;

    writeManifest({"im/game/quillbarrow/char_idle.png"});
    testing::internal::CaptureStderr();
    store.loadAssetSet("absent");
    // A set with no lines in the manifest loads nothing and prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(store.animations.empty());

    std::filesystem::remove("im/manifest.txt");
    testing::internal::CaptureStderr();
    store.loadAssetSet("absent");
    // Without the manifest, the single message names the set that could not be loaded.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Couldn't read im/manifest.txt, the list of the game's pictures, so no absent pictures are loaded. "
              "Rebuild or reinstall the game's content.\n");
    EXPECT_TRUE(store.animations.empty());
}

TEST_F(TextureStoreScan, MissingFallbackEndsTheProcess)
{
    // The threadsafe style runs the statement in a freshly started copy of the test program rather
    // than in a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TextureStore store;
    // The child process that runs the statement ends before its TearDown: it removes its own
    // scratch folder first (the fallback is then as missing as before).
    EXPECT_EXIT(
        {
            std::filesystem::remove_all(root);
            store.loadFallbackOrExit();
        },
        testing::ExitedWithCode(1),
        "Couldn't load the error texture, which is needed as a fallback\\. Quitting\\.");
}
