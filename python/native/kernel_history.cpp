#include "python/native/kernel_history.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace wvad {

namespace {

// Below this many bars a thread costs more than it saves.
constexpr std::int64_t kBarsPerThread = 1 << 16;

// How often the calling thread asks whether to stop, at most.
constexpr std::chrono::milliseconds kInterruptCheck{10};

arrays::BarColumns Slice(const arrays::BarColumns& bars, std::int64_t start) {
    return {bars.open + start, bars.high + start, bars.low + start, bars.close + start, bars.volume + start};
}

}  // namespace

std::optional<std::int32_t> EvaluateGroups(const arrays::BarColumns& bars, std::span<const std::int64_t> bounds,
                                           std::int32_t sumLength, std::int32_t avgLength, double* wvad,
                                           double* wvadAvg, unsigned threads,
                                           const std::function<bool()>& interrupted) {
    const std::size_t groups = bounds.empty() ? 0 : bounds.size() - 1;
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
    const std::int64_t byBars = std::max<std::int64_t>(bars / kBarsPerThread, 1);
    return static_cast<unsigned>(std::min<std::int64_t>({cores, byBars, static_cast<std::int64_t>(groups)}));
}

}  // namespace wvad
