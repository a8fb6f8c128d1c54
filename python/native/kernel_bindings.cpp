/*
 * Opens the array kernel to Python in two forms: whole histories evaluated in one call, and a
 * stream that grows bar by bar. ComputeGroups checks the arrays and bounds while it holds the
 * interpreter lock, then releases it and hands raw pointers to the threaded driver. During that
 * drive DriveAnswers is the only way back: it asks about Ctrl-C and collects the smallest faulty
 * row. Errors are raised after the lock is held again. BindKernel registers these functions and
 * KernelStream in the extension.
 */
#include "python/native/kernel_bindings.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "arrays/history_driver.h"
#include "arrays/threads/thread_workers.h"
#include "arrays/wvad_arrays.h"
#include "python/native/bar_rules.h"
#include "python/native/kernel_stream.h"
#include "python/native/kernel_ticker.h"

namespace wvad {

namespace py = pybind11;

namespace {

using Prices = py::array_t<double, py::array::c_style>;
using Bounds = py::array_t<std::int64_t, py::array::c_style>;

// The package's Python code refuses uncovered lengths with its own message;
// this only keeps the kernel from being called with them.
void CheckLengths(std::int32_t sumLength, std::int32_t avgLength) {
    // Both ends of the range are accepted, and both lengths must lie within it.
    if (!arrays::IsCoveredLength(sumLength) || !arrays::IsCoveredLength(avgLength))
        throw py::value_error("the kernel's lengths are whole numbers from " + std::to_string(arrays::kMinLength) +
                              " to " + std::to_string(arrays::kMaxLength));
}

// The driver's questions, answered by the interpreter: Ctrl-C (the lock
// taken back briefly to run the signal handlers, at most every
// kInterruptCheck) and the bar rules, checked as each chunk's or group's
// prices are read.
class DriveAnswers {
public:
    explicit DriveAnswers(bool checkBars) : checkBars_(checkBars) {}

    // The driver takes plain function pointers, so the hooks are static and get this object back
    // as `self`. It must therefore stay in place until the drive has returned. With checking off
    // the second hook is null and no bar is tested.
    arrays::DriverHooks Hooks() {
        return {&ShouldStop, checkBars_ ? &ReadBars : nullptr, this};
    }
    // Turns the internal "none" into the -1 that Python sees; meant to be read once the drive is
    // over.
    std::int64_t FirstFaulty() const {
        const std::int64_t first = firstFaulty_.load();
        return first == kNone ? kNoFaultyBar : first;
    }

private:
    // The largest value, so that the first row noted is smaller and replaces it; -1 would never
    // give way to a row number.
    static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    static constexpr std::chrono::milliseconds kInterruptCheck{10};
    using Clock = std::chrono::steady_clock;

    // Called during the drive, without the interpreter lock. asked_ is a plain field, so one
    // thread at a time may call this. It should be the thread that called ComputeGroups, because a
    // raised exception stays in the Python state of the thread that ran the handlers.
    static bool ShouldStop(void* self) {
        auto& answers = *static_cast<DriveAnswers*>(self);
        // The interval first counts from construction, so a drive shorter than 10 ms never takes
        // the lock.
        if (Clock::now() - answers.asked_ < kInterruptCheck) return false;
        answers.asked_ = Clock::now();
        // An exception the handlers raise (KeyboardInterrupt) is raised once
        // the driver has stopped.
        py::gil_scoped_acquire held;
        return PyErr_CheckSignals() != 0;
    }

    // Tests the bars just read and notes faults by their row in the caller's columns. The return
    // type is void, so a fault cannot stop the drive: the smallest row is only remembered.
    static void ReadBars(void* self, const arrays::BarColumns& bars, std::int64_t first, std::int64_t count,
                         const std::int64_t* rows) {
        auto& answers = *static_cast<DriveAnswers*>(self);
        const std::int64_t at = FirstFaultyBar(bars.high, bars.low, bars.volume, count);
        if (at == kNoFaultyBar) return;
        // Without `rows` the bars are consecutive, so the first fault is also the smallest row: a
        // chunk starting at 512 with its fault at 3 notes row 515.
        if (rows == nullptr) return answers.Note(first + at);
        // A gathered group's rows are in time order, not row order: each faulty one noted.
        for (std::int64_t i = at; i < count; ++i)
            if (IsFaultyBar(bars.high[i], bars.low[i], bars.volume[i])) answers.Note(rows[i]);
    }

    // Lowers the stored row to `row` if that is smaller, from any thread. A failed exchange
    // reloads `seen`, so the loop ends as soon as another thread has stored a row as small: with
    // 40 stored, 25 replaces it and 60 changes nothing.
    void Note(std::int64_t row) {
        std::int64_t seen = firstFaulty_.load(std::memory_order_relaxed);
        while (row < seen && !firstFaulty_.compare_exchange_weak(seen, row)) {
        }
    }

