// The module's cost per bar over a whole history, per live tick and per new
// bar, against a plain loop over arrays and against recomputing on each tick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/bench_module.h"
#include "bench/heap_meter.h"
#include "bench/reference.h"
#include "platform/feed/feed.h"
#include "testing/bars.h"

using namespace wvad;

namespace {

constexpr std::int64_t kHistory[] = {1'000, 10'000, 100'000, 1'000'000};

void Histories(benchmark::internal::Benchmark* b) {
    for (const std::int64_t n : kHistory) b->Arg(n);
}

std::size_t SeriesBytes(const CVQBaseData& record) {
    std::size_t bytes = 0;
    for (const auto& list : record.SeriesStore) bytes += list.capacity() * sizeof(double);
    return bytes;
}

// A fresh record of N bars evaluated in one call; the record is made and
// dropped outside the timing. Reports the seven series' bytes per bar and the
// heap's peak above the unevaluated record, per bar.
void BM_FullHistory(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const ExecuteFunction execute = ModuleExecute();
    BenchBars(n);
    std::size_t seriesBytes = 0;
    std::size_t peakAdded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto host = FreshRecord(n);
        const std::size_t before = heap_meter::LiveBytes();
        heap_meter::ResetPeak();
        state.ResumeTiming();
        ExecuteOnce(execute, *host);
        state.PauseTiming();
        peakAdded = heap_meter::PeakBytes() - before;
        seriesBytes = SeriesBytes(host->Record());
        host.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    state.counters["series_bytes_per_bar"] = static_cast<double>(seriesBytes) / static_cast<double>(n);
    state.counters["peak_bytes_per_bar"] = static_cast<double>(peakAdded) / static_cast<double>(n);
}
BENCHMARK(BM_FullHistory)->Apply(Histories)->Unit(benchmark::kMillisecond);

// The same full history on the bars that wvad_make_bars writes without a
// seed, so that the program `wvad` over that file can be set against it.
void BM_FullHistoryOfFile(benchmark::State& state) {
    const ExecuteFunction execute = ModuleExecute();
    const std::vector<HostBar> bars = MinuteBars(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<HostRecord>();
        DeliverBars(bars, *host);
        state.ResumeTiming();
        ExecuteOnce(execute, *host);
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FullHistoryOfFile)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The forming bar's close changes and the module evaluates that bar again.
void BM_LiveTick(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const ExecuteFunction execute = ModuleExecute();
    auto host = FreshRecord(n);
    ExecuteOnce(execute, *host);
    HostBar forming = host->Bar(host->BarCount() - 1);
    const double close = forming.Close;
    std::int64_t tick = 0;
    for (auto _ : state) {
        forming.Close = close + 0.01 * static_cast<double>(tick++ % 7);
        FeedTick(execute, forming, Tick::SameBar, *host);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiveTick)->Apply(Histories);

// A bar arrives: the module evaluates the last bar again and the new one. The
// record's lists grow as they would on the platform.
void BM_NewBar(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const ExecuteFunction execute = ModuleExecute();
    auto host = FreshRecord(n);
    ExecuteOnce(execute, *host);
    HostBar next = host->Bar(host->BarCount() - 1);
    for (auto _ : state) {
        next.Time += 86400;
        FeedTick(execute, next, Tick::NewBar, *host);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewBar)->Apply(Histories);

// The first L bars with SumLength L: every one of them is a warm-up bar,
// whose sum runs over the whole window.
void BM_WarmUp(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    const ExecuteFunction execute = ModuleExecute();
    BenchBars(length);
    for (auto _ : state) {
        state.PauseTiming();
        auto host = FreshRecord(length);
        host->SetParameters({static_cast<double>(length), 6.0});
        state.ResumeTiming();
        ExecuteOnce(execute, *host);
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(length));
}
BENCHMARK(BM_WarmUp)->Arg(24)->Arg(240)->Arg(2'400)->Unit(benchmark::kMicrosecond);

// The limit: the three lines by a plain loop over arrays.
void BM_Reference(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const PriceArrays prices = ToArrays(BenchBars(n));
    WvadLines lines(n);
    for (auto _ : state) {
        ReferenceWvad(prices, 24, 6, lines);
        benchmark::DoNotOptimize(lines.avg.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_Reference)->Apply(Histories);

// What a batch library does on each tick: the forming bar's close changes and
// the whole history is computed again by the plain loop.
void BM_Recompute(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    PriceArrays prices = ToArrays(BenchBars(n));
    WvadLines lines(n);
    const double close = prices.close.back();
    std::int64_t tick = 0;
    for (auto _ : state) {
        prices.close.back() = close + 0.01 * static_cast<double>(tick++ % 7);
        ReferenceWvad(prices, 24, 6, lines);
        benchmark::DoNotOptimize(lines.avg.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Recompute)->Apply(Histories);

}  // namespace

BENCHMARK_MAIN();
