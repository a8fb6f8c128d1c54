/*
 * Builds the inputs on which the kernel and the module are compared: the project's bar files,
 * ordinary bars with chosen fields edited, long histories edited near multiples of 512, and seeded
 * random feeds. A history is a list of bars; a live feed is a list of steps, each opening a bar or
 * rewriting the last, and a feed can be folded back into the bars it leaves. The two functions at
 * the end join each source to its parameter sets and name each case. The random feeds hang on the
 * order of the draws, so one draw more or fewer changes all that follow.
 */
#include "tests/arrays/kernel_cases.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <utility>

#include "module/host/contract.h"
#include "program/feed_side.h"
#include "program/input/read_bar_file.h"
#include "testing/bars.h"

namespace wvad {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// Built during start-up, so no other file's static initialiser may count on it: the order between
// files is not fixed.
const std::filesystem::path kSource = WVAD_SOURCE_DIR;

// Lengths as whole numbers, a fraction cut off: {24, 6} gives "(24, 6)" and no parameters "()".
std::string Shown(const Parameters& params) {
    std::string text = "(";
    for (std::size_t i = 0; i < params.size(); ++i)
        text += (i > 0 ? ", " : "") + std::to_string(static_cast<long long>(params[i]));
    return text + ")";
}

// --- bar files ---

// Stands for a length past the file's last bar, where every sum reads
// before bar 0.
constexpr int kPastTheBars = 0;
constexpr int kLengths[] = {1, 2, 3, 6, 24, 100, kPastTheBars};

// Resolves the marker against the file at hand: for 30 bars it becomes 37, while the other lengths
// pass through unchanged.
double Length(int length, std::size_t bars) {
    return length == kPastTheBars ? static_cast<double>(bars + 7) : length;
}

// --- edge table ---

struct Edit {
    // The pointer to member lets one loop set any field. `bar` is used as an index without a
    // check, so it must lie within the bars being edited.
    std::size_t bar;
    double HostBar::*field;
    double value;
};

// A bar whose every field is given, at `bar`.
std::vector<Edit> WholeBar(std::size_t bar, double open, double high, double low, double close, double volume) {
    return {{bar, &HostBar::Open, open},
            {bar, &HostBar::High, high},
            {bar, &HostBar::Low, low},
            {bar, &HostBar::Close, close},
            {bar, &HostBar::Volume, volume}};
}

// Takes `a` by value and appends to that copy. The edits are applied in order, so where both set
// the same field of a bar, the one from `b` stands.
std::vector<Edit> Joined(std::vector<Edit> a, const std::vector<Edit>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::pair<std::string, std::vector<Edit>>> EdgeEdits() {
    std::vector<std::pair<std::string, std::vector<Edit>>> cases;
    // NaN and either infinity in each field, on the first bar (which the
    // warm-up reads again for every bar before it) and on a later one.
    const std::pair<const char*, double HostBar::*> fields[] = {{"open", &HostBar::Open},
                                                                {"high", &HostBar::High},
                                                                {"low", &HostBar::Low},
                                                                {"close", &HostBar::Close},
                                                                {"volume", &HostBar::Volume}};
    const std::pair<const char*, double> specials[] = {{"NaN", kNaN}, {"+inf", kInf}, {"-inf", -kInf}};
    // Five fields, three values and two bars make 30 cases, each with a single edit.
    for (const auto& [fieldName, field] : fields)
        for (const auto& [valueName, value] : specials)
            for (const std::size_t bar : {0u, 12u})
                cases.push_back({std::string(valueName) + " " + fieldName + " on bar " + std::to_string(bar),
                                 {{bar, field, value}}});

    cases.push_back({"flat bar", WholeBar(5, 100, 100, 100, 100, 5000)});
    cases.push_back({"flat bar that moved", WholeBar(5, 99, 100, 100, 101, 5000)});
    cases.push_back({"high below low", WholeBar(5, 9.5, 9, 11, 10.5, 5000)});
    // Near 100 the added gap is rounded to the spacing of doubles there, so these two ranges are
    // only close to 5e-8 and 2e-7. That is enough to land on either side of 1e-7.
    cases.push_back({"range within the tolerance", WholeBar(5, 100, 100 + 5e-8, 100, 100 + 5e-8, 5000)});
    cases.push_back({"range just past the tolerance", WholeBar(5, 100, 100 + 2e-7, 100, 100 + 2e-7, 5000)});
    // One end is zero so that the subtraction is exact and the range is the very double 1e-7.
    // Around 100 rounding would miss it.
    cases.push_back({"range of exactly the tolerance", WholeBar(5, 0, 1e-7, 0, 1e-7, 5000)});
    cases.push_back({"range of exactly minus the tolerance", WholeBar(5, 1e-7, 0, 1e-7, 0, 5000)});
    cases.push_back({"range of minus half the tolerance", WholeBar(5, 5e-8, 0, 5e-8, 0, 5000)});
    cases.push_back({"volume 1e308", WholeBar(5, 10, 12, 8, 11, 1e308)});
    // The close is 4 above the open over a range of 1, so the share is 4 and the term overflows by
    // itself, before any summing.
    cases.push_back({"largest volume, share above one", WholeBar(5, 8, 12, 11, 12, kMax)});
    // A quarter of the smallest denormal rounds to zero, while a quarter of 1e-310 is still a
    // denormal, here with a minus sign.
    cases.push_back({"denormal volumes", Joined(WholeBar(5, 10, 12, 8, 11, kTiny), WholeBar(6, 10, 12, 8, 9, 1e-310))});
    // Open equals close, so the share is zero, and zero times a negative volume is -0.0. A
    // comparison to the bit tells it from 0.0.
    cases.push_back({"negative zero terms", Joined(WholeBar(0, 10, 12, 8, 10, -1), WholeBar(1, 10, 12, 8, 10, -7))});
    // Two terms of 1e308 overflow the sum; ordinary bars follow, and the sums
    // are summed afresh until neither value has a part in them.
    cases.push_back({"two 1e308 volumes then ordinary bars",
                     Joined(WholeBar(5, 8, 12, 8, 12, 1e308), WholeBar(6, 8, 12, 8, 12, 1e308))});
    // The shares are 1 and -1, so the terms cancel without overflowing. While just one of them is
    // in a sum, though, it swallows the ordinary terms, which are far below the spacing of doubles
    // at 1e308.
    cases.push_back({"1e308 and -1e308 terms", Joined(WholeBar(5, 8, 12, 8, 12, 1e308), WholeBar(6, 12, 12, 8, 8, 1e308))});
    // Here the overflow falls in the warm-up: with a length of 2, the sum at bar 0 already takes
    // that bar's term twice.
    cases.push_back({"two 1e308 volumes on the first bars",
                     Joined(WholeBar(0, 8, 12, 8, 12, 1e308), WholeBar(1, 8, 12, 8, 12, 1e308))});
    return cases;
}

// --- fixed corpus ---

// splitmix64: one seed, the same draws on every machine and library.
class Draws {
public:
    explicit Draws(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // From 0 to n - 1; n must be above zero, as it is the divisor.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    bool Coin() { return (Next() & 1) != 0; }
    // In [low, high), from 53 random bits.
    double Between(double low, double high) {
        // The shift leaves an integer below 2^53, which a double holds exactly; scaled by 2^-53 it
        // is at least 0 and below 1.
        return low + (high - low) * (static_cast<double>(Next() >> 11) * 0x1p-53);
    }
    template <typename T, std::size_t N>
    T OneOf(const T (&values)[N]) {
        return values[Below(static_cast<int>(N))];
    }

private:
    std::uint64_t state_;
};

// Changing this seed or any limit below gives another corpus, not a longer or shorter run of the
// same one.
constexpr std::uint64_t kCorpusSeed = 20'260'101;
constexpr int kCorpusCases = 200;
constexpr int kCorpusMaxLength = 3000;
constexpr std::size_t kCorpusMaxBars = 128;
constexpr int kCorpusMaxSteps = 160;

// Of eight draws, on average one is any 64 bits read as a double, NaNs and infinities included,
// one a listed value, one from a wide range and five near 100. Each path takes two draws from the
// generator.
double CorpusPrice(Draws& draws) {
    static constexpr double kSpecial[] = {0.0,    -0.0,  1.0,   100.0, 1e-7,  -1e-7, 2e-7,  5e-8,
                                          1e-300, kTiny, -kTiny, 1e-310, 1e300, 1e308, -1e308, kMax,
                                          -kMax,  kInf,  -kInf, kNaN,  -kNaN, -1.0,  1e9};
    switch (draws.Below(8)) {
        case 0: return std::bit_cast<double>(draws.Next());
        case 1: return draws.OneOf(kSpecial);
        case 2: return draws.Between(-1e6, 1e6);
        default: return draws.Between(90.0, 110.0);
    }
}

double CorpusLength(Draws& draws) {
    // 127, 128 and 129 lie around the most bars a feed may have, and the last is far past it. Each
    // branch gives at least 1, so no corpus length is zero.
    static constexpr int kSpecial[] = {1, 2, 3, 6, 24, 100, 127, 128, 129, kCorpusMaxLength};
    switch (draws.Below(6)) {
        case 0: return draws.OneOf(kSpecial);
        case 1: return 1 + draws.Below(kCorpusMaxLength);
        default: return 1 + draws.Below(40);
    }
}

// Mostly a bar with its high and low near each other, the term's turning
// point; otherwise any five prices.
HostBar CorpusBar(Draws& draws) {
    // Gaps on, just inside and just outside 1e-7, of either sign, with zero and an ordinary 1.0.
    static constexpr double kGaps[] = {0.0, 5e-8, 1e-7, -1e-7, -5e-8, 2e-7, 0.999999e-7, 1.000001e-7, 1.0};
    HostBar bar;
    // Low is drawn first because High may be built on it. On a huge low such as 1e300 the small
    // gap is lost to rounding and the bar comes out flat; a NaN low makes the high NaN too. One
    // statement a field also fixes the order of the draws, which function arguments would not.
    bar.Low = CorpusPrice(draws);
    if (draws.Coin())
        bar.High = bar.Low + (draws.Coin() ? draws.OneOf(kGaps) : draws.Between(-3e-7, 3e-7));
    else
        bar.High = CorpusPrice(draws);
    // Open sits on the low half the time and close on the high half the time, so about one bar in
    // four moves over its whole range.
    bar.Open = draws.Coin() ? bar.Low : CorpusPrice(draws);
    bar.Close = draws.Coin() ? bar.High : CorpusPrice(draws);
    bar.Volume = draws.Coin() ? draws.Between(0.0, 1e6) : CorpusPrice(draws);
    return bar;
}

// The forming bar with one field changed, as a tick changes it.
HostBar Moved(Draws& draws, HostBar bar) {
    static constexpr double HostBar::*kFields[] = {&HostBar::Open, &HostBar::High, &HostBar::Low, &HostBar::Close,
                                                   &HostBar::Volume};
    // The right side of an assignment is evaluated first, so the price is drawn before the field.
    // Splitting this line the other way round would change the corpus. `bar` is a copy, so the
    // caller's forming bar keeps its values.
    bar.*draws.OneOf(kFields) = CorpusPrice(draws);
    return bar;
}

}  // namespace

// A missing length takes its default: {10} sets the sum length and leaves the average's. The cast
// drops any fraction, and the values must fit 32 bits.
Lengths LengthsOf(const Parameters& params) {
    const double sum = params.empty() ? kDefaultSumLength : params[0];
    const double avg = params.size() < 2 ? kDefaultAvgLength : params[1];
    return {static_cast<std::int32_t>(sum), static_cast<std::int32_t>(avg)};
}

// Each bar arrives on its first tick and is rewritten by the others: two bars at three ticks give
// six steps, the first and fourth of them new bars.
std::vector<LiveStep> TickByTick(const std::vector<HostBar>& finals, int ticks) {
    std::vector<LiveStep> steps;
    for (const HostBar& final : finals)
        for (int tick = 1; tick <= ticks; ++tick)
            steps.push_back({FormingBar(final, tick, ticks), tick == 1 ? Tick::NewBar : Tick::SameBar});
    return steps;
}

std::vector<HostBar> FinalBars(const std::vector<LiveStep>& steps) {
    std::vector<HostBar> bars;
    for (const LiveStep& step : steps) {
        // The first step opens a bar whatever its tick says, as there is no last bar to replace.
        // New a, same b, new c leaves b and c.
        if (step.tick == Tick::NewBar || bars.empty())
            bars.push_back(step.bar);
        else
            bars.back() = step.bar;
    }
    return bars;
}

std::vector<std::string> ProjectBarFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kSource / "tests/program/data")) {
        const std::filesystem::path path = entry.path();
        // Skips the pinned results themselves: "x.wvad.csv" has the extension .csv and the stem
        // "x.wvad", whose own extension gives it away.
        if (path.extension() != ".csv" || path.stem().extension() == ".wvad") continue;
        // replace_extension changes the path it is called on, hence the temporary copy; `path` is
        // still needed for the name.
        if (std::filesystem::exists(std::filesystem::path(path).replace_extension(".wvad.csv")))
            files.push_back(path.lexically_relative(kSource).generic_string());
    }
    // A directory is listed in no set order, so the names are sorted to keep the cases in the same
    // order everywhere. The sample goes in afterwards, without a check for results beside it.
    std::sort(files.begin(), files.end());
    files.push_back("data/sample-daily.csv");
    return files;
}

