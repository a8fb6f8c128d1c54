/*
 * Checks the accessors that take a stream index and a bars-ago offset, called through a
 * CSysFuncBase reference to a CSystemFuncs over one host record. Each test sets CurrentBarIndex,
 * makes the call, then looks at both the answer and the record. The current bar has to come back
 * as it was even when the call throws, the data index stays as the call set it, and a reach before
 * bar 0 raises the look-back fields.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "module/host/contract.h"
#include "testing/bars.h"
#include "platform/record/host_record.h"

namespace wvad {

namespace {

// Bar i of source d has High 100 * d + i, so each answer names its bar.
class OffsetAccessorTest : public testing::Test {
protected:
    OffsetAccessorTest() {
        for (int d = 0; d < 3; ++d) {
            // Source list 0 already holds one source, so only streams 1 and 2 are added. Volume is
            // 1000 + i in each stream, so it names the bar but not the stream.
            if (d > 0) host.SourceList(0).emplace_back();
            for (int i = 0; i < 10; ++i) {
                const double high = 100.0 * d + i;
                host.SourceList(0).back().Bars.push_back(
                    EncodeBar(MakeBar(high - 0.5, high, high - 1.0, high - 0.25, 1000.0 + i)));
            }
        }
    }

    CVQBaseData& record() { return host.Record(); }
    HostRecord host;
    CSystemFuncs funcs{&host.Record()};
    CSysFuncBase& f = funcs;
};

TEST_F(OffsetAccessorTest, ZeroBarsAgoServesTheCurrentBarOfTheGivenStream) {
    record().CurrentBarIndex = 4;
    EXPECT_EQ(f.High(0, 0), 4.0);
    EXPECT_EQ(f.Low(0, 0), 3.0);
    EXPECT_EQ(f.Open(0, 0), 3.5);
    EXPECT_EQ(f.Close(0, 0), 3.75);
    EXPECT_EQ(f.Vol(0, 0), 1004.0);
    EXPECT_EQ(f.CurrentBar(0, 0), 4);
    EXPECT_EQ(f.High(2, 0), 204.0);
    EXPECT_EQ(record().DataIndex, 2) << "the data index is left as the last call set it";
    // The call without arguments reads the stream the last call left selected, here stream 2.
    EXPECT_EQ(funcs.High(), 204.0);
    EXPECT_EQ(record().CurrentBarIndex, 4);
    EXPECT_EQ(record().MaxLookback, 0);
    EXPECT_EQ(record().LookbackExceeded, 0);
}

TEST_F(OffsetAccessorTest, ShiftsBackAndPutsTheBarBack) {
    record().CurrentBarIndex = 6;
    EXPECT_EQ(f.High(0, 2), 4.0);
    EXPECT_EQ(f.High(0, 6), 0.0);
    EXPECT_EQ(f.CurrentBar(0, 6), 0);
    // Bar 6 + 3 is bar 9, the last of the ten.
    EXPECT_EQ(f.High(0, -3), 9.0) << "a negative offset looks ahead, unclamped";
    EXPECT_EQ(record().CurrentBarIndex, 6);
    EXPECT_EQ(record().MaxLookback, 0) << "reaching bar 0 exactly is no excess";
    EXPECT_EQ(record().LookbackExceeded, 0);
}

TEST_F(OffsetAccessorTest, ReachBeforeTheFirstBarIsServedFromBarZeroAndRecorded) {
    record().CurrentBarIndex = 2;
    EXPECT_EQ(f.High(0, 5), 0.0);
    // Five bars back from bar 2 is three bars too far.
    EXPECT_EQ(record().MaxLookback, 3);
    EXPECT_EQ(record().LookbackExceeded, 1);
    EXPECT_EQ(record().CurrentBarIndex, 2);

    // The flag is cleared so that another write would show. Four bars back from bar 2 is an excess
    // of 2, below the 3 on record.
    record().LookbackExceeded = 0;
    EXPECT_EQ(f.Low(0, 4), -1.0);
    EXPECT_EQ(f.Close(0, 5), -0.25) << "an excess equal to MaxLookback writes nothing";
    EXPECT_EQ(record().MaxLookback, 3);
    EXPECT_EQ(record().LookbackExceeded, 0);

    record().CurrentBarIndex = 0;
    // From bar 0 the excess is the whole offset, the largest value the 32-bit field can hold.
    EXPECT_EQ(f.Vol(0, std::numeric_limits<std::int32_t>::max()), 1000.0);
    EXPECT_EQ(record().MaxLookback, std::numeric_limits<std::int32_t>::max());
}

TEST_F(OffsetAccessorTest, PlotGoesToTheShiftedBarWithItsArgumentsUnchanged) {
    record().CurrentBarIndex = 3;
    // One bar back from bar 3 is bar 2. The next call plots on bar 3 itself, and both values must
    // stand on the same line.
    EXPECT_EQ(f.PlotNumeric(0, 1, "line", 1.25, 0.0, -1, 0), 1.25);
    EXPECT_EQ(f.PlotNumeric(0, 0, "line", 2.5, 0.0, -1, 0), 2.5);
    const PlotLine* line = host.FindPlot("line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->At(2), 1.25);
    EXPECT_EQ(line->At(3), 2.5);
    EXPECT_EQ(record().CurrentBarIndex, 3);
}

TEST_F(OffsetAccessorTest, HostErrorPassesAndTheBarIsStillPutBack) {
    record().CurrentBarIndex = 5;
    EXPECT_THROW(f.High(7, 0), std::out_of_range);
    EXPECT_THROW(f.High(0, -20), std::out_of_range);
    // The lowest offset has no 32-bit negation, so wrapped arithmetic could land on a wrong bar
    // instead of raising the error.
    EXPECT_THROW(f.High(0, std::numeric_limits<std::int32_t>::min()), std::out_of_range);
    EXPECT_EQ(record().CurrentBarIndex, 5);
    EXPECT_EQ(record().MaxLookback, 0);
}

TEST(OffsetAccessorDowncast, OnAnotherObjectRaisesBadCast) {
    // Shares the base class but is no CSystemFuncs, so the downcast inside each call has to fail.
    struct NotTheHost : CSysFuncBase {};
    NotTheHost other;
    CSysFuncBase& f = other;
    EXPECT_THROW(f.High(0, 0), std::bad_cast);
    EXPECT_THROW(f.SumFC("/p", CSeriesVar{}, 3.0), std::bad_cast);
}

}  // namespace

}  // namespace wvad
