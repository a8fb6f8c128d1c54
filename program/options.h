// The command line of wvad: what the person asked for, checked before any
// work starts.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "module/host/description.h"
#include "program/engine_choice.h"
#include "program/input/reader_settings.h"

namespace wvad {

inline constexpr int kDefaultTicks = 3;
inline constexpr int kDefaultCrossedWithin = 5;
// Beyond these a typo, not a wish: the run would take hours.
inline constexpr int kMostTicks = 1'000'000;
// The longest length the program takes, the description's (the same for both).
inline constexpr double kMostLength = indicator::kParameters[indicator::kSumLength].Most;
static_assert(indicator::kParameters[indicator::kAvgLength].Most == kMostLength);
inline constexpr int kMostCrossedWithin = 1'000'000;

struct Options {
    std::vector<std::string> Inputs;
    std::string Module;
    std::string Out;
    std::string OutDir;
    std::string Chart;
    std::string Html;
    bool ChartBeside = false;  // a bare --chart: NAME.svg beside each output
    bool PageBeside = false;   // a bare --html: NAME.html beside each output, and with --out-dir the report
    int CrossedWithin = kDefaultCrossedWithin;  // the report's Cross column: bars looked back
    bool Recursive = false;
    std::optional<double> Sum;
    std::optional<double> Avg;
    int LiveTicks = 0;
    int Digits = 0;  // 0: the shortest text that reads back to the same double
    int Jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string Recover;   // --recover DIR: finish what stopped runs left there, and nothing else
    bool Sample = false;   // --sample: the bundled sample bars
    bool Verbose = false;  // --verbose: how each file was read and evaluated
    Engine Evaluation = Engine::Module;  // --engine
    ReaderSettings Reading;
    std::vector<std::string> Warnings;  // options that run but mean little
};

// Exits for --help and --version; raises UsageError for anything else amiss.
Options ParseOptions(int argc, char** argv);

}  // namespace wvad
