// The player's settings file: defaults, the round trip of every setting, bad values, unknown keys,
// a file that does not parse, and the binding rules.
#include "TestSupport.h"
#include "platform/Options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using Key = sf::Keyboard::Key;
using json = nlohmann::json;

namespace {
bool has(const std::vector<Key>& keys, Key key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Each test gets its own scratch folder and an Options aimed at it, so settings.json starts out
// missing and nothing leaks between tests.
class OptionsFile : public ::testing::Test {
protected:
    std::string file() const { return (scratch.path / "settings.json").string(); }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next load reads it; binary mode writes the text byte for byte.
    void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
    // Parses whatever the last load or save left, so a test can check the file itself and not just
    // the in-memory values.
    json onDisk() const { return json::parse(readFile(file())); }
    // Loads and returns the error stream's lines.
    std::string load(Options& options, bool musicFlag = true) const
    {
        // Capture has to start before load so that every stderr line it prints is collected; an
        // empty result means load reported nothing.
        testing::internal::CaptureStderr();
        options.load(musicFlag);
        return testing::internal::GetCapturedStderr();
    }
    // Members are initialised in declaration order, so scratch has to be declared before options,
    // which is built from scratch.path.
    ScratchFolder scratch{"qboptions"};
    Options options{scratch.path.string()};
};
}

TEST_F(OptionsFile, AMissingFileGivesDefaultsAndTheMusicFollowsTheSave)
{
    // The file is removed on each pass because the first pass writes it, and the second pass must
    // start from a missing file too.
    for (const bool flag : {true, false}) {
        fs::remove(file());
        EXPECT_EQ(load(options, flag), "");
        EXPECT_EQ(options.musicVolume, flag ? 80 : 0);
        EXPECT_EQ(options.effectsVolume, 100);
        EXPECT_TRUE(options.screenShake && options.flashes && options.verticalSync);
        EXPECT_EQ(options.gameSpeed, 100);
        EXPECT_FALSE(options.invincible || options.assisted());
        // Written at once, complete, so the player finds every setting in it.
        const json written = onDisk();
        EXPECT_EQ(written["music_volume"], flag ? 80 : 0);
        EXPECT_EQ(written["bindings"]["jump"]["buttons"], json::array({"a"}));
    }
    // From then on the file wins over the save's flag.
    EXPECT_EQ(load(options, true), "");
    // The last pass wrote 0, so the flag passed here being true would give 80 if load still used
    // it.
    EXPECT_EQ(options.musicVolume, 0);
}

TEST_F(OptionsFile, EverySettingSurvivesTheRoundTrip)
{
    options.musicVolume = 35;
    options.effectsVolume = 0;
    options.screenShake = false;
    options.flashes = false;
    options.gameSpeed = 70;
    options.invincible = true;
    options.verticalSync = false;
    options.bindKey(Action::Jump, Key::J);
    options.bindButton(Action::Drill, 2);
    ASSERT_TRUE(options.save());

    // A second, separate Options on the same folder sees only what save put on disk.
    Options again(scratch.path.string());
    EXPECT_EQ(load(again), "");
    EXPECT_EQ(again.musicVolume, 35);
    EXPECT_EQ(again.effectsVolume, 0);
    EXPECT_FALSE(again.screenShake);
    EXPECT_FALSE(again.flashes);
    EXPECT_EQ(again.gameSpeed, 70);
    EXPECT_TRUE(again.invincible);
    EXPECT_TRUE(again.assisted());
    EXPECT_FALSE(again.verticalSync);
    // Every action is compared, not just the two that were rebound, because a rebind can also
    // change other actions' lists.
    for (int i = 0; i < ACTION_COUNT; ++i) {
        const Action action = static_cast<Action>(i);
        EXPECT_EQ(again.binding(action).keys, options.binding(action).keys) << actionName(action);
        EXPECT_EQ(again.binding(action).buttons, options.binding(action).buttons) << actionName(action);
    }
    EXPECT_EQ(again.binding(Action::Jump).keys.front(), Key::J);
}

// Each bad value falls back to its own default with one line naming its key; the others stay.
TEST_F(OptionsFile, BadValuesFallBackOneByOne)
{
    // Each case spoils one key: out of range, wrong type, a fraction, a speed of 75, 50 or 110
    // where 70, 90 and 100 are accepted elsewhere, and 4294967296, one past the 4294967295 used as
    // the valid best score.
    const struct Case {
        const char* key;
        json value;
    } cases[] = {
        {"music_volume", 101},      {"music_volume", -1},       {"music_volume", "loud"}, {"music_volume", 50.5},
        {"effects_volume", nullptr}, {"game_speed", 75},         {"game_speed", 50},       {"game_speed", 110},
        {"screen_shake", "yes"},    {"flashes", 1},             {"invincible", "true"},   {"vertical_sync", 0},
        {"bindings", json::array()}, {"best_score", -1},   {"best_score", 1.5},      {"best_score", 4294967296},
    };
    // The defaults are saved from a fresh Options in another folder, so each written-back value
    // can be compared with its on-disk form without spelling it out here.
    json defaultsOnDisk;
    {
        ScratchFolder other("qboptions");
        Options(other.path.string()).save();
        defaultsOnDisk = json::parse(readFile(other.path / "settings.json"));
    }
    for (const Case& c : cases) {
        // Every baseline value differs from its default (40 against 80, 90 against 100, the flags
        // flipped), so a fallback shows only on the spoiled key.
        json doc = {{"music_volume", 40}, {"effects_volume", 60}, {"screen_shake", false}, {"flashes", false},
                    {"game_speed", 90},   {"invincible", true},   {"vertical_sync", false},
                    {"best_score", 4294967295}};
        doc[c.key] = c.value;
        write(doc.dump());
        const std::string err = load(options);
        EXPECT_NE(err.find(std::string("\"") + c.key + "\""), std::string::npos) << c.key << " = " << c.value;
        // Exactly one newline means exactly one error line for the one bad value.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // A default-constructed Options provides the fallback volumes, so the test does not repeat
        // them.
        const Options defaults;
        const std::string key = c.key;
        EXPECT_EQ(options.musicVolume, key == "music_volume" ? defaults.musicVolume : 40) << key;
        EXPECT_EQ(options.effectsVolume, key == "effects_volume" ? defaults.effectsVolume : 60) << key;
        EXPECT_EQ(options.gameSpeed, key == "game_speed" ? 100 : 90) << key;
        // The baseline sets these flags to false and their defaults are true, so each one reads
        // true only when its own key was the bad one.
        EXPECT_EQ(options.screenShake, key == "screen_shake") << key;
        EXPECT_EQ(options.flashes, key == "flashes") << key;
        // Invincible is the reverse: true in the baseline and false by default.
        EXPECT_EQ(options.invincible, key != "invincible") << key;
        EXPECT_EQ(options.verticalSync, key == "vertical_sync") << key;
        EXPECT_EQ(options.bestScore, key == "best_score" ? 0u : 4294967295u) << key;
        // The file is written back with the default in place of the bad value.
        const json written = onDisk()[c.key];
        // Bad bindings come back as the full default table, so only its shape and a known action
        // are checked.
        if (key == "bindings")
            EXPECT_TRUE(written.is_object() && written.contains("jump"));
        else
            EXPECT_EQ(written, defaultsOnDisk[c.key]) << key;
    }
}

TEST_F(OptionsFile, UnknownKeysStayAndMissingOnesAreWrittenBack)
{
    // The input holds an unknown top-level key, an unknown field inside jump, and a bindings entry
    // under wave with empty lists, yet load prints nothing.
    write(R"({"music_volume": 20, "colour_theme": {"name": "dusk"}, "bindings": {"jump": {"keys": ["J"],
             "buttons": ["a"], "hold_time": 3}, "wave": {"keys": [], "buttons": []}}})");
    EXPECT_EQ(load(options), "");
    EXPECT_EQ(options.musicVolume, 20);
    EXPECT_EQ(options.binding(Action::Jump).keys, std::vector<Key>{Key::J});
    const json written = onDisk();
    EXPECT_EQ(written["colour_theme"]["name"], "dusk");
    EXPECT_EQ(written["bindings"]["wave"]["keys"], json::array());
    EXPECT_EQ(written["bindings"]["jump"]["hold_time"], 3);
    // Keys absent from the input are filled in with defaults when the file is written back.
    EXPECT_EQ(written["effects_volume"], 100);
    EXPECT_TRUE(written["bindings"].contains("back"));
}