std::vector<HostBar> ReadProjectBars(const std::string& file) {
    return HostBarsOf(ReadBarFile((kSource / file).string(), file, ReaderSettings{}).Bars);
}

// 51 sets: both lengths left to their defaults, one given, and the 7 by 7 pairs of kLengths.
std::vector<Parameters> BarFileHistoryParameters(std::size_t bars) {
    std::vector<Parameters> all = {{}, {10}};
    for (int sum : kLengths)
        for (int avg : kLengths) all.push_back({Length(sum, bars), Length(avg, bars)});
    return all;
}

std::vector<Parameters> BarFileLiveParameters(std::size_t bars) {
    std::vector<Parameters> all = {{}, {10}};
    // Pairs the list with itself reversed, so the shortest sum meets the longest average and the
    // middle entry, 6, meets itself. That makes nine sets in place of the 51 for a whole history.
    for (std::size_t i = 0; i < std::size(kLengths); ++i)
        all.push_back({Length(kLengths[i], bars), Length(kLengths[std::size(kLengths) - 1 - i], bars)});
    return all;
}

// Built once and shared, because the edge cases and the feeds that take their edits back must
// start from the very same bars.
const std::vector<HostBar>& EdgeBaseBars() {
    static const std::vector<HostBar> base = DailyBars(30, 11);
    return base;
}