    const bool checkBars_;
    Clock::time_point asked_ = Clock::now();
    std::atomic<std::int64_t> firstFaulty_{kNone};
};

// Where a line goes: the caller's array (a row of the block its frame will
// hold, so that nothing is copied afterwards), or a new one.
Prices LineOutput(const std::optional<Prices>& given, py::ssize_t count, const std::string& name) {
    // The new array is uninitialised; the evaluation has to fill it.
    if (!given) return Prices(count);
    if (given->ndim() != 1 || given->size() != count)
        throw py::value_error(name + " must be a one-dimensional array of one value per bar");
    if (!given->writeable()) throw py::value_error(name + " is read-only");
    // Another reference to the same numpy array, not a copy, so the values land in the caller's
    // memory.
    return *given;
}

// (wvad, wvad_avg, max_lookback, first_faulty) of every group of bars evaluated on its own;
// bounds [0, n] is one history.
py::tuple ComputeGroups(const Prices& open, const Prices& high, const Prices& low, const Prices& close,
                        const Prices& volume, const Bounds& bounds, std::int32_t sumLength, std::int32_t avgLength,
                        const std::optional<Prices>& wvadInto, const std::optional<Prices>& avgInto,
                        const std::optional<Bounds>& order, bool checkBars) {
    CheckLengths(sumLength, avgLength);
    const py::ssize_t count = open.size();
    for (const Prices* column : {&high, &low, &close, &volume})
        if (column->size() != count) throw py::value_error("price columns differ in length");
    if (count > arrays::kMaxBars) throw py::value_error("more than 2147483647 bars");
    const std::span<const std::int64_t> edges(bounds.data(), static_cast<std::size_t>(bounds.size()));
    // The bounds are group edges: [0, 3, 7] is two groups, bars 0 to 2 and 3 to 6. An empty
    // history is [0], which leaves no group.
    if (edges.empty() || edges.front() != 0 || edges.back() != count)
        throw py::value_error("group bounds must run from 0 to the bar count");
    for (std::size_t g = 1; g < edges.size(); ++g)
        if (edges[g] <= edges[g - 1]) throw py::value_error("group bounds must increase");

    const std::int64_t* rows = nullptr;
    // Row numbers become offsets into the columns and both outputs, so each is checked here,
    // before any thread uses it: with 4 bars only 0 to 3 pass.
    if (order) {
        if (order->ndim() != 1 || order->size() != count)
            throw py::value_error("order must be a one-dimensional array of one row number per bar");
        rows = order->data();
        for (py::ssize_t k = 0; k < count; ++k)
            if (rows[k] < 0 || rows[k] >= count) throw py::value_error("order holds a row number out of range");
    }
    Prices wvad = LineOutput(wvadInto, count, "wvad_out");
    Prices wvadAvg = LineOutput(avgInto, count, "wvad_avg_out");
    // One long history's terms are staged in wvad_avg while wvad is written.
    const std::less<const double*> before;
    // Two ranges of `count` values overlap when each starts before the other ends. With 100 bars,
    // outputs 100 values apart pass and 99 apart are refused. std::less orders pointers into
    // unrelated arrays, which the built-in comparison does not promise.
    if (count > 0 && before(wvad.data(), wvadAvg.data() + count) && before(wvadAvg.data(), wvad.data() + count))
        throw py::value_error("wvad_out and wvad_avg_out overlap");
    const arrays::BarColumns columns{open.data(), high.data(), low.data(), close.data(), volume.data()};
    double* wvadOut = wvad.mutable_data();
    double* avgOut = wvadAvg.mutable_data();
    const auto groups = static_cast<std::int64_t>(edges.size() - 1);
    // Settled before the scratch memory, whose size depends on the number of workers.
    const arrays::Workers workers = arrays::ThreadWorkers(arrays::ThreadsFor(count, edges.size() - 1));
    // Left as it comes: a worker touches only the pages its groups need.
    std::unique_ptr<double[]> scratch;
    // One allocation for all workers, needed only when rows are gathered through `order`;
    // otherwise the driver gets a null pointer. The size comes in bytes and is divided into
    // doubles.
    if (rows != nullptr)
        scratch.reset(new double[arrays::GroupScratchBytes(edges.data(), groups, workers.count) / sizeof(double)]);
    DriveAnswers answers(checkBars);
    std::int32_t lookback;
    {
        // The caller's frame keeps every array referenced while the lock is released.
        py::gil_scoped_release released;
        lookback = arrays::DriveGroups(columns, edges.data(), groups, sumLength, avgLength, wvadOut, avgOut, workers,
                                       answers.Hooks(), rows, scratch.get());
    }
    // Tested before the general negative case: after a stop the signal handler's exception is
    // already set and only has to be thrown. Any other negative result has no Python exception
    // behind it, so one is made.
    if (lookback == arrays::kStopped) throw py::error_already_set();
    if (lookback < 0) throw std::logic_error("the kernel's driver refused covered lengths");
    // Faulty bars raise nothing here; their smallest row goes back with the lines, and the caller
    // decides.
    return py::make_tuple(wvad, wvadAvg, lookback, answers.FirstFaulty());
}

// Lengths and shape are checked before the stream is built, with the lock held, since the errors
// become Python exceptions. The replay then needs only the table's pointer, which walks rows of 5
// contiguous doubles, and its row count. The new stream is not yet known to Python, so no other
// thread can reach it meanwhile.
std::unique_ptr<KernelStream> Replayed(std::int32_t sumLength, std::int32_t avgLength, const Prices& table) {
    CheckLengths(sumLength, avgLength);
    if (table.ndim() != 2 || (table.shape(0) > 0 && table.shape(1) != 5))
        throw py::value_error("bars must be a table of 5 columns: open, high, low, close, volume");
    auto stream = std::make_unique<KernelStream>(sumLength, avgLength);
    py::gil_scoped_release released;
    stream->AppendAll(table.data(), table.shape(0));
    return stream;
}

}  // namespace

void BindKernel(py::module_& m) {
    m.attr("KERNEL_MIN_LENGTH") = arrays::kMinLength;
    m.attr("KERNEL_MAX_LENGTH") = arrays::kMaxLength;

    // noconvert matters on the two outputs: an array of another type or layout is refused, where a
    // conversion would write the values into a temporary copy and leave the caller's array
    // unchanged.
    m.def("kernel_compute", &ComputeGroups, py::arg("open"), py::arg("high"), py::arg("low"), py::arg("close"),
          py::arg("volume"), py::arg("bounds"), py::arg("sum_length"), py::arg("avg_length"),
          py::arg("wvad_out").noconvert() = py::none(), py::arg("wvad_avg_out").noconvert() = py::none(),
          py::arg("order") = py::none(), py::arg("check_bars") = true,
          "(wvad, wvad_avg, max_lookback, first_faulty): each group [bounds[g], bounds[g+1]) evaluated by the kernel on its own, "
          "on threads, without the interpreter lock; into wvad_out and wvad_avg_out (contiguous float64 arrays of "
          "one value per bar) when given. With `order` (row numbers), group g is the rows order[bounds[g]:"
          "bounds[g+1]] of the columns and its values go to those rows. first_faulty is the smallest row whose bar "
          "has high below low or a negative volume, or -1 (always -1 with check_bars false, which checks nothing: "
          "the benchmark's yardstick).");

    m.def(
        "first_faulty_bar",
        [](const Prices& high, const Prices& low, const Prices& volume) {
            // Lengths are compared first, because the scan reads all three columns up to the count
            // of the first.
            const py::ssize_t count = high.size();
            if (low.size() != count || volume.size() != count) throw py::value_error("price columns differ in length");
            py::gil_scoped_release released;
            return FirstFaultyBar(high.data(), low.data(), volume.data(), count);
        },
        py::arg("high"), py::arg("low"), py::arg("volume"),
        "The first bar whose high is below its low or whose volume is negative, or -1.");

    py::class_<KernelStream>(m, "KernelStream")
        .def(py::init([](std::int32_t sumLength, std::int32_t avgLength) {
                 CheckLengths(sumLength, avgLength);
                 return std::make_unique<KernelStream>(sumLength, avgLength);
             }),
             py::arg("sum_length"), py::arg("avg_length"))
        .def(py::init(&Replayed), py::arg("sum_length"), py::arg("avg_length"), py::arg("bars"),
             "A stream fed `bars` (an (n, 5) table) one append each.")
        .def(
            "lines",
            [](const KernelStream& s) {
                // One count sizes both arrays and is passed to the copy, so the three agree.
                const std::int64_t count = s.BarCount();
                Prices wvad(count), wvadAvg(count);
                s.CopyValues(count, wvad.mutable_data(), wvadAvg.mutable_data());
                return py::make_tuple(wvad, wvadAvg);
            },
            "(wvad, wvad_avg) arrays over the bars so far.")
        .def(
            "bars",
            [](const KernelStream& s) {
                const std::vector<std::array<double, 5>> bars = s.Bars();
                py::array_t<double> table({static_cast<py::ssize_t>(bars.size()), py::ssize_t{5}});
                double* out = table.mutable_data();
                // Bar after bar, five prices each, which is the row order of the table and the
                // layout the `bars` constructor reads back.
                for (const auto& bar : bars)
                    for (double price : bar) *out++ = price;
                return table;
            },
            "The bars as an (n, 5) table.")
        .def(
            "ticker",
            [](const py::object& self, bool newBar, const py::handle& valuesType) {
                // Taken as a Python object because MakeTicker is given both that object and the
                // KernelStream inside it.
                return MakeTicker(self, self.cast<KernelStream&>(), newBar, valuesType);
            },
            py::arg("new_bar"), py::arg("values_type"),
            "A built-in function (open, high, low, close, volume) -> values_type(wvad, wvad_avg) that appends "
            "(new_bar) or rewrites the forming bar; None, having done nothing, for a price that is not a float "
            "or an int.")
        .def("max_lookback", &KernelStream::MaxLookback)
        .def("__len__", &KernelStream::BarCount);
}

}  // namespace wvad
