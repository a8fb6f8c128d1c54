#include "plot_arrays.h"

#include <limits>
#include <memory>

namespace py = pybind11;

std::vector<PlotValues> CollectPlots(const HostRecord& record, std::int32_t bars) {
    std::vector<PlotValues> plots;
    plots.reserve(record.Plots().size());
    for (const PlotLine& line : record.Plots()) {
        PlotValues plot{line.Name(), std::vector<double>(static_cast<std::size_t>(bars))};
        for (std::int32_t bar = 0; bar < bars; ++bar)
            plot.Values[static_cast<std::size_t>(bar)] = line.At(bar).value_or(std::numeric_limits<double>::quiet_NaN());
        plots.push_back(std::move(plot));
    }
    return plots;
}

namespace {

// The array takes the vector over: no copy of the values.
py::array_t<double> OwningArray(std::vector<double>&& values) {
    auto owned = std::make_unique<std::vector<double>>(std::move(values));
    py::capsule owner(owned.get(), [](void* p) { delete static_cast<std::vector<double>*>(p); });
    const std::vector<double>* kept = owned.release();
    return py::array_t<double>({static_cast<py::ssize_t>(kept->size())}, {static_cast<py::ssize_t>(sizeof(double))},
                               kept->data(), owner);
}

}  // namespace

py::list PlotsToPython(std::vector<PlotValues>&& plots) {
    py::list out;
    for (PlotValues& plot : plots) out.append(py::make_tuple(py::bytes(plot.Name), OwningArray(std::move(plot.Values))));
    return out;
}

py::list LastValuesToPython(const std::vector<std::pair<std::string, double>>& values) {
    py::list out;
    for (const auto& [name, value] : values) out.append(py::make_tuple(py::bytes(name), value));
    return out;
}