std::vector<EdgeCase> EdgeCases() {
    std::vector<EdgeCase> cases;
    for (const auto& [name, edits] : EdgeEdits()) {
        // A fresh copy for each case, so no edit carries over into the next. There are 30 bars and
        // the highest one edited is 12.
        std::vector<HostBar> bars = EdgeBaseBars();
        for (const Edit& edit : edits) bars[edit.bar].*edit.field = edit.value;
        cases.push_back({name, std::move(bars)});
    }
    return cases;
}

const std::vector<Parameters>& EdgeParameters() {
    // The last pair is past the 30 bars.
    static const std::vector<Parameters> params = {{}, {1, 1}, {2, 3}, {3, 2}, {6, 24}, {40, 35}};
    return params;
}

std::vector<EdgeCase> BlockSeamCases() {
    // Five blocks of 512 and 41 bars more, so the last block is a short one. Bar 2600, edited
    // below, is the last.
    const std::vector<HostBar> base = DailyBars(2601, 5);
    // The edits sit on or next to multiples of 512: 511, 512, 1024, 1536 and 2047. The 1e308 terms
    // on 1023 and 1024 are each finite, and only a sum that reaches over the seam overflows.
    const std::pair<const char*, std::vector<Edit>> edits[] = {
        {"ordinary", {}},
        {"non-finite at seams", {{511, &HostBar::Close, kNaN}, {1024, &HostBar::Volume, kInf}, {1536, &HostBar::High, -kInf}}},
        {"overflow across a seam", Joined(WholeBar(1023, 8, 12, 8, 12, 1e308), WholeBar(1024, 8, 12, 8, 12, 1e308))},
        {"NaN after seams and last", {{512, &HostBar::Low, kNaN}, {2047, &HostBar::Open, kNaN}, {2600, &HostBar::Close, kInf}}},
    };
    std::vector<EdgeCase> cases;
    for (const auto& [name, changes] : edits) {
        std::vector<HostBar> bars = base;
        for (const Edit& edit : changes) bars[edit.bar].*edit.field = edit.value;
        cases.push_back({std::string("long history, ") + name, std::move(bars)});
    }
    return cases;
}

