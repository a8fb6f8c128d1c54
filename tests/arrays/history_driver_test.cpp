// The history driver: the same doubles as one call of the kernel however the
// drive is shared out, every bar read once, stopping when asked, and what
// it refuses.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "arrays/history_driver.h"
#include "arrays/threads/thread_workers.h"
#include "arrays/wvad_arrays.h"
#include "testing/bars.h"

namespace wvad {

namespace {

namespace kernel = wvad::arrays;

// One vector a field, because the kernel takes its bars as five separate columns. View() hands out
// pointers into these vectors, so a view holds only while this object lives and no vector grows.
struct Columns {
    std::vector<double> open, high, low, close, volume;
    kernel::BarColumns View() const { return {open.data(), high.data(), low.data(), close.data(), volume.data()}; }
    std::int64_t Count() const { return static_cast<std::int64_t>(open.size()); }
};

// Minute bars with a NaN, an infinity and a flat bar among them, where a
// moved sum must be summed afresh.
Columns Bars(std::size_t count) {
    Columns c;
    for (const HostBar& bar : MinuteBars(count)) {
        c.open.push_back(bar.Open);
        c.high.push_back(bar.High);
        c.low.push_back(bar.Low);
        c.close.push_back(bar.Close);
        c.volume.push_back(bar.Volume);
    }
    // The places follow from the count. 5000 bars put the NaN on bar 1666, the infinity on 2500
    // and the flat bar on 2507; 10 bars put them on 3, 5 and 9, the last bar. The count must be at
    // least 1, since `count - 1` would wrap at zero.
    c.close[count / 3] = std::numeric_limits<double>::quiet_NaN();
    c.volume[count / 2] = std::numeric_limits<double>::infinity();
    const std::size_t flat = std::min(count - 1, count / 2 + 7);  // within a short history too
    c.high[flat] = c.low[flat];
    return c;
}

// Compares bit patterns, so 0.0 against -0.0 is a difference, which == would pass; two NaNs match
// whatever their payloads. A failure stops at the first differing bar and leaves only this
// function, so the caller still checks its next column.
void ExpectSameBits(const std::vector<double>& got, const std::vector<double>& expected, const char* what) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        if (std::bit_cast<std::uint64_t>(got[i]) != std::bit_cast<std::uint64_t>(expected[i]) &&
            !(std::isnan(got[i]) && std::isnan(expected[i])))
            FAIL() << what << " differs at bar " << i << ": " << got[i] << " against " << expected[i];
}

TEST(HistoryDriver, StagedOverWorkersGivesTheOneCallsDoubles) {
    const Columns bars = Bars(5000);
    const std::int64_t count = bars.Count();
    struct Case {
        unsigned threads;
        std::int64_t chunk;  // 7: more chunks than the terms may run ahead of the line
        std::int32_t sum, avg;
        bool termsApart;
        // How many leading terms the array already holds when the drive begins. It has a meaning
        // only together with termsApart.
        std::int64_t termsKnown;
    };
    // Lengths of 500 and 900 reach back over many chunks of 64 or 7 bars, so the sums must carry
    // on across chunk ends. Chunks of 7 cut the 5000 bars into 715. With 4999 terms known, one
    // bar's term is left to work out.
    for (const Case c : {Case{1, 7, 24, 6, false, 0}, Case{3, 7, 24, 6, false, 0}, Case{4, 64, 500, 3, false, 0},
                         Case{2, 64, 3, 900, false, 0}, Case{3, 100, 24, 6, true, 0}, Case{1, 64, 13, 5, true, 1234},
                         Case{4, 7, 900, 900, true, 4999}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, chunks of " << c.chunk << ", lengths " << c.sum
                                        << " and " << c.avg << (c.termsApart ? ", terms apart" : ""));
        std::vector<double> wvad(count), avg(count), oneWvad(count), oneAvg(count), terms(count);
        const std::int32_t lookback =
            kernel::EvaluateHistory(bars.View(), count, c.sum, c.avg, oneWvad.data(), oneAvg.data());
        // Fills just the known terms. The rest of the array stays zero, so a drive that took them
        // for known would end in other doubles than the one call.
        kernel::EvaluateTerms(bars.View(), 0, c.termsKnown, terms.data());
        kernel::Workers workers = kernel::ThreadWorkers(c.threads);
        workers.chunkBars = c.chunk;
        const kernel::HistoryOutputs out{wvad.data(), avg.data(), c.termsApart ? terms.data() : nullptr, c.termsKnown};
        EXPECT_EQ(kernel::DriveHistory({bars.View()}, count, c.sum, c.avg, out, workers), lookback);
        ExpectSameBits(wvad, oneWvad, "WVAD");
        ExpectSameBits(avg, oneAvg, "WVAD Avg");
    }
}

// Each bar's row noted as the driver reads it.
struct ReadRows {
    // Sized once here, because a vector of atomics cannot grow: its elements can be neither copied
    // nor moved. Each count starts at zero.
    explicit ReadRows(std::int64_t count) : times(static_cast<std::size_t>(count)) {}
    std::vector<std::atomic<int>> times;
    // A static function with the object passed as `self`, since the hook is a plain function
    // pointer. With `rows` the bars read are those it names; without, they are the run from
    // `first`. Several workers may call it at once, hence the atomic counts.
    static void Note(void* self, const kernel::BarColumns&, std::int64_t first, std::int64_t count,
                     const std::int64_t* rows) {
        auto& read = *static_cast<ReadRows*>(self);
        for (std::int64_t i = 0; i < count; ++i) ++read.times[static_cast<std::size_t>(rows ? rows[i] : first + i)];
    }
    void ExpectEachOnce() const {
        for (std::size_t row = 0; row < times.size(); ++row) ASSERT_EQ(times[row].load(), 1) << "row " << row;
    }
};

TEST(HistoryDriver, ReadsEveryBarOnceStagedGroupedAndGathered) {
    const Columns bars = Bars(3000);
    const std::int64_t count = bars.Count();
    kernel::Workers workers = kernel::ThreadWorkers(3);
    workers.chunkBars = 50;
    std::vector<double> wvad(count), avg(count);
    {
        ReadRows read(count);
        ASSERT_GE(kernel::DriveHistory({bars.View()}, count, 24, 6, {wvad.data(), avg.data()}, workers,
                                       {nullptr, &ReadRows::Note, &read}),
                  0);
        read.ExpectEachOnce();
    }
    // Each neighbouring pair bounds one group, so these six make five groups, of 1, 699, 1, 1299
    // and 1000 bars: single bars next to groups far longer than a 50-bar chunk.
    const std::vector<std::int64_t> bounds{0, 1, 700, 701, 2000, 3000};
    std::vector<std::int64_t> order(static_cast<std::size_t>(count));
    // A permutation of the rows: 0, 7, 14 and on to 2996 at i = 428, then 3 at i = 429. As no row
    // comes twice, a count of one a row is still the right answer when gathered.
    for (std::int64_t i = 0; i < count; ++i) order[i] = (i * 7) % count;  // 7 and 3000 share no factor
    std::vector<double> scratch(kernel::GroupScratchBytes(bounds.data(), 5, workers.count) / sizeof(double));
    const std::int64_t* const inPlace = nullptr;
    // The first pass gives no row order, so the groups are read where they lie; the second gathers
    // them through `order`. A fresh ReadRows each time keeps the counts apart.
    for (const std::int64_t* rows : {inPlace, static_cast<const std::int64_t*>(order.data())}) {
        ReadRows read(count);
        ASSERT_GE(kernel::DriveGroups(bars.View(), bounds.data(), 5, 24, 6, wvad.data(), avg.data(), workers,
                                      {nullptr, &ReadRows::Note, &read}, rows, scratch.data()),
                  0);
        read.ExpectEachOnce();
    }
}

// Threads whose workers but the calling one wait until it has been asked
// whether to stop: otherwise they might finish a short drive first.
struct Asked {
    // Taken when the object is built, so it must be built on the thread that then calls the
    // driver.
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> times = 0;
    bool elsewhere = false;
    kernel::Workers threads = kernel::ThreadWorkers(3);
    void (*job)(void*, unsigned) = nullptr;
    void* context = nullptr;

