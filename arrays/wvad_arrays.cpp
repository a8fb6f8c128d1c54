// Every floating-point operation here is one the module performs, on the same
// operands in the same order: the bar's term, the window sums added most
// recent value first from +0.0, the moved sum (previous + entering) - leaving,
// and the two divisions. Lengths are whole, so the module's tolerant
// comparisons of bar numbers with lengths are exact integer comparisons.
#include "arrays/wvad_arrays.h"

namespace wvad::arrays {
namespace {

// The module's tolerance for prices.
constexpr double kEpsilon = 1e-7;
constexpr double kWvadScale = 1000.0;

// __builtin_isfinite's answer, read from the bits: on the integer units, it
// leaves the floating-point ones to the sums (a third of a step's time).
constexpr uint64_t kExponentBits = 0x7ff0000000000000u;
bool IsFinite(double x) { return (__builtin_bit_cast(uint64_t, x) & kExponentBits) != kExponentBits; }

// ((Close - Open) / (High - Low)) * Volume, or 0 on a bar whose range is
// within the tolerance or below it. The module asks !LessEqual(High, Low):
// a NaN range is not "less or equal", so it gives a NaN term.
// The quotient is taken on every bar and dropped where the range does not
// count, so that a loop over bars needs no branch (and compilers may do
// several bars at once, each with the same operations).
double Term(double open, double high, double low, double close, double volume) {
    const double range = high - low;
    // & and |, not && and ||: no branch to take.
    const bool equal = (range < kEpsilon) & (range > -kEpsilon);
    const bool less = range < -kEpsilon;
    const double term = ((close - open) / range) * volume;
    return (equal | less) ? 0.0 : term;
}

double Term(const Bar& bar) { return Term(bar.open, bar.high, bar.low, bar.close, bar.volume); }

// Two doubles side by side (the compiler's vector extension, SSE2 on x86-64,
// plain scalars where there is none): each lane takes exactly the
// operations a lone double would.
using Pair = double __attribute__((vector_size(2 * sizeof(double))));

Pair Load(const double* at) {
    Pair pair;
    __builtin_memcpy(&pair, at, sizeof pair);
    return pair;
}

void Store(double* at, Pair pair) { __builtin_memcpy(at, &pair, sizeof pair); }

// Term() of `count` bars from `first` into `out`, two at a time.
void Terms(const BarColumns& bars, int64_t first, int64_t count, double* out) {
    const Pair epsilon = {kEpsilon, kEpsilon};
    const Pair zero = {0.0, 0.0};
    int64_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const int64_t bar = first + i;
        const Pair range = Load(bars.high + bar) - Load(bars.low + bar);
        const auto equal = (range < epsilon) & (range > -epsilon);
        const auto less = range < -epsilon;
        const Pair term = ((Load(bars.close + bar) - Load(bars.open + bar)) / range) * Load(bars.volume + bar);
        Store(out + i, (equal | less) ? zero : term);
    }
    for (; i < count; ++i) {
        const int64_t bar = first + i;
        out[i] = Term(bars.open[bar], bars.high[bar], bars.low[bar], bars.close[bar], bars.volume[bar]);
    }
}

// The window ending at `bar` summed afresh, as SumFC's warm-up and recovery
// do: from +0.0, most recent value first, `length` values in all; each bar
// before bar 0 reads bar 0's value again. at(i) is bar i's value.
template <class ValueAt>
double WindowSum(const ValueAt& at, int64_t bar, int32_t length) {
    const int64_t oldest = bar - length + 1;
    double sum = 0.0;
    for (int64_t i = bar; i >= 0 && i >= oldest; --i) sum = sum + at(i);
    if (oldest < 0) {
        const double first = at(0);
        for (int64_t i = oldest; i < 0; ++i) sum = sum + first;
    }
    return sum;
}

// SumFC at `bar`, given the sum the bar before it holds. A moved sum cannot
// lose a value that is not finite, nor one that entered a sum that was not,
// so those windows are summed afresh. The entering value is not checked.
// sumFiniteAt(i): whether bar i's own sum was finite.
template <class ValueAt, class SumFiniteAt>
double MovingSum(const ValueAt& at, const SumFiniteAt& sumFiniteAt, int64_t bar, int32_t length,
                 double previous) {
    if (bar < length) return WindowSum(at, bar, length);
    const double entering = at(bar);
    const double leaving = at(bar - length);
    // &, not &&: one branch for the three.
    if ((int{IsFinite(previous)} & int{IsFinite(leaving)} & int{sumFiniteAt(bar - length)}) != 0) [[likely]]
        return (previous + entering) - leaving;
    return WindowSum(at, bar, length);
}

// The furthest read before bar 0 is the first bar's warm-up of the longer
// window, which reaches length - 1 bars back.
int32_t Lookback(int64_t count, int32_t sumLength, int32_t avgLength) {
    if (count == 0) return 0;
    return (sumLength > avgLength ? sumLength : avgLength) - 1;
}

// A ring of the last `length` final bars of a stream, bar i at slot i mod
// length; `head` is the forming bar's slot.
int32_t Slot(int32_t head, int32_t length, int64_t barsBack) {
    const int64_t slot = head - barsBack;
    return static_cast<int32_t>(slot < 0 ? slot + length : slot);
}

int32_t NextSlot(int32_t slot, int32_t length) { return slot + 1 == length ? 0 : slot + 1; }

// SumFC's two sums over bars [first, end), carried from range to range: the general
// step on the bars where a window still reaches before bar 0, then a lean
// one that knows it does not, keeps the bar's WVAD in a register rather than
// reading it back, and has one branch for the finiteness of each sum. Both
// take MovingSum's operations in its order. termAt(i) is bar i's term; the
// outputs tell whether a past sum was finite: a sum is finite exactly when
// its quotient by 1000 or by a length of at least 1 is.
template <class TermAt>
void RunSums(const TermAt& termAt, int64_t first, int64_t end, int32_t sumLength, int32_t avgLength,
             double& carriedSum, double& carriedAvgSum, double* wvad, double* wvadAvg) {
    const auto wvadAt = [&](int64_t i) { return wvad[i]; };
    const auto sumFiniteAt = [&](int64_t i) { return IsFinite(wvad[i]); };
    const auto avgSumFiniteAt = [&](int64_t i) { return IsFinite(wvadAvg[i]); };
    const double avgDivisor = static_cast<double>(avgLength);
    double sum = carriedSum;
    double avgSum = carriedAvgSum;

    const int64_t longer = sumLength > avgLength ? sumLength : avgLength;
    const int64_t steady = first > longer ? first : (end < longer ? end : longer);
    int64_t bar = first;
    for (; bar < steady; ++bar) {
        sum = MovingSum(termAt, sumFiniteAt, bar, sumLength, sum);
        wvad[bar] = sum / kWvadScale;
        avgSum = MovingSum(wvadAt, avgSumFiniteAt, bar, avgLength, avgSum);
        wvadAvg[bar] = avgSum / avgDivisor;
    }
    for (; bar < end; ++bar) {
        const double entering = termAt(bar);
        const double leaving = termAt(bar - sumLength);
        if ((int{IsFinite(sum)} & int{IsFinite(leaving)} & int{IsFinite(wvad[bar - sumLength])}) != 0) [[likely]]
            sum = (sum + entering) - leaving;
        else
            sum = WindowSum(termAt, bar, sumLength);
        const double line = sum / kWvadScale;
        wvad[bar] = line;
        const double avgLeaving = wvad[bar - avgLength];
        if ((int{IsFinite(avgSum)} & int{IsFinite(avgLeaving)} & int{IsFinite(wvadAvg[bar - avgLength])}) != 0)
            [[likely]]
            avgSum = (avgSum + line) - avgLeaving;
        else
            avgSum = WindowSum(wvadAt, bar, avgLength);
        wvadAvg[bar] = avgSum / avgDivisor;
    }
    carriedSum = sum;
    carriedAvgSum = avgSum;
}

// One of the two sums alone over bars [first, end), as RunSums takes it:
// out[i] = the sum at bar i / divisor, at(i) the value entering at bar i,
// out[i] finite exactly when the sum at bar i was.
template <class ValueAt>
void RunChain(const ValueAt& at, int64_t first, int64_t end, int32_t length, double divisor, double& carried,
              double* out) {
    const auto sumFiniteAt = [&](int64_t i) { return IsFinite(out[i]); };
    double sum = carried;
    const int64_t steady = first > length ? first : (end < length ? end : length);
    int64_t bar = first;
    for (; bar < steady; ++bar) {
        sum = MovingSum(at, sumFiniteAt, bar, length, sum);
        out[bar] = sum / divisor;
    }
    for (; bar < end; ++bar) {
        const double entering = at(bar);
        const double leaving = at(bar - length);
        if ((int{IsFinite(sum)} & int{IsFinite(leaving)} & int{IsFinite(out[bar - length])}) != 0) [[likely]]
            sum = (sum + entering) - leaving;
        else
            sum = WindowSum(at, bar, length);
        out[bar] = sum / divisor;
    }
    carried = sum;
}

}  // namespace

