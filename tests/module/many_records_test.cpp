// Many records evaluated live on many threads at once, one call at a time per
// record: the module keeps nothing outside the record, so every record ends
// with the plots of a run on its own, whichever threads served its calls.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "testing/bars.h"
#include "tests/support/plot_values.h"

namespace wvad {

namespace {

constexpr int kRecords = 64;
constexpr int kThreads = 16;
constexpr int kBarsPerRecord = 150;

// One record as the host feeds it: each bar first arrives forming, is
// evaluated, then is rewritten with its final prices and evaluated again.
class LiveRecord {
public:
    explicit LiveRecord(int index)
        : bars_(DailyBars(kBarsPerRecord, 1000 + static_cast<std::uint32_t>(index))) {
        static const std::vector<double> kParams[] = {{}, {10.0, 3.0}, {2.5, 0.3}, {50.0, 20.0}};
        host_.SetParameters(kParams[index % 4]);
    }

    bool Done() const { return step_ == 2 * bars_.size(); }

    // One Execute call; false when the record has had all of its bars.
    bool Step() {
        if (Done()) return false;
        const HostBar& bar = bars_[step_ / 2];
        if (step_ % 2 == 0)
            FeedTick(&Execute, FormingBar(bar, 1, 2), Tick::NewBar, host_);
        else
            FeedTick(&Execute, bar, Tick::SameBar, host_);
        ++step_;
        return true;
    }

    std::vector<double> Plots() const {
        std::vector<double> all;
        for (auto name : {kWvad, kWvadAvg, kZeroLine}) {
            const auto values = PlotValues(host_, name);
            all.insert(all.end(), values.begin(), values.end());
        }
        return all;
    }

    std::mutex& Busy() { return busy_; }

private:
    std::vector<HostBar> bars_;
    HostRecord host_;
    std::size_t step_ = 0;
    std::mutex busy_;  // the host's promise: one call at a time per record
};

TEST(ManyRecords, LiveOnSixteenThreadsGiveTheirLonePlots) {
    std::vector<std::vector<double>> lone;
    for (int i = 0; i < kRecords; ++i) {
        LiveRecord record(i);
        while (record.Step()) {
        }
        lone.push_back(record.Plots());
    }

    std::vector<std::unique_ptr<LiveRecord>> records;
    for (int i = 0; i < kRecords; ++i) records.push_back(std::make_unique<LiveRecord>(i));
    std::atomic<int> unfinished{kRecords};
    std::atomic<unsigned> next{0};
    std::atomic<int> calls{0};
    std::atomic<int> busyThreads{0};
    std::atomic<int> mostBusy{0};

    // Each thread takes whichever record is free next, so a record's calls
    // land on many threads in turn.
    auto serve = [&] {
        while (unfinished.load() > 0) {
            LiveRecord& record = *records[next.fetch_add(1) % kRecords];
            std::unique_lock lock(record.Busy(), std::try_to_lock);
            if (!lock.owns_lock()) continue;
            const int busy = busyThreads.fetch_add(1) + 1;
            for (int seen = mostBusy.load(); busy > seen && !mostBusy.compare_exchange_weak(seen, busy);) {
            }
            if (record.Step()) {
                calls.fetch_add(1);
                if (record.Done()) unfinished.fetch_sub(1);
            }
            busyThreads.fetch_sub(1);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(serve);
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(calls.load(), kRecords * 2 * kBarsPerRecord);
    for (int i = 0; i < kRecords; ++i) {
        const auto plots = records[static_cast<std::size_t>(i)]->Plots();
        EXPECT_TRUE(SameBits(plots, lone[static_cast<std::size_t>(i)])) << "record " << i;
    }
    std::printf("[ figures  ] %d records, %d threads, %d calls, up to %d calls at once\n", kRecords, kThreads,
                calls.load(), mostBusy.load());
}

}  // namespace

}  // namespace wvad