const std::vector<Parameters>& BlockSeamParameters() {
    // Lengths just under, at and just over 512, and some that reach back over more than one block.
    static const std::vector<Parameters> params = {{}, {1, 1}, {511, 2}, {512, 513}, {700, 3}, {5, 1100}};
    return params;
}

std::vector<LiveStep> EditedOnlyWhileForming(const EdgeCase& edge) {
    const std::vector<HostBar>& base = EdgeBaseBars();
    std::vector<LiveStep> steps;
    // Indexes the case by the base's 30 bars, so it must come from EdgeCases. Bars without an edit
    // are sent twice alike, and the feed ends as the base bars, 60 steps in all.
    for (std::size_t bar = 0; bar < base.size(); ++bar) {
        steps.push_back({edge.bars[bar], Tick::NewBar});
        steps.push_back({base[bar], Tick::SameBar});
    }
    return steps;
}

std::vector<CorpusCase> FixedCorpus() {
    // One generator runs through all the cases, so a draw added to one of them alters each case
    // after it.
    Draws draws(kCorpusSeed);
    std::vector<CorpusCase> corpus;
    for (int i = 0; i < kCorpusCases; ++i) {
        CorpusCase feed{"corpus " + std::to_string(i), {}, {}};
        // None, one or two lengths; those not given are left to the defaults.
        const int given = draws.Below(3);
        for (int p = 0; p < given; ++p) feed.params.push_back(CorpusLength(draws));
        const int steps = 1 + draws.Below(kCorpusMaxSteps);
        std::size_t bars = 0;
        for (int s = 0; s < steps; ++s) {
            // The first step has to open a bar, and at 128 bars only rewrites follow. The coin is
            // tossed only between these two, so neither end spends a draw on it.
            if (bars == 0 || (bars < kCorpusMaxBars && draws.Coin())) {
                feed.steps.push_back({CorpusBar(draws), Tick::NewBar});
                ++bars;
            } else {
                const HostBar& forming = feed.steps.back().bar;
                // `forming` refers into the vector being extended. That holds because the new step
                // is complete before push_back can move the storage.
                feed.steps.push_back({draws.Coin() ? Moved(draws, forming) : CorpusBar(draws), Tick::SameBar});
            }
        }
        corpus.push_back(std::move(feed));
    }
    return corpus;
}

