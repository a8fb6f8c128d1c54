/*
 * Builds the table in memory, one row per entry of Times, asking each plot for its value at that
 * row's index. Header and rows walk the plots in the same order, which keeps names above their
 * values.
 */
#include "output/plot_csv.h"

#include "gbk_to_utf8.h"
#include "output/number_text.h"

namespace {

void AppendField(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string PlotCsv(const BarFile& file, const HostRecord& record) {
    std::string out = "time";
    for (const PlotLine& line : record.Plots()) {
        out += ',';
        AppendField(out, PlotNameForPeople(line.Name()));
    }
    out += '\n';
    for (std::size_t bar = 0; bar < file.Times.size(); ++bar) {
        AppendField(out, file.Times[bar]);
        for (const PlotLine& line : record.Plots()) {
            out += ',';
            // The comma is already written, so a bar without a value leaves an empty field.
            if (const auto value = line.At(static_cast<std::int32_t>(bar))) AppendShortest(out, *value);
        }
        out += '\n';
    }
    return out;
}
