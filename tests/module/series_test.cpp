/*
 * Checks how a CSeriesVar is tied to a per-bar list in the host record, then read and written.
 * BindSeries looks the key up in SeriesIndex, adds a list to SeriesStore if the key is new, and
 * makes the list reach the current bar; SeriesValue and SetSeriesValue then work on that list
 * through the handle's slot and owner. The carry flag decides what the binding writes at the
 * current bar: the latest stored value for a variable, or the value passed in for an argument.
 */
#include <gtest/gtest.h>

#include <set>

#include "module/runtime/series.h"
#include "module/runtime/values.h"
#include "tests/support/alloc_fault.h"
#include "testing/bars.h"
#include "platform/record/host_record.h"

namespace wvad {

namespace {

class SeriesTest : public testing::Test {
protected:
    SeriesTest() {
        for (int i = 0; i < 40; ++i) host.AppendBar(MakeBar(1, 2, 1, 2, 10));
    }

    CSeriesVar Bind(const std::string& key, double initial, bool carry, std::int32_t bar) {
        // Must come before the binding, which sizes the list and picks the element to write by the
        // current bar.
        record().CurrentBarIndex = bar;
        CSeriesVar var;
        BindSeries(var, initial, key, &record(), carry);
        return var;
    }

    std::vector<double>& List(const CSeriesVar& var) {
        // An unbound handle has a negative slot, which becomes a huge index here, so at() throws
        // instead of reading outside the store.
        return record().SeriesStore.at(static_cast<std::size_t>(var.slot));
    }

