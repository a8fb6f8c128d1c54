// What the module plotted, as one array per plot name for Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "platform/record/host_record.h"

namespace wvad {

struct PlotValues {
    std::string Name;                 // as the module sent it (GBK bytes)
    std::unique_ptr<double[]> Values;  // one per bar; NaN where a bar was never plotted
    std::size_t Count = 0;
};

// Needs no interpreter lock.
std::vector<PlotValues> CollectPlots(const HostRecord& record, std::int32_t bars);

// [(name bytes, float64 array)], the arrays owning the collected values.
pybind11::list PlotsToPython(std::vector<PlotValues>&& plots);

// [(name bytes, value)] of the last bar, NaN where it was never plotted.
pybind11::list LastValuesToPython(const std::vector<std::pair<std::string, double>>& values);

}  // namespace wvad
