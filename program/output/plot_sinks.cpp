/*
 * Turns one evaluated file into text and hands it to the sink's output: the CSV piece by piece,
 * the chart and the page each whole.
 */
#include "program/output/plot_sinks.h"

#include "program/output/svg_chart.h"

namespace wvad {

void CsvSink::Write(const Evaluated& evaluated) {
    PlotCsvWriter csv(evaluated, digits_, threads_);
    outputs_.WriteInPieces(output_, [&] { return csv.Next(); });
}

void ChartSink::Write(const Evaluated& evaluated) { outputs_.Write(output_, SvgChart(evaluated, title_, threads_)); }

void PageSink::Write(const Evaluated& evaluated) {
    outputs_.Write(output_, HtmlPage(evaluated, naming_, library_));
}

}  // namespace wvad
