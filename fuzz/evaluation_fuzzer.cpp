// Fuzzes evaluation through Execute: the input is a script of host actions
// (bars appended, the forming bar rewritten, calls, restarts from earlier
// bars, new parameters) with arbitrary prices and lengths. Any exception,
// sanitizer report or broken record is a finding; so is a run whose plots
// differ from one call over the same final bars, where the two must agree.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "module/host/contract.h"
#include "module/runtime/compare.h"
#include "platform/feed/feed.h"
#include "platform/record/host_record.h"
#include "testing/record_check.h"

using namespace wvad;

namespace {

// The warm-up of a series function runs once per bar up to its length, so a
// length of a billion costs a billion reads by design: positive lengths are
// clamped here to keep one input fast. Negative lengths never warm up and
// are passed as they come.
constexpr double kMaxLength = 2000.0;
constexpr std::int32_t kMaxBars = 128;
constexpr int kMaxActions = 32;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

double RawDouble(FuzzedDataProvider& in) {
    const auto bits = in.ConsumeIntegral<std::uint64_t>();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

double Price(FuzzedDataProvider& in) {
    static constexpr double kSpecial[] = {0.0, -0.0, 1.0, 100.0, 1e-7, 2e-7, 1e-300, kTiny, 1e300,
                                          kMax, -kMax, kInf, -kInf, kNaN, -1.0, 1e9};
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: return RawDouble(in);
        case 1: return kSpecial[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kSpecial) - 1)];
        case 2: return in.ConsumeFloatingPoint<double>();
        default: return in.ConsumeFloatingPointInRange(90.0, 110.0);
    }
}

double Length(FuzzedDataProvider& in) {
    static constexpr double kSpecial[] = {24.0, 6.0, 1.0, 2.0, 0.0, -0.0, 0.3, 0.5, -0.5, -1.0, 2.4, 2.5,
                                          2.6, 1e-7, -1e-7, kTiny, kNaN, kInf, -kInf, 1e9, -1e9, kMax, -kMax};
    double length;
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: length = RawDouble(in); break;
        case 1: length = kSpecial[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kSpecial) - 1)]; break;
        default: length = in.ConsumeIntegralInRange(-3, 40) / (in.ConsumeBool() ? 1.0 : 4.0); break;
    }
    return length > kMaxLength ? kMaxLength : length;
}

HostBar Bar(FuzzedDataProvider& in) {
    HostBar bar;
    bar.Open = Price(in);
    bar.High = Price(in);
    bar.Low = Price(in);
    bar.Close = Price(in);
    bar.Volume = Price(in);
    return bar;
}

std::vector<double> Parameters(FuzzedDataProvider& in) {
    std::vector<double> values(in.ConsumeIntegralInRange<std::size_t>(0, 3));
    for (double& value : values) value = Length(in);
    return values;
}

// The lengths the bar loop hands the body for these parameters.
bool WarmsUpOnBarZero(const std::vector<double>& params) {
    const double sum = params.empty() ? 24.0 : params[0];
    const double avg = params.size() < 2 ? 6.0 : params[1];
    return Less(0, sum) && Less(0, avg);
}

[[noreturn]] void Finding(const char* what, std::int64_t detail) {
    std::fprintf(stderr, "finding: %s (%lld)\n", what, static_cast<long long>(detail));
    std::abort();
}

std::uint64_t Bits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Plots of every bar, bit for bit; a bar not plotted is a finding.
std::vector<std::uint64_t> PlotBits(const HostRecord& host) {
    std::vector<std::uint64_t> bits;
    for (const char* name : {"WVAD", "WVAD Avg", "\xC1\xE3\xCF\xDF"}) {
        const PlotLine* line = host.FindPlot(name);
        if (line == nullptr) Finding("a plot is missing", 0);
        for (std::int32_t bar = 0; bar < host.BarCount(); ++bar) {
            const auto value = line->At(bar);
            if (!value) Finding("a bar was not plotted", bar);
            bits.push_back(Bits(*value));
        }
    }
    return bits;
}

