// The indicator's description held against the module itself: the plots a
// record shows, the defaults it takes and the look-back it leaves.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "module/host/description.h"
#include "platform/feed/feed.h"
#include "platform/record/host_record.h"
#include "testing/bars.h"
#include "tests/support/plot_values.h"

namespace wvad {

namespace {

using indicator::kOutputs;
using indicator::kParameters;

// One fixed input for every record below, so the plots of two records can differ only through
// their parameters.
const std::vector<HostBar> kBars = DailyBars(200, 7);

// The parameters go in before the bars because Feed already runs Execute. Each caller passes a
// fresh record, so one run's bars and series never reach another's.
void Evaluate(HostRecord& host, const std::vector<double>& parameters) {
    host.SetParameters(parameters);
    Feed(Execute, kBars, host);
}

TEST(Description, NamesThePlotsInTheOrderTheModulePlotsThem) {
    HostRecord host;
    Evaluate(host, {});
    // Fatal on a mismatch, since the loop below indexes the record's plots by positions in
    // kOutputs and would read past a shorter list.
    ASSERT_EQ(host.Plots().size(), kOutputs.size());
    for (std::size_t k = 0; k < kOutputs.size(); ++k) EXPECT_EQ(host.Plots()[k].Name(), kOutputs[k].PlotName);
    for (double value : PlotValues(host, indicator::OutputOf(indicator::Role::ZeroLine).PlotName))
        EXPECT_EQ(value, 0.0);
}

TEST(Description, EveryRoleHasItsOneOutput) {
    for (const auto role : {indicator::Role::Line, indicator::Role::Average, indicator::Role::ZeroLine}) {
        int found = 0;
        // The comparison adds 0 or 1. Counting also catches a role described twice, which a lookup
        // by role need not reveal.
        for (const auto& output : kOutputs) found += output.Plays == role;
        EXPECT_EQ(found, 1);
        EXPECT_EQ(indicator::OutputOf(role).Plays, role);
    }
}

// No parameters, or one, leave the module on the described defaults.
TEST(Description, DefaultsAreTheModulesOwn) {
    HostRecord none, given, one, oneGiven;
    Evaluate(none, {});
    Evaluate(given, {kParameters[indicator::kSumLength].Default, kParameters[indicator::kAvgLength].Default});
    // The braces make one parameter of value 10, the sum length, not a list of ten zeros.
    Evaluate(one, {10});
    Evaluate(oneGiven, {10, kParameters[indicator::kAvgLength].Default});
    for (const auto& output : kOutputs) {
        EXPECT_TRUE(SameBits(PlotValues(none, output.PlotName), PlotValues(given, output.PlotName)));
        EXPECT_TRUE(SameBits(PlotValues(one, output.PlotName), PlotValues(oneGiven, output.PlotName)));
    }
    // Without this, a module that ignored its parameters would pass the comparisons above.
    EXPECT_FALSE(SameBits(PlotValues(none, kOutputs[0].PlotName), PlotValues(one, kOutputs[0].PlotName)));
}

// The described look-back is the record's MaxLookback, whole lengths or not.
TEST(Description, LookbackIsWhatTheRecordShows) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Lengths {
        double sum, avg;
    };
    // Fractions on both sides of a half, lengths below one, a negative, NaN in either place, and
    // 500, which is more than the 200 bars fed.
    for (const Lengths lengths : {Lengths{24, 6}, Lengths{1, 1}, Lengths{6, 24}, Lengths{2.5, 3.4},
                                  Lengths{2.4, 3.6}, Lengths{0.7, 1}, Lengths{0.3, 0.2}, Lengths{-3, 5},
                                  Lengths{nan, 4}, Lengths{7, nan}, Lengths{500, 2}}) {
        SCOPED_TRACE(testing::Message() << lengths.sum << "/" << lengths.avg);
        HostRecord host;
        Evaluate(host, {lengths.sum, lengths.avg});
        // LookbackOf gets the raw lengths, so it must treat fractions and NaN just as the module
        // does. It is told no bar count, so the look-back for 500 may not depend on how many bars
        // arrived.
        EXPECT_EQ(host.Record().MaxLookback, indicator::LookbackOf(lengths.sum, lengths.avg));
    }
}

}  // namespace

}  // namespace wvad
