// The one driver of the kernel over a history: a whole history, staged over
// threads, many symbols' histories grouped, or a feed tick by tick. The
// program, the Python package and the WebAssembly build all evaluate through
// it. Freestanding like the kernel: threads, clocks and memory are the
// caller's, handed in through Workers and DriverHooks, so that the same code
// runs on one thread in WebAssembly and on std::thread natively
// (arrays/threads/thread_workers.h).
#pragma once

#include <stdint.h>

#include "arrays/wvad_arrays.h"

namespace wvad::arrays {

// What a drive answers when its hooks asked it to stop (the outputs then hold
// some bars' values only).
inline constexpr int32_t kStopped = -2;

// Runs job(context, w) for every w in [0, count) at the same time, the
// calling thread as worker 0, and returns once every job has. Without `run`
// there is the calling thread alone.
struct Workers {
    unsigned count = 1;
    void (*run)(void* self, unsigned count, void (*job)(void* context, unsigned worker), void* context) = nullptr;
    // A worker with nothing to do for now gives its core away.
    void (*idle)(void* self) = nullptr;
    void* self = nullptr;
    // Bars a worker takes at a time in a staged drive (0: the driver's own
    // choice); a history of fewer than four chunks is evaluated in one call.
    int64_t chunkBars = 0;
};

struct DriverHooks {
    // Asked on the calling thread between chunks and groups (often: it keeps
    // its own pace); true stops the drive.
    bool (*shouldStop)(void* context) = nullptr;
    // The bars of each chunk or group as they are read, from any worker:
    // bars [0, count) of `bars` are rows first + i, or rows[i] when `rows`
    // is given.
    void (*readBars)(void* context, const BarColumns& bars, int64_t first, int64_t count,
                     const int64_t* rows) = nullptr;
    void* context = nullptr;
};

// Where a history's bars come from: columns, or, for bars kept some other
// way, a function giving the terms of bars [first, first + count) into
// out[0, count) (EvaluateTerms over them), called from any worker at once.
struct BarSource {
    BarColumns columns{};
    void (*terms)(void* context, int64_t first, int64_t count, double* out) = nullptr;
    void* context = nullptr;
};

struct HistoryOutputs {
    double* wvad = nullptr;
    double* wvadAvg = nullptr;
    // Where the terms go: null, into wvadAvg (overwritten by the average
    // once the line has read them for the last time: no memory beyond the
    // outputs); or a column of `count` doubles kept between drives, whose
    // first `termsKnown` bars hold their terms already (other lengths over
    // the same bars then take the sums alone).
    double* terms = nullptr;
    int64_t termsKnown = 0;
};

// Bars [0, count) as one history: the record's MaxLookback, kRefused
// (nothing written) for lengths or a count not covered, or kStopped. The
// doubles are EvaluateHistory's however many workers share the drive.
int32_t DriveHistory(const BarSource& bars, int64_t count, int32_t sumLength, int32_t avgLength,
                     const HistoryOutputs& out, const Workers& workers = {}, const DriverHooks& hooks = {});

// Bytes of scratch DriveGroups needs for these groups with `order` given
// (each worker gathers a group's rows into its own columns); 0 without.
uint64_t GroupScratchBytes(const int64_t* bounds, int64_t groups, unsigned workers);

// Group g is bars [bounds[g], bounds[g + 1]) of `bars`, each evaluated as if
// it were the whole history, each on one worker (one long group alone is
// staged over them all). With `order` (bounds[groups] row numbers), group g
// is the rows order[bounds[g]] ... order[bounds[g + 1] - 1] in that order,
// and its values go to the same rows; `scratch` is then
// GroupScratchBytes(...) bytes aligned for a double. bounds rise from 0.
// Returns the largest look-back of any group (0 without bars), kRefused, or
// kStopped.
int32_t DriveGroups(const BarColumns& bars, const int64_t* bounds, int64_t groups, int32_t sumLength,
                    int32_t avgLength, double* wvad, double* wvadAvg, const Workers& workers = {},
                    const DriverHooks& hooks = {}, const int64_t* order = nullptr, void* scratch = nullptr);

// A feed tick by tick, as the platform gives a live chart its bars: bar b
// arrives as ticksIn(b) ticks (at least one), tick(b, 1) appending it and
// each later one rewriting it.
struct TickSource {
    int64_t bars = 0;
    int32_t (*ticksIn)(void* context, int64_t bar) = nullptr;
    Bar (*tick)(void* context, int64_t bar, int32_t tick) = nullptr;
    void* context = nullptr;
};

// The ticks appended to `stream` (started, and holding any bars so far),
// each bar's values once final into wvad and wvadAvg (`ticks.bars` doubles
// each; the last bar's are those after its last tick, and it stays the
// stream's forming bar); `updates` counts the appends and rewrites. The
// stream's MaxLookback, or kRefused (a stream not started or full, or a bar
// of no ticks: the bars before it are fed).
int32_t DriveTicks(const TickSource& ticks, Stream& stream, double* wvad, double* wvadAvg, int64_t& updates);

}  // namespace wvad::arrays
