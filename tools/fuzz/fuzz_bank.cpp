// Bank loader: any bytes must load or fail with a reason, never throw or crash, and a loaded
// bank must hold values the runtime can use as they are.
#include "audio/BankFormat.h"

#include <cmath>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qbfuzz::scratchDir() + "/Fuzz.bank";
    qbfuzz::writeFile(path, data, size);
    audio::BankData bank;
    std::string error;
    const bool ok = audio::loadBank(path, bank, error);
    QB_FUZZ_CHECK(ok || !error.empty());
    if (!ok)
        return 0;
    for (const audio::EventDef& ev : bank.events) {
        QB_FUZZ_CHECK(ev.fadeOut >= 0.f);
        for (const audio::LayerDef& layer : ev.layers) {
            QB_FUZZ_CHECK(layer.pan >= -1.f && layer.pan <= 1.f);
            QB_FUZZ_CHECK(layer.quantize >= 0.f && layer.fadeOthers >= 0.f);
        }
        for (const audio::ParameterDef& p : ev.parameters) {
            QB_FUZZ_CHECK(p.minimum <= p.initial && p.initial <= p.maximum);
            QB_FUZZ_CHECK(p.seekSpeed >= 0.f);
            for (const audio::Drive& d : p.drives) {
                QB_FUZZ_CHECK(!d.curve.points.empty());
                for (size_t i = 1; i < d.curve.points.size(); ++i)
                    QB_FUZZ_CHECK(d.curve.points[i - 1].first <= d.curve.points[i].first);
                (void)d.curve.at(p.initial);
            }
        }
    }
    return 0;
}
