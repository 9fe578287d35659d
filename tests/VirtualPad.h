#pragma once
// SDL's virtual joysticks as pads for tests: plugged in and out, pressed, tilted and rumbled within
// the test program, with no display and no hardware.
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// A pad SDL takes for a game controller (a button for every controller button and an axis for
// every axis, in SDL's order), or a raw joystick SDL has no mapping for. Lives while SDL's
// joysticks are started (a Gamepads or the test's own).
class VirtualPad {
public:
    enum Kind { Controller, ControllerWithoutRumble, Raw };
    explicit VirtualPad(Kind kind = Controller, const char* name = "Quillbarrow test pad")
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = kind == Raw ? SDL_JOYSTICK_TYPE_UNKNOWN : SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        if (kind != Raw) {
            desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
            desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        }
        desc.name = name;
        desc.userdata = this;
        if (kind == Controller)
            desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
                static_cast<VirtualPad*>(self)->rumbles.emplace_back(low, high);
                return 0;
            };
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        guid = SDL_JoystickGetDeviceGUID(index);
        if (kind != Raw && !SDL_IsGameController(index)) {
            const std::string mapping = databaseGuid() + "," + name + ",a:b0,b:b1,start:b6,dpup:b11,dpdown:b12,"
                                        "dpleft:b13,dpright:b14,leftx:a0,lefty:a1,platform:Linux";
            EXPECT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
        }
        joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        id = SDL_JoystickInstanceID(joystick);
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void press(int button, bool down = true) { SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0); }
    void tilt(int axis, Sint16 position) { SDL_JoystickSetVirtualAxis(joystick, axis, position); }
    void unplug()
    {
        if (!joystick)
            return;
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index)
            if (SDL_JoystickGetDeviceInstanceID(index) == id)
                SDL_JoystickDetachVirtual(index);
    }
    // The pad's GUID as mapping databases write it: without the name's checksum (bytes 2 and 3).
    std::string databaseGuid() const
    {
        char text[33];
        SDL_JoystickGetGUIDString(guid, text, sizeof(text));
        std::string written = text;
        written.replace(4, 4, "0000");
        return written;
    }

    std::vector<std::pair<Uint16, Uint16>> rumbles;

private:
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID id = -1;
    SDL_JoystickGUID guid{};
};

// SDL's joysticks started for a test's own use (a virtual pad attached before the game looks).
struct SdlJoysticks {
    SdlJoysticks() { EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }
    ~SdlJoysticks() { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }
};