TEST_F(OptionsFile, AFileThatDoesNotParseIsKeptAside)
{
    // The three inputs are a truncated object, an array that parses but is not an object, and an
    // empty file.
    for (const char* broken : {"{\"music_volume\": 40,", "[1, 2]", ""}) {
        write(broken);
        const std::string err = load(options);
        EXPECT_NE(err.find("isn't valid JSON"), std::string::npos) << broken;
        EXPECT_EQ(options.musicVolume, 80);
        // After the bad file is set aside, a fresh file with default values takes its place.
        EXPECT_EQ(onDisk()["music_volume"], 80);
    }
    // Each broken file gets its own name, .bad, then .bad.2, then .bad.3, so no earlier copy is
    // overwritten, and each keeps its exact content.
    EXPECT_EQ(readFile(file() + ".bad"), "{\"music_volume\": 40,");
    EXPECT_EQ(readFile(file() + ".bad.2"), "[1, 2]");
    EXPECT_EQ(readFile(file() + ".bad.3"), "");
}

TEST_F(OptionsFile, AnUnreadableFileIsLeftAlone)
{
    // A folder at the file's path makes reading fail, which is a different failure from a parse
    // error.
    fs::create_directory(file());  // a folder where the file should be
    const std::string err = load(options);
    EXPECT_NE(err.find("Couldn't read the settings file"), std::string::npos);
    options.musicVolume = 10;
    // Save reports failure, and the folder is not replaced by a file.
    EXPECT_FALSE(options.save());
    EXPECT_TRUE(fs::is_directory(file()));
}