// Bars are taken a block at a time, the block's terms computed together
// (two at a time), once each, before its sums; a leaving term of an earlier
// block is computed again. The terms are on the stack: the kernel needs no
// memory beyond the outputs.
constexpr int64_t kBlock = 512;

int32_t EvaluateHistory(const BarColumns& bars, int64_t count, int32_t sumLength, int32_t avgLength,
                        double* wvad, double* wvadAvg) {
    if (!IsCoveredLength(sumLength) || !IsCoveredLength(avgLength) || count < 0 || count > kMaxBars)
        return kRefused;
    const auto termOf = [&](int64_t i) {
        return Term(bars.open[i], bars.high[i], bars.low[i], bars.close[i], bars.volume[i]);
    };
    double terms[kBlock];
    double sum = 0.0;
    double avgSum = 0.0;
    for (int64_t start = 0; start < count; start += kBlock) {
        const int64_t size = count - start < kBlock ? count - start : kBlock;
        Terms(bars, start, size, terms);
        const auto termAt = [&](int64_t i) { return i >= start ? terms[i - start] : termOf(i); };
        RunSums(termAt, start, start + size, sumLength, avgLength, sum, avgSum, wvad, wvadAvg);
    }
    return Lookback(count, sumLength, avgLength);
}

void EvaluateTerms(const BarColumns& bars, int64_t first, int64_t count, double* terms) {
    if (first >= 0 && count > 0) Terms(bars, first, count, terms);
}

