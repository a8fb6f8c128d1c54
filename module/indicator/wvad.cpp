#include "module/indicator/wvad.h"

#include "module/runtime/compare.h"
#include "module/runtime/series.h"

namespace {

// The zero line's name is the platform's GBK text, passed on as bytes.
const std::string kZeroLineName = "\xC1\xE3\xCF\xDF";

// ((Close - Open) / (High - Low)) * Vol on a bar with a range; 0 on a flat one,
// which so never divides by its range.
double BarTerm(CSysFuncBase& f) {
    const double low = f.Low(0, 0);
    const double high = f.High(0, 0);
    if (!Greater(high, low)) return 0.0;
    const double close = f.Close(0, 0);
    const double open = f.Open(0, 0);
    const double move = close - open;
    const double rangeHigh = f.High(0, 0);
    const double rangeLow = f.Low(0, 0);
    const double share = move / (rangeHigh - rangeLow);
    return share * f.Vol(0, 0);
}

}  // namespace

void WVADBody(CSystemFuncs& funcs, const std::string& prefix, double SumLength, double AvgLength) {
    CSysFuncBase& f = funcs;
    CSeriesVar term;
    CSeriesVar wvad;
    CSeriesVar termArgument;
    CSeriesVar wvadArgument;

    BindSeries(term, 0.0, MakeKey(prefix, "/v1"), funcs.GetBaseData(), true);
    BindSeries(wvad, 0.0, MakeKey(prefix, "/v2"), funcs.GetBaseData(), true);
    SetSeriesValue(term, BarTerm(f));

    BindSeries(termArgument, SeriesValue(term, 0), MakeKey(prefix, "/s_WVAD,4"), funcs.GetBaseData(),
               false);
    SetSeriesValue(wvad, f.SumFC(MakeKey(prefix, "/s_WVAD,3"), termArgument, SumLength) / 1000.0);

    BindSeries(wvadArgument, SeriesValue(wvad, 0), MakeKey(prefix, "/s_WVAD,6"), funcs.GetBaseData(),
               false);
    const double average = f.AverageFC(MakeKey(prefix, "/s_WVAD,5"), wvadArgument, AvgLength);

    f.PlotNumeric(0, 0, "WVAD", SeriesValue(wvad, 0), 0.0, -1, 0);
    f.PlotNumeric(0, 0, "WVAD Avg", average, 0.0, -1, 0);
    f.PlotNumeric(0, 0, kZeroLineName, 0.0, 0.0, -1, 0);
}
