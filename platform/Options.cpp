/*
 * Loads, checks and saves the player's settings.json, and keeps the key and pad-button bindings of
 * each action consistent with one another. load() starts from defaults, reads each field on its
 * own, reports and skips bad ones, and rewrites the file when anything was missing or wrong. The
 * parsed document is kept so that save() writes back keys it doesn't know. The file stores keys
 * and buttons by the names from keyName and buttonName, which keyFromName and buttonFromName turn
 * back into codes. Rebinding goes through bindSwapping, which trades values between actions that
 * share a context and keeps Back reachable.
 */
#include "platform/Options.h"

#include "platform/DurableFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using Key = sf::Keyboard::Key;
using json = nlohmann::json;

namespace {
// Indexed by the Action value, so the order must follow the Action enum; these are also the keys
// under "bindings" in the file.
const char* const ACTION_NAMES[ACTION_COUNT] = {"left", "right", "up",      "down", "jump",
                                                "drill", "pause", "confirm", "back"};

// SDL_GameControllerButton's names, in its order.
const char* const BUTTON_NAMES[] = {"a",          "b",        "x",           "y",            "back",
                                    "guide",      "start",    "leftstick",   "rightstick",   "leftshoulder",
                                    "rightshoulder", "dpup",  "dpdown",      "dpleft",       "dpright",
                                    "misc1",      "paddle1",  "paddle2",     "paddle3",      "paddle4",
                                    "touchpad"};
constexpr int BUTTON_COUNT = static_cast<int>(sizeof BUTTON_NAMES / sizeof BUTTON_NAMES[0]);
// Indices into BUTTON_NAMES: SOUTH is "a", EAST "b", BACK_BUTTON "back", START "start", and the
// four d-pad directions "dpup" to "dpright".
constexpr PadButton SOUTH = 0, EAST = 1, BACK_BUTTON = 4, START = 6, DPAD_UP = 11, DPAD_DOWN = 12,
                    DPAD_LEFT = 13, DPAD_RIGHT = 14;

// The keys SFML 2.5 knows after the letters and digits, by code.
const std::pair<Key, const char*> OTHER_KEYS[] = {
    {Key::Escape, "Escape"},       {Key::LControl, "Left Ctrl"},   {Key::LShift, "Left Shift"},
    {Key::LAlt, "Left Alt"},       {Key::LSystem, "Left Super"},   {Key::RControl, "Right Ctrl"},
    {Key::RShift, "Right Shift"},  {Key::RAlt, "Right Alt"},       {Key::RSystem, "Right Super"},
    {Key::Menu, "Menu"},           {Key::LBracket, "["},           {Key::RBracket, "]"},
    {Key::Semicolon, ";"},         {Key::Comma, ","},              {Key::Period, "."},
    {Key::Quote, "'"},             {Key::Slash, "/"},              {Key::Backslash, "\\"},
    {Key::Tilde, "`"},             {Key::Equal, "="},              {Key::Hyphen, "-"},
    {Key::Space, "Space"},         {Key::Enter, "Return"},         {Key::Backspace, "Backspace"},
    {Key::Tab, "Tab"},             {Key::PageUp, "Page Up"},       {Key::PageDown, "Page Down"},
    {Key::End, "End"},             {Key::Home, "Home"},            {Key::Insert, "Insert"},
    {Key::Delete, "Delete"},       {Key::Add, "Keypad +"},         {Key::Subtract, "Keypad -"},
    {Key::Multiply, "Keypad *"},   {Key::Divide, "Keypad /"},      {Key::Left, "Left"},
    {Key::Right, "Right"},         {Key::Up, "Up"},                {Key::Down, "Down"},
    {Key::Pause, "Pause"},
};

bool validKey(Key key)
{
    // The lower bound excludes Key::Unknown, which SFML gives the value -1.
    return key >= 0 && key < Key::KeyCount;
}

// Reads one action's lists; false when they are not lists of known names.
bool readBinding(const json& entry, Binding& out)
{
    // out is written only after every name reads, so one bad entry leaves that action's default
    // binding in place.
    if (!entry.is_object())
        return false;
    Binding read;
    const auto keys = entry.find("keys");
    const auto buttons = entry.find("buttons");
    // Both lists must be present, even if empty.
    if (keys == entry.end() || buttons == entry.end() || !keys->is_array() || !buttons->is_array())
        return false;
    for (const json& name : *keys) {
        // A non-string entry counts as an unknown name and fails the whole action.
        const auto key = name.is_string() ? keyFromName(name.get<std::string>()) : std::nullopt;
        if (!key)
            return false;
        read.keys.push_back(*key);
    }
    for (const json& name : *buttons) {
        const auto button = name.is_string() ? buttonFromName(name.get<std::string>()) : std::nullopt;
        if (!button)
            return false;
        read.buttons.push_back(*button);
    }
    out = std::move(read);
    return true;
}

json writeBinding(const Binding& binding)
{
    json keys = json::array(), buttons = json::array();
    for (Key key : binding.keys)
        keys.push_back(keyName(key));
    for (PadButton button : binding.buttons)
        buttons.push_back(buttonName(button));
    return {{"keys", keys}, {"buttons", buttons}};
}

template <class T>
void putFirst(std::vector<T>& list, T value)
{
    // Removes every copy of value, then puts one copy in front; for example, {A, B, C} with C
    // gives {C, A, B}.
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
    list.insert(list.begin(), value);
}

// Binds `value` first on `action`; an action sharing a context that held it gets the action's old
// first value instead. `locked`: the value Back never loses.
template <class T>
void bindSwapping(std::array<Binding, ACTION_COUNT>& bindings, Action action, T value,
                  std::vector<T> Binding::*list, T locked)
{
    // The member pointer picks either the keys list or the buttons list, so one routine serves
    // both.
    std::vector<T>& mine = bindings[static_cast<size_t>(action)].*list;
    // Already first on this action: nothing changes and no other action loses anything.
    if (!mine.empty() && mine.front() == value)
        return;
    // What the action gives in exchange: its first value, never Back's locked one.
    const auto given = std::find_if(mine.begin(), mine.end(),
                                    [&](T v) { return !(action == Action::Back && v == locked); });
    // Back whose only value is the locked one has nothing to give; for example, Back buttons
    // {EAST, BACK_BUTTON} give EAST, but {BACK_BUTTON} gives nothing.
    const bool hadOld = given != mine.end();
    const T old = hadOld ? *given : T{};
    for (int i = 0; i < ACTION_COUNT; ++i) {
        const Action other = static_cast<Action>(i);
        std::vector<T>& theirs = bindings[static_cast<size_t>(i)].*list;
        // Two actions clash only when they share a context; Left and Right are in both. For
        // example, Jump (Play) and Confirm (Menus) may both keep Enter, so rebinding Jump to Enter
        // leaves Confirm alone.
        const bool shared = (actionIn(action, Context::Play) && actionIn(other, Context::Play)) ||
                            (actionIn(action, Context::Menus) && actionIn(other, Context::Menus));
        if (other == action || !shared || std::find(theirs.begin(), theirs.end(), value) == theirs.end())
            continue;
        if (other == Action::Back && value == locked)
            continue;  // Back keeps its lock-out-proof value; both actions have it then
        // A swap: binding Left to D with Left keys {Left, A} gives up the Left arrow, so Right
        // {Right, D} becomes {Right, Left} and Left becomes {D, A}.
        if (hadOld)
            std::replace(theirs.begin(), theirs.end(), value, old);
        else if (theirs.size() > 1)  // nothing to give: they lose it unless it was all they had
            theirs.erase(std::remove(theirs.begin(), theirs.end(), value), theirs.end());
        // The exchange may have given them a value twice.
        std::vector<T> once;
        // Removes repeated values while keeping their first positions in order.
        for (T v : theirs)
            if (std::find(once.begin(), once.end(), v) == once.end())
                once.push_back(v);
        theirs = once;
    }
    // Takes the given value off this action, since another action now holds it instead.
    if (hadOld)
        mine.erase(std::find(mine.begin(), mine.end(), old));
    putFirst(mine, value);
    // Adds the locked value at the end if Back lacked it, so after any rebinding Back always has
    // it.
    if (action == Action::Back && std::find(mine.begin(), mine.end(), locked) == mine.end())
        mine.push_back(locked);
}

// The rules every set of bindings keeps: Back always has Escape and the pad's back button.
void keepBackReachable(std::array<Binding, ACTION_COUNT>& bindings)
{
    Binding& back = bindings[static_cast<size_t>(Action::Back)];
    if (std::find(back.keys.begin(), back.keys.end(), Key::Escape) == back.keys.end())
        back.keys.push_back(Key::Escape);
    if (std::find(back.buttons.begin(), back.buttons.end(), BACK_BUTTON) == back.buttons.end())
        back.buttons.push_back(BACK_BUTTON);
}
}

