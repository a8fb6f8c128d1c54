// The module's one export: evaluate every bar not yet evaluated.
#include <algorithm>
#include <cstdint>
#include <string>

#include "module/host/contract.h"
#include "module/indicator/wvad.h"
#include "module/runtime/record.h"

namespace {

struct Lengths {
    double sum;
    double avg;
};

// Read for every bar, as the host's parameter dialog may have written them.
// A single parameter sets SumLength and leaves AvgLength at its default.
Lengths ChooseLengths(const CVQBaseData& record, std::size_t paramCount) {
    if (paramCount == 0) return {wvad::kDefaultSumLength, wvad::kDefaultAvgLength};
    if (paramCount == 1) return {record.Params[0].Value, wvad::kDefaultAvgLength};
    return {record.Params[0].Value, record.Params[1].Value};
}

}  // namespace

// Starts at CurrentBarIndex (bar 0 if the host left it negative) and leaves it
// on the last bar evaluated, so the next call repeats that bar and goes on
// with the bars added since. The host object goes out of scope however the
// loop ends.
extern "C" WVAD_EXPORT void Execute(CVQBaseData* baseData) {
    CSystemFuncs funcs(baseData);
    const std::int32_t barCount = RecordBarCount(*baseData);
    const std::size_t paramCount = baseData->Params.size();

    for (std::int32_t bar = std::max(baseData->CurrentBarIndex, 0); bar < barCount; ++bar) {
        baseData->CurrentBarIndex = bar;
        const std::string prefix;
        const Lengths lengths = ChooseLengths(*baseData, paramCount);
        WVADBody(funcs, prefix, lengths.sum, lengths.avg);
        funcs.BarCheckout();
    }
}
