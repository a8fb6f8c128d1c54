// The one way bars reach a record and the module runs over them, as the
// platform does it: a whole history in one call, or a live feed in which each
// bar arrives forming and is rewritten tick by tick, the module called after
// every update. The program, the Python package, the benchmarks, the fuzzers
// and the tests all feed the module through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "module/host/contract.h"
#include "platform/record/host_record.h"

namespace wvad {

// Where a feed takes its bars from: each bar read once, in order, so that a
// source may build them on the fly (from columns, say) or drop its own copy
// as soon as the record holds them.
class BarSource {
public:
    virtual std::size_t Count() const = 0;
    virtual HostBar At(std::size_t index) const = 0;
    // Every bar is in the record; the source's own copy is no longer needed.
    virtual void Delivered() {}

protected:
    BarSource() = default;
    BarSource(const BarSource&) = default;
    BarSource& operator=(const BarSource&) = default;
    ~BarSource() = default;
};

// Bars already in memory.
class BarSpan final : public BarSource {
public:
    explicit BarSpan(std::span<const HostBar> bars) : bars_(bars) {}
    std::size_t Count() const override { return bars_.size(); }
    HostBar At(std::size_t index) const override { return bars_[index]; }

private:
    std::span<const HostBar> bars_;
};

struct Evaluation {
    std::int64_t Calls = 0;
    std::int32_t MaxLookback = 0;
    std::int32_t LookbackExceeded = 0;
};

// Appends the source's bars to `record` and calls `execute`, which resumes at
// the CurrentBarIndex the last call left (0 in a fresh record). With
// `liveTicks` 0 the bars arrive at once and the module runs once; otherwise
// each bar arrives as its first forming state and is rewritten towards its
// final prices `liveTicks` times in all, the module called after each.
// The record's parameters are the caller's to set.
Evaluation Feed(ExecuteFunction execute, BarSource& bars, HostRecord& record, int liveTicks = 0);
Evaluation Feed(ExecuteFunction execute, std::span<const HostBar> bars, HostRecord& record, int liveTicks = 0);

// The two halves of a whole feed, for callers that time or disturb one of
// them alone (benchmarks, fault injection): the bars appended at once, and
// one call over the record as it stands.
void DeliverBars(BarSource& bars, HostRecord& record);
void DeliverBars(std::span<const HostBar> bars, HostRecord& record);
Evaluation ExecuteOnce(ExecuteFunction execute, HostRecord& record);

// One update of a live feed: `bar` starts a new bar or rewrites the forming
// one, then the module runs once.
enum class Tick { NewBar, SameBar };
void FeedTick(ExecuteFunction execute, const HostBar& bar, Tick tick, HostRecord& record);

// The forming bar after `tick` of `ticks` updates: from its open towards
// `final`, which the last update reaches exactly.
HostBar FormingBar(const HostBar& final, int tick, int ticks);

}  // namespace wvad