// Each case owns a copy of its bars and a name with its lengths, so it can be run or reported
// alone. The corpus enters here as the bars its feeds leave.
std::vector<HistoryCase> AllHistoryCases() {
    std::vector<HistoryCase> all;
    for (const std::string& file : ProjectBarFiles()) {
        const std::vector<HostBar> bars = ReadProjectBars(file);
        for (const Parameters& params : BarFileHistoryParameters(bars.size()))
            all.push_back({file + " " + Shown(params), bars, params});
    }
    for (const EdgeCase& edge : EdgeCases())
        for (const Parameters& params : EdgeParameters()) all.push_back({edge.name + " " + Shown(params), edge.bars, params});
    for (const Parameters& params : EdgeParameters()) all.push_back({"no bars " + Shown(params), {}, params});
    for (const EdgeCase& edge : BlockSeamCases())
        for (const Parameters& params : BlockSeamParameters())
            all.push_back({edge.name + " " + Shown(params), edge.bars, params});
    for (const CorpusCase& feed : FixedCorpus())
        all.push_back({feed.name + " " + Shown(feed.params) + ", final bars", FinalBars(feed.steps), feed.params});
    return all;
}

// The long histories and the empty one are not among the live cases. Each edge case comes twice:
// with its edits kept, and with them taken back while the bar is forming.
std::vector<LiveCase> AllLiveCases() {
    std::vector<LiveCase> all;
    for (const std::string& file : ProjectBarFiles()) {
        const std::vector<HostBar> bars = ReadProjectBars(file);
        for (const Parameters& params : BarFileLiveParameters(bars.size()))
            all.push_back({file + " tick by tick " + Shown(params), TickByTick(bars, kBarFileTicks), params});
    }
    for (const EdgeCase& edge : EdgeCases())
        for (const Parameters& params : EdgeParameters()) {
            all.push_back({edge.name + " tick by tick " + Shown(params), TickByTick(edge.bars, kEdgeTicks), params});
            all.push_back({edge.name + " only while forming " + Shown(params), EditedOnlyWhileForming(edge), params});
        }
    for (const CorpusCase& feed : FixedCorpus()) all.push_back({feed.name + " " + Shown(feed.params), feed.steps, feed.params});
    return all;
}

}  // namespace wvad
