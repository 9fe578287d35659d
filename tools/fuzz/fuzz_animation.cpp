// Timing-file loader: any timing text beside a fixed sheet must load or be refused, never
// crash, and a loaded record's durations are times (an infinite one holds its frame, which the
// player's frame stepping copes with). Needs a display (textures).
#include "assets/Animation.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Window/Context.hpp>

#include "FuzzSupport.h"

namespace {

constexpr unsigned SHEET_WIDTH = 4;  // frames 1..4 fit, more are refused

const std::string& stem()
{
    // A context kept active for the whole run: without it every texture makes a transient one,
    // which is most of the time spent per input.
    static sf::Context context;
    static const std::string s = [] {
        const std::string name = qbfuzz::scratchDir() + "/sheet";
        sf::Image sheet;
        sheet.create(SHEET_WIDTH, 2, sf::Color::White);
        if (!sheet.saveToFile(name + ".png"))
            std::abort();
        return name;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qbfuzz::writeFile(stem() + ".txt", data, size);
    Animation record;
    const bool ok = loadAnimation(record, stem());
    QB_FUZZ_CHECK(ok == !record.frames.empty());
    QB_FUZZ_CHECK(record.frames.size() <= SHEET_WIDTH);
    for (const AnimationFrame& frame : record.frames)
        QB_FUZZ_CHECK(frame.duration >= 0);  // false for NaN too
    return 0;
}
