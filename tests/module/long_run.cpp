// Ten million bars in one record, evaluated in one call and then live, bar
// by bar. Reports the memory the seven series hold against 8 bytes a bar,
// and how far the running sums drift from exact window sums over the run.
// Fails when a list holds more than twice its values, when live and single
// runs plot differently, or when the drift is beyond any rounding.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "module/host/contract.h"
#include "platform/feed/feed.h"
#include "platform/record/host_record.h"

using namespace wvad;

namespace {

constexpr std::int32_t kDefaultBars = 10'000'000;
constexpr int kSumLength = 24;
constexpr int kAvgLength = 6;
// Rounding alone keeps the drift many orders below this; a bar lost or
// counted twice puts it near 1.
constexpr double kDriftLimit = 1e-9;

// A price that wanders but keeps returning to 100, so ten million bars stay
// in one range; volume clusters; some bars are flat or have no trades.
std::vector<HostBar> LongBars(std::int32_t count) {
    std::mt19937_64 random(20240611);
    std::normal_distribution<double> move(0.0, 0.012);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<HostBar> bars(static_cast<std::size_t>(count));
    double close = 100.0;
    double volume = 2.0e6;
    for (std::int32_t i = 0; i < count; ++i) {
        HostBar& bar = bars[static_cast<std::size_t>(i)];
        bar.Time = 1262304000 + 60 * std::int64_t{i};
        bar.Open = close;
        close = std::clamp(close * (1.0 + move(random)) + 0.002 * (100.0 - close), 5.0, 2000.0);
        bar.Close = close;
        bar.High = std::max(bar.Open, bar.Close) * (1.0 + std::abs(move(random)) / 2.0);
        bar.Low = std::min(bar.Open, bar.Close) * (1.0 - std::abs(move(random)) / 2.0);
        volume = std::clamp(volume * std::exp(0.3 * (unit(random) - 0.5)), 1.0e5, 2.0e7);
        bar.Volume = std::round(volume);
        const double kind = unit(random);
        if (kind < 0.01) bar.High = bar.Low = bar.Close = bar.Open;
        if (kind < 0.02) bar.Volume = 0.0;
    }
    return bars;
}

const std::vector<double>& Series(const CVQBaseData& record, const char* key) {
    return record.SeriesStore[static_cast<std::size_t>(record.SeriesIndex.at(key))];
}

struct Memory {
    double bytes = 0;      // the seven lists' reserved storage
    double ratio = 0;      // against 8 bytes a bar for each of them
    double worstGrowth = 0;  // largest capacity / size of one list
};

Memory SeriesMemory(const CVQBaseData& record, std::int32_t bars) {
    Memory memory;
    for (const auto& list : record.SeriesStore) {
        memory.bytes += static_cast<double>(list.capacity() * sizeof(double));
        memory.worstGrowth = std::max(memory.worstGrowth, static_cast<double>(list.capacity()) /
                                                              static_cast<double>(list.size()));
    }
    memory.ratio = memory.bytes / (7.0 * sizeof(double) * bars);
    return memory;
}

struct Drift {
    double deviation = 0;  // largest |running sum - exact window sum|
    double scale = 0;      // largest |exact window sum|
    std::size_t where = 0;
    double Relative() const { return scale > 0 ? deviation / scale : 0; }
};

// The exact sums over the series' own input, in long double, with bars
// before the first counting as the first, as the running sum counts them.
Drift MeasureDrift(const std::vector<double>& input, const std::vector<double>& running, int length) {
    Drift drift;
    for (std::size_t k = 0; k < running.size(); ++k) {
        long double exact = 0;
        for (int j = 0; j < length; ++j) exact += input[k >= static_cast<std::size_t>(j) ? k - j : 0];
        const double deviation = static_cast<double>(std::fabs(static_cast<long double>(running[k]) - exact));
        drift.scale = std::max(drift.scale, static_cast<double>(std::fabs(exact)));
        if (deviation > drift.deviation) {
            drift.deviation = deviation;
            drift.where = k;
        }
    }
    return drift;
}

// FNV-1a over the bits of every plot of every bar.
std::uint64_t PlotHash(const HostRecord& host) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const auto& line : host.Plots())
        for (std::int32_t bar = 0; bar < host.BarCount(); ++bar) {
            const double value = line.At(bar).value_or(std::nan(""));
            unsigned char bytes[sizeof value];
            std::memcpy(bytes, &value, sizeof value);
            for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
        }
    return hash;
}

struct Outcome {
    bool ok = true;
    std::uint64_t hash = 0;
};

Outcome Run(const char* mode, const std::vector<HostBar>& bars, bool live) {
    const auto started = std::chrono::steady_clock::now();
    HostRecord host;
    const auto count = static_cast<std::int32_t>(bars.size());
    if (live)
        for (const HostBar& bar : bars) FeedTick(&Execute, bar, Tick::NewBar, host);
    else
        Feed(&Execute, bars, host);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const CVQBaseData& record = host.Record();
    Outcome outcome;
    outcome.hash = PlotHash(host);

    const Memory memory = SeriesMemory(record, count);
    std::printf("%s: %d bars, %.1f s (not a benchmark)\n", mode, count, seconds);
    std::printf("  series memory: %.1f MB for %.1f MB of values (x%.3f), largest list growth x%.3f\n",
                memory.bytes / 1e6, 7.0 * 8 * count / 1e6, memory.ratio, memory.worstGrowth);
    if (record.SeriesStore.size() != 7 || memory.worstGrowth > 2.0) {
        std::printf("  FAIL: a list holds more than twice its values, or not seven series\n");
        outcome.ok = false;
    }

    const struct {
        const char* name;
        const char* input;
        const char* sum;
        int length;
    } sums[] = {{"WVAD running sum", "/s_WVAD,4", "/s_WVAD,3/v1", kSumLength},
                {"WVAD Avg running sum", "/s_WVAD,5/f_AverageFC,2", "/s_WVAD,5/f_AverageFC,1/v1", kAvgLength}};
    for (const auto& sum : sums) {
        const Drift drift = MeasureDrift(Series(record, sum.input), Series(record, sum.sum), sum.length);
        std::printf("  %s: largest deviation %.3g at bar %zu, scale %.4g, relative %.3g\n", sum.name,
                    drift.deviation, drift.where, drift.scale, drift.Relative());
        if (!(drift.Relative() <= kDriftLimit)) {
            std::printf("  FAIL: drift beyond %.0e\n", kDriftLimit);
            outcome.ok = false;
        }
    }
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    const std::int32_t count = argc > 1 ? static_cast<std::int32_t>(std::stol(argv[1])) : kDefaultBars;
    const auto bars = LongBars(count);
    const Outcome single = Run("one call", bars, false);
    const Outcome live = Run("live, one call per bar", bars, true);
    const bool same = single.hash == live.hash;
    std::printf("live and single plots %s\n", same ? "identical" : "DIFFER");
    return single.ok && live.ok && same ? 0 : 1;
}
