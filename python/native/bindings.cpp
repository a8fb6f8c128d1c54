// The extension module wvad._wvad: the stand-in host's evaluation of the
// module, and the array kernel beside it (kernel_bindings.cpp), reached from
// Python. The package's Python code checks and shapes the arguments.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "python/native/bar_arrays.h"
#include "python/native/kernel_bindings.h"
#include "python/native/live_stream.h"
#include "python/native/output_bindings.h"
#include "python/native/plot_arrays.h"
#include "python/native/reader_bindings.h"
#include "python/native/sink_bindings.h"
#include "module/host/description.h"
#include "platform/feed/feed.h"
#include "platform/record/host_record.h"
#include "platform/loader/module_loader.h"

#ifndef WVAD_VERSION
#error "WVAD_VERSION is the project's version"
#endif

using namespace wvad;

namespace py = pybind11;

namespace {

using Prices = py::array_t<double, py::array::c_style>;

// The record and the plots count bars in 32 bits, so a larger count is refused before anything is
// narrowed to std::int32_t.
void CheckBarCount(std::size_t count) {
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw py::value_error("more than 2147483647 bars");
}

// (plots, max_lookback, lookback_exceeded) over every bar. The bars reach the
// record a run at a time, the module run after each (resuming where it left
// off, as on a live chart), so that Ctrl-C is seen between runs; `runBounds`
// are the runs' first bars and the bar count, from 0.
py::tuple Compute(const LoadedModule& module, const Prices& open, const Prices& high, const Prices& low,
                  const Prices& close, const Prices& volume, const std::vector<double>& parameters,
                  const std::vector<std::size_t>& runBounds) {
    // The open column sets the count, and the other four must match it, since the runs below index
    // all five with the same offsets.
    const auto count = static_cast<std::size_t>(open.size());
    for (const Prices* column : {&high, &low, &close, &volume})
        if (static_cast<std::size_t>(column->size()) != count) throw py::value_error("price columns differ in length");
    CheckBarCount(count);
    // The empty test comes first because front and back need an element. No bars at all is the
    // single bound [0].
    if (runBounds.empty() || runBounds.front() != 0 || runBounds.back() != count)
        throw py::value_error("run bounds must run from 0 to the bar count");
    // Strictly increasing bounds mean no run is empty. Bounds [0, 1000, 2500] feed bars 0 to 999,
    // then 1000 to 2499.
    for (std::size_t r = 1; r < runBounds.size(); ++r)
        if (runBounds[r] <= runBounds[r - 1]) throw py::value_error("run bounds must increase");

    // Plain C++ results, declared outside the block: they are filled without the interpreter lock
    // and turned into Python objects once it is held again.
    std::vector<PlotValues> plots;
    Evaluation evaluation;
    bool interrupted = false;
    {
        // The arrays stay referenced by the caller's frame while the lock is released.
        py::gil_scoped_release released;
        // One record serves all the runs, which is what lets the module resume. The parameters go
        // in before the first bar is fed.
        HostRecord record;
        record.SetParameters(parameters);
        record.ReserveBars(count);
        for (std::size_t r = 1; r < runBounds.size() && !interrupted; ++r) {
            const std::size_t first = runBounds[r - 1];
            // A view into the arrays, nothing copied: each pointer is moved to the run's first
            // bar, and the last field is the run's length.
            const PriceColumns run{open.data() + first, high.data() + first,  low.data() + first,
                                   close.data() + first, volume.data() + first, runBounds[r] - first};
            ColumnBars bars(run);
            // Each run replaces the evaluation of the run before, so the lookback returned is the
            // one reported after the last run.
            evaluation = Feed(module.Execute(), bars, record);
            // Not asked after the last run, when there is nothing left to cut short. A handler
            // that raises leaves its exception set, and the loop's condition then ends the
            // feeding.
            if (r + 1 < runBounds.size()) {
                py::gil_scoped_acquire held;
                interrupted = PyErr_CheckSignals() != 0;
            }
        }
        // With no bars the loop above never runs, so the module is executed once over an empty
        // feed to give an evaluation and plots all the same.
        if (count == 0) evaluation = Feed(module.Execute(), std::span<const HostBar>{}, record);
        if (!interrupted) plots = CollectPlots(record, static_cast<std::int32_t>(count));
    }
    // Thrown only here, with the lock held again: error_already_set picks up the exception that
    // the signal handler left in this thread.
    if (interrupted) throw py::error_already_set();
    return py::make_tuple(PlotsToPython(std::move(plots)), evaluation.MaxLookback, evaluation.LookbackExceeded);
}

// Copies a table into bars, one row each. The array type is C-contiguous, so row i starts 5 * i
// doubles from the beginning and one pointer can walk the whole table. A table without rows is
// accepted whatever its width, which lets an empty array stand for no bars.
std::vector<HostBar> BarsFromTable(const py::array_t<double, py::array::c_style>& table) {
    if (table.ndim() != 2 || (table.shape(0) > 0 && table.shape(1) != 5))
        throw py::value_error("bars must be a table of 5 columns: open, high, low, close, volume");
    const auto rows = static_cast<std::size_t>(table.shape(0));
    CheckBarCount(rows);
    std::vector<HostBar> bars;
    bars.reserve(rows);
    const double* row = table.data();
    for (std::size_t i = 0; i < rows; ++i, row += 5) bars.push_back(PriceBar(row[0], row[1], row[2], row[3], row[4]));
    return bars;
}

// The reverse of BarsFromTable, with the same column order; the two must change together, or bars
// taken from one stream would be misread when given to another.
py::array_t<double> BarsToTable(const std::vector<HostBar>& bars) {
    py::array_t<double> table({static_cast<py::ssize_t>(bars.size()), py::ssize_t{5}});
    double* row = table.mutable_data();
    for (const HostBar& bar : bars) {
        row[0] = bar.Open;
        row[1] = bar.High;
        row[2] = bar.Low;
        row[3] = bar.Close;
        row[4] = bar.Volume;
        row += 5;
    }
    return table;
}

// The one path for both kinds of tick: newBar chooses Append, otherwise the forming bar is
// updated. The stream runs without the interpreter lock and returns plain C++ pairs; the Python
// list is made after the inner block has taken the lock back.
py::list FeedTick(LiveStream& stream, bool newBar, double open, double high, double low, double close, double volume) {
    const HostBar bar = PriceBar(open, high, low, close, volume);
    std::vector<std::pair<std::string, double>> values;
    {
        py::gil_scoped_release released;
        values = newBar ? stream.Append(bar) : stream.Update(bar);
    }
    return LastValuesToPython(values);
}

// The words are part of what Python reads in OUTPUTS, so a changed word changes the package's
// interface.
const char* RoleWord(indicator::Role role) {
    switch (role) {
        case indicator::Role::Line: return "line";
        case indicator::Role::Average: return "average";
        case indicator::Role::ZeroLine: return "zero";
    }
    // Reached only by a value that matches none of the cases above.
    return "other";
}

// The description's outputs and parameters, so that the package names the
// plots and lengths as the build does rather than retyping them.
void BindDescription(py::module_& m) {
    // Built as lists and published as tuples, in the order of kOutputs and kParameters, so that
    // Python code cannot alter them in place.
    py::list outputs;
    // The plot name crosses as raw bytes, untouched, while py::str decodes the display name and so
    // needs it to be valid UTF-8.
    for (const indicator::Output& output : indicator::kOutputs)
        outputs.append(py::make_tuple(py::bytes(output.PlotName.data(), output.PlotName.size()),
                                      py::str(output.DisplayName.data(), output.DisplayName.size()),
                                      RoleWord(output.Plays)));
    m.attr("OUTPUTS") = py::tuple(outputs);
    py::list parameters;
    for (const indicator::Parameter& parameter : indicator::kParameters)
        parameters.append(py::make_tuple(std::string(parameter.Name), std::string(parameter.Option),
                                         std::string(parameter.Keyword), parameter.Default, parameter.Least,
                                         parameter.Most, parameter.PageMost));
    m.attr("PARAMETERS") = py::tuple(parameters);
}

}  // namespace

