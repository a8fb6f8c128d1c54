#include "python/native/reader_bindings.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <utility>

#include "python/native/native_times.h"
#include "program/input/columns.h"
#include "program/input/read_bar_file.h"
#include "program/input/reader_messages.h"
#include "program/input/time_form.h"
#include "program/input/time_texts.h"
#include "program/input/reader_names.h"
#include "program/input/shown_text.h"
#include "program/output/number_text.h"
#include "program/usage_error.h"

namespace py = pybind11;

namespace wvad {

namespace {

// An option that is None in Python arrives as an empty optional and leaves the ReaderSettings
// default in place. Given words are parsed in the order columns, encoding, date order, decimal, so
// with two bad words the first in that order is the one reported.
ReaderSettings SettingsFrom(const std::optional<std::string>& columns, const std::optional<std::string>& encoding,
                            const std::optional<std::string>& dateOrder, const std::optional<std::string>& decimal,
                            bool skipBadRows) {
    ReaderSettings settings;
    if (columns) settings.Columns = ParseColumnsOption(*columns);
    if (encoding) settings.Encoding = EncodingNamed(*encoding, "encoding=");
    if (dateOrder) settings.Order = DateOrderNamed(*dateOrder, "date_order=");
    if (decimal) settings.Decimal = DecimalNamed(*decimal, "decimal=");
    settings.SkipBadRows = skipBadRows;
    return settings;
}

// The bars as columns: Unix nanoseconds (seconds and the fraction apart as
// well, for times beyond what nanoseconds hold), the five values, the time
// texts (a list of str, or with `nativeTimes` the reader's own block moved
// into a TimeTexts), the notes, whether the times carry a zone.
py::dict ToPython(BarFile file, bool nativeTimes) {
    const std::size_t count = file.Bars.size();
    py::array_t<std::int64_t> seconds(static_cast<py::ssize_t>(count));
    py::array_t<std::int64_t> nanos(static_cast<py::ssize_t>(count));
    py::array_t<double> values[5] = {py::array_t<double>(static_cast<py::ssize_t>(count)),
                                     py::array_t<double>(static_cast<py::ssize_t>(count)),
                                     py::array_t<double>(static_cast<py::ssize_t>(count)),
                                     py::array_t<double>(static_cast<py::ssize_t>(count)),
                                     py::array_t<double>(static_cast<py::ssize_t>(count))};
    auto s = seconds.mutable_unchecked<1>();
    auto n = nanos.mutable_unchecked<1>();
    double* columns[5];
    for (int k = 0; k < 5; ++k) columns[k] = values[k].mutable_data();
    for (std::size_t i = 0; i < count; ++i) {
        const Bar& bar = file.Bars[i];
        s(static_cast<py::ssize_t>(i)) = bar.Time;
        n(static_cast<py::ssize_t>(i)) = file.Nanos.empty() ? 0 : file.Nanos[i];
        columns[0][i] = bar.Open, columns[1][i] = bar.High, columns[2][i] = bar.Low, columns[3][i] = bar.Close;
        columns[4][i] = bar.Volume;
    }
    std::vector<Bar>().swap(file.Bars);  // the columns hold them now
    py::object times;
    if (nativeTimes) {
        times = py::cast(NativeTimes{std::move(file.Times)});
    } else {
        py::list texts;
        for (std::size_t i = 0; i < count; ++i) texts.append(py::str(std::string(file.Times[i])));
        times = std::move(texts);
    }
    py::dict out;
    out["seconds"] = seconds;
    out["nanos"] = nanos;
    out["open"] = values[0], out["high"] = values[1], out["low"] = values[2], out["close"] = values[3];
    out["volume"] = values[4];
    out["times"] = times;
    out["notes"] = file.Notes;
    out["zoned"] = file.Zoned;
    out["how_read"] = file.HowRead;
    return out;
}

// The settings, or ValueError naming the option word that is not one.
ReaderSettings CheckedSettings(const std::optional<std::string>& columns, const std::optional<std::string>& encoding,
                               const std::optional<std::string>& dateOrder, const std::optional<std::string>& decimal,
                               bool skipBadRows) {
    try {
        // Only UsageError is translated here, and the lock is still held, so creating the Python
        // exception is allowed.
        return SettingsFrom(columns, encoding, dateOrder, decimal, skipBadRows);
    } catch (const UsageError& error) {
        throw py::value_error(error.what());
    }
}

// Reads on a thread of its own while this one waits, the lock released, and
// runs the signal handlers every tenth of a second: Ctrl-C ends the call at
// once, and the reading, which cannot be stopped, finishes unseen, its
// result thrown away (`read` owns everything it reads from). A refusal is
// ValueError with the program's text.
template <typename Read>
py::dict Reading(Read read, bool nativeTimes) {
    struct Outcome {
        std::optional<BarFile> file;
        std::string refusal;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    std::packaged_task<void()> task([outcome, read = std::move(read)]() mutable {
        try {
            outcome->file = read();
        } catch (const CsvError& error) {
            outcome->refusal = error.what();
        } catch (const UsageError& error) {
            outcome->refusal = error.what();
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    });
    std::future<void> done = task.get_future();
    std::thread(std::move(task)).detach();
    bool interrupted = false;
    {
        py::gil_scoped_release released;
        while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            py::gil_scoped_acquire held;
            if (PyErr_CheckSignals() != 0) {
                interrupted = true;
                break;
            }
        }
    }
    if (interrupted) throw py::error_already_set();
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    if (!outcome->file) throw py::value_error(outcome->refusal);
    return ToPython(*std::move(outcome->file), nativeTimes);
}

// (seconds, nanos) of each text read as a file's time column is read (one
// date order for all, Unix units decided over all); CsvError for a text that
// is no time, `name:position:` before the reason. `besideDate`: each text is
// a date, a space and a time of day from a column of its own.
py::tuple ReadTimeTexts(const std::vector<std::string>& texts, const std::string& name, const std::string& label,
                        bool besideDate) {
    const ReaderMessages messages(name);
    TimeForm form(DateOrder::Undecided, label, messages, besideDate);
    std::vector<Bar> bars(texts.size());
    TimeTexts kept;
    std::vector<std::uint32_t> nanos(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        bars[i].Time = form.Read(texts[i], i, i);
        nanos[i] = form.LastNanos();
        kept.push_back(texts[i]);
    }
    form.Finish(bars, kept, &nanos);
    py::array_t<std::int64_t> seconds(static_cast<py::ssize_t>(texts.size()));
    py::array_t<std::int64_t> fractions(static_cast<py::ssize_t>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        seconds.mutable_at(static_cast<py::ssize_t>(i)) = bars[i].Time;
        fractions.mutable_at(static_cast<py::ssize_t>(i)) = nanos.empty() ? 0 : nanos[i];
    }
    return py::make_tuple(seconds, fractions);
}

}  // namespace

void BindReader(py::module_& m) {
    BindNativeTimes(m);
    m.def(
        "reads_as_time",
        [](const std::string& text, bool besideDate) {
            return ParseBarTime(text, DateOrder::Undecided, besideDate).has_value();
        },
        py::arg("text"), py::arg("beside_date") = false, "Whether `text` is a time as a bar file may write one.");
    m.def(
        "read_time_texts",
        [](const std::vector<std::string>& texts, const std::string& name, const std::string& label,
           bool besideDate) {
            try {
                return ReadTimeTexts(texts, name, label, besideDate);
            } catch (const CsvError& error) {
                throw py::value_error(error.what());
            }
        },
        py::arg("texts"), py::arg("name"), py::arg("label"), py::arg("beside_date") = false,
        "(seconds, nanos) of each text, read as wvad reads a file's time column; ValueError naming the position.");
    m.def(
        "read_bar_file",
        [](const std::string& path, const std::string& name, const std::optional<std::string>& columns,
           const std::optional<std::string>& encoding, const std::optional<std::string>& dateOrder,
           const std::optional<std::string>& decimal, bool skipBadRows, bool nativeTimes) {
            const ReaderSettings settings = CheckedSettings(columns, encoding, dateOrder, decimal, skipBadRows);
            return Reading([path, name, settings] { return ReadBarFile(path, ShownName(name), settings); },
                           nativeTimes);
        },
        py::arg("path"), py::arg("name"), py::arg("columns"), py::arg("encoding"), py::arg("date_order"),
        py::arg("decimal"), py::arg("skip_bad_rows"), py::arg("native_times") = false, "The bars of a file (or \"-\"), as wvad reads them.");
    m.def(
        "read_bar_bytes",
        [](const py::bytes& data, const std::string& name, const std::optional<std::string>& columns,
           const std::optional<std::string>& encoding, const std::optional<std::string>& dateOrder,
           const std::optional<std::string>& decimal, bool skipBadRows, bool nativeTimes) {
            const ReaderSettings settings = CheckedSettings(columns, encoding, dateOrder, decimal, skipBadRows);
            std::string bytes = data;
            return Reading(
                [bytes = std::move(bytes), name, settings]() mutable {
                    return ReadBarBytes(std::move(bytes), ShownName(name), settings);
                },
                nativeTimes);
        },
        py::arg("data"), py::arg("name"), py::arg("columns"), py::arg("encoding"), py::arg("date_order"),
        py::arg("decimal"), py::arg("skip_bad_rows"), py::arg("native_times") = false, "The bars of a file's bytes, as wvad reads them.");
    m.def(
        "number_texts",
        [](const py::array_t<double, py::array::c_style | py::array::forcecast>& values) {
            py::list out;
            const double* at = values.data();
            for (py::ssize_t i = 0; i < values.size(); ++i) {
                std::string text;
                AppendShortest(text, at[i]);
                out.append(py::str(text));
            }
            return out;
        },
        py::arg("values"), "Each double as wvad's CSV writes it.");
}

}  // namespace wvad
