#include "python/native/kernel_history.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <limits>
#include <vector>

#include "python/native/bar_rules.h"

namespace wvad {

namespace {

// The smallest row breaking a bar rule, noted from any thread.
class FaultyRows {
public:
    // Not asked for: nothing checked (a benchmark's yardstick).
    explicit FaultyRows(bool asked) : asked_(asked) {}
    bool Asked() const { return asked_; }
    void Note(std::int64_t row) {
        std::int64_t seen = first_.load(std::memory_order_relaxed);
        while (row < seen && !first_.compare_exchange_weak(seen, row)) {
        }
    }
    // Bars [0, count) of `bars`, rows start + i.
    void Check(const arrays::BarColumns& bars, std::int64_t start, std::int64_t count) {
        if (!asked_) return;
        const std::int64_t at = FirstFaultyBar(bars.high + start, bars.low + start, bars.volume + start, count);
        if (at != kNoFaultyBar) Note(start + at);
    }
    std::int64_t First() const {
        const std::int64_t first = first_.load();
        return first == kNone ? kNoFaultyBar : first;
    }

private:
    static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    std::atomic<std::int64_t> first_{kNone};
    const bool asked_;
};

// Below this many bars a thread costs more than it saves.
constexpr std::int64_t kBarsPerThread = 1 << 16;

// How often the calling thread asks whether to stop, at most.
constexpr std::chrono::milliseconds kInterruptCheck{10};

// One long history: its terms computed a chunk at a time, the line and the
// average each on a thread of their own, on up to this many threads.
constexpr unsigned kMostTermThreads = 4;
constexpr std::int64_t kTermChunk = 1 << 15;
constexpr std::int64_t kPageDoubles = 4096 / sizeof(double);
// From this many bars a single history is staged over threads.
constexpr std::int64_t kStagedBars = 1 << 17;

arrays::BarColumns Slice(const arrays::BarColumns& bars, std::int64_t start) {
    return {bars.open + start, bars.high + start, bars.low + start, bars.close + start, bars.volume + start};
}

// A pipeline over chunks of bars: any thread takes the next chunk whose
// terms nobody has started; one worker runs the WVAD line chunk after chunk,
// and the calling thread the average behind it (and asks about Ctrl-C).
// Either, waiting for the stage before it, computes terms meanwhile. Each
// stage is the kernel's own, so the values are EvaluateHistory's.
//
// The terms are written where the average goes: the average overwrites a
// bar's term only once the line has read it for the last time, as the term
// leaving the window sumLength bars later. No memory beyond the outputs.
std::optional<std::int32_t> EvaluateStaged(const arrays::BarColumns& bars, std::int64_t count,
                                           std::int32_t sumLength, std::int32_t avgLength, double* wvad,
                                           double* wvadAvg, unsigned threads,
                                           const std::function<bool()>& interrupted, FaultyRows& faulty) {
    const std::int64_t chunks = (count + kTermChunk - 1) / kTermChunk;
    const auto sizeOf = [&](std::int64_t chunk) { return std::min(kTermChunk, count - chunk * kTermChunk); };
    double* const terms = wvadAvg;
    const std::unique_ptr<std::atomic<bool>[]> termsReady(new std::atomic<bool>[static_cast<std::size_t>(chunks)]);
    for (std::int64_t c = 0; c < chunks; ++c) termsReady[c].store(false, std::memory_order_relaxed);
    std::atomic<std::int64_t> nextTerms{0};
    std::atomic<std::int64_t> linedBars{0};  // bars whose line is written, from bar 0
    std::atomic<bool> stopped{false};
    // False when no chunk is left to start.
    const auto computeTerms = [&] {
        const std::int64_t c = nextTerms++;
        if (c >= chunks) return false;
        const std::int64_t first = c * kTermChunk;
        arrays::EvaluateTerms(bars, first, sizeOf(c), terms + first);
        // The bar rules checked while the chunk's prices are still in cache.
        faulty.Check(bars, first, sizeOf(c));
        // The line's pages touched here, not on the line's thread: a fresh
        // output's first touch is a page fault, and the line is the one
        // stage that cannot be shared.
        for (std::int64_t i = first; i < first + sizeOf(c); i += kPageDoubles) wvad[i] = 0.0;
        termsReady[c].store(true, std::memory_order_release);
        return true;
    };
    const auto lines = [&] {
        double sum = 0.0;
        for (std::int64_t c = 0; c < chunks && !stopped.load(std::memory_order_relaxed); ++c) {
            while (!termsReady[c].load(std::memory_order_acquire)) {
                if (stopped.load(std::memory_order_relaxed)) return;
                if (!computeTerms()) std::this_thread::yield();
            }
            arrays::EvaluateWvad(terms, c * kTermChunk, sizeOf(c), sumLength, sum, wvad);
            linedBars.store(c * kTermChunk + sizeOf(c), std::memory_order_release);
        }
    };
    std::vector<std::jthread> workers;
    workers.reserve(std::max(threads, 2u) - 1);
    workers.emplace_back(lines);
    for (unsigned i = 2; i < threads; ++i)
        workers.emplace_back([&] {
            while (!stopped.load(std::memory_order_relaxed) && computeTerms()) {
            }
        });

    using Clock = std::chrono::steady_clock;
    auto asked = Clock::now();
    // Asked while waiting too: a long window keeps the average waiting for
    // the whole line.
    const auto askedToStop = [&] {
        if (!interrupted || Clock::now() - asked < kInterruptCheck) return false;
        asked = Clock::now();
        if (!interrupted()) return false;
        stopped = true;
        return true;
    };
    double avgSum = 0.0;
    for (std::int64_t c = 0; c < chunks && !stopped; ++c) {
        // This chunk's line, and the line of every bar that reads one of its
        // terms as the one leaving.
        const std::int64_t end = c * kTermChunk + sizeOf(c);
        const std::int64_t needed = std::min(count, end + sumLength);
        while (linedBars.load(std::memory_order_acquire) < needed && !askedToStop())
            if (!computeTerms()) std::this_thread::yield();
        if (stopped) break;
        arrays::EvaluateWvadAvg(wvad, c * kTermChunk, sizeOf(c), avgLength, avgSum, wvadAvg);
        askedToStop();
    }
    workers.clear();  // joins
    if (stopped) return std::nullopt;
    return arrays::MaxLookback(count, sumLength, avgLength);
}

// One group's rows gathered from anywhere in the columns into a thread's
// own buffers, evaluated there and written back to the rows they came from:
// the same doubles as the group's rows side by side, and on the group's
// thread, where numpy would gather every column and scatter every line on
// the calling thread alone.
class GatheredGroup {
public:
    std::int32_t Evaluate(const arrays::BarColumns& bars, const std::int64_t* rows, std::int64_t size,
                          std::int32_t sumLength, std::int32_t avgLength, double* wvad, double* wvadAvg,
                          FaultyRows& faulty) {
        const auto n = static_cast<std::size_t>(size);
        for (std::vector<double>* column : {&open_, &high_, &low_, &close_, &volume_, &wvad_, &wvadAvg_})
            if (column->size() < n) column->resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t row = rows[i];
            open_[i] = bars.open[row];
            high_[i] = bars.high[row];
            low_[i] = bars.low[row];
            close_[i] = bars.close[row];
            volume_[i] = bars.volume[row];
        }
        const arrays::BarColumns own{open_.data(), high_.data(), low_.data(), close_.data(), volume_.data()};
        // The group's rows are in time order, not row order: each faulty one noted.
        if (faulty.Asked() && FirstFaultyBar(own.high, own.low, own.volume, size) != kNoFaultyBar)
            for (std::size_t i = 0; i < n; ++i)
                if (IsFaultyBar(own.high[i], own.low[i], own.volume[i])) faulty.Note(rows[i]);
        const std::int32_t lookback =
            arrays::EvaluateHistory(own, size, sumLength, avgLength, wvad_.data(), wvadAvg_.data());
        for (std::size_t i = 0; i < n; ++i) {
            wvad[rows[i]] = wvad_[i];
            wvadAvg[rows[i]] = wvadAvg_[i];
        }
        return lookback;
    }

private:
    std::vector<double> open_, high_, low_, close_, volume_, wvad_, wvadAvg_;
};

}  // namespace

