// Every allocation of one Execute call failing in turn: the failure reaches
// the host as std::bad_alloc with the record sound and nothing leaked, and a
// second call finishes the run as if nothing had happened.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>

#include "tests/support/alloc_fault.h"
#include "testing/bars.h"
#include "tests/support/plot_values.h"
#include "testing/record_check.h"

namespace wvad {

namespace {

const std::vector<HostBar> kBars = DailyBars(60, 11);

// How the record stands before the call under test, and what changes for it.
struct Scenario {
    const char* name;
    std::function<void(HostRecord&)> before;  // the earlier, undisturbed history
    std::function<void(HostRecord&)> change;  // bars the host adds before the call
};

const Scenario kScenarios[] = {
    {"first call on an empty store",
     [](HostRecord&) {},
     [](HostRecord& host) { DeliverBars({kBars.begin(), kBars.begin() + 30}, host); }},
    {"later call that rewrites the forming bar and appends bars",
     [](HostRecord& host) {
         Feed(&Execute, {kBars.begin(), kBars.begin() + 30}, host);
     },
     [](HostRecord& host) {
         host.RewriteLastBar(kBars[45]);
         DeliverBars({kBars.begin() + 30, kBars.begin() + 60}, host);
     }},
};

std::unique_ptr<HostRecord> Prepared(const Scenario& scenario) {
    auto host = std::make_unique<HostRecord>();
    scenario.before(*host);
    scenario.change(*host);
    return host;
}

std::map<std::string, std::vector<double>> SeriesByKey(const CVQBaseData& record) {
    std::map<std::string, std::vector<double>> series;
    for (const auto& [key, slot] : record.SeriesIndex)
        series[key] = record.SeriesStore[static_cast<std::size_t>(slot)];
    return series;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b, std::size_t count) {
    return a.size() >= count && b.size() >= count &&
           std::memcmp(a.data(), b.data(), count * sizeof(double)) == 0;
}

// Runs the call under test with allocation `failing` (counted from 0) made to
// fail; true when one did fail and took the call down with it.
bool FailingCall(HostRecord& host, std::int64_t failing) {
    const alloc_fault::Scope fault(failing);
    try {
        ExecuteOnce(&Execute, host);
    } catch (const std::bad_alloc&) {
        return true;
    }
    EXPECT_FALSE(alloc_fault::Fired()) << "a failed allocation was swallowed";
    return false;
}

TEST(AllocationFailure, EachAllocationOfACallFailingInTurnLeavesASoundRecord) {
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        const auto reference = Prepared(scenario);
        const std::int32_t start = reference->Record().CurrentBarIndex;
        ExecuteOnce(&Execute, *reference);
        const auto referenceSeries = SeriesByKey(reference->Record());

        std::int64_t failing = 0;
        for (;; ++failing) {
            SCOPED_TRACE(testing::Message() << "allocation " << failing << " fails");
            {
                // Alone, so that nothing of the test's own stays allocated in between.
                const std::int64_t live = alloc_fault::LiveBlocks();
                auto host = Prepared(scenario);
                FailingCall(*host, failing);
                host.reset();
                ASSERT_EQ(alloc_fault::LiveBlocks(), live) << "blocks leaked";
            }
            auto host = Prepared(scenario);
            if (!FailingCall(*host, failing)) break;

            const CVQBaseData& record = host->Record();
            const std::int32_t failedBar = record.CurrentBarIndex;
            ASSERT_GE(failedBar, start);
            ASSERT_LT(failedBar, reference->BarCount());
            ASSERT_EQ(RecordFault(record, failedBar), "");
            for (const auto& [key, values] : SeriesByKey(record)) {
                ASSERT_TRUE(referenceSeries.count(key)) << key;
                EXPECT_EQ(record.SeriesIndex.at(key), reference->Record().SeriesIndex.at(key)) << key;
                EXPECT_TRUE(SameBits(values, referenceSeries.at(key), static_cast<std::size_t>(failedBar)))
                    << key << ": a bar before the failed one changed";
            }

            ExecuteOnce(&Execute, *host);
            ASSERT_EQ(RecordFault(record, reference->BarCount()), "");
            EXPECT_EQ(SeriesByKey(record), referenceSeries);
            for (auto name : {kWvad, kWvadAvg, kZeroLine}) {
                const auto expected = PlotValues(*reference, name);
                EXPECT_TRUE(SameBits(PlotValues(*host, name), expected, expected.size())) << name;
            }
        }
        EXPECT_GT(failing, 0);
        std::printf("[ figures  ] %s: %lld allocations failed in turn\n", scenario.name,
                    static_cast<long long>(failing));
    }
}

}  // namespace

}  // namespace wvad
