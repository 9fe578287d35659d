/*
 * Drives controller vibration through Linux evdev force feedback. The constructor scans
 * /dev/input/by-path for joystick event nodes and keeps the first one whose force-feedback bits
 * include FF_RUMBLE and that accepts an uploaded rumble effect, remembering the descriptor and the
 * kernel's effect id. set() then re-uploads that same effect slot with new magnitudes and starts
 * or stops it with an EV_FF event, while `playing` avoids sending a stop when nothing runs. The
 * destructor removes the effect and closes the device.
 */
#include "platform/Rumble.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {
constexpr unsigned long BITS_PER_LONG = sizeof(unsigned long) * 8;
// EVIOCGBIT fills an array of unsigned long words, bit n living in word n / BITS_PER_LONG at
// position n % BITS_PER_LONG; with 64-bit longs, bit 80 is bit 16 of word 1.
bool testBit(const unsigned long* bits, unsigned bit)
{
    return (bits[bit / BITS_PER_LONG] >> (bit % BITS_PER_LONG)) & 1UL;
}
constexpr unsigned short EFFECT_LENGTH_MS = 1000;  // switched off explicitly long before this
}

Rumble::Rumble() { open(); }

Rumble::~Rumble()
{
    if (fd >= 0) {
        if (effectId >= 0)
            ioctl(fd, EVIOCRMFF, effectId);
        close(fd);
    }
}

void Rumble::open()
{
    // The first joystick-like device that can rumble.
    DIR* dir = opendir("/dev/input/by-path");
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.find("event-joystick") == std::string::npos)
            continue;
        const std::string path = "/dev/input/by-path/" + name;
        const int candidate = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (candidate < 0)
            continue;
        // Enough words to hold bits 0 through FF_MAX inclusive, zeroed so a short answer from the
        // ioctl reads as unset bits.
        unsigned long features[(FF_MAX + BITS_PER_LONG) / BITS_PER_LONG] = {};
        if (ioctl(candidate, EVIOCGBIT(EV_FF, sizeof(features)), features) >= 0 && testBit(features, FF_RUMBLE)) {
            ff_effect effect;
            std::memset(&effect, 0, sizeof(effect));
            effect.type = FF_RUMBLE;
            // An id of -1 asks the kernel for a new effect slot; on success EVIOCSFF writes the
            // assigned id back into effect.id.
            effect.id = -1;
            effect.replay.length = EFFECT_LENGTH_MS;
            if (ioctl(candidate, EVIOCSFF, &effect) >= 0) {
                fd = candidate;
                effectId = effect.id;
                break;
            }
        }
        // A node without rumble, or one that refused the effect, is closed here, so only the
        // chosen descriptor stays open.
        close(candidate);
    }
    closedir(dir);
}

void Rumble::set(unsigned lowSpeed, unsigned highSpeed)
{
    if (!available())
        return;
    input_event play;
    std::memset(&play, 0, sizeof(play));
    play.type = EV_FF;
    play.code = static_cast<unsigned short>(effectId);
    if (lowSpeed == 0 && highSpeed == 0) {
        // Both speeds 0 with nothing playing sends no event at all.
        if (!playing)
            return;
        play.value = 0;
        playing = false;
    } else {
        ff_effect effect;
        std::memset(&effect, 0, sizeof(effect));
        effect.type = FF_RUMBLE;
        // Uploading under the existing id replaces that slot's magnitudes instead of allocating
        // another slot.
        effect.id = static_cast<short>(effectId);
        effect.replay.length = EFFECT_LENGTH_MS;
        effect.u.rumble.strong_magnitude = static_cast<unsigned short>(lowSpeed);
        effect.u.rumble.weak_magnitude = static_cast<unsigned short>(highSpeed);
        if (ioctl(fd, EVIOCSFF, &effect) < 0)
            return;
        play.value = 1;
        playing = true;
    }
    // A failed write counts as not playing, so the next stop request sends nothing.
    if (write(fd, &play, sizeof(play)) < 0)
        playing = false;
}
