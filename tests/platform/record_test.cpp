/*
 * Checks the record that the host fills and the module's code works on. Bars enter through
 * AppendBar and RewriteLastBar; CSystemFuncs, built on the same record, reads prices from the bar
 * that CurrentBarIndex names and plots values to it, so the tests move that index by hand. The
 * host then hands the plots back as PlotLines, one per name. Two tests drive a PlotLine alone, one
 * of them while allocations fail.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "module/host/contract.h"
#include "module/runtime/record.h"
#include "tests/support/alloc_fault.h"
#include "testing/bars.h"
#include "platform/record/host_record.h"

namespace wvad {

namespace {

// Ten bars of 56 bytes span the 560 checked below. A source without bars counts 0 in both of its
// states: before the first bar, and after a clear, when the two pointers are equal but may be
// non-null.
TEST(RecordBarCount, CountsFiftySixByteRecordsOfTheFirstSource) {
    HostRecord host;
    EXPECT_EQ(RecordBarCount(host.Record()), 0) << "begin and end both null";
    for (int i = 0; i < 10; ++i) host.AppendBar(MakeBar(1, 2, 1, 2, 3));
    const auto& bars = host.SourceList(0)[0].Bars;
    EXPECT_EQ(reinterpret_cast<const char*>(bars.data() + bars.size()) -
                  reinterpret_cast<const char*>(bars.data()), 560);
    EXPECT_EQ(RecordBarCount(host.Record()), 10);
    // The list is fetched anew from here on, because a second source may move the elements that
    // bars refers into.
    host.SourceList(0).emplace_back();
    host.SourceList(0).back().Bars.resize(3);
    EXPECT_EQ(RecordBarCount(host.Record()), 10) << "only the first source counts";
    host.SourceList(0).front().Bars.clear();
    EXPECT_EQ(RecordBarCount(host.Record()), 0) << "begin equal to end";
}

TEST(HostRecordPlots, KeepOneValuePerNameAndBarTheLatestWinning) {
    HostRecord host;
    host.AppendBar(MakeBar(1, 2, 1, 2, 3));
    host.AppendBar(MakeBar(1, 2, 1, 2, 3));
    CSystemFuncs funcs(&host.Record());
    host.Record().CurrentBarIndex = 1;
    funcs.PlotNumeric("a", 1.0, 0.0, -1, 0);
    funcs.PlotNumeric("b", 2.0, 0.0, -1, 0);
    funcs.PlotNumeric("a", 3.0, 0.0, -1, 0);
    funcs.BarCheckout();
    ASSERT_EQ(host.Plots().size(), 2u);
    EXPECT_EQ(host.FindPlot("a")->At(1), 3.0);
    EXPECT_EQ(host.FindPlot("b")->At(1), 2.0);
    EXPECT_FALSE(host.FindPlot("a")->At(0).has_value());
    EXPECT_EQ(host.FindPlot("c"), nullptr);
    EXPECT_EQ(host.Checkouts(), 1);
}

// A plot whose storage cannot grow fails whole: the line stays as long as its
// plotted marks, so neither a read nor the next plot goes past them.
TEST(HostRecordPlots, AFailedPlotLeavesTheLineAsItWas) {
    // Each round lets one more allocation through before the failure, until bar 64 goes in without
    // bad_alloc and ends the loop. So each allocation the growth needs gets its turn to fail.
    for (std::int64_t successes = 0;; ++successes) {
        PlotLine line("a");
        for (std::int32_t bar = 0; bar < 64; ++bar) line.Set(bar, bar);
        bool failed = false;
        {
            alloc_fault::Scope fault(successes);
            try {
                line.Set(64, 64.0);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        if (!failed) break;
        EXPECT_EQ(line.Size(), 64);
        EXPECT_FALSE(line.At(64).has_value());
        line.Set(64, 64.0);
        EXPECT_EQ(line.At(64), 64.0);
        EXPECT_EQ(line.At(63), 63.0);
    }
}

// Bars never plotted, inside the line or past its end, come out as the
// filler; the plotted ones as they were plotted, bit for bit.
TEST(HostRecordPlots, CopyToFillsTheBarsWithoutValues) {
    PlotLine line("a");
    // -0.0 compares equal to 0.0, so only signbit can tell that the sign survived the copy.
    line.Set(1, -0.0);
    line.Set(3, 2.5);
    double out[6] = {7, 7, 7, 7, 7, 7};
    line.CopyTo(out, 6, -1.0);
    EXPECT_EQ(out[0], -1.0);
    EXPECT_TRUE(std::signbit(out[1]));
    EXPECT_EQ(out[2], -1.0);
    EXPECT_EQ(out[3], 2.5);
    EXPECT_EQ(out[4], -1.0);
    EXPECT_EQ(out[5], -1.0);
    double two[2] = {7, 7};
    line.CopyTo(two, 2, -1.0);
    EXPECT_EQ(two[0], -1.0);
    EXPECT_TRUE(std::signbit(two[1]));
}

TEST(HostRecordBars, ServeTheNamedBarOrRaise) {
    HostRecord host;
    host.AppendBar(MakeBar(1, 4, 0.5, 2, 300, 1700000000));
    host.RewriteLastBar(MakeBar(1, 5, 0.5, 3, 400, 1700000000));
    CSystemFuncs funcs(&host.Record());
    EXPECT_EQ(funcs.GetBaseData(), &host.Record());
    EXPECT_EQ(funcs.High(), 5.0);
    EXPECT_EQ(funcs.Vol(), 400.0);
    EXPECT_EQ(host.Bar(0).Time, 1700000000);
    // With one bar, index 0 is the only one served; one past it and -1 both raise.
    host.Record().CurrentBarIndex = 1;
    EXPECT_THROW(funcs.Close(), std::out_of_range);
    host.Record().CurrentBarIndex = -1;
    EXPECT_THROW(funcs.Open(), std::out_of_range);
    HostRecord empty;
    EXPECT_THROW(empty.RewriteLastBar(HostBar{}), std::out_of_range);
}

}  // namespace

}  // namespace wvad
