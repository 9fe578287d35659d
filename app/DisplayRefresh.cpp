// The screen's refresh rate, apart from Display.cpp: the X extension's headers name a type
// Picture, as the game's picture store does.
#include "app/Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace display {
unsigned refreshRate()
{
    // Kept open, as the one in Display.cpp: a virtual server resets when its last client leaves.
    static Display* connection = XOpenDisplay(nullptr);
    if (!connection)
        return DEFAULT_REFRESH_RATE;
    XRRScreenConfiguration* screen = XRRGetScreenInfo(connection, DefaultRootWindow(connection));
    if (!screen)
        return DEFAULT_REFRESH_RATE;
    const short rate = XRRConfigCurrentRate(screen);
    XRRFreeScreenConfigInfo(screen);
    return rate > 0 ? static_cast<unsigned>(rate) : DEFAULT_REFRESH_RATE;  // a virtual display says 0
}
} // namespace display
