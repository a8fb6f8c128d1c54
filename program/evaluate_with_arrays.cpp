#include "program/evaluate_with_arrays.h"

#include <algorithm>
#include <future>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "arrays/history_driver.h"
#include "arrays/threads/thread_workers.h"
#include "arrays/wvad_arrays.h"
#include "module/host/description.h"
#include "platform/feed/feed.h"
#include "program/feed_side.h"
#include "program/interrupt_cleanup.h"

namespace wvad {

namespace {

namespace kernel = wvad::arrays;

// The three lines with room for every bar; the module plots each on every bar.
std::vector<PlotLine> EmptyLines(std::size_t bars) {
    std::vector<PlotLine> lines;
    if (bars == 0) return lines;  // no bar, no call of the body, no plot
    // Named and ordered as the module plots them (the zero line's name is
    // the platform's GBK text).
    for (const indicator::Output& output : indicator::kOutputs) {
        lines.emplace_back(std::string(output.PlotName));
        lines.back().Reserve(bars);
    }
    return lines;
}

// A line's value at a bar, by the line's role.
double ValueOf(indicator::Role role, double wvad, double average) {
    switch (role) {
        case indicator::Role::Line: return wvad;
        case indicator::Role::Average: return average;
        case indicator::Role::ZeroLine: break;
    }
    return 0.0;
}

void SetBar(std::vector<PlotLine>& lines, std::int32_t bar, double wvad, double average) {
    for (std::size_t k = 0; k < indicator::kOutputs.size(); ++k)
        lines[k].Set(bar, ValueOf(indicator::kOutputs[k].Plays, wvad, average));
}

// Bars are copied into columns this many at a time: a block that stays in
// the cache (and on a worker's stack), rather than columns for the whole
// history (five doubles a bar, each page of them a fault).
constexpr std::int64_t kColumnBlock = 512;

// The driver's terms of bars [first, first + count), from the bars as they are.
void TermsOfBars(void* context, std::int64_t first, std::int64_t count, double* out) {
    const Bar* const bars = static_cast<const Bar*>(context);
    double open[kColumnBlock], high[kColumnBlock], low[kColumnBlock], close[kColumnBlock], volume[kColumnBlock];
    for (std::int64_t done = 0; done < count; done += kColumnBlock) {
        const std::int64_t size = std::min(kColumnBlock, count - done);
        for (std::int64_t i = 0; i < size; ++i) {
            const Bar& bar = bars[first + done + i];
            open[i] = bar.Open;
            high[i] = bar.High;
            low[i] = bar.Low;
            close[i] = bar.Close;
            volume[i] = bar.Volume;
        }
        kernel::EvaluateTerms({open, high, low, close, volume}, 0, size, out + done);
    }
}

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

// The whole history through the kernel's driver, on threads where it is
// long enough to share.
KernelEvaluation WholeHistory(std::span<const Bar> bars, const KernelLengths& lengths, unsigned threads) {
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
    std::vector<double> wvad = wvadStorage.Take();
    const auto bars64 = static_cast<std::int64_t>(count);
    const kernel::BarSource source{{}, &TermsOfBars, const_cast<Bar*>(bars.data())};
    if (kernel::DriveHistory(source, bars64, lengths.Sum, lengths.Avg, {wvad.data(), average.data()},
                             kernel::ThreadWorkers(std::min(threads, kernel::ThreadsFor(bars64, 1)))) < 0)
        throw std::logic_error("the array kernel refused its lengths");
    std::vector<double> zero = zeroStorage.Take();
    // The kernel's arrays become the lines as they are, in the order the module plots them.
    for (const indicator::Output& output : indicator::kOutputs) {
        std::vector<double>& values = output.Plays == indicator::Role::Line      ? wvad
                                      : output.Plays == indicator::Role::Average ? average
                                                                                 : zero;
        out.Lines.emplace_back(std::string(output.PlotName));
        out.Lines.back().PlotEveryBar(std::move(values));
    }
    return out;
}

struct LiveTicks {
    std::span<const Bar> Bars;
    int PerBar;
};

KernelEvaluation LiveFeed(std::span<const Bar> bars, const KernelLengths& lengths, int liveTicks) {
    // Doubles, so that the state is aligned for one.
    std::vector<double> state((kernel::StreamStateBytes(lengths.Sum, lengths.Avg) + sizeof(double) - 1) /
                              sizeof(double));
    LiveTicks live{bars, liveTicks};
    const kernel::TickSource ticks{
        static_cast<std::int64_t>(bars.size()),
        [](void* context, std::int64_t) { return static_cast<std::int32_t>(static_cast<LiveTicks*>(context)->PerBar); },
        [](void* context, std::int64_t bar, std::int32_t tick) {
            const auto& feed = *static_cast<LiveTicks*>(context);
            const HostBar now = FormingBar(HostBarOf(feed.Bars[static_cast<std::size_t>(bar)]), tick, feed.PerBar);
            return kernel::Bar{now.Open, now.High, now.Low, now.Close, now.Volume};
        },
        &live};
    kernel::Stream stream;
    if (!stream.Start(lengths.Sum, lengths.Avg, state.data()))
        throw std::logic_error("the array kernel's stream refused its lengths");
    std::vector<double> wvad(bars.size()), average(bars.size());
    KernelEvaluation out;
    out.MaxLookback = kernel::DriveTicks(ticks, stream, wvad.data(), average.data(), out.Updates);
    if (out.MaxLookback < 0) throw std::logic_error("the array kernel's stream refused its lengths or a bar");
    out.Lines = EmptyLines(bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) SetBar(out.Lines, static_cast<std::int32_t>(i), wvad[i], average[i]);
    return out;
}

}  // namespace

KernelEvaluation EvaluateWithArrays(std::span<const Bar> bars, const KernelLengths& lengths, int liveTicks,
                                    unsigned threads) {
    if (static_cast<std::uint64_t>(bars.size()) > static_cast<std::uint64_t>(kernel::kMaxBars))
        throw std::length_error("more than " + std::to_string(kernel::kMaxBars) + " bars");
    return liveTicks <= 0 ? WholeHistory(bars, lengths, threads) : LiveFeed(bars, lengths, liveTicks);
}

}  // namespace wvad