std::optional<std::int32_t> EvaluateGroups(const arrays::BarColumns& bars, std::span<const std::int64_t> bounds,
                                           std::int32_t sumLength, std::int32_t avgLength, double* wvad,
                                           double* wvadAvg, unsigned threads,
                                           const std::function<bool()>& interrupted, const std::int64_t* order,
                                           std::int64_t* firstFaulty) {
    FaultyRows faulty(firstFaulty != nullptr);
    const auto noteFaulty = [&] {
        if (firstFaulty) *firstFaulty = faulty.First();
    };
    const std::size_t groups = bounds.empty() ? 0 : bounds.size() - 1;
    if (order == nullptr && groups == 1 && bounds[1] - bounds[0] >= kStagedBars && threads > 1) {
        // bounds[0] is 0: the history's bars are the rows.
        const auto lookback = EvaluateStaged(bars, bounds[1], sumLength, avgLength, wvad, wvadAvg, threads,
                                             interrupted, faulty);
        noteFaulty();
        return lookback;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<std::int32_t> lookback{0};
    std::atomic<bool> stopped{false};
    // Each worker takes the next group not yet taken, so long and short
    // groups even out.
    auto work = [&](bool asks) {
        using Clock = std::chrono::steady_clock;
        auto asked = Clock::now();
        std::int32_t most = 0;
        GatheredGroup gathered;
        for (std::size_t g = next++; g < groups && !stopped.load(std::memory_order_relaxed); g = next++) {
            const std::int64_t start = bounds[g];
            const std::int64_t size = bounds[g + 1] - start;
            std::int32_t got;
            if (order == nullptr) {
                faulty.Check(bars, start, size);
                got = arrays::EvaluateHistory(Slice(bars, start), size, sumLength, avgLength, wvad + start,
                                              wvadAvg + start);
            } else {
                got = gathered.Evaluate(bars, order + start, size, sumLength, avgLength, wvad, wvadAvg, faulty);
            }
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
    noteFaulty();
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
