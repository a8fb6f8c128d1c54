// The plots of one evaluated file as CSV: the input's time, then one column
// per plot in the order the module first plotted them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "program/input/csv_bars.h"
#include "platform/record/host_record.h"
#include "program/output/plot_table.h"

namespace wvad {

// 0: each value as the shortest text that reads back to the same double;
// 1 to 17: rounded to that many significant digits first.
inline constexpr int kShortestDigits = 0;
inline constexpr int kMaxDigits = 17;

// The CSV text in pieces, for a caller that writes a long output as it goes.
// `file` and the plot lines must outlive the writer.
class PlotCsvWriter {
public:
    PlotCsvWriter(const BarFile& file, const PlotTable& plots, int digits = kShortestDigits);
    PlotCsvWriter(const BarFile& file, const HostRecord& record, int digits = kShortestDigits)
        : PlotCsvWriter(file, PlotsOf(record), digits) {}

    // The next piece of the text, about `bytes` long (whole rows, at least
    // one); empty once everything is written. Valid until the next call.
    std::string_view Next(std::size_t bytes = 1 << 20);

    // Everything not yet written, appended to `out`.
    void AppendRest(std::string& out);

private:
    void AppendHeader(std::string& out) const;
    // Rows from next_ on until `out` holds `until` bytes or the bars end.
    void AppendRows(std::string& out, std::size_t until);

    const BarFile& file_;
    std::vector<const PlotLine*> lines_;
    int digits_;
    bool headerDone_ = false;
    std::size_t next_ = 0;  // the first bar not yet written
    std::string piece_;
};

// The whole text at once.
std::string PlotCsv(const BarFile& file, const PlotTable& plots, int digits = kShortestDigits);
inline std::string PlotCsv(const BarFile& file, const HostRecord& record, int digits = kShortestDigits) {
    return PlotCsv(file, PlotsOf(record), digits);
}

}  // namespace wvad