PYBIND11_MODULE(_wvad, m) {
    m.doc() = "The WVAD module loaded by path and fed through the stand-in host.";
    m.attr("__version__") = WVAD_VERSION;
    m.attr("DEFAULT_SUM_LENGTH") = wvad::kDefaultSumLength;
    m.attr("DEFAULT_AVG_LENGTH") = wvad::kDefaultAvgLength;
    m.attr("MODULE_FILE_NAME") = ModuleFileName().string();
    BindDescription(m);

    // Derived from OSError, so Python code that catches OSError also catches a module that fails
    // to load.
    py::register_exception<ModuleLoadError>(m, "ModuleLoadError", PyExc_OSError);

    // Held by shared_ptr because the LiveStream constructors take a share in the same module that
    // Python holds.
    py::class_<LoadedModule, std::shared_ptr<LoadedModule>>(m, "Module")
        .def(py::init([](const std::string& path) { return std::make_shared<LoadedModule>(path); }),
             py::arg("path"))
        .def(
            "compute",
            [](const LoadedModule& module, const Prices& open, const Prices& high, const Prices& low,
               const Prices& close, const Prices& volume, const std::vector<double>& parameters,
               const std::vector<std::size_t>& runBounds) {
                return Compute(module, open, high, low, close, volume, parameters, runBounds);
            },
            py::arg("open"), py::arg("high"), py::arg("low"), py::arg("close"), py::arg("volume"),
            py::arg("parameters"), py::arg("run_bounds"),
            "(plots, max_lookback, lookback_exceeded) over every bar, fed a run [run_bounds[r], run_bounds[r+1]) "
            "at a time, Ctrl-C checked between runs.");

    py::class_<LiveStream>(m, "LiveStream")
        .def(py::init([](std::shared_ptr<LoadedModule> module, std::vector<double> parameters) {
                 return std::make_unique<LiveStream>(std::move(module), std::move(parameters));
             }),
             py::arg("module"), py::arg("parameters"))
        .def(py::init([](std::shared_ptr<LoadedModule> module, std::vector<double> parameters,
                         const py::array_t<double, py::array::c_style>& bars) {
                 // The table is read while the lock is still held; only the replay of the copied
                 // bars runs without it.
                 std::vector<HostBar> rows = BarsFromTable(bars);
                 py::gil_scoped_release released;
                 return std::make_unique<LiveStream>(std::move(module), std::move(parameters), rows);
             }),
             py::arg("module"), py::arg("parameters"), py::arg("bars"))
        .def(
            "append",
            [](LiveStream& s, double o, double h, double l, double c, double v) { return FeedTick(s, true, o, h, l, c, v); },
            "Starts a new bar and runs the module: [(name, value)] of that bar.")
        .def(
            "update",
            [](LiveStream& s, double o, double h, double l, double c, double v) {
                return FeedTick(s, false, o, h, l, c, v);
            },
            "Rewrites the forming bar and runs the module: [(name, value)] of that bar.")
        .def(
            "plots",
            [](const LiveStream& s) {
                // Filled without the lock and converted after it, as in Compute: PlotsToPython
                // makes Python objects and must not run inside the inner block.
                std::vector<PlotValues> plots;
                {
                    py::gil_scoped_release released;
                    plots = s.Plots();
                }
                return PlotsToPython(std::move(plots));
            },
            "[(name, array)] over the bars so far.")
        .def("bars", [](const LiveStream& s) { return BarsToTable(s.Bars()); }, "The bars as an (n, 5) table.")
        .def("lookback", &LiveStream::Lookback, "(max_lookback, lookback_exceeded)")
        .def("__len__", &LiveStream::BarCount);

    // Each of these adds its own names to the same module object, beside the classes above.
    BindKernel(m);
    BindReader(m);
    BindOutputs(m);
    BindSinks(m);
}