TEST(OptionsBindings, ASwapLeavesNoActionUnboundWithinAContext)
{
    Options options;
    // Jump takes Down from Drill (both play): Drill gets Jump's old first key.
    options.bindKey(Action::Jump, Key::Down);
    EXPECT_EQ(options.binding(Action::Jump).keys.front(), Key::Down);
    // Drill's list ends up as Enter and then S, so Enter, Jump's old first key, took the place of
    // Down.
    EXPECT_EQ(options.binding(Action::Drill).keys, (std::vector<Key>{Key::Enter, Key::S}));
    // Down in the menus is another context: it keeps the key.
    EXPECT_EQ(options.binding(Action::Down).keys.front(), Key::Down);
    // Confirm keeps Return though Jump gave it away: another context again.
    EXPECT_EQ(options.binding(Action::Confirm).keys.front(), Key::Enter);
    // Rebinding marks the options as changed.
    EXPECT_TRUE(options.changed);

    // Jump's button was 0, which the first test's file names "a", so after the swap Drill holds 0.
    options.bindButton(Action::Jump, 1);  // east, Drill's: they swap
    EXPECT_EQ(options.binding(Action::Jump).buttons, std::vector<PadButton>{1});
    EXPECT_EQ(options.binding(Action::Drill).buttons, std::vector<PadButton>{0});

    options.resetBindings();
    // The test expects entry 4 of the default table to be Jump's.
    EXPECT_EQ(options.bindings[static_cast<size_t>(Action::Jump)].keys, Options::defaultBindings()[4].keys);
}

TEST(OptionsBindings, BackAlwaysKeepsEscapeAndThePadsBackButton)
{
    Options options;
    options.bindKey(Action::Back, Key::Q);
    // Back's new key goes first, and Escape is kept after it.
    EXPECT_EQ(options.binding(Action::Back).keys, (std::vector<Key>{Key::Q, Key::Escape}));
    options.bindKey(Action::Confirm, Key::Escape);  // shared with Back: Back keeps it too
    EXPECT_EQ(options.binding(Action::Confirm).keys.front(), Key::Escape);
    EXPECT_TRUE(has(options.binding(Action::Back).keys, Key::Escape));
    options.bindKey(Action::Back, Key::Escape);
    options.bindButton(Action::Back, 2);
    // Button 2 goes first, and 4 stays after it.
    EXPECT_EQ(options.binding(Action::Back).buttons, (std::vector<PadButton>{2, 4}));
}

TEST(OptionsBindings, KeyAndButtonNamesGoBothWays)
{
    // Every key code below KeyCount must have a name of its own that maps back to the same code.
    for (int code = 0; code < Key::KeyCount; ++code) {
        const std::string name = keyName(static_cast<Key>(code));
        // rfind with a starting position of 0 only matches at the front, so this checks that the
        // name does not start with "Key ".
        EXPECT_EQ(name.rfind("Key ", 0), std::string::npos) << code << " has no name of its own";
        EXPECT_EQ(keyFromName(name), static_cast<Key>(code)) << name;
    }
    EXPECT_EQ(keyName(Key::Enter), "Return");
    EXPECT_EQ(keyName(Key::Numpad3), "Keypad 3");
    // Unknown names convert to false rather than to some key or button.
    EXPECT_FALSE(keyFromName("Hyperspace"));
    EXPECT_EQ(buttonName(0), "a");
    EXPECT_EQ(buttonFromName("start"), 6);
    EXPECT_FALSE(buttonFromName("turbo"));
}
