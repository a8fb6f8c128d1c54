// The whole contract between the module and whoever hosts it: the record and
// the host runtime class (base_data.h, system_funcs.h), the one export and
// the lengths it takes when the host passes none. Both sides include this
// header and nothing else of the other's.
#pragma once

#include "module/host/base_data.h"
#include "module/host/system_funcs.h"

#if defined(_WIN32)
#define WVAD_EXPORT __declspec(dllexport)
#else
#define WVAD_EXPORT __attribute__((visibility("default")))
#endif

// Evaluates every bar not yet evaluated, from the record's CurrentBarIndex to
// its last bar. The host finds it by this name in the loaded library.
extern "C" WVAD_EXPORT void Execute(CVQBaseData* baseData);

using ExecuteFunction = void (*)(CVQBaseData* baseData);
inline constexpr const char* kExecuteSymbol = "Execute";

namespace wvad {

// SumLength and AvgLength when the record's parameter list is empty; with one
// parameter, AvgLength keeps its default.
inline constexpr double kDefaultSumLength = 24.0;
inline constexpr double kDefaultAvgLength = 6.0;

}  // namespace wvad
