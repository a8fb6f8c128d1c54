// The command line of wvad: what the person asked for, checked before any
// work starts.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

inline constexpr double kDefaultSum = 24.0;
inline constexpr double kDefaultAvg = 6.0;
inline constexpr int kDefaultTicks = 3;

struct Options {
    std::vector<std::string> Inputs;
    std::string Module;
    std::string Out;
    std::string OutDir;
    std::string Chart;
    bool ChartBeside = false;  // a bare --chart: NAME.svg beside each output
    bool Recursive = false;
    std::optional<double> Sum;
    std::optional<double> Avg;
    int LiveTicks = 0;
    int Jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
};

// Exits for --help and --version; raises UsageError for anything else amiss.
Options ParseOptions(int argc, char** argv);
