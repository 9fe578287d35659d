#pragma once
// Options: the player's settings and bindings, kept in "<folder>/settings.json" beside the save.
// The 80-byte save keeps only what it always held (the window, fullscreen, the music flag); the
// rest lives here. The JSON file is written durably, like the save.
#include <SFML/Window/Keyboard.hpp>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What a player can bind. Play reads Left, Right, Jump, Drill and Pause; the menus read Up, Down,
// Left, Right, Confirm and Back.
enum class Action { Left, Right, Up, Down, Jump, Drill, Pause, Confirm, Back };
constexpr int ACTION_COUNT = 9;

enum class Context { Play, Menus };
bool actionIn(Action action, Context context);
// "left", "right", "up", "down", "jump", "drill", "pause", "confirm", "back": the names in the
// file and the page.
const char* actionName(Action action);

// A controller button as SDL's game-controller layer numbers it (SDL_GameControllerButton: 0 is
// the south face button, 1 east, 6 Start, ...).
using PadButton = int;

struct Binding {
    std::vector<sf::Keyboard::Key> keys;
    std::vector<PadButton> buttons;
};

// Our own names of the keys (SFML 2.5 has none): "Return", "Space", "A", "Left", "F1", ...
// Unknown codes are named "Key <n>". keyFromName is its inverse.
std::string keyName(sf::Keyboard::Key key);
std::optional<sf::Keyboard::Key> keyFromName(const std::string& name);
// SDL's names of the controller buttons ("a", "b", "x", "y", "back", "start", "dpup", ...), and
// what the page shows for them ("A", "B", "Start", "D-pad up", ...).
std::string buttonName(PadButton button);
std::optional<PadButton> buttonFromName(const std::string& name);

struct Options {
    static constexpr int DEFAULT_MUSIC_VOLUME = 80;
    static constexpr int DEFAULT_EFFECTS_VOLUME = 100;
    static constexpr int GAME_SPEEDS[] = {60, 70, 80, 90, 100};

    int musicVolume = DEFAULT_MUSIC_VOLUME;  // 0..100; 0 is off
    int effectsVolume = DEFAULT_EFFECTS_VOLUME;
    bool screenShake = true;
    bool flashes = true;  // off: the hurt blink and white flashes fade gently instead of strobing
    int gameSpeed = 100;  // percent, one of GAME_SPEEDS
    bool invincible = false;
    bool verticalSync = true;
    // The highest score of a run without assists. A record, not a setting: it lives here because
    // the 80-byte save has no room left and its size is what older copies of the game check.
    uint32_t bestScore = 0;
    std::array<Binding, ACTION_COUNT> bindings = defaultBindings();

    // Folder holding settings.json, relative to the working directory unless absolute.
    std::string folder = "save";
    // Something differs from the file; written at the next save point.
    bool changed = false;

    Options() = default;
    explicit Options(std::string settingsFolder) : folder(std::move(settingsFolder)) {}

    std::string path() const;
    // Reads the file. Missing: defaults (the music volume then follows `musicFlag`, the save's
    // flag: 80 when set, 0 when not). A key of the wrong type or out of range: its default, with
    // one line naming the key. A file that does not parse: moved aside to settings.json.bad (as
    // the save does), one line, defaults. Unknown keys are kept for the next write. A file lacking
    // some keys, or none at all, is written back complete.
    void load(bool musicFlag);
    // Writes every setting and the unknown keys durably; a failure says so in one line (once per
    // cause) and keeps `changed`.
    bool save();

    // A run with any assist on posts no score and unlocks no achievement.
    bool assisted() const { return gameSpeed < 100 || invincible; }
    Binding& binding(Action action) { return bindings[static_cast<size_t>(action)]; }
    const Binding& binding(Action action) const { return bindings[static_cast<size_t>(action)]; }

    // Binds `key` as the action's first key. Within each context the action shares, an action
    // that held the key gets the action's old first key in exchange, so none is left unbound.
    // Escape always stays on Back, whatever else is bound.
    void bindKey(Action action, sf::Keyboard::Key key);
    void bindButton(Action action, PadButton button);  // the same for buttons (Back keeps "back")
    void resetBindings() { bindings = defaultBindings(); changed = true; }
    static std::array<Binding, ACTION_COUNT> defaultBindings();

private:
    // The file as last read or written: what this version does not know is written back as it was.
    nlohmann::json document = nlohmann::json::object();
    // Cleared when the file exists but could not be read: it is then left as it is.
    bool writable = true;
    std::set<std::string> reportedFailures;
};