bool actionIn(Action action, Context context)
{
    // Left and Right serve both play and menus; Up, Down, Confirm and Back serve only menus, and
    // Jump, Drill and Pause only play.
    switch (action) {
    case Action::Left:
    case Action::Right:
        return true;
    case Action::Jump:
    case Action::Drill:
    case Action::Pause:
        return context == Context::Play;
    case Action::Up:
    case Action::Down:
    case Action::Confirm:
    case Action::Back:
        return context == Context::Menus;
    }
    // Reached only for a value outside the named actions.
    return false;
}

const char* actionName(Action action)
{
    return ACTION_NAMES[static_cast<size_t>(action)];
}

std::string keyName(Key key)
{
    // Relies on SFML numbering A to Z, the digits, the keypad digits and F1 to F15 in unbroken
    // runs.
    if (key >= Key::A && key <= Key::Z)
        return std::string(1, static_cast<char>('A' + (key - Key::A)));
    if (key >= Key::Num0 && key <= Key::Num9)
        return std::string(1, static_cast<char>('0' + (key - Key::Num0)));
    if (key >= Key::Numpad0 && key <= Key::Numpad9)
        return "Keypad " + std::to_string(key - Key::Numpad0);
    if (key >= Key::F1 && key <= Key::F15)
        return "F" + std::to_string(key - Key::F1 + 1);
    for (const auto& [code, name] : OTHER_KEYS)
        if (code == key)
            return name;
    // A key with no name still gets a unique text, and keyFromName reads it back because it checks
    // every code through keyName.
    return "Key " + std::to_string(static_cast<int>(key));
}

