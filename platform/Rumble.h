#pragma once
// Controller vibration through Linux force feedback (FF_RUMBLE on the evdev device of the
// first joystick). Without such a device rumble is simply unavailable.
#include <string>

class Rumble {
public:
    Rumble();
    ~Rumble();
    Rumble(const Rumble&) = delete;
    Rumble& operator=(const Rumble&) = delete;

    bool available() const { return fd >= 0 && effectId >= 0; }
    // Motor speeds 0..65535; both 0 switches the vibration off.
    void set(unsigned lowSpeed, unsigned highSpeed);

private:
    void open();
    int fd = -1;
    int effectId = -1;
    bool playing = false;
};
