#include "python/native/kernel_history.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace wvad {

namespace {

// Below this many bars a thread costs more than it saves.
constexpr std::int64_t kBarsPerThread = 1 << 16;

// How often the calling thread asks whether to stop, at most.
constexpr std::chrono::milliseconds kInterruptCheck{10};

// One long history: its terms computed a chunk at a time on up to this many
// threads, ahead of the sums, which the calling thread runs chunk after chunk.
constexpr unsigned kMostTermThreads = 4;
constexpr std::int64_t kTermChunk = 1 << 15;
// From this many bars a single history is staged over threads.
constexpr std::int64_t kStagedBars = 1 << 17;

arrays::BarColumns Slice(const arrays::BarColumns& bars, std::int64_t start) {
    return {bars.open + start, bars.high + start, bars.low + start, bars.close + start, bars.volume + start};
}

// Any thread takes the next chunk whose terms nobody has started; the
// calling thread runs the sums of the chunks in order, computing terms
// itself while the chunk it needs is not ready yet. Each term is the
// kernel's, however the bars are split, so the values are EvaluateHistory's.
std::optional<std::int32_t> EvaluateStaged(const arrays::BarColumns& bars, std::int64_t count,
                                           std::int32_t sumLength, std::int32_t avgLength, double* wvad,
                                           double* wvadAvg, unsigned threads,
                                           const std::function<bool()>& interrupted) {
    const std::int64_t chunks = (count + kTermChunk - 1) / kTermChunk;
    const std::unique_ptr<double[]> terms(new double[static_cast<std::size_t>(count)]);
    const std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[static_cast<std::size_t>(chunks)]);
    for (std::int64_t c = 0; c < chunks; ++c) ready[c].store(false, std::memory_order_relaxed);
    std::atomic<std::int64_t> next{0};
    std::atomic<bool> stopped{false};
    // False when no chunk is left to start.
    const auto computeNext = [&] {
        const std::int64_t c = next++;
        if (c >= chunks) return false;
        const std::int64_t first = c * kTermChunk;
        arrays::EvaluateTerms(bars, first, std::min(kTermChunk, count - first), terms.get() + first);
        ready[c].store(true, std::memory_order_release);
        return true;
    };
    std::vector<std::jthread> workers;
    const unsigned extra = std::min<std::int64_t>(std::max(threads, 1u), chunks) - 1;
    workers.reserve(extra);
    for (unsigned i = 0; i < extra; ++i)
        workers.emplace_back([&] {
            while (!stopped.load(std::memory_order_relaxed) && computeNext()) {
            }
        });

    using Clock = std::chrono::steady_clock;
    auto asked = Clock::now();
    arrays::RunningSums sums;
    for (std::int64_t c = 0; c < chunks; ++c) {
        while (!ready[c].load(std::memory_order_acquire))
            if (!computeNext()) std::this_thread::yield();
        const std::int64_t first = c * kTermChunk;
        arrays::EvaluateSums(terms.get(), first, std::min(kTermChunk, count - first), sumLength, avgLength, sums,
                             wvad, wvadAvg);
        if (interrupted && Clock::now() - asked >= kInterruptCheck) {
            if (interrupted()) {
                stopped = true;
                break;
            }
            asked = Clock::now();
        }
    }
    workers.clear();  // joins
    if (stopped) return std::nullopt;
    return arrays::MaxLookback(count, sumLength, avgLength);
}

}  // namespace

std::optional<std::int32_t> EvaluateGroups(const arrays::BarColumns& bars, std::span<const std::int64_t> bounds,
                                           std::int32_t sumLength, std::int32_t avgLength, double* wvad,
                                           double* wvadAvg, unsigned threads,
                                           const std::function<bool()>& interrupted) {
    const std::size_t groups = bounds.empty() ? 0 : bounds.size() - 1;
    if (groups == 1 && bounds[1] - bounds[0] >= kStagedBars && threads > 1)
        return EvaluateStaged(Slice(bars, bounds[0]), bounds[1] - bounds[0], sumLength, avgLength,
                              wvad + bounds[0], wvadAvg + bounds[0], threads, interrupted);
    std::atomic<std::size_t> next{0};
    std::atomic<std::int32_t> lookback{0};
    std::atomic<bool> stopped{false};
    // Each worker takes the next group not yet taken, so long and short
    // groups even out.
    auto work = [&](bool asks) {
        using Clock = std::chrono::steady_clock;
        auto asked = Clock::now();
        std::int32_t most = 0;
        for (std::size_t g = next++; g < groups && !stopped.load(std::memory_order_relaxed); g = next++) {
            const std::int64_t start = bounds[g];
            const std::int32_t got = arrays::EvaluateHistory(Slice(bars, start), bounds[g + 1] - start, sumLength,
                                                             avgLength, wvad + start, wvadAvg + start);
            most = std::max(most, got);
            if (asks && Clock::now() - asked >= kInterruptCheck) {
                if (interrupted()) stopped = true;
                asked = Clock::now();
            }
        }
        std::int32_t seen = lookback.load();
        while (seen < most && !lookback.compare_exchange_weak(seen, most)) {
        }
    };
    std::vector<std::jthread> workers;
    const unsigned extra = std::min<std::size_t>(std::max(threads, 1u), std::max<std::size_t>(groups, 1)) - 1;
    workers.reserve(extra);
    for (unsigned i = 0; i < extra; ++i) workers.emplace_back(work, false);
    work(static_cast<bool>(interrupted));
    workers.clear();  // joins
    if (stopped) return std::nullopt;
    return lookback.load();
}

unsigned ThreadsFor(std::int64_t bars, std::size_t groups) {
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    if (groups == 1)
        return bars >= kStagedBars ? std::min(cores, kMostTermThreads) : 1;
    const std::int64_t byBars = std::max<std::int64_t>(bars / kBarsPerThread, 1);
    return static_cast<unsigned>(std::min<std::int64_t>({cores, byBars, static_cast<std::int64_t>(groups)}));
}

}  // namespace wvad
