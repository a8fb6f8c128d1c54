#include "program/evaluate_with_arrays.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "arrays/wvad_arrays.h"
#include "platform/feed/feed.h"

namespace wvad {

namespace {

namespace kernel = wvad::arrays;

// The module's plot names, in the order it plots them; the zero line's is
// the platform's GBK text, as the module sends it.
const char* const kWvadName = "WVAD";
const char* const kAverageName = "WVAD Avg";
const char* const kZeroLineName = "\xC1\xE3\xCF\xDF";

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

KernelEvaluation WholeHistory(const std::vector<HostBar>& bars, const KernelLengths& lengths) {
    const std::size_t count = bars.size();
    std::vector<double> wvad(count), average(count);
    KernelEvaluation out;
    {
        // The kernel reads columns; they go as soon as it has read them.
        std::vector<double> columns(5 * count);
        double* const open = columns.data();
        double* const high = open + count;
        double* const low = high + count;
        double* const close = low + count;
        double* const volume = close + count;
        for (std::size_t i = 0; i < count; ++i) {
            open[i] = bars[i].Open;
            high[i] = bars[i].High;
            low[i] = bars[i].Low;
            close[i] = bars[i].Close;
            volume[i] = bars[i].Volume;
        }
        out.MaxLookback = kernel::EvaluateHistory({open, high, low, close, volume}, static_cast<std::int64_t>(count),
                                                  lengths.Sum, lengths.Avg, wvad.data(), average.data());
    }
    if (out.MaxLookback == kernel::kRefused) throw std::logic_error("the array kernel refused its lengths");
    if (count == 0) return out;  // no bar, no call of the body, no plot
    // The module plots all three on every bar; the kernel's arrays become
    // the lines as they are.
    std::vector<double> zero(count, 0.0);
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