std::optional<Key> keyFromName(const std::string& name)
{
    // Scans every code through keyName, so any name keyName produces maps back to its key; the
    // match is case-sensitive, so "a" is not the A key.
    for (int code = 0; code < Key::KeyCount; ++code)
        if (keyName(static_cast<Key>(code)) == name)
            return static_cast<Key>(code);
    return std::nullopt;
}

std::string buttonName(PadButton button)
{
    if (button >= 0 && button < BUTTON_COUNT)
        return BUTTON_NAMES[button];
    return "button " + std::to_string(button);
}

std::optional<PadButton> buttonFromName(const std::string& name)
{
    // Only the names in the table are accepted; the "button N" text from buttonName is not read
    // back.
    for (int b = 0; b < BUTTON_COUNT; ++b)
        if (name == BUTTON_NAMES[b])
            return b;
    return std::nullopt;
}

// The defaults share some values across contexts without a clash: Up and W serve Jump in play and
// Up in menus, Escape serves Pause and Back, and EAST serves Drill and Back.
std::array<Binding, ACTION_COUNT> Options::defaultBindings()
{
    std::array<Binding, ACTION_COUNT> b;
    b[static_cast<size_t>(Action::Left)] = {{Key::Left, Key::A}, {DPAD_LEFT}};
    b[static_cast<size_t>(Action::Right)] = {{Key::Right, Key::D}, {DPAD_RIGHT}};
    b[static_cast<size_t>(Action::Up)] = {{Key::Up, Key::W}, {DPAD_UP}};
    b[static_cast<size_t>(Action::Down)] = {{Key::Down, Key::S}, {DPAD_DOWN}};
    b[static_cast<size_t>(Action::Jump)] = {{Key::Enter, Key::Z, Key::X, Key::Space, Key::Up, Key::W}, {SOUTH}};
    b[static_cast<size_t>(Action::Drill)] = {{Key::Down, Key::S}, {EAST}};
    b[static_cast<size_t>(Action::Pause)] = {{Key::Escape}, {START}};
    b[static_cast<size_t>(Action::Confirm)] = {{Key::Enter, Key::Z, Key::X, Key::Space}, {SOUTH}};
    b[static_cast<size_t>(Action::Back)] = {{Key::Escape}, {EAST, BACK_BUTTON}};
    return b;
}