// What the script has done to the record, to tell when a single call over
// the final bars must give the same plots.
struct History {
    std::int32_t frontier = 0;         // bars 0 .. frontier-1 have all been evaluated
    std::set<std::int32_t> stale;      // evaluated bars rewritten since
    std::int64_t covered = 0;          // bars every series must hold
    bool comparable = true;
    bool called = false;
};

void Call(HostRecord& host, History& history, bool warmsUpOnBarZero) {
    CVQBaseData& record = host.Record();
    const std::int32_t before = record.CurrentBarIndex;
    const std::int32_t start = std::max(before, 0);
    const std::int32_t count = host.BarCount();
    ExecuteOnce(&Execute, host);
    if (start >= count) {
        if (record.CurrentBarIndex != before) Finding("a call without bars moved CurrentBarIndex", before);
    } else {
        if (record.CurrentBarIndex != count - 1) Finding("CurrentBarIndex is not on the last bar", count);
        if (record.SeriesStore.size() != 7) Finding("the store does not hold seven series", 0);
        if (start > history.frontier) history.comparable = false;  // bars skipped, then filled
        // On bar 0 without a warm-up the running sums start from what the
        // record already holds there: the designed difference from one call.
        if (start == 0 && history.frontier > 0 && !warmsUpOnBarZero) history.comparable = false;
        history.frontier = std::max(history.frontier, count);
        history.stale.erase(history.stale.lower_bound(start), history.stale.end());
        history.covered = std::max<std::int64_t>(history.covered, count);
        const PlotLine* zero = host.FindPlot("\xC1\xE3\xCF\xDF");
        for (std::int32_t bar = start; bar < count; ++bar)
            if (zero == nullptr || !zero->At(bar) || Bits(*zero->At(bar)) != 0) Finding("zero line", bar);
    }
    history.called = true;
    if (!RecordFault(record, history.covered).empty()) {
        std::fprintf(stderr, "%s\n", RecordFault(record, history.covered).c_str());
        Finding("the record is broken", 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    HostRecord host;
    History history;
    std::vector<double> params = Parameters(in);
    host.SetParameters(params);

    for (int action = 0; action < kMaxActions && in.remaining_bytes() > 0; ++action) {
        switch (in.ConsumeIntegralInRange(0, 5)) {
            case 0:
            case 1: {
                const int bars = in.ConsumeIntegralInRange(1, 16);
                for (int i = 0; i < bars && host.BarCount() < kMaxBars; ++i) host.AppendBar(Bar(in));
                break;
            }
            case 2:
                if (host.BarCount() > 0) {
                    host.RewriteLastBar(Bar(in));
                    if (host.BarCount() - 1 < history.frontier) history.stale.insert(host.BarCount() - 1);
                }
                break;
            case 3:
                Call(host, history, WarmsUpOnBarZero(params));
                break;
            case 4:
                host.Record().CurrentBarIndex = in.ConsumeIntegralInRange(-2, host.BarCount() + 2);
                break;
            default:
                params = Parameters(in);
                host.SetParameters(params);
                if (history.called) history.comparable = false;
                break;
        }
    }

    // Catch up from the earliest bar not evaluated with its final prices,
    // then compare with one call over the same bars.
    std::int32_t restart = history.frontier;
    if (!history.stale.empty()) restart = std::min(restart, *history.stale.begin());
    host.Record().CurrentBarIndex = restart;
    Call(host, history, WarmsUpOnBarZero(params));
    if (!history.comparable || host.BarCount() == 0) return 0;

    std::vector<HostBar> finals;
    for (std::int32_t bar = 0; bar < host.BarCount(); ++bar) finals.push_back(host.Bar(bar));
    HostRecord once;
    once.SetParameters(params);
    Feed(&Execute, finals, once);
    const auto live = PlotBits(host);
    const auto single = PlotBits(once);
    for (std::size_t i = 0; i < live.size(); ++i)
        if (live[i] != single[i]) Finding("live plots differ from one call", static_cast<std::int64_t>(i));
    return 0;
}