bool EvaluateWvad(const double* terms, int64_t first, int64_t count, int32_t sumLength, double& sum,
                  double* wvad) {
    if (!IsCoveredLength(sumLength) || first < 0 || count < 0 || count > kMaxBars - first) return false;
    const auto termAt = [&](int64_t i) { return terms[i]; };
    RunChain(termAt, first, first + count, sumLength, kWvadScale, sum, wvad);
    return true;
}

bool EvaluateWvadAvg(const double* wvad, int64_t first, int64_t count, int32_t avgLength, double& avgSum,
                     double* wvadAvg) {
    if (!IsCoveredLength(avgLength) || first < 0 || count < 0 || count > kMaxBars - first) return false;
    const auto wvadAt = [&](int64_t i) { return wvad[i]; };
    RunChain(wvadAt, first, first + count, avgLength, static_cast<double>(avgLength), avgSum, wvadAvg);
    return true;
}

int32_t MaxLookback(int64_t count, int32_t sumLength, int32_t avgLength) {
    return Lookback(count, sumLength, avgLength);
}

uint64_t StreamStateBytes(int32_t sumLength, int32_t avgLength) {
    if (!IsCoveredLength(sumLength) || !IsCoveredLength(avgLength)) return 0;
    const uint64_t slots = static_cast<uint64_t>(sumLength) + static_cast<uint64_t>(avgLength);
    return slots * (sizeof(double) + sizeof(uint8_t));
}

