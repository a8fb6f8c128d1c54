// The kernel as a WebAssembly module: a C ABI over linear memory, for the
// chart page (page/kernel.js). The caller reserves room for its bars, writes
// the five price columns where wvad_reserve says, calls wvad_evaluate (for
// as many lengths as it likes) and reads the two value columns back. One
// stream, for lengths up to kStreamMaxLength, keeps its state in a static
// buffer.
//
// Built freestanding like the kernel itself: no library, no allocator; the
// columns lie past the module's static data, and memory grows to hold them.
#include <stdint.h>

#include "arrays/history_driver.h"
#include "arrays/wvad_arrays.h"

namespace {

namespace kernel = wvad::arrays;

// The page's lengths, the description's (given by the build, which reads
// it); the static stream state is sized for them.
constexpr int32_t kPageMostSum = WVAD_PAGE_MOST_SUM;
constexpr int32_t kPageMostAvg = WVAD_PAGE_MOST_AVG;
constexpr int32_t kStreamMaxLength = kPageMostSum > kPageMostAvg ? kPageMostSum : kPageMostAvg;
constexpr uint64_t kPageBytes = 65536;
constexpr uint64_t kAddressSpace = uint64_t{1} << 32;
// open, high, low, close, volume in; WVAD, WVAD Avg out; the bars' terms,
// which the lengths do not change, kept between evaluations.
constexpr uint64_t kColumns = 8;
constexpr uint64_t kTermsColumn = 7;

// As kernel::StreamStateBytes(kStreamMaxLength, kStreamMaxLength); checked
// again on every start.
alignas(double) unsigned char streamState[2 * kStreamMaxLength * (sizeof(double) + sizeof(uint8_t))];

kernel::Stream stream;
int32_t reservedBars = 0;
// How many of the reserved bars' terms the terms column holds: none after a
// new reservation, whose columns the caller writes afresh.
int32_t barsWithTerms = 0;

}  // namespace

// The linker's mark of the first byte past the static data and the stack.
extern "C" unsigned char __heap_base;

namespace {

// The columns start at the first address past the static data aligned for a double.
double* Columns() {
    const uintptr_t heap = reinterpret_cast<uintptr_t>(&__heap_base);
    return reinterpret_cast<double*>((heap + alignof(double) - 1) / alignof(double) * alignof(double));
}

double* Column(uint64_t index) { return Columns() + index * static_cast<uint64_t>(reservedBars); }

}  // namespace

extern "C" {

// Room for `bars` bars: eight columns of `bars` doubles from the address
// returned, in the order open, high, low, close, volume, WVAD, WVAD Avg and
// the terms, which are the kernel's own. 0 when memory cannot grow that far
// (the earlier room is kept). The caller writes the five price columns once:
// their terms are kept until the next reservation.
__attribute__((export_name("wvad_reserve"))) uint32_t wvad_reserve(int32_t bars) {
    if (bars < 0) return 0;
    const uint64_t start = reinterpret_cast<uintptr_t>(Columns());
    const uint64_t end = start + kColumns * sizeof(double) * static_cast<uint64_t>(bars);
    if (end > kAddressSpace) return 0;
    const uint64_t have = static_cast<uint64_t>(__builtin_wasm_memory_size(0)) * kPageBytes;
    if (end > have) {
        const uint64_t pages = (end - have + kPageBytes - 1) / kPageBytes;
        if (__builtin_wasm_memory_grow(0, static_cast<uintptr_t>(pages)) == static_cast<uintptr_t>(-1)) return 0;
    }
    reservedBars = bars;
    barsWithTerms = 0;
    return static_cast<uint32_t>(start);
}

// The first `bars` bars of the reserved columns, as EvaluateHistory: the
// record's MaxLookback, or -1 (nothing written) for lengths not covered or
// more bars than reserved. The terms are computed on the first evaluation
// only: other lengths over the same bars take the running sums alone, in
// half a whole evaluation's time.
__attribute__((export_name("wvad_evaluate"))) int32_t wvad_evaluate(int32_t bars, int32_t sumLength,
                                                                   int32_t avgLength) {
    if (bars < 0 || bars > reservedBars || !kernel::IsCoveredLength(sumLength) ||
        !kernel::IsCoveredLength(avgLength))
        return kernel::kRefused;
    const kernel::BarSource in{{Column(0), Column(1), Column(2), Column(3), Column(4)}};
    const int32_t lookback = kernel::DriveHistory(in, bars, sumLength, avgLength,
                                                  {Column(5), Column(6), Column(kTermsColumn), barsWithTerms});
    if (bars > barsWithTerms) barsWithTerms = bars;
    return lookback;
}

// The largest finite |value| of both value columns from bar `from` on (the
// lines past their warm-up), 0 where there is none: the page's precision for
// the lines, without a second pass over two million doubles in script. Reads
// the kernel's output only.
__attribute__((export_name("wvad_largest_value"))) double wvad_largest_value(int32_t bars, int32_t from) {
    if (bars < 0 || bars > reservedBars) return -1;
    if (from < 0) from = 0;
    // A NaN or an infinity counts as 0.
    double largest = 0;
    for (uint64_t column = 5; column <= 6; ++column) {
        const double* values = Column(column);
        for (int32_t i = from; i < bars; ++i) {
            const double magnitude = __builtin_fabs(values[i]);
            if (magnitude <= __DBL_MAX__ && magnitude > largest) largest = magnitude;
        }
    }
    return largest;
}

// The longest length the page offers: of the sum (which 0) or the average (1).
__attribute__((export_name("wvad_page_most_length"))) int32_t wvad_page_most_length(int32_t which) {
    return which == 0 ? kPageMostSum : kPageMostAvg;
}

// A live feed, as kernel::Stream; 0 where the stream refuses, and for
// lengths above kStreamMaxLength.
__attribute__((export_name("wvad_stream_start"))) int32_t wvad_stream_start(int32_t sumLength, int32_t avgLength) {
    if (sumLength > kStreamMaxLength || avgLength > kStreamMaxLength ||
        kernel::StreamStateBytes(sumLength, avgLength) > sizeof streamState) {
        stream.Start(0, 0, streamState);  // left unusable, as any refused start
        return 0;
    }
    return stream.Start(sumLength, avgLength, streamState) ? 1 : 0;
}

__attribute__((export_name("wvad_stream_append"))) int32_t wvad_stream_append(double open, double high, double low,
                                                                             double close, double volume) {
    return stream.Append({open, high, low, close, volume}) ? 1 : 0;
}

__attribute__((export_name("wvad_stream_rewrite"))) int32_t wvad_stream_rewrite(double open, double high, double low,
                                                                               double close, double volume) {
    return stream.Rewrite({open, high, low, close, volume}) ? 1 : 0;
}

__attribute__((export_name("wvad_stream_wvad"))) double wvad_stream_wvad() { return stream.Forming().wvad; }
__attribute__((export_name("wvad_stream_avg"))) double wvad_stream_avg() { return stream.Forming().wvadAvg; }
__attribute__((export_name("wvad_stream_lookback"))) int32_t wvad_stream_lookback() { return stream.MaxLookback(); }
__attribute__((export_name("wvad_stream_bars"))) int32_t wvad_stream_bars() {
    return static_cast<int32_t>(stream.BarCount());
}

}  // extern "C"
