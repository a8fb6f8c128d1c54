// The kernel against the module on bars that reach the corners of the
// arithmetic: non-finite fields, flat, inverted and nearly flat ranges,
// volumes at the ends of the double range, and sums that overflow and must
// be summed afresh. Each case is ordinary daily bars with a few fields set.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/arrays/against_module.h"
#include "testing/bars.h"

namespace wvad {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

const std::vector<HostBar> kBase = DailyBars(30, 11);

struct Edit {
    std::size_t bar;
    double HostBar::*field;
    double value;
};

struct EdgeCase {
    std::string name;
    std::vector<Edit> edits;
};

// A bar whose every field is given, at `bar`.
std::vector<Edit> WholeBar(std::size_t bar, double open, double high, double low, double close, double volume) {
    return {{bar, &HostBar::Open, open},
            {bar, &HostBar::High, high},
            {bar, &HostBar::Low, low},
            {bar, &HostBar::Close, close},
            {bar, &HostBar::Volume, volume}};
}

std::vector<Edit> Joined(std::vector<Edit> a, const std::vector<Edit>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<EdgeCase> Cases() {
    std::vector<EdgeCase> cases;
    // NaN and either infinity in each field, on the first bar (which the
    // warm-up reads again for every bar before it) and on a later one.
    const std::pair<const char*, double HostBar::*> fields[] = {{"open", &HostBar::Open},
                                                                {"high", &HostBar::High},
                                                                {"low", &HostBar::Low},
                                                                {"close", &HostBar::Close},
                                                                {"volume", &HostBar::Volume}};
    const std::pair<const char*, double> specials[] = {{"NaN", kNaN}, {"+inf", kInf}, {"-inf", -kInf}};
    for (const auto& [fieldName, field] : fields)
        for (const auto& [valueName, value] : specials)
            for (const std::size_t bar : {0u, 12u})
                cases.push_back({std::string(valueName) + " " + fieldName + " on bar " + std::to_string(bar),
                                 {{bar, field, value}}});

    cases.push_back({"flat bar", WholeBar(5, 100, 100, 100, 100, 5000)});
    cases.push_back({"flat bar that moved", WholeBar(5, 99, 100, 100, 101, 5000)});
    cases.push_back({"high below low", WholeBar(5, 9.5, 9, 11, 10.5, 5000)});
    cases.push_back({"range within the tolerance", WholeBar(5, 100, 100 + 5e-8, 100, 100 + 5e-8, 5000)});
    cases.push_back({"range just past the tolerance", WholeBar(5, 100, 100 + 2e-7, 100, 100 + 2e-7, 5000)});
    cases.push_back({"range of exactly the tolerance", WholeBar(5, 0, 1e-7, 0, 1e-7, 5000)});
    cases.push_back({"range of exactly minus the tolerance", WholeBar(5, 1e-7, 0, 1e-7, 0, 5000)});
    cases.push_back({"range of minus half the tolerance", WholeBar(5, 5e-8, 0, 5e-8, 0, 5000)});
    cases.push_back({"volume 1e308", WholeBar(5, 10, 12, 8, 11, 1e308)});
    cases.push_back({"largest volume, share above one", WholeBar(5, 8, 12, 11, 12, std::numeric_limits<double>::max())});
    cases.push_back({"denormal volumes", Joined(WholeBar(5, 10, 12, 8, 11, kTiny), WholeBar(6, 10, 12, 8, 9, 1e-310))});
    cases.push_back({"negative zero terms", Joined(WholeBar(0, 10, 12, 8, 10, -1), WholeBar(1, 10, 12, 8, 10, -7))});
    // Two terms of 1e308 overflow the sum; ordinary bars follow, and the sums
    // are summed afresh until neither value has a part in them.
    cases.push_back({"two 1e308 volumes then ordinary bars",
                     Joined(WholeBar(5, 8, 12, 8, 12, 1e308), WholeBar(6, 8, 12, 8, 12, 1e308))});
    cases.push_back({"1e308 and -1e308 terms", Joined(WholeBar(5, 8, 12, 8, 12, 1e308), WholeBar(6, 12, 12, 8, 8, 1e308))});
    cases.push_back({"two 1e308 volumes on the first bars",
                     Joined(WholeBar(0, 8, 12, 8, 12, 1e308), WholeBar(1, 8, 12, 8, 12, 1e308))});
    return cases;
}

std::vector<HostBar> Edited(const std::vector<Edit>& edits) {
    std::vector<HostBar> bars = kBase;
    for (const Edit& edit : edits) bars[edit.bar].*edit.field = edit.value;
    return bars;
}

// 24 and 6 by default; the last pair is past the 30 bars.
const std::vector<Parameters> kParameters = {{}, {1, 1}, {2, 3}, {3, 2}, {6, 24}, {40, 35}};

TEST(EdgeBars, WholeHistoryAsOneCall) {
    for (const EdgeCase& edge : Cases())
        for (const Parameters& params : kParameters) {
            SCOPED_TRACE(edge.name + " " + testing::PrintToString(params));
            ExpectHistoryAsModule(Edited(edge.edits), params);
        }
}

TEST(EdgeBars, TickByTickAsTheLiveFeed) {
    for (const EdgeCase& edge : Cases())
        for (const Parameters& params : kParameters) {
            SCOPED_TRACE(edge.name + " " + testing::PrintToString(params));
            ExpectLiveAsModule(TickByTick(Edited(edge.edits), 2), params);
        }
}

// The edited bars only while forming: each arrives edited and is rewritten
// to its ordinary prices, so nothing of the edit may remain.
TEST(EdgeBars, EditsOnlyWhileFormingLeaveNoTrace) {
    for (const EdgeCase& edge : Cases()) {
        const std::vector<HostBar> edited = Edited(edge.edits);
        std::vector<LiveStep> steps;
        for (std::size_t bar = 0; bar < kBase.size(); ++bar) {
            steps.push_back({edited[bar], Tick::NewBar});
            steps.push_back({kBase[bar], Tick::SameBar});
        }
        for (const Parameters& params : kParameters) {
            SCOPED_TRACE(edge.name + " " + testing::PrintToString(params));
            ExpectLiveAsModule(steps, params);
        }
    }
}

// A long history evaluates its bars some hundreds at a time: non-finite and
// overflowing bars on either side of those seams, with windows shorter and
// longer than one such block, and an odd count of bars.
TEST(EdgeBars, LongHistoryAcrossTheKernelsBlocks) {
    const std::vector<HostBar> base = DailyBars(2601, 5);
    const std::vector<std::vector<Edit>> edits = {
        {},
        {{511, &HostBar::Close, kNaN}, {1024, &HostBar::Volume, kInf}, {1536, &HostBar::High, -kInf}},
        Joined(WholeBar(1023, 8, 12, 8, 12, 1e308), WholeBar(1024, 8, 12, 8, 12, 1e308)),
        {{512, &HostBar::Low, kNaN}, {2047, &HostBar::Open, kNaN}, {2600, &HostBar::Close, kInf}},
    };
    const std::vector<Parameters> lengths = {{}, {1, 1}, {511, 2}, {512, 513}, {700, 3}, {5, 1100}};
    for (std::size_t e = 0; e < edits.size(); ++e) {
        std::vector<HostBar> bars = base;
        for (const Edit& edit : edits[e]) bars[edit.bar].*edit.field = edit.value;
        for (const Parameters& params : lengths) {
            SCOPED_TRACE("edits " + std::to_string(e) + " " + testing::PrintToString(params));
            ExpectHistoryAsModule(bars, params);
        }
    }
}

TEST(EdgeBars, NoBars) {
    for (const Parameters& params : kParameters) ExpectHistoryAsModule({}, params);
}

}  // namespace

}  // namespace wvad