// Member by member rather than from a fresh Stream, which some compilers
// copy with memcpy: nothing here may need a library function.
bool Stream::Start(int32_t sumLength, int32_t avgLength, void* state) {
    const bool usable = IsCoveredLength(sumLength) && IsCoveredLength(avgLength) && state != nullptr &&
                        reinterpret_cast<uintptr_t>(state) % alignof(double) == 0;
    sumLength_ = usable ? sumLength : 0;
    avgLength_ = usable ? avgLength : 0;
    bars_ = 0;
    terms_ = usable ? static_cast<double*>(state) : nullptr;
    wvads_ = usable ? terms_ + sumLength : nullptr;
    sumFinite_ = usable ? reinterpret_cast<uint8_t*>(wvads_ + avgLength) : nullptr;
    avgSumFinite_ = usable ? sumFinite_ + sumLength : nullptr;
    termSlot_ = 0;
    wvadSlot_ = 0;
    finalSum_ = 0.0;
    finalAvgSum_ = 0.0;
    term_ = sum_ = wvad_ = avgSum_ = avg_ = 0.0;
    return usable;
}

bool Stream::Append(const Bar& bar) {
    if (sumLength_ == 0 || bars_ == kMaxBars) return false;
    if (bars_ > 0) CloseFormingBar();
    ++bars_;
    EvaluateFormingBar(bar);
    return true;
}

bool Stream::Rewrite(const Bar& bar) {
    if (bars_ == 0) return false;
    EvaluateFormingBar(bar);
    return true;
}

int32_t Stream::MaxLookback() const { return Lookback(bars_, sumLength_, avgLength_); }

// The module evaluates the forming bar once more when the next one arrives,
// with the prices it last evaluated it with: its values stay as they are.
void Stream::CloseFormingBar() {
    terms_[termSlot_] = term_;
    sumFinite_[termSlot_] = IsFinite(sum_);
    wvads_[wvadSlot_] = wvad_;
    avgSumFinite_[wvadSlot_] = IsFinite(avgSum_);
    finalSum_ = sum_;
    finalAvgSum_ = avgSum_;
    termSlot_ = NextSlot(termSlot_, sumLength_);
    wvadSlot_ = NextSlot(wvadSlot_, avgLength_);
}

// Reads the final bars and writes only the forming bar's values, so any
// number of rewrites leaves the final bars as they were.
void Stream::EvaluateFormingBar(const Bar& bar) {
    const int64_t forming = bars_ - 1;
    const auto termAt = [&](int64_t i) {
        return i == forming ? term_ : terms_[Slot(termSlot_, sumLength_, forming - i)];
    };
    const auto sumFiniteAt = [&](int64_t i) { return sumFinite_[Slot(termSlot_, sumLength_, forming - i)] != 0; };
    const auto wvadAt = [&](int64_t i) {
        return i == forming ? wvad_ : wvads_[Slot(wvadSlot_, avgLength_, forming - i)];
    };
    const auto avgSumFiniteAt = [&](int64_t i) {
        return avgSumFinite_[Slot(wvadSlot_, avgLength_, forming - i)] != 0;
    };

    term_ = Term(bar);
    sum_ = MovingSum(termAt, sumFiniteAt, forming, sumLength_, finalSum_);
    wvad_ = sum_ / kWvadScale;
    avgSum_ = MovingSum(wvadAt, avgSumFiniteAt, forming, avgLength_, finalAvgSum_);
    avg_ = avgSum_ / static_cast<double>(avgLength_);
}

}  // namespace wvad::arrays
