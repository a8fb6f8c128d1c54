// SumFC: the sum of a series over the last `length` bars.
#include <cmath>
#include <cstdint>
#include <string>

#include "module/host/system_funcs.h"
#include "module/runtime/compare.h"
#include "module/runtime/host_object.h"
#include "module/runtime/series.h"
#include "module/runtime/whole_number.h"

namespace {

// The window summed in full into the current bar's sum, most recent value
// first. Its reads before bar 0 are noted in the look-back fields like any
// other read: they give bar 0's value, which is then part of the sum.
void SumWindow(CSeriesVar& sum, const CSeriesVar& input, double length) {
    SetSeriesValue(sum, 0.0);
    const std::int32_t last = TruncateToInt32((length - 1.0) + 0.5);
    for (std::int64_t k = 0; k <= last; ++k) {
        const double sofar = SeriesValue(sum, 0);
        const double value = SeriesValue(input, static_cast<std::int32_t>(k));
        SetSeriesValue(sum, sofar + value);
    }
}

}  // namespace

// While the bar counter is below the length the window is summed in full;
// after that the previous bar's sum moves by one value in and one value out,
// so a bar costs the same whatever the length.
//
// An infinite or NaN sum cannot move back: inf - inf is NaN. So the window is
// summed in full again while the previous sum or the value leaving is not
// finite, and also while the value leaving entered a sum that was not: such a
// value may be all that a sum afresh holds (one 1e308 beside ordinary values),
// and taking it out again would leave nothing of the rest. That sum of the
// entering bar is read at the leaving value's offset, so it reaches no further
// back than the leaving value does. On finite sums the update is untouched.
// Only where the update takes out a past value (a length of 1 or more): below
// that there is no window to sum, and those lengths keep their results.
double CSysFuncBase::SumFC(const std::string& prefix, CSeriesVar input, double length) {
    CSeriesVar sum;
    BindSeries(sum, 0.0, MakeKey(prefix, "/v1"), HostObject(*this).GetBaseData(), true);
    const std::int32_t bar = CurrentBar(0, 0);

    if (Less(bar, length)) {
        SumWindow(sum, input, length);
    } else {
        const double previous = SeriesValue(sum, 1);
        const double entering = SeriesValue(input, 0);
        const std::int32_t offset = TruncateToInt32(length);
        const double leaving = SeriesValue(input, offset);
        if ((std::isfinite(previous) && std::isfinite(leaving) && std::isfinite(SeriesValue(sum, offset))) ||
            offset < 1) [[likely]]
            SetSeriesValue(sum, (previous + entering) - leaving);
        else
            SumWindow(sum, input, length);
    }
    return SeriesValue(sum, 0);
}
