#include "python/native/sink_bindings.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "python/native/native_times.h"
#include "module/host/description.h"
#include "program/input/time_texts.h"
#include "program/output/plot_csv.h"

namespace py = pybind11;

namespace wvad {

namespace {

using Column = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A numpy column of one plot, every bar plotted, read in place.
class ColumnSeries final : public PlotSeries {
public:
    explicit ColumnSeries(Column values) : values_(std::move(values)), at_(values_.data()) {}
    std::size_t Size() const override { return static_cast<std::size_t>(values_.size()); }
    std::optional<double> At(std::size_t bar) const override { return at_[bar]; }
    std::span<const double> EveryBar() const override { return {at_, Size()}; }

private:
    Column values_;
    const double* at_;
};

// The CSV of `times` (a list of str, or the reader's TimeTexts, read in
// place) and the plots, one column a plot in the description's order of
// outputs, handed out a piece at a time as bytes.
class PlotCsvPieces {
public:
    PlotCsvPieces(const py::object& times, std::vector<Column> columns) : timesHeld_(times) {
        if (columns.size() != indicator::kOutputs.size())
            throw py::value_error("plot_csv: one column for each of the indicator's " +
                                  std::to_string(indicator::kOutputs.size()) + " plots");
        const TimeTexts* texts = &listed_;
        if (py::isinstance<NativeTimes>(times)) {
            texts = &times.cast<const NativeTimes&>().Texts;
        } else {
            const auto list = times.cast<py::list>();
            listed_.reserve(list.size());
            for (const py::handle time : list) {
                Py_ssize_t size = 0;
                const char* text = PyUnicode_AsUTF8AndSize(time.ptr(), &size);  // a str's own UTF-8: no copy
                if (text == nullptr) throw py::error_already_set();
                listed_.push_back({text, static_cast<std::size_t>(size)});
            }
        }
        series_.reserve(columns.size());
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (static_cast<std::size_t>(columns[k].size()) != texts->size())
                throw py::value_error("plot_csv: a column's length differs from the times'");
            series_.emplace_back(std::move(columns[k]));
            const indicator::Output& output = indicator::kOutputs[k];
            plots_.Lines.push_back({std::string(output.DisplayName), output.Plays, &series_[k]});
        }
        const BarSpanView noBars({});
        writer_ = std::make_unique<PlotCsvWriter>(Evaluated{noBars, *texts, plots_});
    }

    py::bytes Next() {
        std::string_view piece;
        {
            py::gil_scoped_release released;
            piece = writer_->Next();
        }
        if (piece.empty()) throw py::stop_iteration();
        return py::bytes(piece.data(), piece.size());
    }

private:
    py::object timesHeld_;  // keeps a TimeTexts (or the list's strings) alive for the writer
    TimeTexts listed_;
    std::vector<ColumnSeries> series_;
    PlotTable plots_;
    std::unique_ptr<PlotCsvWriter> writer_;
};

}  // namespace

void BindSinks(py::module_& m) {
    py::class_<PlotCsvPieces>(m, "PlotCsv",
                              "The plot CSV as wvad writes it, in pieces of about 1 MiB: iterate for the bytes.")
        .def(py::init<const py::object&, std::vector<Column>>(), py::arg("times"), py::arg("columns"))
        .def("__iter__", [](PlotCsvPieces& pieces) -> PlotCsvPieces& { return pieces; })
        .def("__next__", &PlotCsvPieces::Next);
}

}  // namespace wvad