std::string Options::path() const
{
    return (fs::path(folder) / "settings.json").string();
}

void Options::load(bool musicFlag)
{
    const std::string file = path();
    removeStaleTemporaries(file);
    *this = Options(folder);
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found) {
        // The first start with this file: the music keeps the choice the save remembers.
        musicVolume = musicFlag ? DEFAULT_MUSIC_VOLUME : 0;
        changed = true;
        save();
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Covers a status error, a failed read and a path that is not a regular file, such as a
    // folder.
    if (error || !in || status.type() != fs::file_type::regular) {
        const std::string reason = error ? error.message() : !in ? std::strerror(errno) : "it isn't a file";
        std::fprintf(stderr,
                     "Couldn't read the settings file %s (%s); the game uses the default settings and leaves "
                     "the file as it is. Make it readable and start the game again.\n",
                     file.c_str(), reason.c_str());
        // save() then refuses to write, so the unreadable file is never overwritten with defaults.
        writable = false;
        return;
    }
    // The non-throwing parse marks bad text as discarded, which is caught on the next line.
    json doc = json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        // An empty result means the file could not be moved; writable then goes false so the
        // damaged file stays untouched.
        const std::string aside = setDamagedFileAside(file);
        if (aside.empty()) {
            std::fprintf(stderr,
                         "The settings file %s isn't valid JSON and couldn't be moved aside; the game uses the "
                         "default settings and leaves it as it is. Fix or remove it.\n",
                         file.c_str());
            writable = false;
            return;
        }
        std::fprintf(stderr,
                     "The settings file %s isn't valid JSON; it was kept as %s and the game starts with the "
                     "default settings.\n",
                     file.c_str(), aside.c_str());
        // With the old file set aside, saving writes a fresh file with the defaults.
        changed = true;
        save();
        return;
    }

    // Any missing or invalid value clears this, and the file is rewritten at the end so that it
    // holds every key again.
    bool complete = true;
    const auto report = [&](const std::string& key, const char* expected) {
        std::fprintf(stderr, "%s: \"%s\" should be %s; the game uses its default.\n", file.c_str(), key.c_str(),
                     expected);
        complete = false;
    };
    // A value must be a whole number from low to 100 that allowed() accepts; for example,
    // music_volume 150 or 3.5 is reported and the default stays.
    const auto readPercent = [&](const char* key, int& value, int low, bool (*allowed)(int)) {
        const auto it = doc.find(key);
        if (it == doc.end()) {
            complete = false;
        } else if (!it->is_number_integer() || it->get<long long>() < low || it->get<long long>() > 100 ||
                   !allowed(static_cast<int>(it->get<long long>()))) {
            // The message follows from low: volumes pass 0, while the game speed passes the first
            // of GAME_SPEEDS.
            report(key, low == 0 ? "a whole number from 0 to 100" : "60, 70, 80, 90 or 100");
        } else {
            value = static_cast<int>(it->get<long long>());
        }
    };
    const auto readFlag = [&](const char* key, bool& value) {
        const auto it = doc.find(key);
        if (it == doc.end())
            complete = false;
        else if (!it->is_boolean())
            report(key, "true or false");
        else
            value = it->get<bool>();
    };
    readPercent("music_volume", musicVolume, 0, [](int) { return true; });
    readPercent("effects_volume", effectsVolume, 0, [](int) { return true; });
    readPercent("game_speed", gameSpeed, GAME_SPEEDS[0], [](int v) {
        return std::find(std::begin(GAME_SPEEDS), std::end(GAME_SPEEDS), v) != std::end(GAME_SPEEDS);
    });
    readFlag("screen_shake", screenShake);
    readFlag("flashes", flashes);
    readFlag("invincible", invincible);
    readFlag("vertical_sync", verticalSync);
    if (const auto it = doc.find("best_score"); it == doc.end())
        complete = false;
    else if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > UINT32_MAX)
        report("best_score", "a whole number from 0 up");
    else
        bestScore = static_cast<uint32_t>(it->get<long long>());

    const auto found = doc.find("bindings");
    if (found == doc.end() || !found->is_object()) {
        if (found != doc.end())
            report("bindings", "an object of actions");
        complete = false;
    } else {
        // A missing action keeps its default silently but still marks the file incomplete; a
        // malformed one is also reported.
        for (int i = 0; i < ACTION_COUNT; ++i) {
            const char* name = ACTION_NAMES[i];
            const auto entry = found->find(name);
            if (entry == found->end())
                complete = false;
            else if (!readBinding(*entry, bindings[static_cast<size_t>(i)]))
                report(std::string("bindings.") + name, "lists of known key and button names (\"keys\", \"buttons\")");
        }
    }
    // Applied after reading, so a file that gives Back other values still leaves Escape and the
    // pad's back button on it.
    keepBackReachable(bindings);
    // Kept so that save() merges into the document and keys this code doesn't read survive.
    document = std::move(doc);
    if (!complete) {
        changed = true;
        save();
    }
}