    CVQBaseData& record() { return host.Record(); }
    HostRecord host;
};

TEST(MakeKeyTest, AppendsTheSuffixWithoutSeparator) {
    EXPECT_EQ(MakeKey("", "/v1"), "/v1");
    EXPECT_EQ(MakeKey("/s_WVAD,5", "/f_AverageFC,1"), "/s_WVAD,5/f_AverageFC,1");
}

TEST_F(SeriesTest, NewKeyGetsTheNextSlotAndAListUpToTheCurrentBar) {
    // Takes slot 0, so that the next key can show that slots follow the order of first binding.
    Bind("/other", 0.0, true, 0);
    const CSeriesVar var = Bind("/v1", 2.5, true, 5);
    EXPECT_EQ(var.slot, 1);
    EXPECT_EQ(var.owner, &record());
    EXPECT_EQ(List(var), std::vector<double>(6, 2.5));
    EXPECT_GE(List(var).capacity(), 40u) << "room for the whole bar count";
    for (int n = 0; n <= 5; ++n) EXPECT_EQ(SeriesValue(var, n), 2.5);
    EXPECT_EQ(record().SeriesIndex.at("/v1"), 1);
}

TEST_F(SeriesTest, CarriedVariableStartsFromTheLatestStoredValue) {
    CSeriesVar var = Bind("/v1", 0.0, true, 0);
    SetSeriesValue(var, 7.0);
    var = Bind("/v1", 0.0, true, 1);  // the list holds exactly one value
    EXPECT_EQ(var.value, 7.0);
    // The binding itself wrote the carried 7.0 at bar 1, before any assignment there.
    EXPECT_EQ(List(var), (std::vector<double>{7.0, 7.0}));
}

TEST_F(SeriesTest, RebindingAnEarlierBarKeepsTheLengthAndCarriesTheLastValue) {
    CSeriesVar var = Bind("/v1", 0.0, true, 0);
    for (int bar = 1; bar <= 4; ++bar) {
        var = Bind("/v1", 0.0, true, bar);
        SetSeriesValue(var, bar * 10.0);
    }
    // The latest value is the 40 at the end of the list, so it replaces the 20 at bar 2. The
    // variable now holds neither bar 1's value nor its own old one; code that evaluates a bar
    // again has to assign it afresh.
    var = Bind("/v1", 0.0, true, 2);
    EXPECT_EQ(List(var), (std::vector<double>{0, 10, 40, 30, 40}));

    CSeriesVar argument = Bind("/arg", 1.0, false, 4);
    // An argument takes the value passed in, and only the element of the bound bar changes.
    argument = Bind("/arg", 5.0, false, 2);
    EXPECT_EQ(List(argument), (std::vector<double>{1, 1, 5, 1, 1}));
}

TEST_F(SeriesTest, SkippedBarsAreFilledWithTheBindingsValue) {
    CSeriesVar var = Bind("/v1", 0.0, true, 0);
    SetSeriesValue(var, 3.0);
    var = Bind("/v1", 0.0, true, 3);
    EXPECT_EQ(List(var), (std::vector<double>{3, 3, 3, 3}));

    Bind("/arg", 1.0, false, 0);
    // Bars 1 and 2 were never bound and take the 9.0 of bar 3, while bar 0 keeps its 1.0.
    const CSeriesVar argument = Bind("/arg", 9.0, false, 3);
    EXPECT_EQ(List(argument), (std::vector<double>{1, 9, 9, 9}));
}

TEST_F(SeriesTest, CarryOnAnEmptyListKeepsTheInitialValue) {
    // The entry is made by hand: a known key whose list is empty has no latest value to carry.
    record().SeriesIndex.emplace("/empty", 0);
    record().SeriesStore.emplace_back();
    const CSeriesVar var = Bind("/empty", 4.0, true, 2);
    EXPECT_EQ(var.value, 4.0);
    EXPECT_EQ(List(var), std::vector<double>(3, 4.0));
}

TEST_F(SeriesTest, ReadsBeforeTheFirstBarGiveBarZeroAndRaiseMaxLookbackOnly) {
    record().CurrentBarIndex = 0;
    CSeriesVar var = Bind("/v1", 0.0, true, 0);
    SetSeriesValue(var, 11.0);
    // Bar 0 holds 11 and bars 1 to 4 hold their own number, so the value read tells which bar was
    // served.
    for (int bar = 1; bar <= 4; ++bar) SetSeriesValue(var = Bind("/v1", 0.0, true, bar), bar);

    EXPECT_EQ(SeriesValue(var, 0), 4.0);
    EXPECT_EQ(SeriesValue(var, 4), 11.0);
    EXPECT_EQ(record().MaxLookback, 0);
    EXPECT_EQ(record().LookbackExceeded, 0);

    // Seven bars back from bar 4 is three bars before bar 0.
    EXPECT_EQ(SeriesValue(var, 7), 11.0);
    EXPECT_EQ(record().MaxLookback, 3);
    EXPECT_EQ(record().LookbackExceeded, 1);

    record().LookbackExceeded = 0;
    // An excess of 2, then one of 3: neither is above the 3 on record.
    EXPECT_EQ(SeriesValue(var, 6), 11.0);
    EXPECT_EQ(SeriesValue(var, 7), 11.0);
    EXPECT_EQ(record().MaxLookback, 3);
    EXPECT_EQ(record().LookbackExceeded, 0) << "a reach within MaxLookback records nothing";

    // A series read does not look ahead, while the price accessors do for a negative offset.
    EXPECT_EQ(SeriesValue(var, -1), INVALID_VALUE);
    EXPECT_EQ(SeriesValue(var, std::numeric_limits<std::int32_t>::max()), 11.0);
    EXPECT_EQ(record().MaxLookback, std::numeric_limits<std::int32_t>::max() - 4);
}

TEST_F(SeriesTest, UnboundHandlesReadInvalidAndWriteOnlyThemselves) {
    CSeriesVar nullOwner;
    // With no owner there is no list behind the handle, so an assignment can only change its own
    // value field.
    BindSeries(nullOwner, 1.5, "/v1", nullptr, true);
    EXPECT_EQ(nullOwner.slot, -1);
    EXPECT_EQ(SeriesValue(nullOwner, 0), INVALID_VALUE);
    EXPECT_EQ(SetSeriesValue(nullOwner, 2.5), 2.5);
    EXPECT_EQ(nullOwner.value, 2.5);

    CSeriesVar emptyKey = Bind("", 1.0, true, 3);
    EXPECT_EQ(emptyKey.slot, -1);
    EXPECT_EQ(emptyKey.owner, &record());
    EXPECT_EQ(SeriesValue(emptyKey, 0), INVALID_VALUE);
    SetSeriesValue(emptyKey, 5.0);

    // A negative slot placed in the index by hand. The binding takes it over as it stands and adds
    // no list.
    record().SeriesIndex.emplace("/disabled", -3);
    CSeriesVar disabled = Bind("/disabled", 1.0, true, 3);
    EXPECT_EQ(disabled.slot, -3);
    EXPECT_EQ(SeriesValue(disabled, 0), INVALID_VALUE);
    SetSeriesValue(disabled, 5.0);

    // None of the three bindings added a list, and the index holds only the entry made by hand.
    EXPECT_TRUE(record().SeriesStore.empty());
    EXPECT_EQ(record().SeriesIndex.size(), 1u);
}

TEST_F(SeriesTest, AssignmentThroughOneCopyIsSeenThroughAnother) {
    CSeriesVar var = Bind("/v1", 0.0, true, 2);
    // Both handles name the same slot and owner, so they share one list. The value field belongs
    // to each handle and does not follow the other's assignment.
    CSeriesVar copy = var;
    SetSeriesValue(var, 8.0);
    EXPECT_EQ(SeriesValue(copy, 0), 8.0);
    EXPECT_EQ(copy.value, 0.0);
}

TEST_F(SeriesTest, NegativeCurrentBarIsTreatedAsBarZero) {
    CSeriesVar var = Bind("/v1", 1.0, true, -4);
    // Bar -4 counts as bar 0, so the list has one element and reads and writes have a place to go.
    EXPECT_EQ(List(var).size(), 1u);
    SetSeriesValue(var, 6.0);
    EXPECT_EQ(SeriesValue(var, 0), 6.0);
    EXPECT_EQ(List(var), std::vector<double>{6.0});
}

TEST_F(SeriesTest, A32769thSeriesIsRefusedAndChangesNothing) {
    // Slots are 16-bit, so 32767 is the last one. Filling the store with lists that have no key
    // reaches the limit without binding 32768 names.
    record().SeriesStore.resize(kMaxSeries);
    CSeriesVar var;
    record().CurrentBarIndex = 0;
    EXPECT_THROW(BindSeries(var, 0.0, "/one too many", &record(), true), std::length_error);
    EXPECT_TRUE(record().SeriesIndex.empty());
    EXPECT_EQ(record().SeriesStore.size(), kMaxSeries);
}

// Whatever allocation fails, the key and its list are added together or not
// at all, so every slot in the index still names a list of its own.
TEST_F(SeriesTest, FailedAllocationLeavesNoHalfAddedSeries) {
    for (int i = 0; i < 7; ++i) Bind("/existing" + std::to_string(i), 0.0, true, 3);
    // A long key makes copying the key allocate too, so that step can fail as well.
    const std::string key = "/a key too long for the short-string buffer";
    // Each round lets one more allocation succeed than the round before, so the failure moves
    // through every allocation of the binding until none is left to fail.
    for (std::int64_t successes = 0;; ++successes) {
        CSeriesVar var;
        record().CurrentBarIndex = 9;
        bool failed = false;
        {
            // The scope ends before the checks, whose own set inserts also allocate.
            alloc_fault::Scope fault(successes);
            try {
                BindSeries(var, 1.0, key, &record(), true);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        const auto& index = record().SeriesIndex;
        const auto& store = record().SeriesStore;
        std::set<std::int16_t> slots;
        for (const auto& [name, slot] : index) {
            EXPECT_LT(static_cast<std::size_t>(slot), store.size()) << name;
            EXPECT_TRUE(slots.insert(slot).second) << name;
        }
        if (!failed) {
            // Shows that at least one round really failed, so the checks for a failed binding did
            // run.
            EXPECT_GT(successes, 0);
            EXPECT_EQ(var.slot, 7);
            EXPECT_EQ(store.size(), 8u);
            break;
        }
        // Back at seven of each, the next round again starts with the key absent.
        EXPECT_EQ(index.size(), 7u);
        EXPECT_EQ(store.size(), 7u);
    }
}

}  // namespace

}  // namespace wvad
