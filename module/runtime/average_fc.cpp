// AverageFC: the simple moving average of a series over `length` bars.
#include <string>

#include "module/host/system_funcs.h"
#include "module/runtime/host_object.h"
#include "module/runtime/series.h"

// The input is copied into an argument series of this call site's own, so the
// sum runs over the values the input had each time the average was taken.
double CSysFuncBase::AverageFC(const std::string& prefix, CSeriesVar input, double length) {
    const double current = SeriesValue(input, 0);
    CSeriesVar argument;
    BindSeries(argument, current, MakeKey(prefix, "/f_AverageFC,2"), HostObject(*this).GetBaseData(),
               false);
    return SumFC(MakeKey(prefix, "/f_AverageFC,1"), argument, length) / length;
}
