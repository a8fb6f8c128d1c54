// Freestanding, as the kernel: the workers share plain memory through the
// compiler's atomic builtins (plain loads and stores in a WebAssembly build,
// which has one thread), and nothing here may call a library function.
#include "arrays/history_driver.h"

namespace wvad::arrays {
namespace {

#if defined(__wasm__) && !defined(__wasm_atomics__)
template <class T>
T Load(const T& at) { return at; }
template <class T>
void Store(T& at, T value) { at = value; }
template <class T>
T FetchAdd(T& at, T step) { const T was = at; at += step; return was; }
template <class T>
T Exchange(T& at, T value) { const T was = at; at = value; return was; }
template <class T>
bool SwapIfSame(T& at, T& expected, T value) {
    if (at != expected) { expected = at; return false; }
    at = value;
    return true;
}
#else
template <class T>
T Load(const T& at) { return __atomic_load_n(&at, __ATOMIC_ACQUIRE); }
template <class T>
void Store(T& at, T value) { __atomic_store_n(&at, value, __ATOMIC_RELEASE); }
template <class T>
T FetchAdd(T& at, T step) { return __atomic_fetch_add(&at, step, __ATOMIC_ACQ_REL); }
template <class T>
T Exchange(T& at, T value) { return __atomic_exchange_n(&at, value, __ATOMIC_ACQUIRE); }
template <class T>
bool SwapIfSame(T& at, T& expected, T value) {
    return __atomic_compare_exchange_n(&at, &expected, value, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}
#endif

int64_t Least(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t Most(int64_t a, int64_t b) { return a > b ? a : b; }

bool Covered(int64_t count, int32_t sumLength, int32_t avgLength) {
    return IsCoveredLength(sumLength) && IsCoveredLength(avgLength) && count >= 0 && count <= kMaxBars;
}

BarColumns Slice(const BarColumns& bars, int64_t first) {
    return {bars.open + first, bars.high + first, bars.low + first, bars.close + first, bars.volume + first};
}

bool AskedToStop(const DriverHooks& hooks) { return hooks.shouldStop != nullptr && hooks.shouldStop(hooks.context); }

void Idle(const Workers& workers) {
    if (workers.idle != nullptr) workers.idle(workers.self);
}

void RunJob(const Workers& workers, unsigned count, void (*job)(void*, unsigned), void* context) {
    if (count <= 1 || workers.run == nullptr)
        job(context, 0);
    else
        workers.run(workers.self, count, job, context);
}

// Below four chunks a history is evaluated in one call (the fused kernel,
// one pass); from there, in stages a chunk at a time, which threads can
// share and between which a caller can be asked whether to stop.
constexpr int64_t kChunksStaged = 4;
constexpr int64_t kChunk = int64_t{1} << 15;

int64_t ChunkOf(const Workers& workers) { return workers.chunkBars > 0 ? workers.chunkBars : kChunk; }
// Terms may be computed this many chunks ahead of the line; a chunk's slot
// in the ring of "terms ready" marks is its number mod kAhead.
constexpr int64_t kAhead = 64;
constexpr int64_t kPageDoubles = 4096 / sizeof(double);

// A pipeline over chunks of bars. Any worker takes the next chunk whose
// terms nobody has started; the line and the average each run chunk after
// chunk on whichever worker holds their baton, the average behind the line.
// Each stage is the kernel's own, so the doubles are EvaluateHistory's.
//
// Terms kept in wvadAvg are overwritten by the average only once the line is
// sumLength bars past them: the last read of a term is as the one leaving.
struct Pipeline {
    const BarSource* source;
    int64_t count;
    int32_t sumLength;
    int32_t avgLength;
    double* wvad;
    double* wvadAvg;
    double* terms;
    int64_t termsKnown;
    bool termsInAverage;
    const Workers* workers;
    const DriverHooks* hooks;
    int64_t chunk;  // bars
    int64_t chunks;

    int64_t nextTerms = 0;
    int64_t ready[kAhead];  // chunk c's terms written: ready[c % kAhead] == c
    int lineBusy = 0;
    int64_t lineNext = 0;  // the line's next chunk
    int64_t linedBars = 0;
    double lineSum = 0.0;
    int avgBusy = 0;
    int64_t avgNext = 0;
    double avgSum = 0.0;
    int stopped = 0;

    int64_t FirstOf(int64_t c) const { return c * chunk; }
    int64_t SizeOf(int64_t c) const { return Least(chunk, count - c * chunk); }

    void ComputeTerms(int64_t c) {
        const int64_t first = FirstOf(c);
        const int64_t end = first + SizeOf(c);
        const int64_t from = Most(first, termsKnown);
        if (from < end) {
            if (source->terms != nullptr) {
                source->terms(source->context, from, end - from, terms + from);
            } else {
                EvaluateTerms(source->columns, from, end - from, terms + from);
                // The chunk's prices read while they are still in the cache.
                if (hooks->readBars != nullptr)
                    hooks->readBars(hooks->context, Slice(source->columns, from), from, end - from, nullptr);
            }
        }
        // The line's pages touched here, not by the line: a fresh output's
        // first touch is a page fault, and the line is the one stage that
        // cannot be shared.
        for (int64_t i = first; i < end; i += kPageDoubles) wvad[i] = 0.0;
        Store(ready[c % kAhead], c);
    }

    // False when no chunk may be started now.
    bool ClaimTerms() {
        int64_t c = Load(nextTerms);
        do {
            if (c >= chunks || c >= Load(lineNext) + kAhead) return false;
        } while (!SwapIfSame(nextTerms, c, c + 1));
        ComputeTerms(c);
        return true;
    }

    // `asks`: on the calling thread, which asks between chunks whether to stop.
    bool StopAsked(bool asks) {
        if (Load(stopped) != 0) return true;
        if (!asks || !AskedToStop(*hooks)) return false;
        Store(stopped, 1);
        return true;
    }

    bool AdvanceLine(bool asks) {
        if (Load(stopped) != 0 || Load(lineNext) >= chunks || Exchange(lineBusy, 1) != 0) return false;
        bool advanced = false;
        for (int64_t c = Load(lineNext); c < chunks && Load(ready[c % kAhead]) == c; ++c) {
            EvaluateWvad(terms, FirstOf(c), SizeOf(c), sumLength, lineSum, wvad);
            Store(linedBars, FirstOf(c) + SizeOf(c));
            Store(lineNext, c + 1);
            advanced = true;
            if (StopAsked(asks)) break;
        }
        Store(lineBusy, 0);
        return advanced;
    }

    bool AdvanceAverage(bool asks) {
        if (Load(stopped) != 0 || Load(avgNext) >= chunks || Exchange(avgBusy, 1) != 0) return false;
        bool advanced = false;
        for (int64_t c = Load(avgNext); c < chunks; ++c) {
            // This chunk's line, and with the terms where the average goes,
            // the line of every bar that reads one of them as leaving.
            const int64_t end = FirstOf(c) + SizeOf(c);
            const int64_t needed = termsInAverage ? Least(count, end + sumLength) : end;
            if (Load(linedBars) < needed) break;
            EvaluateWvadAvg(wvad, FirstOf(c), SizeOf(c), avgLength, avgSum, wvadAvg);
            Store(avgNext, c + 1);
            advanced = true;
            if (StopAsked(asks)) break;
        }
        Store(avgBusy, 0);
        return advanced;
    }

    void Work(unsigned worker) {
        // Only the calling thread asks: a caller's handlers may run there alone.
        const bool asks = worker == 0;
        while (Load(stopped) == 0 && Load(avgNext) < chunks) {
            bool progress = AdvanceLine(asks);
            progress = AdvanceAverage(asks) || progress;
            if (StopAsked(asks)) break;
            if (!ClaimTerms() && !progress) Idle(*workers);
        }
    }

    static void Job(void* self, unsigned worker) { static_cast<Pipeline*>(self)->Work(worker); }
};

int32_t DriveStaged(const BarSource& source, int64_t count, int32_t sumLength, int32_t avgLength,
                    const HistoryOutputs& out, const Workers& workers, const DriverHooks& hooks) {
    // Field by field: a braced start would zero the ring with memset.
    Pipeline pipeline;
    pipeline.source = &source;
    pipeline.count = count;
    pipeline.sumLength = sumLength;
    pipeline.avgLength = avgLength;
    pipeline.wvad = out.wvad;
    pipeline.wvadAvg = out.wvadAvg;
    pipeline.termsInAverage = out.terms == nullptr;
    pipeline.terms = pipeline.termsInAverage ? out.wvadAvg : out.terms;
    pipeline.termsKnown = pipeline.termsInAverage ? 0 : Most(0, Least(out.termsKnown, count));
    pipeline.workers = &workers;
    pipeline.hooks = &hooks;
    pipeline.chunk = ChunkOf(workers);
    pipeline.chunks = (count + pipeline.chunk - 1) / pipeline.chunk;
    // Atomic stores, which no compiler turns into a call of memset.
    for (int64_t slot = 0; slot < kAhead; ++slot) Store(pipeline.ready[slot], int64_t{-1});
    // The line, the average and the terms: more workers than chunks to share wait.
    const unsigned most = static_cast<unsigned>(Least(pipeline.chunks + 2, 1 << 16));
    RunJob(workers, workers.count < most ? workers.count : most, &Pipeline::Job, &pipeline);
    if (Load(pipeline.stopped) != 0) return kStopped;
    return MaxLookback(count, sumLength, avgLength);
}

// Groups shared out whole: each worker takes the next group nobody has, so
// long and short ones even out.
struct Groups {
    const BarColumns* bars;
    const int64_t* bounds;
    int64_t groups;
    int32_t sumLength;
    int32_t avgLength;
    double* wvad;
    double* wvadAvg;
    const int64_t* order;
    double* scratch;
    int64_t longest;
    const DriverHooks* hooks;

    int64_t next = 0;
    int32_t lookback = 0;
    int stopped = 0;

    // One group's rows gathered into the worker's own columns, evaluated
    // there and written back to the rows they came from: the same doubles
    // as the rows side by side, on the group's worker.
    int32_t Gathered(const int64_t* rows, int64_t size, double* own) const {
        double* const columns[] = {own, own + longest, own + 2 * longest, own + 3 * longest, own + 4 * longest};
        double* const line = own + 5 * longest;
        double* const average = own + 6 * longest;
        for (int64_t i = 0; i < size; ++i) {
            const int64_t row = rows[i];
            columns[0][i] = bars->open[row];
            columns[1][i] = bars->high[row];
            columns[2][i] = bars->low[row];
            columns[3][i] = bars->close[row];
            columns[4][i] = bars->volume[row];
        }
        const BarColumns gathered{columns[0], columns[1], columns[2], columns[3], columns[4]};
        if (hooks->readBars != nullptr) hooks->readBars(hooks->context, gathered, 0, size, rows);
        const int32_t got = EvaluateHistory(gathered, size, sumLength, avgLength, line, average);
        for (int64_t i = 0; i < size; ++i) {
            wvad[rows[i]] = line[i];
            wvadAvg[rows[i]] = average[i];
        }
        return got;
    }

    void Work(unsigned worker) {
        int32_t most = 0;
        double* const own = scratch == nullptr ? nullptr : scratch + 7 * longest * worker;
        for (int64_t g = FetchAdd(next, int64_t{1}); g < groups && Load(stopped) == 0;
             g = FetchAdd(next, int64_t{1})) {
            const int64_t first = bounds[g];
            const int64_t size = bounds[g + 1] - first;
            int32_t got;
            if (order == nullptr) {
                const BarColumns slice = Slice(*bars, first);
                if (hooks->readBars != nullptr) hooks->readBars(hooks->context, slice, first, size, nullptr);
                got = EvaluateHistory(slice, size, sumLength, avgLength, wvad + first, wvadAvg + first);
            } else {
                got = Gathered(order + first, size, own);
            }
            most = got > most ? got : most;
            if (worker == 0 && AskedToStop(*hooks)) Store(stopped, 1);
        }
        int32_t seen = Load(lookback);
        while (seen < most && !SwapIfSame(lookback, seen, most)) {
        }
    }

    static void Job(void* self, unsigned worker) { static_cast<Groups*>(self)->Work(worker); }
};

int64_t LongestGroup(const int64_t* bounds, int64_t groups) {
    int64_t longest = 0;
    for (int64_t g = 0; g < groups; ++g) longest = Most(longest, bounds[g + 1] - bounds[g]);
    return longest;
}

}  // namespace

int32_t DriveHistory(const BarSource& bars, int64_t count, int32_t sumLength, int32_t avgLength,
                     const HistoryOutputs& out, const Workers& workers, const DriverHooks& hooks) {
    if (!Covered(count, sumLength, avgLength)) return kRefused;
    if (count == 0) return MaxLookback(0, sumLength, avgLength);
    const bool oneCall = bars.terms == nullptr && out.terms == nullptr &&
                         (count < kChunksStaged * ChunkOf(workers) || (workers.count <= 1 && hooks.shouldStop == nullptr));
    if (!oneCall) return DriveStaged(bars, count, sumLength, avgLength, out, workers, hooks);
    if (hooks.readBars != nullptr) hooks.readBars(hooks.context, bars.columns, 0, count, nullptr);
    return EvaluateHistory(bars.columns, count, sumLength, avgLength, out.wvad, out.wvadAvg);
}

uint64_t GroupScratchBytes(const int64_t* bounds, int64_t groups, unsigned workers) {
    const unsigned used = workers < 1 ? 1 : workers;
    return static_cast<uint64_t>(LongestGroup(bounds, groups)) * 7 * sizeof(double) * used;
}

int32_t DriveGroups(const BarColumns& bars, const int64_t* bounds, int64_t groups, int32_t sumLength,
                    int32_t avgLength, double* wvad, double* wvadAvg, const Workers& workers,
                    const DriverHooks& hooks, const int64_t* order, void* scratch) {
    const int64_t count = groups > 0 ? bounds[groups] : 0;
    if (!Covered(count, sumLength, avgLength) || groups < 0 || (order != nullptr && count > 0 && scratch == nullptr))
        return kRefused;
    // One history alone: its bars are the rows.
    if (groups == 1 && order == nullptr)
        return DriveHistory({bars, nullptr, nullptr}, count, sumLength, avgLength, {wvad, wvadAvg}, workers, hooks);
    Groups shared{&bars, bounds, groups, sumLength, avgLength, wvad, wvadAvg, order,
                  static_cast<double*>(scratch), LongestGroup(bounds, groups), &hooks};
    const unsigned used = static_cast<unsigned>(Least(Most(workers.count, 1), Most(groups, 1)));
    RunJob(workers, used, &Groups::Job, &shared);
    if (Load(shared.stopped) != 0) return kStopped;
    return Load(shared.lookback);
}

int32_t DriveTicks(const TickSource& ticks, Stream& stream, double* wvad, double* wvadAvg, int64_t& updates) {
    if (ticks.bars < 0 || ticks.bars > kMaxBars - stream.BarCount()) return kRefused;
    for (int64_t bar = 0; bar < ticks.bars; ++bar) {
        const int32_t count = ticks.ticksIn(ticks.context, bar);
        if (count < 1) return kRefused;
        for (int32_t tick = 1; tick <= count; ++tick) {
            const Bar now = ticks.tick(ticks.context, bar, tick);
            if (!(tick == 1 ? stream.Append(now) : stream.Rewrite(now))) return kRefused;
            ++updates;
        }
        // A bar's values are final once the next bar arrives.
        const Values values = stream.Forming();
        wvad[bar] = values.wvad;
        wvadAvg[bar] = values.wvadAvg;
    }
    return stream.MaxLookback();
}

}  // namespace wvad::arrays
