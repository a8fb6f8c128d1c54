/*
 * Copies a record's plot lines into heap arrays, then gives those arrays to numpy. The copying
 * touches no Python object, while PlotsToPython and LastValuesToPython build Python objects and
 * must be called with the interpreter lock held.
 */
#include "python/native/plot_arrays.h"

#include <limits>
#include <memory>

namespace wvad {

namespace py = pybind11;

std::vector<PlotValues> CollectPlots(const HostRecord& record, std::int32_t bars) {
    std::vector<PlotValues> plots;
    plots.reserve(record.Plots().size());
    for (const PlotLine& line : record.Plots()) {
        // Left uninitialised: every value is written once, by the copy.
        PlotValues plot{line.Name(), std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(bars)),
                        static_cast<std::size_t>(bars)};
        line.CopyTo(plot.Values.get(), bars, std::numeric_limits<double>::quiet_NaN());
        plots.push_back(std::move(plot));
    }
    return plots;
}

namespace {

// The array takes the values over: no copy.
py::array_t<double> OwningArray(PlotValues& plot) {
    // The capsule is made while the unique_ptr still owns the buffer, and release() comes after.
    // If making the capsule throws, the unique_ptr frees the memory; afterwards only the capsule
    // does.
    py::capsule owner(plot.Values.get(), [](void* p) { delete[] static_cast<double*>(p); });
    double* values = plot.Values.release();
    return py::array_t<double>({static_cast<py::ssize_t>(plot.Count)}, {static_cast<py::ssize_t>(sizeof(double))},
                               values, owner);
}

}  // namespace

py::list PlotsToPython(std::vector<PlotValues>&& plots) {
    py::list out;
    // Bytes, because py::str would decode the name as UTF-8.
    for (PlotValues& plot : plots) out.append(py::make_tuple(py::bytes(plot.Name), OwningArray(plot)));
    return out;
}

py::list LastValuesToPython(const std::vector<std::pair<std::string, double>>& values) {
    py::list out;
    for (const auto& [name, value] : values) out.append(py::make_tuple(py::bytes(name), value));
    return out;
}

}  // namespace wvad
