// Which evaluation runs the files: the module, as the platform runs it, or
// the array kernel, which gives the module's doubles without its record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wvad {

enum class Engine { Module, Arrays };

// Both lengths as the kernel takes them.
struct KernelLengths {
    std::int32_t Sum = 0;
    std::int32_t Avg = 0;
};

// The lengths the module would be given (`parameters`, empty for its
// defaults) when the kernel covers both; none when the module must evaluate.
std::optional<KernelLengths> CoveredLengths(const std::vector<double>& parameters);

struct EngineChoice {
    std::optional<KernelLengths> Kernel;  // set: the kernel evaluates; none: the module
    std::vector<std::string> Notes;       // for standard error, each once
};

// `asked` over `parameters`; the notes say what became of the kernel where it
// cannot run, and of `--module` where the module is not loaded.
EngineChoice ChooseEngine(Engine asked, const std::vector<double>& parameters, const std::string& modulePath);

}  // namespace wvad
