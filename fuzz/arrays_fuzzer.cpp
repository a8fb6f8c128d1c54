// Fuzzes the array kernel against the module: whole lengths, bars of any bit
// pattern and the values where the arithmetic turns (NaN, infinities, signed
// zeros, 1e308, denormals, ranges within the tolerance), fed live as appends
// and rewrites of the forming bar. After each step the stream's values must
// be the module's; at the end so must the whole-history function's on the
// final bars, against one call over them, and so must the history driver's,
// whole, staged in small chunks over one to four threads, grouped (in
// place and gathered by row numbers) and tick by tick. A value that differs in any bit, a
// NaN on one side only or a different MaxLookback is a finding.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

#include "arrays/history_driver.h"
#include "arrays/threads/thread_workers.h"
#include "arrays/wvad_arrays.h"
#include "module/host/contract.h"
#include "platform/feed/feed.h"
#include "platform/record/host_record.h"

using namespace wvad;

namespace {

namespace kernel = wvad::arrays;

// A window is summed in full on every warm-up bar, so a long length costs
// bars x length reads in the module: lengths stay in the thousands and bars
// in the low hundreds to keep one input fast.
constexpr int kMaxLength = 3000;
constexpr std::int32_t kMaxBars = 128;
constexpr int kMaxSteps = 96;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

constexpr std::string_view kWvad = "WVAD";
constexpr std::string_view kWvadAvg = "WVAD Avg";

double Price(FuzzedDataProvider& in) {
    static constexpr double kSpecial[] = {0.0,  -0.0,  1.0,   100.0, 1e-7, -1e-7, 2e-7,  5e-8,    1e-300, kTiny,
                                          -kTiny, 1e-310, 1e300, 1e308, -1e308, kMax, -kMax, kInf, -kInf, kNaN,
                                          -kNaN, -1.0,  1e9};
    switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0: return std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
        case 1: return kSpecial[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kSpecial) - 1)];
        case 2: return in.ConsumeFloatingPoint<double>();
        default: return in.ConsumeFloatingPointInRange(90.0, 110.0);
    }
}

int Length(FuzzedDataProvider& in) {
    static constexpr int kSpecial[] = {1, 2, 3, 6, 24, 100, 127, 128, 129, kMaxLength};
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: return kSpecial[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kSpecial) - 1)];
        case 1: return in.ConsumeIntegralInRange(1, kMaxLength);
        default: return in.ConsumeIntegralInRange(1, 40);
    }
}

// Mostly a bar with its high and low near each other, the term's turning
// point; otherwise any five prices.
HostBar Bar(FuzzedDataProvider& in) {
    HostBar bar;
    bar.Low = Price(in);
    if (in.ConsumeBool()) {
        static constexpr double kGaps[] = {0.0, 5e-8, 1e-7, -1e-7, -5e-8, 2e-7, 0.999999e-7, 1.000001e-7, 1.0};
        bar.High = bar.Low + (in.ConsumeBool() ? kGaps[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kGaps) - 1)]
                                               : in.ConsumeFloatingPointInRange(-3e-7, 3e-7));
    } else {
        bar.High = Price(in);
    }
    bar.Open = in.ConsumeBool() ? bar.Low : Price(in);
    bar.Close = in.ConsumeBool() ? bar.High : Price(in);
    bar.Volume = Price(in);
    return bar;
}

// The forming bar with one field changed, as a tick changes it.
HostBar Moved(FuzzedDataProvider& in, HostBar bar) {
    double HostBar::*const fields[] = {&HostBar::Open, &HostBar::High, &HostBar::Low, &HostBar::Close, &HostBar::Volume};
    bar.*fields[in.ConsumeIntegralInRange<std::size_t>(0, std::size(fields) - 1)] = Price(in);
    return bar;
}

kernel::Bar KernelBar(const HostBar& bar) { return {bar.Open, bar.High, bar.Low, bar.Close, bar.Volume}; }

[[noreturn]] void Finding(const char* what, std::int64_t at, double kernelValue, double moduleValue) {
    std::fprintf(stderr, "finding: %s at %lld: kernel %a, module %a\n", what, static_cast<long long>(at), kernelValue,
                 moduleValue);
    std::abort();
}

