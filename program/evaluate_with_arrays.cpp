#include "program/evaluate_with_arrays.h"

#include <algorithm>
#include <future>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "arrays/wvad_arrays.h"
#include "module/host/description.h"
#include "platform/feed/feed.h"
#include "program/interrupt_cleanup.h"

namespace wvad {

namespace {

namespace kernel = wvad::arrays;

// The module's plot names, from the description, in the order it plots them.
const char* PlotNameOf(indicator::Role role) { return indicator::OutputOf(role).PlotName.data(); }
const char* const kWvadName = PlotNameOf(indicator::Role::Line);
const char* const kAverageName = PlotNameOf(indicator::Role::Average);
const char* const kZeroLineName = PlotNameOf(indicator::Role::ZeroLine);

// The three lines with room for every bar; the module plots each on every bar.
std::vector<PlotLine> EmptyLines(std::size_t bars) {
    std::vector<PlotLine> lines;
    if (bars == 0) return lines;  // no bar, no call of the body, no plot
    for (const char* name : {kWvadName, kAverageName, kZeroLineName}) {
        lines.emplace_back(name);
        lines.back().Reserve(bars);
    }
    return lines;
}

void SetBar(std::vector<PlotLine>& lines, std::int32_t bar, double wvad, double average) {
    lines[0].Set(bar, wvad);
    lines[1].Set(bar, average);
    lines[2].Set(bar, 0.0);
}

// Bars are copied into columns this many at a time: a block that stays in
// the cache, rather than columns for the whole history (five doubles a bar,
// each page of them a fault).
constexpr std::size_t kColumnBlock = 2048;

// A line's storage made on a thread of its own while this one works: a fresh
// vector is a page fault, and the kernel's zeroing of the page, for every
// 4 KiB, which one thread would otherwise take in turn. Where no thread is
// to be had, it is made here when asked for.
class LineStorage {
public:
    explicit LineStorage(std::size_t count) : count_(count) {
        InterruptsOffForNewThreads off;
        try {
            made_ = std::async(std::launch::async, [count] { return std::vector<double>(count); });
        } catch (const std::system_error&) {
            // no thread: Take() makes it
        }
    }
    std::vector<double> Take() { return made_.valid() ? made_.get() : std::vector<double>(count_); }

private:
    std::size_t count_;
    std::future<std::vector<double>> made_;
};

// The kernel's stages, each over the whole history, which give
// EvaluateHistory's doubles to the bit: the terms from the bars, a block of
// columns at a time; the line from the terms; the average from the line. The
// terms are kept where the average goes, which overwrites them only once the
// line has read them all: no memory beyond the three lines.
KernelEvaluation WholeHistory(const std::vector<HostBar>& bars, const KernelLengths& lengths) {
    if (!kernel::IsCoveredLength(lengths.Sum) || !kernel::IsCoveredLength(lengths.Avg))
        throw std::logic_error("the array kernel refused its lengths");
    const std::size_t count = bars.size();
    KernelEvaluation out;
    out.MaxLookback = kernel::MaxLookback(static_cast<std::int64_t>(count), lengths.Sum, lengths.Avg);
    if (count == 0) return out;  // no bar, no call of the body, no plot
    LineStorage wvadStorage(count);
    // The module plots the zero line on every bar too.
    LineStorage zeroStorage(count);
    std::vector<double> average(count);
    double* const terms = average.data();
    {
        std::vector<double> columns(5 * std::min(count, kColumnBlock));
        const std::size_t block = columns.size() / 5;
        double* const open = columns.data();
        double* const high = open + block;
        double* const low = high + block;
        double* const close = low + block;
        double* const volume = close + block;
        for (std::size_t first = 0; first < count; first += block) {
            const std::size_t size = std::min(block, count - first);
            for (std::size_t i = 0; i < size; ++i) {
                const HostBar& bar = bars[first + i];
                open[i] = bar.Open;
                high[i] = bar.High;
                low[i] = bar.Low;
                close[i] = bar.Close;
                volume[i] = bar.Volume;
            }
            kernel::EvaluateTerms({open, high, low, close, volume}, 0, static_cast<std::int64_t>(size),
                                  terms + first);
        }
    }
    std::vector<double> wvad = wvadStorage.Take();
    double sum = 0.0;
    double avgSum = 0.0;
    if (!kernel::EvaluateWvad(terms, 0, static_cast<std::int64_t>(count), lengths.Sum, sum, wvad.data()) ||
        !kernel::EvaluateWvadAvg(wvad.data(), 0, static_cast<std::int64_t>(count), lengths.Avg, avgSum,
                                 average.data()))
        throw std::logic_error("the array kernel refused its lengths");
    std::vector<double> zero = zeroStorage.Take();
    // The kernel's arrays become the lines as they are.
    for (auto [name, values] : {std::pair{kWvadName, &wvad}, {kAverageName, &average}, {kZeroLineName, &zero}}) {
        out.Lines.emplace_back(name);
        out.Lines.back().PlotEveryBar(std::move(*values));
    }
    return out;
}

kernel::Bar KernelBar(const HostBar& bar) { return {bar.Open, bar.High, bar.Low, bar.Close, bar.Volume}; }

KernelEvaluation LiveFeed(const std::vector<HostBar>& bars, const KernelLengths& lengths, int liveTicks) {
    // Doubles, so that the state is aligned for one.
    std::vector<double> state((kernel::StreamStateBytes(lengths.Sum, lengths.Avg) + sizeof(double) - 1) /
                              sizeof(double));
    kernel::Stream stream;
    if (!stream.Start(lengths.Sum, lengths.Avg, state.data()))
        throw std::logic_error("the array kernel's stream refused its lengths");
    KernelEvaluation out;
    out.Lines = EmptyLines(bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        for (int tick = 1; tick <= liveTicks; ++tick) {
            const kernel::Bar now = KernelBar(FormingBar(bars[i], tick, liveTicks));
            if (!(tick == 1 ? stream.Append(now) : stream.Rewrite(now)))
                throw std::logic_error("the array kernel's stream refused a bar");
            ++out.Updates;
        }
        // A bar's values are final once the next bar arrives.
        const kernel::Values values = stream.Forming();
        SetBar(out.Lines, static_cast<std::int32_t>(i), values.wvad, values.wvadAvg);
    }
    out.MaxLookback = stream.MaxLookback();
    return out;
}

}  // namespace

KernelEvaluation EvaluateWithArrays(const std::vector<HostBar>& bars, const KernelLengths& lengths, int liveTicks) {
    if (static_cast<std::uint64_t>(bars.size()) > static_cast<std::uint64_t>(kernel::kMaxBars))
        throw std::length_error("more than " + std::to_string(kernel::kMaxBars) + " bars");
    return liveTicks <= 0 ? WholeHistory(bars, lengths) : LiveFeed(bars, lengths, liveTicks);
}

}  // namespace wvad
