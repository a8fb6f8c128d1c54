// WVAD over plain arrays: the module's evaluation without its series, giving
// the very doubles the module plots, bar for bar, and the same look-back.
//
// Freestanding: no library header beyond <stdint.h>, no allocation, no
// exceptions. Whatever memory an evaluation needs is the caller's.
#pragma once

#include <stdint.h>

// The longest length is the indicator's description's; a build without a
// C++ library, which cannot read the description, is given it
// (arrays/wasm/CMakeLists.txt reads it from there).
#if __STDC_HOSTED__
#include "module/host/description.h"
#endif

namespace wvad::arrays {

// The whole lengths covered; the caller refuses any other before calling.
inline constexpr int32_t kMinLength = 1;
#if __STDC_HOSTED__
inline constexpr int32_t kMaxLength = static_cast<int32_t>(indicator::kParameters[indicator::kSumLength].Most);
static_assert(indicator::kParameters[indicator::kSumLength].Most == indicator::kParameters[indicator::kAvgLength].Most,
              "the kernel covers both lengths alike");
#else
inline constexpr int32_t kMaxLength = WVAD_MOST_LENGTH;
#endif
// The module numbers its bars in 32 bits.
inline constexpr int64_t kMaxBars = INT32_MAX;
// What a call answers when its lengths or bar count are not covered.
inline constexpr int32_t kRefused = -1;

constexpr bool IsCoveredLength(int32_t length) { return length >= kMinLength && length <= kMaxLength; }

// Bar i is open[i], high[i], low[i], close[i], volume[i], oldest first.
struct BarColumns {
    const double* open;
    const double* high;
    const double* low;
    const double* close;
    const double* volume;
};

// A whole history: wvad[i] and wvadAvg[i] for every bar, as one Execute over
// all `count` bars plots "WVAD" and "WVAD Avg". Returns the record's
// MaxLookback, or kRefused (nothing written). The outputs hold `count`
// doubles each and overlap neither the inputs nor each other; they are the
// only memory used.
int32_t EvaluateHistory(const BarColumns& bars, int64_t count, int32_t sumLength, int32_t avgLength,
                        double* wvad, double* wvadAvg);

// The same evaluation in stages, for a caller that spreads it over threads:
// each bar's term depends on that bar alone, the WVAD line on the terms, the
// average on the line, so the terms of many ranges can be computed at once
// and the two sums can run side by side, the average's behind the line's.
// The doubles are EvaluateHistory's, to the bit, however the bars are split.
//
// Stage one: the terms of bars [first, first + count) into terms[0, count).
void EvaluateTerms(const BarColumns& bars, int64_t first, int64_t count, double* terms);

// Stage two: wvad[i] for bars [first, first + count). terms and wvad are
// indexed by bar from bar 0: terms[i] is bar i's term for every bar up to
// first + count - 1, wvad holds the earlier bars' values, and `sum` is the
// sum as the range just before left it (+0.0 at bar 0), left as the next
// range needs it. False, nothing written, when the length or the range is
// not covered.
bool EvaluateWvad(const double* terms, int64_t first, int64_t count, int32_t sumLength, double& sum,
                  double* wvad);

// Stage three, the same over the line: wvadAvg[i] for bars [first, first +
// count), given wvad[i] for every bar up to first + count - 1.
bool EvaluateWvadAvg(const double* wvad, int64_t first, int64_t count, int32_t avgLength, double& avgSum,
                     double* wvadAvg);

// The record's MaxLookback after `count` bars (what EvaluateHistory returns).
int32_t MaxLookback(int64_t count, int32_t sumLength, int32_t avgLength);

struct Bar {
    double open;
    double high;
    double low;
    double close;
    double volume;
};

struct Values {
    double wvad;
    double wvadAvg;
};

// Bytes of state a Stream with these lengths needs (0 when not covered).
uint64_t StreamStateBytes(int32_t sumLength, int32_t avgLength);

// A live feed: bars appended one by one, the last one (the forming bar)
// rewritten as often as it changes. After each step Forming() holds what the
// module plots for that bar after the same update and call; a bar's values
// do not change once the next bar is appended. Each step costs the same
// whatever the lengths, but for the warm-up bars and a sum re-summed after a
// non-finite value, whose windows are summed in full as the module sums them.
class Stream {
public:
    // `state`: StreamStateBytes(sumLength, avgLength) bytes aligned for a
    // double, the caller's for as long as the stream is used. False, and the
    // stream unusable, when the lengths are not covered or `state` is
    // misaligned.
    bool Start(int32_t sumLength, int32_t avgLength, void* state);

    // A new forming bar; the one before it is final. False when not started
    // or full (kMaxBars).
    bool Append(const Bar& bar);
    // The forming bar's prices now. False without a bar.
    bool Rewrite(const Bar& bar);

    Values Forming() const { return {wvad_, avg_}; }
    int64_t BarCount() const { return bars_; }
    int32_t MaxLookback() const;

private:
    void CloseFormingBar();
    void EvaluateFormingBar(const Bar& bar);

    int32_t sumLength_ = 0;
    int32_t avgLength_ = 0;
    int64_t bars_ = 0;  // the forming bar included
    // The final bars' terms and wvads, bar i at slot i mod length, and
    // whether the sum taken at each was finite.
    double* terms_ = nullptr;
    double* wvads_ = nullptr;
    uint8_t* sumFinite_ = nullptr;
    uint8_t* avgSumFinite_ = nullptr;
    int32_t termSlot_ = 0;  // the forming bar's slot in each ring
    int32_t wvadSlot_ = 0;
    // The last final bar's two sums.
    double finalSum_ = 0.0;
    double finalAvgSum_ = 0.0;
    // The forming bar.
    double term_ = 0.0;
    double sum_ = 0.0;
    double wvad_ = 0.0;
    double avgSum_ = 0.0;
    double avg_ = 0.0;
};

}  // namespace wvad::arrays
