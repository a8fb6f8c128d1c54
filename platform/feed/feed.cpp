/*
 * Moves bars from a source into a host record and calls the module over it, in one of two ways.
 * Without live ticks the bars are all appended and the module runs once; otherwise each bar is
 * appended in a forming state and overwritten in place until it is final, with a call after each
 * update. Both ways then tell the source it was delivered and return the look-back fields as the
 * record holds them after the last call.
 */
#include "platform/feed/feed.h"

#include <algorithm>

#include "system/memory/prefault_ahead.h"

namespace wvad {

HostBar FormingBar(const HostBar& final, int tick, int ticks) {
    // Returned as it is, not interpolated: open + (target - open) can round to something other
    // than the target. It also keeps a `ticks` of 0 out of the division.
    if (tick >= ticks) return final;
    const double part = static_cast<double>(tick) / ticks;
    const auto toward = [&](double target) { return final.Open + (target - final.Open) * part; };
    HostBar bar = final;
    bar.Close = toward(final.Close);
    // Open 100, high 110, low 96, close 104 at tick 1 of 4: close 101, high 102.5, low 99.
    bar.High = std::max({toward(final.High), final.Open, bar.Close});
    bar.Low = std::min({toward(final.Low), final.Open, bar.Close});
    bar.Volume = final.Volume * part;
    bar.OpenInterest = final.OpenInterest;
    return bar;
}

void FeedTick(ExecuteFunction execute, const HostBar& bar, Tick tick, HostRecord& record) {
    if (tick == Tick::NewBar)
        record.AppendBar(bar);
    else
        record.RewriteLastBar(bar);
    execute(&record.Record());
}

void DeliverBars(BarSource& bars, HostRecord& record) {
    const std::size_t count = bars.Count();
    // ReserveBars takes a total, so the bars already held are counted in. It must come before
    // BarRoom(), which points into the bars' storage: with the full count reserved, no append
    // below reallocates and the pointer stays valid.
    record.ReserveBars(static_cast<std::size_t>(record.BarCount()) + count);
    {
        // A long history's room made resident on helpers while it is filled.
        const PrefaultAhead ahead(record.BarRoom());
        for (std::size_t i = 0; i < count; ++i) record.AppendBar(bars.At(i));
    }
    bars.Delivered();
}

void DeliverBars(std::span<const HostBar> bars, HostRecord& record) {
    BarSpan source(bars);
    DeliverBars(source, record);
}

namespace {

Evaluation Outcome(std::int64_t calls, const HostRecord& record) {
    return {calls, record.Record().MaxLookback, record.Record().LookbackExceeded};
}

}  // namespace

Evaluation ExecuteOnce(ExecuteFunction execute, HostRecord& record) {
    execute(&record.Record());
    return Outcome(1, record);
}

Evaluation Feed(ExecuteFunction execute, BarSource& bars, HostRecord& record, int liveTicks) {
    if (liveTicks <= 0) {
        DeliverBars(bars, record);
        return ExecuteOnce(execute, record);
    }
    // A bar arrives a part of the way from its open to its final prices;
    // each further update moves it on, the last one to its final prices.
    std::int64_t calls = 0;
    const std::size_t count = bars.Count();
    for (std::size_t i = 0; i < count; ++i) {
        const HostBar final = bars.At(i);
        for (int tick = 1; tick <= liveTicks; ++tick) {
            FeedTick(execute, FormingBar(final, tick, liveTicks), tick == 1 ? Tick::NewBar : Tick::SameBar, record);
            ++calls;
        }
    }
    bars.Delivered();
    return Outcome(calls, record);
}

Evaluation Feed(ExecuteFunction execute, std::span<const HostBar> bars, HostRecord& record, int liveTicks) {
    BarSpan source(bars);
    return Feed(execute, source, record, liveTicks);
}

}  // namespace wvad