    // Says stop on the third question only. Counting goes on after that, so a driver that asked
    // again once told would leave `times` above 3 and fail the test.
    static bool Third(void* self) {
        auto& asked = *static_cast<Asked*>(self);
        asked.elsewhere |= std::this_thread::get_id() != asked.caller;
        return ++asked.times == 3;
    }
    // The real workers with `run` wrapped. `self` now points at this object, which must therefore
    // stay in place until the drive returns.
    kernel::Workers Workers() {
        kernel::Workers gated = threads;
        gated.self = this;
        gated.chunkBars = 16;
        gated.run = [](void* self, unsigned count, void (*job)(void*, unsigned), void* context) {
            auto& asked = *static_cast<Asked*>(self);
            // Kept before the threads start, since Gated reads both on each of them. The inner
            // call passes the real workers' own `self`, not this object, which their `run` would
            // not know.
            asked.job = job;
            asked.context = context;
            asked.threads.run(asked.threads.self, count, &Gated, self);
        };
        return gated;
    }
    // Worker 0 must not wait: it is the one that asks, and the others spin until `times` leaves
    // zero. If it held back too, no question would come and the drive would hang.
    static void Gated(void* self, unsigned worker) {
        auto& asked = *static_cast<Asked*>(self);
        while (worker > 0 && asked.times.load() == 0) std::this_thread::yield();
        asked.job(asked.context, worker);
    }
};

TEST(HistoryDriver, StopsWhenTheCallingThreadIsTold) {
    const Columns bars = Bars(4000);
    const std::int64_t count = bars.Count();
    std::vector<double> wvad(count), avg(count);
    std::vector<std::int64_t> bounds;
    // Bounds 0, 40, up to 4000: 101 of them for 100 groups. The last bound is the bar count only
    // because 40 divides it.
    for (std::int64_t first = 0; first <= count; first += 40) bounds.push_back(first);
    Asked staged;
    EXPECT_EQ(kernel::DriveHistory({bars.View()}, count, 24, 6, {wvad.data(), avg.data()}, staged.Workers(),
                                   {&Asked::Third, nullptr, &staged}),
              kernel::kStopped);
    Asked grouped;
    EXPECT_EQ(kernel::DriveGroups(bars.View(), bounds.data(), static_cast<std::int64_t>(bounds.size() - 1), 24, 6,
                                  wvad.data(), avg.data(), grouped.Workers(), {&Asked::Third, nullptr, &grouped}),
              kernel::kStopped);
    for (const Asked* asked : {&staged, &grouped}) {
        EXPECT_EQ(asked->times.load(), 3);
        EXPECT_FALSE(asked->elsewhere) << "asked on a worker's thread";
    }
}

TEST(HistoryDriver, RefusesWhatItCannotDriveWritingNothing) {
    const Columns bars = Bars(10);
    // Filled with 7.0 so that any write by a refused call shows in the loop at the end.
    std::vector<double> wvad(10, 7.0), avg(10, 7.0);
    const std::int64_t bounds[] = {0, 4, 10};
    const std::int64_t order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // One fault a call: a sum length of zero, then an average length one past the largest, then a
    // row order without the scratch to gather into.
    EXPECT_EQ(kernel::DriveHistory({bars.View()}, 10, 0, 6, {wvad.data(), avg.data()}), kernel::kRefused);
    EXPECT_EQ(kernel::DriveHistory({bars.View()}, 10, 24, kernel::kMaxLength + 1, {wvad.data(), avg.data()}),
              kernel::kRefused);
    EXPECT_EQ(kernel::DriveGroups(bars.View(), bounds, 2, 24, 6, wvad.data(), avg.data(), {}, {}, order, nullptr),
              kernel::kRefused);
    const kernel::TickSource noTicks{10, [](void*, std::int64_t) { return std::int32_t{0}; },
                                     [](void*, std::int64_t, std::int32_t) { return kernel::Bar{}; }, nullptr};
    // The size comes in bytes; the division rounds down, and the extra double covers any
    // remainder.
    std::vector<double> state(kernel::StreamStateBytes(24, 6) / sizeof(double) + 1);
    std::int64_t updates = 0;
    kernel::Stream unstarted;
    // This source gives a tick for each bar, so the stream that was never started is what gets
    // refused. Below it is the other way round: a started stream, and a source whose bars have no
    // ticks.
    const kernel::TickSource oneTick{10, [](void*, std::int64_t) { return std::int32_t{1}; },
                                     [](void*, std::int64_t, std::int32_t) { return kernel::Bar{}; }, nullptr};
    EXPECT_EQ(kernel::DriveTicks(oneTick, unstarted, wvad.data(), avg.data(), updates), kernel::kRefused);
    kernel::Stream started;
    ASSERT_TRUE(started.Start(24, 6, state.data()));
    EXPECT_EQ(kernel::DriveTicks(noTicks, started, wvad.data(), avg.data(), updates), kernel::kRefused);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(wvad[i], 7.0);
        EXPECT_EQ(avg[i], 7.0);
    }
}

}  // namespace

}  // namespace wvad
