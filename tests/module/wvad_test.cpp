/*
 * Runs the whole indicator through Execute on host records and checks its plot lines, its stored
 * series and the look-back fields. Each bar gives a term from its prices and volume; the windowed
 * sum of the terms divided by 1000 is the WVAD line, and a windowed average of that line is the
 * second plot. The expected lines come from direct window sums, while the indicator keeps running
 * sums in the record. Further tests compare whole outcomes for the same bars delivered in one
 * call, bar by bar, tick by tick or under a key prefix. The last one checks that the host's own
 * bytes are neither changed nor used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "module/host/contract.h"
#include "module/indicator/wvad.h"
#include "testing/bars.h"
#include "tests/support/plot_values.h"

namespace wvad {

namespace {

const std::vector<HostBar> kDaily = DailyBars(3000, 2024);

// The indicator as its definition reads: each bar's term, and direct window
// sums in which bars before bar 0 count as bar 0.
struct Oracle {
    std::vector<double> wvad, avg;
};

double Term(const HostBar& b) {
    // A range below 1e-7 gives 0, which also keeps a flat bar from dividing by zero.
    return b.High - b.Low >= 1e-7 ? (b.Close - b.Open) / (b.High - b.Low) * b.Volume : 0.0;
}

std::vector<double> WindowSums(const std::vector<double>& x, int length) {
    std::vector<double> sums;
    for (std::size_t k = 0; k < x.size(); ++k) {
        double sum = 0.0;
        // The index is unsigned, so k - j is taken only when it cannot wrap; otherwise bar 0
        // stands in. For x = 1, 2 and length 3 the sums are 3 and 2 + 1 + 1 = 4.
        for (int j = 0; j < length; ++j) sum += x[k >= static_cast<std::size_t>(j) ? k - j : 0];
        sums.push_back(sum);
    }
    return sums;
}

Oracle Reference(const std::vector<HostBar>& bars, int sumLength, int avgLength) {
    std::vector<double> terms;
    for (const auto& bar : bars) terms.push_back(Term(bar));
    Oracle out;
    for (double s : WindowSums(terms, sumLength)) out.wvad.push_back(s / 1000.0);
    // The average runs over the WVAD values already divided by 1000, so before bar 0 it repeats
    // WVAD's first value, not the first term.
    for (double s : WindowSums(out.wvad, avgLength)) out.avg.push_back(s / avgLength);
    return out;
}

// The largest magnitude on the line sets the tolerance. A tolerance relative to each value would
// shrink to nothing where the line crosses zero, though the drift of a running sum does not.
double Scale(const std::vector<double>& xs) {
    double scale = 0.0;
    for (double x : xs) scale = std::max(scale, std::abs(x));
    return scale;
}

struct Lengths {
    int sum, avg;
};

TEST(WvadIndicator, AgreesWithDirectWindowSumsOverDailyBars) {
    // The pairs cover both ways of summing: with 1 and 1 the update takes over from bar 1, while
    // 5000 and 4000 exceed the 3000 bars, so each bar still adds up its whole window.
    for (const Lengths lengths : {Lengths{24, 6}, Lengths{1, 1}, Lengths{2, 3}, Lengths{50, 20},
                                  Lengths{5000, 4000}}) {
        SCOPED_TRACE(testing::Message() << lengths.sum << "/" << lengths.avg);
        HostRecord host;
        DeliverBars(kDaily, host);
        host.SetParameters({double(lengths.sum), double(lengths.avg)});
        // All bars are delivered beforehand, and this one call works through them from the first
        // to the last.
        ExecuteOnce(&Execute, host);
        const Oracle expected = Reference(kDaily, lengths.sum, lengths.avg);
        const auto wvad = PlotValues(host, kWvad);
        const auto avg = PlotValues(host, kWvadAvg);
        // A running sum over n bars drifts by a few ulps of its scale per step.
        const double wvadTolerance = 1e-9 * Scale(expected.wvad);
        const double avgTolerance = 1e-9 * Scale(expected.avg);
        for (std::size_t k = 0; k < kDaily.size(); ++k) {
            ASSERT_NEAR(wvad[k], expected.wvad[k], wvadTolerance) << "bar " << k;
            ASSERT_NEAR(avg[k], expected.avg[k], avgTolerance) << "bar " << k;
        }
        // The sign is checked apart because -0.0 also compares equal to 0.0.
        for (double zero : PlotValues(host, kZeroLine)) ASSERT_TRUE(zero == 0.0 && !std::signbit(zero));
    }
}

struct TermCase {
    const char* what;
    HostBar bar;
    double term;
};

TEST(WvadIndicator, FirstBarPlotsTheWindowOfItsOwnTerm) {
    // On the first bar the window holds 24 copies of the bar's term. The up bar has the term 0.5 *
    // 3000 = 1500, so WVAD is 24 * 1500 / 1000 = 36. The range of exactly the tolerance starts at
    // price 0, so the subtraction does not round it to just below or above 1e-7.
    const TermCase cases[] = {
        {"up bar", MakeBar(10, 12, 9, 11.5, 3000), (1.5 / 3.0) * 3000},
        {"down bar", MakeBar(11, 11.5, 9.5, 10, 800), (-1.0 / 2.0) * 800},
        {"no volume", MakeBar(10, 12, 9, 11.5, 0), 0.0},
        {"flat bar", MakeBar(10, 10, 10, 10, 5000), 0.0},
        {"range inside the tolerance", MakeBar(10, 10 + 5e-8, 10, 10 + 5e-8, 5000), 0.0},
        {"range of exactly the tolerance", MakeBar(0, 1e-7, 0, 1e-7, 1), 1.0},
        {"close at the open", MakeBar(10, 12, 9, 10, 5000), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HostRecord host;
        FeedTick(&Execute, c.bar, Tick::NewBar, host);
        const double wvad = PlotValues(host, kWvad)[0];
        EXPECT_DOUBLE_EQ(wvad, 24 * c.term / 1000);
        // The average of six copies of one value is that value again.
        EXPECT_DOUBLE_EQ(PlotValues(host, kWvadAvg)[0], wvad);
        EXPECT_EQ(PlotValues(host, kZeroLine)[0], 0.0);
        EXPECT_EQ(host.Record().SeriesStore[0][0], c.term) << "the term is stored undivided";
        // The longer window, 24 bars, decides this: 24 - 1 = 23 bars before bar 0.
        EXPECT_EQ(host.Record().MaxLookback, 23);
        EXPECT_EQ(host.Record().LookbackExceeded, 1);
    }
}

TEST(WvadIndicator, PlotsNamesInOrderOnEveryBar) {
    HostRecord host;
    Feed(&Execute, {kDaily.begin(), kDaily.begin() + 30}, host);
    ASSERT_EQ(host.Plots().size(), 3u);
    EXPECT_EQ(host.Plots()[0].Name(), kWvad);
    EXPECT_EQ(host.Plots()[1].Name(), kWvadAvg);
    EXPECT_EQ(host.Plots()[2].Name(), "\xC1\xE3\xCF\xDF");
    // A line of 30 values after 30 bars means that no bar went without a plot.
    for (const auto& line : host.Plots()) EXPECT_EQ(line.Size(), 30);
}

// The order matters: the place in this array is the slot expected for the key, and slots are given
// out in the order of first binding.
const char* const kSeriesKeys[] = {
    "/v1", "/v2", "/s_WVAD,4", "/s_WVAD,3/v1", "/s_WVAD,6", "/s_WVAD,5/f_AverageFC,2",
    "/s_WVAD,5/f_AverageFC,1/v1",
};

void ExpectSevenSeries(const CVQBaseData& record, const std::string& prefix, std::size_t bars) {
    ASSERT_EQ(record.SeriesIndex.size(), 7u);
    ASSERT_EQ(record.SeriesStore.size(), 7u);
    for (std::int16_t slot = 0; slot < 7; ++slot) {
        const std::string key = prefix + kSeriesKeys[slot];
        ASSERT_EQ(record.SeriesIndex.count(key), 1u) << key;
        EXPECT_EQ(record.SeriesIndex.at(key), slot) << key;
        // A list as long as the bar count shows that the series is bound on every bar and not only
        // in some branch.
        EXPECT_EQ(record.SeriesStore[static_cast<std::size_t>(slot)].size(), bars) << key;
    }
}

TEST(WvadIndicator, KeepsSevenSeriesInSlotsZeroToSix) {
    HostRecord host;
    Feed(&Execute, {kDaily.begin(), kDaily.begin() + 20}, host);
    ExpectSevenSeries(host.Record(), "", 20);
    // Five more bars in separate calls must find the same seven keys again and only make their
    // lists longer.
    for (int i = 20; i < 25; ++i) {
        FeedTick(&Execute, kDaily[static_cast<std::size_t>(i)], Tick::NewBar, host);
    }
    ExpectSevenSeries(host.Record(), "", 25);
}

TEST(WvadIndicator, APrefixStandsBeforeEveryKeyAndChangesNothingElse) {
    HostRecord plain;
    HostRecord prefixed;
    const std::vector<HostBar> bars(kDaily.begin(), kDaily.begin() + 40);
    DeliverBars(bars, plain);
    DeliverBars(bars, prefixed);
    ExecuteOnce(&Execute, plain);
    // WVADBody is called directly here, so the test has to move CurrentBarIndex itself. The
    // lengths 24 and 6 match what the plain host uses with no parameters set.
    CSystemFuncs funcs(&prefixed.Record());
    for (std::int32_t b = 0; b < 40; ++b) {
        prefixed.Record().CurrentBarIndex = b;
        WVADBody(funcs, "/chart,2", 24.0, 6.0);
    }
    ExpectSevenSeries(prefixed.Record(), "/chart,2", 40);
    for (auto name : {kWvad, kWvadAvg, kZeroLine})
        EXPECT_EQ(PlotValues(prefixed, name), PlotValues(plain, name));
}

// Everything the module leaves in the record: plots, series and look-back.
struct Outcome {
    std::vector<std::vector<double>> plots;
    std::map<std::string, std::int16_t> index;
    std::vector<std::vector<double>> store;
    std::int32_t maxLookback, lookbackExceeded, currentBar;

    // Copies everything out of the host, so an outcome taken earlier stays as it was when the same
    // host runs again.
    static Outcome Of(const HostRecord& host) {
        Outcome out{{}, host.Record().SeriesIndex, host.Record().SeriesStore, host.Record().MaxLookback,
                    host.Record().LookbackExceeded, host.Record().CurrentBarIndex};
        for (auto name : {kWvad, kWvadAvg, kZeroLine}) out.plots.push_back(PlotValues(host, name));
        return out;
    }
};

void ExpectIdentical(const Outcome& a, const Outcome& b) {
    ASSERT_EQ(a.plots.size(), b.plots.size());
    // Plots and series are compared to the bit because == would take 0.0 and -0.0 as equal and
    // would never match NaN.
    for (std::size_t i = 0; i < a.plots.size(); ++i) EXPECT_TRUE(SameBits(a.plots[i], b.plots[i])) << "plot " << i;
    EXPECT_EQ(a.index, b.index);
    ASSERT_EQ(a.store.size(), b.store.size());
    for (std::size_t i = 0; i < a.store.size(); ++i) EXPECT_TRUE(SameBits(a.store[i], b.store[i])) << "series " << i;
    EXPECT_EQ(a.maxLookback, b.maxLookback);
    EXPECT_EQ(a.lookbackExceeded, b.lookbackExceeded);
    EXPECT_EQ(a.currentBar, b.currentBar);
}

TEST(WvadIndicator, IncrementalRunsMatchOneRunToTheBit) {
    const std::vector<HostBar> bars(kDaily.begin(), kDaily.begin() + 600);
    // No parameters, so the defaults apply; then whole lengths; then fractional ones, where the
    // two ways of summing round differently.
    for (const std::vector<double>& params : {std::vector<double>{}, std::vector<double>{10.0, 4.0},
                                             std::vector<double>{2.5, 0.3}}) {
        HostRecord once;
        once.SetParameters(params);
        Feed(&Execute, bars, once);
        const Outcome expected = Outcome::Of(once);

        HostRecord perBar;
        perBar.SetParameters(params);
        HostRecord perTick;
        perTick.SetParameters(params);
        for (const auto& bar : bars) {
            FeedTick(&Execute, bar, Tick::NewBar, perBar);
            // The bar opens with no range yet (its term is 0), then forms.
            FeedTick(&Execute, FormingBar(bar, 0, 3), Tick::NewBar, perTick);
            // The third of three ticks is the finished bar. Each bar is thus evaluated four times,
            // and only the last evaluation may leave a trace in plots and series; a sum that built
            // on its own bar's earlier result would differ here.
            for (int tick = 1; tick <= 3; ++tick) FeedTick(&Execute, FormingBar(bar, tick, 3), Tick::SameBar, perTick);
        }
        ExpectIdentical(Outcome::Of(perBar), expected);
        ExpectIdentical(Outcome::Of(perTick), expected);
    }
}

TEST(WvadIndicator, ReevaluatingFromAnEarlierBarWithTheSamePricesChangesNothing) {
    HostRecord host;
    Feed(&Execute, {kDaily.begin(), kDaily.begin() + 100}, host);
    const Outcome expected = Outcome::Of(host);
    // Bar 99 is the last of the hundred, so the call works over a bar whose lists are already
    // full.
    host.Record().CurrentBarIndex = 99;
    ExecuteOnce(&Execute, host);
    ExpectIdentical(Outcome::Of(host), expected);
}

TEST(WvadIndicator, LookbackFieldsAreOnlyRaised) {
    HostRecord host;
    Feed(&Execute, {kDaily.begin(), kDaily.begin() + 50}, host);
    EXPECT_EQ(host.Record().MaxLookback, 23);
    EXPECT_EQ(host.Record().LookbackExceeded, 1);
    // Cleared so that a new write would show. Seen from bar 50, the windows lie wholly inside the
    // data, so the flag has to stay 0 and the old maximum has to stay 23.
    host.Record().LookbackExceeded = 0;
    FeedTick(&Execute, kDaily[50], Tick::NewBar, host);
    EXPECT_EQ(host.Record().MaxLookback, 23);
    EXPECT_EQ(host.Record().LookbackExceeded, 0);
}

// Terms of whole multiples of 125, so every sum and every WVAD value (n / 8)
// is exact and a recovered line can be compared to the bit with one that
// never overflowed.
std::vector<HostBar> OrdinaryBars(int count) {
    std::vector<HostBar> bars;
    // The range is 2 and close minus open is 1, 0 or -1. For i = 3 the term is 1 / 2 * 1000 = 500,
    // which adds exactly 0.5 to WVAD.
    for (int i = 0; i < count; ++i) bars.push_back(MakeBar(10, 12, 10, 11 - (i % 3), 250 * (1 + i % 7)));
    return bars;
}

TEST(WvadIndicator, LinesRecoverOnceHugeVolumesHaveLeftTheWindow) {
    // Two terms of 1e308 overflow the running sums; 24 + 6 bars later the
    // windows hold ordinary bars again, and so must the lines.
    const std::vector<HostBar> ordinary = OrdinaryBars(100);
    std::vector<HostBar> spiked = ordinary;
    // Close minus open equals the range, so the term is the whole volume, 1e308. One such term
    // still fits a double, but two together do not.
    spiked[40] = spiked[41] = MakeBar(10, 12, 10, 12, 1e308);
    // Recovery must not depend on whether the bars come in one call or in many.
    for (bool perBar : {false, true}) {
        SCOPED_TRACE(perBar ? "bar by bar" : "in one call");
        HostRecord plain;
        HostRecord host;
        Feed(&Execute, ordinary, plain);
        if (perBar)
            for (const auto& bar : spiked) FeedTick(&Execute, bar, Tick::NewBar, host);
        else
            Feed(&Execute, spiked, host);
        for (auto name : {kWvad, kWvadAvg}) {
            SCOPED_TRACE(name);
            const auto got = PlotValues(host, name);
            const auto want = PlotValues(plain, name);
            ASSERT_EQ(got.size(), want.size());
            EXPECT_TRUE(std::isinf(got[41])) << got[41];
            // The window of bar 63 runs from bar 40 to bar 63.
            EXPECT_TRUE(std::isinf(got[63])) << "both huge bars are still in the window";
            // WVAD's window is free of both huge bars from bar 65 on, and the average's six values
            // from bar 70 on, so at bar 72 both lines must have recovered.
            const std::vector<double> tail(got.begin() + 72, got.end());
            EXPECT_TRUE(SameBits(tail, {want.begin() + 72, want.end()}));
        }
        // Adding up a window anew must not reach farther back than the first bar did.
        EXPECT_EQ(host.Record().MaxLookback, 23);
    }
}

// The host's bytes: the record's first 40, each source record's first 48,
// other sources and source lists, the bars, and all of each parameter record
// but its value. The module must leave them as they were and not be led by them.
class HostBytesTest : public testing::Test {
protected:
    static void Fill(void* p, std::size_t n, unsigned char seed) {
        auto* bytes = static_cast<unsigned char*>(p);
        // The sum wraps at 256. Two different seeds give bytes that differ at each position, so no
        // filled byte is alike in the two hosts.
        for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(seed + 31 * i);
    }

    static void Prepare(HostRecord& host, unsigned char seed) {
        CVQBaseData& record = host.Record();
        DeliverBars({kDaily.begin(), kDaily.begin() + 60}, host);
        // The first two are the lengths in use. The third is an extra one, and its value is
        // replaced by the seed below.
        host.SetParameters({20.0, 5.0, 77.0});
        for (auto& param : record.Params) {
            Fill(param.HostHead, sizeof param.HostHead, seed);
            Fill(param.HostTail, sizeof param.HostTail, seed);
        }
        record.Params[2].Value = seed;
        // A second source, whose single bar depends on the seed, would change the lines if the
        // module read it in place of the first.
        host.SourceList(0).emplace_back();
        host.SourceList(0).back().Bars.push_back(EncodeBar(MakeBar(seed, seed, 0, 0, seed)));
        host.AddSourceList();
        host.SourceList(1).emplace_back();
        // Filled only after the extra source is in place, so that its head is covered too.
        for (auto& source : host.SourceList(0)) Fill(source.HostHead, sizeof source.HostHead, seed);
        // The first bytes keep the hooks pointer; fill what follows it.
        Fill(record.HostArea + sizeof(void*), sizeof record.HostArea - sizeof(void*), seed);
    }

    // Gathers the host's bytes in a fixed order. It is meant for comparing one host with itself
    // before and after a run, since the bytes of two hosts differ by their seeds.
    struct Snapshot {
        std::vector<unsigned char> bytes;
        static Snapshot Of(HostRecord& host) {
            Snapshot s;
            auto add = [&](const void* p, std::size_t n) {
                const auto* b = static_cast<const unsigned char*>(p);
                s.bytes.insert(s.bytes.end(), b, b + n);
            };
            add(host.Record().HostArea, sizeof host.Record().HostArea);
            for (const auto& param : host.Record().Params) {
                add(param.HostHead, sizeof param.HostHead);
                add(param.HostTail, sizeof param.HostTail);
            }
            // Of the parameter values only the extra one is taken in.
            add(&host.Record().Params[2].Value, sizeof(double));
            for (std::size_t list = 0; list < 2; ++list)
                for (const auto& source : host.SourceList(list)) {
                    add(source.HostHead, sizeof source.HostHead);
                    // The raw bytes of the bar records, so a change in any part of a bar would
                    // show.
                    add(source.Bars.data(), source.Bars.size() * sizeof(CBarRecord));
                }
            return s;
        }
    };
};

TEST_F(HostBytesTest, AreNeitherWrittenNorRead) {
    HostRecord a;
    HostRecord b;
    Prepare(a, 0x11);
    Prepare(b, 0xA7);
    const Snapshot before = Snapshot::Of(a);
    ExecuteOnce(&Execute, a);
    ExecuteOnce(&Execute, b);
    // The same bytes before and after the run show that nothing was written.
    EXPECT_EQ(Snapshot::Of(a).bytes, before.bytes);
    const Outcome outcomeA = Outcome::Of(a);
    // The two hosts share prices and lengths but not the filled bytes, so the same outcome shows
    // that those bytes had no influence.
    ExpectIdentical(outcomeA, Outcome::Of(b));
    // The length 20 gives 20 - 1 = 19. With the default lengths it would be 23.
    EXPECT_EQ(outcomeA.maxLookback, 19) << "the parameters took effect";
}

}  // namespace

}  // namespace wvad
