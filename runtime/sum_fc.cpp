// SumFC: the sum of a series over the last `length` bars.
#include <cstdint>
#include <string>

#include "host/system_funcs.h"
#include "runtime/compare.h"
#include "runtime/host_object.h"
#include "runtime/series.h"
#include "runtime/whole_number.h"

// While the bar counter is below the length the window is summed in full;
// after that the previous bar's sum moves by one value in and one value out,
// so a bar costs the same whatever the length.
double CSysFuncBase::SumFC(const std::string& prefix, CSeriesVar input, double length) {
    CSeriesVar sum;
    BindSeries(sum, 0.0, MakeKey(prefix, "/v1"), HostObject(*this).GetBaseData(), true);
    const std::int32_t bar = CurrentBar(0, 0);

    if (Less(bar, length)) {
        SetSeriesValue(sum, 0.0);
        const std::int32_t last = TruncateToInt32((length - 1.0) + 0.5);
        for (std::int64_t k = 0; k <= last; ++k) {
            const double sofar = SeriesValue(sum, 0);
            const double value = SeriesValue(input, static_cast<std::int32_t>(k));
            SetSeriesValue(sum, sofar + value);
        }
    } else {
        const double previous = SeriesValue(sum, 1);
        const double entering = SeriesValue(input, 0);
        const double leaving = SeriesValue(input, TruncateToInt32(length));
        SetSeriesValue(sum, (previous + entering) - leaving);
    }
    return SeriesValue(sum, 0);
}