bool Options::save()
{
    if (!writable)
        return false;
    // Starting from the stored document keeps unknown top-level keys; only the fields this code
    // owns are overwritten.
    json doc = document;
    doc["music_volume"] = musicVolume;
    doc["effects_volume"] = effectsVolume;
    doc["screen_shake"] = screenShake;
    doc["flashes"] = flashes;
    doc["game_speed"] = gameSpeed;
    doc["invincible"] = invincible;
    doc["vertical_sync"] = verticalSync;
    doc["best_score"] = bestScore;
    json& written = doc["bindings"];
    // A "bindings" value that isn't an object is replaced entirely.
    if (!written.is_object())
        written = json::object();
    for (int i = 0; i < ACTION_COUNT; ++i) {
        json entry = writeBinding(bindings[static_cast<size_t>(i)]);
        json& kept = written[ACTION_NAMES[i]];
        if (kept.is_object())
            kept.update(entry);  // keys of its own that a later version added stay
        else
            kept = entry;
    }
    std::string reason;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        reason = "can't make the folder: " + error.message();
    else if (writeFileDurably(path(), doc.dump(2) + "\n", reason)) {
        // The stored document and changed are updated only after a successful write, so a failed
        // save is tried again from the same state.
        document = std::move(doc);
        changed = false;
        return true;
    }
    // Each distinct reason is printed once per run; repeated identical failures stay silent.
    if (reportedFailures.insert(reason).second)
        std::fprintf(stderr,
                     "Couldn't save the settings to %s (%s); they apply until the game ends and are tried "
                     "again at the next save point. Check the folder's permissions and free disk space.\n",
                     path().c_str(), reason.c_str());
    return false;
}

void Options::bindKey(Action action, Key key)
{
    // Key::Unknown and codes out of range are ignored, and the bindings stay unchanged.
    if (!validKey(key))
        return;
    // Escape is the key Back never loses.
    bindSwapping(bindings, action, key, &Binding::keys, Key::Escape);
    changed = true;
}

void Options::bindButton(Action action, PadButton button)
{
    // Only buttons that BUTTON_NAMES can name are bound, so every stored button can be written and
    // read back by name.
    if (button < 0 || button >= BUTTON_COUNT)
        return;
    // The pad's back button is the one Back never loses.
    bindSwapping(bindings, action, button, &Binding::buttons, BACK_BUTTON);
    changed = true;
}
