#include "platform/feed/feed.h"

#include <algorithm>

HostBar FormingBar(const HostBar& final, int tick, int ticks) {
    if (tick >= ticks) return final;
    const double part = static_cast<double>(tick) / ticks;
    const auto toward = [&](double target) { return final.Open + (target - final.Open) * part; };
    HostBar bar = final;
    bar.Close = toward(final.Close);
    bar.High = std::max({toward(final.High), final.Open, bar.Close});
    bar.Low = std::min({toward(final.Low), final.Open, bar.Close});
    bar.Volume = final.Volume * part;
    bar.OpenInterest = final.OpenInterest;
    return bar;
}

void ExecuteTick(ExecuteFunction execute, const HostBar& bar, Tick tick, HostRecord& record) {
    if (tick == Tick::NewBar)
        record.AppendBar(bar);
    else
        record.RewriteLastBar(bar);
    execute(&record.Record());
}

Evaluation EvaluateHeldBars(ExecuteFunction execute, const std::vector<double>& parameters, HostRecord& record) {
    record.SetParameters(parameters);
    record.Record().CurrentBarIndex = 0;
    execute(&record.Record());
    Evaluation result;
    result.Calls = 1;
    result.MaxLookback = record.Record().MaxLookback;
    result.LookbackExceeded = record.Record().LookbackExceeded;
    return result;
}

Evaluation Evaluate(ExecuteFunction execute, const std::vector<HostBar>& bars, const RunSettings& settings,
                    HostRecord& record) {
    if (settings.LiveTicks <= 0) {
        for (const HostBar& bar : bars) record.AppendBar(bar);
        return EvaluateHeldBars(execute, settings.Parameters, record);
    }
    // A bar arrives a part of the way from its open to its final prices;
    // each further update moves it on, the last one to its final prices.
    // The module is called after every update and resumes from the
    // CurrentBarIndex it left.
    record.SetParameters(settings.Parameters);
    Evaluation result;
    for (const HostBar& bar : bars) {
        for (int tick = 1; tick <= settings.LiveTicks; ++tick) {
            ExecuteTick(execute, FormingBar(bar, tick, settings.LiveTicks), tick == 1 ? Tick::NewBar : Tick::SameBar,
                        record);
            ++result.Calls;
        }
    }
    result.MaxLookback = record.Record().MaxLookback;
    result.LookbackExceeded = record.Record().LookbackExceeded;
    return result;
}
