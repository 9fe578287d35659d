// Wave file parser: any text must parse to complete waves or stop with a message, never crash.
#include "waves/WaveParser.h"

#include <sstream>
#include <string>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<Wave> list;
    std::ostringstream err;
    parseWaveStream(in, list, err);
    // A stop at an unexpected token is reported once and then nothing else; otherwise an empty
    // list is reported. Every creature line names a known kind.
    const std::string messages = err.str();
    const bool stopped = messages.find(WAVE_MSG_UNEXPECTED) != std::string::npos;
    const bool none = messages.find(WAVE_MSG_NO_WAVES) != std::string::npos;
    QB_FUZZ_CHECK(!(stopped && none));
    QB_FUZZ_CHECK(stopped || none == list.empty());
    for (const Wave& wave : list)
        for (const SpawnEntry& entry : wave.spawns)
            QB_FUZZ_CHECK(waveCreatureName(entry.kind) != nullptr);
    return 0;
}