bool Same(double kernelValue, double moduleValue) {
    if (std::isnan(moduleValue)) return std::isnan(kernelValue);
    return std::bit_cast<std::uint64_t>(kernelValue) == std::bit_cast<std::uint64_t>(moduleValue);
}

double Plotted(const HostRecord& host, std::string_view name, std::int32_t bar) {
    const PlotLine* line = host.FindPlot(name);
    if (line == nullptr || !line->At(bar)) Finding("the module plotted nothing", bar, 0.0, 0.0);
    return *line->At(bar);
}

void ExpectSame(const char* what, std::int64_t bar, double kernelValue, double moduleValue) {
    if (!Same(kernelValue, moduleValue)) Finding(what, bar, kernelValue, moduleValue);
}

void ExpectSameLookback(std::int32_t kernelLookback, std::int32_t moduleLookback) {
    if (kernelLookback != moduleLookback) Finding("MaxLookback differs", kernelLookback, 0.0, moduleLookback);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<double> params;
    const int given = in.ConsumeIntegralInRange(0, 2);
    for (int i = 0; i < given; ++i) params.push_back(Length(in));
    const int sumLength = params.empty() ? static_cast<int>(wvad::kDefaultSumLength) : static_cast<int>(params[0]);
    const int avgLength = params.size() < 2 ? static_cast<int>(wvad::kDefaultAvgLength) : static_cast<int>(params[1]);

    HostRecord live;
    live.SetParameters(params);
    std::vector<double> state((kernel::StreamStateBytes(sumLength, avgLength) + 7) / 8);
    kernel::Stream stream;
    if (!stream.Start(sumLength, avgLength, state.data())) Finding("the stream refused covered lengths", sumLength, 0, 0);

    std::vector<double> wvad, avg;  // the stream's latest values of each bar
    std::vector<std::vector<kernel::Bar>> fed;  // every bar's ticks, in turn
    HostBar forming;
    for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
        const bool append = live.BarCount() == 0 || (live.BarCount() < kMaxBars && in.ConsumeBool());
        if (append) {
            forming = Bar(in);
            FeedTick(&Execute, forming, Tick::NewBar, live);
            if (!stream.Append(KernelBar(forming))) Finding("the stream refused a bar", step, 0, 0);
            wvad.push_back(0.0);
            avg.push_back(0.0);
            fed.emplace_back();
        } else {
            forming = in.ConsumeBool() ? Moved(in, forming) : Bar(in);
            FeedTick(&Execute, forming, Tick::SameBar, live);
            if (!stream.Rewrite(KernelBar(forming))) Finding("the stream refused a rewrite", step, 0, 0);
        }
        fed.back().push_back(KernelBar(forming));
        wvad.back() = stream.Forming().wvad;
        avg.back() = stream.Forming().wvadAvg;
        // The forming bar, and the bar before it, which the module has just
        // evaluated again if a bar arrived.
        const std::int32_t last = live.BarCount() - 1;
        for (std::int32_t bar = last > 0 ? last - 1 : 0; bar <= last; ++bar) {
            ExpectSame("live WVAD differs", bar, wvad[bar], Plotted(live, kWvad, bar));
            ExpectSame("live WVAD Avg differs", bar, avg[bar], Plotted(live, kWvadAvg, bar));
        }
        ExpectSameLookback(stream.MaxLookback(), live.Record().MaxLookback);
    }
    for (std::int32_t bar = 0; bar < live.BarCount(); ++bar) {
        ExpectSame("WVAD differs after the feed", bar, wvad[bar], Plotted(live, kWvad, bar));
        ExpectSame("WVAD Avg differs after the feed", bar, avg[bar], Plotted(live, kWvadAvg, bar));
    }

    // The final bars in one call, and in one whole-history evaluation.
    std::vector<HostBar> finals;
    std::vector<double> open, high, low, close, volume;
    for (std::int32_t bar = 0; bar < live.BarCount(); ++bar) {
        const HostBar b = live.Bar(bar);
        finals.push_back(b);
        open.push_back(b.Open);
        high.push_back(b.High);
        low.push_back(b.Low);
        close.push_back(b.Close);
        volume.push_back(b.Volume);
    }
    HostRecord once;
    once.SetParameters(params);
    const Evaluation evaluation = Feed(&Execute, finals, once);
    std::vector<double> historyWvad(finals.size()), historyAvg(finals.size());
    const std::int32_t lookback = kernel::EvaluateHistory(
        {open.data(), high.data(), low.data(), close.data(), volume.data()}, static_cast<std::int64_t>(finals.size()),
        sumLength, avgLength, historyWvad.data(), historyAvg.data());
    ExpectSameLookback(lookback, evaluation.MaxLookback);
    for (std::int32_t bar = 0; bar < once.BarCount(); ++bar) {
        ExpectSame("history WVAD differs", bar, historyWvad[bar], Plotted(once, kWvad, bar));
        ExpectSame("history WVAD Avg differs", bar, historyAvg[bar], Plotted(once, kWvadAvg, bar));
    }

    // Staged, as a threaded caller runs it: the terms in short ranges, the
    // line in ranges that end before and after every bar with a field that
    // is not finite.
    const auto count = static_cast<std::int64_t>(finals.size());
    const std::int64_t termRange = 1 + (sumLength + avgLength) % 5;
    std::vector<double> terms(finals.size()), stagedWvad(finals.size()), stagedAvg(finals.size());
    for (std::int64_t first = 0; first < count; first += termRange)
        kernel::EvaluateTerms({open.data(), high.data(), low.data(), close.data(), volume.data()}, first,
                              std::min(termRange, count - first), terms.data() + first);
    double sum = 0.0;
    double avgSum = 0.0;
    std::int64_t first = 0;
    for (std::int64_t bar = 0; bar < count; ++bar) {
        const HostBar& b = finals[static_cast<std::size_t>(bar)];
        const bool finite = std::isfinite(b.Open) && std::isfinite(b.High) && std::isfinite(b.Low) &&
                            std::isfinite(b.Close) && std::isfinite(b.Volume);
        if (finite && bar + 1 < count) continue;
        for (const std::int64_t end : {bar, bar + 1})
            if (end > first) {
                if (!kernel::EvaluateWvad(terms.data(), first, end - first, sumLength, sum, stagedWvad.data()))
                    Finding("the staged line refused a covered length", first, 0, 0);
                first = end;
            }
    }
    // The average in ranges of their own, after the whole line.
    const std::int64_t avgRange = 1 + (sumLength * 7 + avgLength) % 11;
    for (first = 0; first < count; first += avgRange)
        if (!kernel::EvaluateWvadAvg(stagedWvad.data(), first, std::min(avgRange, count - first), avgLength, avgSum,
                                     stagedAvg.data()))
            Finding("the staged average refused a covered length", first, 0, 0);
    for (std::int32_t bar = 0; bar < once.BarCount(); ++bar) {
        ExpectSame("staged WVAD differs", bar, stagedWvad[bar], Plotted(once, kWvad, bar));
        ExpectSame("staged WVAD Avg differs", bar, stagedAvg[bar], Plotted(once, kWvadAvg, bar));
    }
    
    // The driver's ticks: the same feed, the final values of each bar.
    {
        const kernel::TickSource ticks{
            static_cast<std::int64_t>(fed.size()),
            [](void* context, std::int64_t bar) {
                return static_cast<std::int32_t>((*static_cast<decltype(fed)*>(context))[bar].size());
            },
            [](void* context, std::int64_t bar, std::int32_t tick) {
                return (*static_cast<decltype(fed)*>(context))[bar][tick - 1];
            },
            &fed};
        std::vector<double> tickWvad(fed.size()), tickAvg(fed.size());
        std::int64_t updates = 0;
        kernel::Stream driven;
        if (!driven.Start(sumLength, avgLength, state.data())) Finding("the stream refused covered lengths", 0, 0, 0);
        ExpectSameLookback(kernel::DriveTicks(ticks, driven, tickWvad.data(), tickAvg.data(), updates),
                           live.Record().MaxLookback);
        for (std::int32_t bar = 0; bar < live.BarCount(); ++bar) {
            ExpectSame("driven ticks' WVAD differs", bar, tickWvad[bar], Plotted(live, kWvad, bar));
            ExpectSame("driven ticks' WVAD Avg differs", bar, tickAvg[bar], Plotted(live, kWvadAvg, bar));
        }
    }

    // The driver over the whole history, staged in chunks of a few bars on
    // up to four threads; the terms where the average goes, or kept apart
    // with some of them known already.
    const kernel::BarColumns columns{open.data(), high.data(), low.data(), close.data(), volume.data()};
    const unsigned threads = in.ConsumeIntegralInRange(1u, 4u);
    kernel::Workers workers = kernel::ThreadWorkers(threads);
    workers.chunkBars = in.ConsumeIntegralInRange<std::int64_t>(1, 40);
    std::vector<double> keptTerms(finals.size());
    const std::int64_t termsKnown = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<std::int64_t>(0, count);
    for (std::int64_t bar = 0; bar < termsKnown; ++bar) keptTerms[bar] = terms[bar];
    for (const bool apart : {false, true}) {
        std::vector<double> drivenWvad(finals.size()), drivenAvg(finals.size());
        const kernel::HistoryOutputs outputs{drivenWvad.data(), drivenAvg.data(), apart ? keptTerms.data() : nullptr,
                                             termsKnown};
        ExpectSameLookback(kernel::DriveHistory({columns}, count, sumLength, avgLength, outputs, workers),
                           evaluation.MaxLookback);
        for (std::int32_t bar = 0; bar < once.BarCount(); ++bar) {
            ExpectSame("driven WVAD differs", bar, drivenWvad[bar], Plotted(once, kWvad, bar));
            ExpectSame("driven WVAD Avg differs", bar, drivenAvg[bar], Plotted(once, kWvadAvg, bar));
        }
    }

    // Groups: the bars cut in a few places, each group its own history. In
    // place; then gathered, each group's rows in reverse, their bars where
    // the rows say.
    std::vector<std::int64_t> bounds{0};
    while (bounds.back() < count)
        bounds.push_back(in.remaining_bytes() > 0 ? std::min(count, bounds.back() + in.ConsumeIntegralInRange<std::int64_t>(1, 64))
                                                  : count);
    const auto groups = static_cast<std::int64_t>(bounds.size() - 1);
    std::vector<double> groupWvad(finals.size()), groupAvg(finals.size());
    std::vector<double> expectedWvad(finals.size()), expectedAvg(finals.size());
    std::int32_t expectedLookback = 0;
    for (std::int64_t g = 0; g < groups; ++g) {
        const std::int64_t first = bounds[g], size = bounds[g + 1] - first;
        expectedLookback = std::max(expectedLookback,
                                    kernel::EvaluateHistory({open.data() + first, high.data() + first, low.data() + first,
                                                             close.data() + first, volume.data() + first},
                                                            size, sumLength, avgLength, expectedWvad.data() + first,
                                                            expectedAvg.data() + first));
    }
    ExpectSameLookback(kernel::DriveGroups(columns, bounds.data(), groups, sumLength, avgLength, groupWvad.data(),
                                           groupAvg.data(), workers),
                       expectedLookback);
    for (std::int64_t bar = 0; bar < count; ++bar) {
        ExpectSame("grouped WVAD differs", bar, groupWvad[bar], expectedWvad[bar]);
        ExpectSame("grouped WVAD Avg differs", bar, groupAvg[bar], expectedAvg[bar]);
    }
    // Row r of the reversed columns is bar count - 1 - r; group g's rows, in
    // time order, count down from where its first bar went.
    const auto reversed = [&](const std::vector<double>& column) { return std::vector<double>(column.rbegin(), column.rend()); };
    const std::vector<double> rOpen = reversed(open), rHigh = reversed(high), rLow = reversed(low),
                              rClose = reversed(close), rVolume = reversed(volume);
    std::vector<std::int64_t> order(finals.size());
    for (std::int64_t i = 0; i < count; ++i) order[i] = count - 1 - i;
    std::vector<double> scratch(kernel::GroupScratchBytes(bounds.data(), groups, workers.count) / sizeof(double));
    std::vector<double> gatheredWvad(finals.size()), gatheredAvg(finals.size());
    ExpectSameLookback(kernel::DriveGroups({rOpen.data(), rHigh.data(), rLow.data(), rClose.data(), rVolume.data()},
                                           bounds.data(), groups, sumLength, avgLength, gatheredWvad.data(),
                                           gatheredAvg.data(), workers, {}, order.data(), scratch.data()),
                       expectedLookback);
    for (std::int64_t bar = 0; bar < count; ++bar) {
        ExpectSame("gathered WVAD differs", bar, gatheredWvad[order[bar]], expectedWvad[bar]);
        ExpectSame("gathered WVAD Avg differs", bar, gatheredAvg[order[bar]], expectedAvg[bar]);
    }
    return 0;
}
