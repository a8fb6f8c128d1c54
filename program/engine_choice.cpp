/*
 * Decides whether the array kernel or the module evaluates, and words the notes that go with the
 * decision. ChooseEngine passes the parameters to CoveredLengths, which fills in defaults and
 * tests both lengths. An empty Kernel in the result sends the run to the module.
 */
#include "program/engine_choice.h"

#include <cmath>

#include "arrays/wvad_arrays.h"
#include "module/host/contract.h"
#include "program/input/shown_text.h"
#include "program/output/number_text.h"

namespace wvad {

namespace {

struct AskedLengths {
    double Sum;
    double Avg;
};

// The lengths the module takes from these parameters.
AskedLengths LengthsOf(const std::vector<double>& parameters) {
    // Each default stands in on its own: a single parameter of 30 gives Sum 30 and the default
    // Avg. Entries past the second are ignored.
    return {parameters.empty() ? kDefaultSumLength : parameters[0],
            parameters.size() < 2 ? kDefaultAvgLength : parameters[1]};
}

// Compared as doubles before any conversion: a length past int32 is not one.
std::optional<std::int32_t> CoveredLength(double length) {
    // The range test is negated so that NaN, which fails both comparisons, is refused too. A
    // fraction such as 20.5 differs from its floor, 20, and is refused as well.
    if (!(length >= arrays::kMinLength && length <= arrays::kMaxLength) || length != std::floor(length))
        return std::nullopt;
    return static_cast<std::int32_t>(length);
}

}  // namespace

std::optional<KernelLengths> CoveredLengths(const std::vector<double>& parameters) {
    const AskedLengths asked = LengthsOf(parameters);
    const auto coveredSum = CoveredLength(asked.Sum), coveredAvg = CoveredLength(asked.Avg);
    // One uncovered length rules out the kernel for both.
    if (!coveredSum || !coveredAvg) return std::nullopt;
    return KernelLengths{*coveredSum, *coveredAvg};
}

EngineChoice ChooseEngine(Engine asked, const std::vector<double>& parameters, const std::string& modulePath) {
    EngineChoice choice;
    if (asked == Engine::Module) return choice;
    choice.Kernel = CoveredLengths(parameters);
    if (!choice.Kernel) {
        const AskedLengths lengthsAsked = LengthsOf(parameters);
        std::string lengths = "SumLength ";
        AppendShortest(lengths, lengthsAsked.Sum);
        lengths += ", AvgLength ";
        AppendShortest(lengths, lengthsAsked.Avg);
        choice.Notes.push_back("note: --engine arrays takes whole lengths from " + std::to_string(arrays::kMinLength) + " to " +
                               std::to_string(arrays::kMaxLength) + ", not " + lengths +
                               "; the module evaluates instead");
    } else if (!modulePath.empty()) {
        // Said only when the kernel runs; otherwise the module evaluates and its path still
        // matters.
        choice.Notes.push_back("note: --module " + ShownName(modulePath) +
                               " is not loaded: --engine arrays evaluates without it");
    }
    return choice;
}

}  // namespace wvad
