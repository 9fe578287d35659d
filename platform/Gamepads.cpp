/*
 * Owns SDL's game-controller subsystem and the list of opened pads. The constructor starts the
 * subsystem, reads the mapping files and opens the pads already present. pump, called each frame,
 * drains SDL's event queue: it opens and closes pads as they come and go, and reports presses and
 * activity. The queries read the open list: a button counts when any pad holds it, an axis is read
 * from the pad pushed furthest, and rumble goes to each pad with motors. When the subsystem failed
 * to start, nothing runs.
 */
#include "platform/Gamepads.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

namespace {
// Dividing by the positive end puts -32768 slightly below -1, which axisPosition clamps away.
constexpr float AXIS_FULL = 32767.f;  // SDL's axis range is -32768..32767

PadFamily familyOf(SDL_GameController* controller)
{
    // A null controller, and any type not listed here including unknown ones, counts as Xbox.
    switch (controller ? SDL_GameControllerGetType(controller) : SDL_CONTROLLER_TYPE_UNKNOWN) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5:
        return PadFamily::PlayStation;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
        return PadFamily::Nintendo;
    default:
        return PadFamily::Xbox;
    }
}
}

Gamepads::Gamepads(const std::vector<std::string>& mappingFiles)
{
    // The game saves on SIGINT and SIGTERM itself; SDL must not take those signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL has no window of ours to judge focus by; the screen flow freezes an unfocused game.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::cerr << "Controllers are unavailable (SDL: " << SDL_GetError() << "); the keyboard still plays.\n";
        return;
    }
    // Set only once SDL has started, so pump and the destructor do nothing after a failed start.
    running = true;
    for (const std::string& path : mappingFiles)
        loadMappings(path);
    // The pads present at the start; mappings added above may have made more of them controllers.
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
        openPad(index);
}

Gamepads::~Gamepads()
{
    if (!running)
        return;
    // The pads are closed before the subsystem quits.
    for (const Pad& pad : open)
        SDL_GameControllerClose(pad.controller);  // also stops its rumble
    open.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::loadMappings(const std::string& path)
{
    // None, or an empty one a player made to fill later: nothing to add.
    std::error_code error;
    // With an error_code these calls don't throw; a path that can't be examined counts as absent
    // and is skipped.
    if (!std::filesystem::exists(path, error) ||
        (std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == 0))
        return;
    if (SDL_GameControllerAddMappingsFromFile(path.c_str()) < 0)
        std::cerr << "Couldn't read the controller mappings " << path << " (" << SDL_GetError()
                  << "); mend or remove the file: pads SDL knows work without it.\n";
}

void Gamepads::openPad(int deviceIndex)
{
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // The same pad can be reported by the startup loop and again by an added event, so an instance
    // id already open is not opened twice. A negative id means the device index was invalid.
    const bool known = std::any_of(open.begin(), open.end(), [id](const Pad& pad) { return pad.instanceId == id; });
    if (id < 0 || known || !SDL_IsGameController(deviceIndex))
        return;
    if (SDL_GameControllerOpen(deviceIndex) == nullptr) {
        const char* name = SDL_GameControllerNameForIndex(deviceIndex);
        std::cerr << "Couldn't open the controller " << (name ? name : "without a name") << " ("
                  << SDL_GetError() << "); unplug it and plug it in again.\n";
        return;
    }
    // Only pads that opened are stored. The first one also sets the family shown before any button
    // is pressed.
    open.push_back({id, SDL_GameControllerFromInstanceID(id)});
    if (open.size() == 1)
        lastFamily = familyOf(open.front().controller);
}

bool Gamepads::closePad(int32_t instanceId)
{
    // A removal of a pad never opened here finds nothing and returns false, so pump reports no
    // removal for it.
    const auto pad = std::find_if(open.begin(), open.end(), [instanceId](const Pad& p) { return p.instanceId == instanceId; });
    if (pad == open.end())
        return false;
    SDL_GameControllerClose(pad->controller);
    open.erase(pad);
    return true;
}

Gamepads::Events Gamepads::pump()
{
    Events events;
    if (!running)
        return events;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_JOYDEVICEADDED:
            // A joystick SDL can't name the buttons of: tell the player how to teach it.
            if (!SDL_IsGameController(event.jdevice.which)) {
                // As mapping files write it: without the name's checksum, which SDL would not match.
                SDL_JoystickGUID written = SDL_JoystickGetDeviceGUID(event.jdevice.which);
                written.data[2] = written.data[3] = 0;
                // Thirty-two hex digits and the terminator.
                char guid[33];
                SDL_JoystickGetGUIDString(written, guid, sizeof(guid));
                const char* name = SDL_JoystickNameForIndex(event.jdevice.which);
                std::cerr << "The controller " << (name ? name : "without a name") << " (" << guid
                          << ") has no button mapping; add its line to gamecontrollerdb.txt in the save folder.\n";
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            openPad(event.cdevice.which);  // a device index
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (closePad(event.cdevice.which))  // an instance id
                events.removed = true;
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            events.pressed.push_back(event.cbutton.button);
            // The family follows whichever pad pressed last, so the button names switch when
            // another pad takes over.
            lastFamily = familyOf(SDL_GameControllerFromInstanceID(event.cbutton.which));
            events.activity = true;
            break;
        case SDL_CONTROLLERBUTTONUP:
        // Releases and stick movement count as activity but are not reported as presses.
        case SDL_CONTROLLERAXISMOTION:
            events.activity = true;
            break;
        default:
            break;
        }
    }
    return events;
}

bool Gamepads::buttonHeld(int button) const
{
    // Numbers outside SDL's button range read as not held rather than reaching SDL.
    if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX)
        return false;
    return std::any_of(open.begin(), open.end(), [button](const Pad& pad) {
        return SDL_GameControllerGetButton(pad.controller, static_cast<SDL_GameControllerButton>(button)) != 0;
    });
}

float Gamepads::axisPosition(int axis) const
{
    if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX)
        return 0.f;
    float furthest = 0.f;
    for (const Pad& pad : open) {
        const float position = SDL_GameControllerGetAxis(pad.controller, static_cast<SDL_GameControllerAxis>(axis)) / AXIS_FULL;
        // Positions are compared by size, e.g. one pad at -0.3 and another at 0.8 give 0.8; with
        // no pads open the result is 0.
        if (std::fabs(position) > std::fabs(furthest))
            furthest = position;
    }
    return std::clamp(furthest, -1.f, 1.f);
}

int Gamepads::rumble(uint16_t lowSpeed, uint16_t highSpeed, uint32_t milliseconds)
{
    int took = 0;
    // Pads without motors are skipped, and a pad whose rumble call fails is not counted.
    for (const Pad& pad : open)
        if (SDL_GameControllerHasRumble(pad.controller) && SDL_GameControllerRumble(pad.controller, lowSpeed, highSpeed, milliseconds) == 0)
            ++took;
    return took;
}
