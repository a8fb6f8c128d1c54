/*
 * Builds the report as one HTML string: head and embedded style, a heading, the filter controls, a
 * table with one row for each ReportRow in the order given, then the embedded script. Most cells
 * carry two forms of a value, the text shown and a data-v key holding the exact value to sort by,
 * so rounding for display never affects order. Names, links and labels pass through Text before
 * they enter markup. PlotValueText picks the decimals for the plot columns.
 */
#include "program/output/market_report.h"

#include <algorithm>
#include <cmath>

#include "program/output/chart_calendar.h"
#include "program/output/number_text.h"
#include "program/output/price_text.h"
#include "program/output/report_assets.h"
#include "program/output/sparkline.h"
#include "program/output/svg_text.h"

namespace wvad {

namespace {

std::string Shortest(double value) {
    std::string text;
    AppendShortest(text, value);
    return text;
}

// A cell: the text shown and the value it sorts by (empty: none, sorted last).
void Cell(std::string& out, const std::string& sortValue, const std::string& shownHtml, const char* cls = nullptr) {
    out += "<td";
    if (cls) {
        out += " class=\"";
        out += cls;
        out += '"';
    }
    out += " data-v=\"";
    AppendXmlText(out, sortValue);
    out += "\">";
    // Goes in as markup, unescaped, because callers pass links and spans; text from outside must
    // go through Text first, as AppendRow does with the name.
    out += shownHtml;
    out += "</td>";
}

std::string Text(const std::string& text) {
    std::string out;
    AppendXmlText(out, text);
    return out;
}

const std::string kMissing = "&#8212;";

std::string ChangeText(double percent) {
    std::string text = PriceText(percent, 2);
    // A rise that rounds away at two decimals, such as 0.001, leaves only zeros in the text and
    // gets no plus sign.
    if (percent > 0 && text.find_first_not_of("0.,") != std::string::npos) text = "+" + text;
    return text + "%";
}

std::string CrossText(const ReportRow& row) {
    // Direction and distance have a meaning only when CrossedBarsAgo is set, so it is tested
    // before CrossedUp is read.
    if (!row.CrossedBarsAgo) return kMissing;
    const std::size_t ago = *row.CrossedBarsAgo;
    std::string text = row.CrossedUp ? "<span class=\"up\">&#9650; above</span>, " : "<span class=\"down\">&#9660; below</span>, ";
    text += ago == 0 ? "last bar" : ago == 1 ? "1 bar ago" : std::to_string(ago) + " bars ago";
    return text;
}

void AppendRow(std::string& out, const ReportRow& row) {
    out += "<tr>";
    Cell(out, row.Name, "<a href=\"" + Text(row.Link) + "\">" + Text(row.Name) + "</a>", "name");
    // The key is the raw seconds, so rows sort by time whatever form the date is shown in; a file
    // with no bars gets an empty key and a dash.
    Cell(out, row.Bars ? std::to_string(row.LastSeconds) : "",
         row.Bars ? DateText(ToCivil(row.LastSeconds), row.Intraday) : kMissing, "time");
    Cell(out, row.LastClose ? Shortest(*row.LastClose) : "",
         row.LastClose ? PriceText(*row.LastClose, row.PriceDecimals) : kMissing, "num");
    // The class goes by the exact change, not its rounded text; zero and a missing change both
    // keep the plain "num".
    const char* change = !row.ChangePercent ? "num" : *row.ChangePercent > 0 ? "num up" : *row.ChangePercent < 0 ? "num down" : "num";
    Cell(out, row.ChangePercent ? Shortest(*row.ChangePercent) : "",
         row.ChangePercent ? ChangeText(*row.ChangePercent) : kMissing, change);
    Cell(out, row.Wvad ? Shortest(*row.Wvad) : "", row.Wvad ? PlotValueText(*row.Wvad) : kMissing, "num");
    Cell(out, row.WvadAverage ? Shortest(*row.WvadAverage) : "",
         row.WvadAverage ? PlotValueText(*row.WvadAverage) : kMissing, "num");
    // The key is the distance alone: 0 for the last bar sorts before 3, and crossings up and down
    // mix.
    Cell(out, row.CrossedBarsAgo ? std::to_string(*row.CrossedBarsAgo) : "", CrossText(row), "cross");
    std::string label = "Close over the last " + std::to_string(row.Closes.size()) + " bars";
    // The size test comes first because front and back need a non-empty list; a first or last
    // close that is not finite leaves the label without its range.
    if (row.Closes.size() >= 2 && std::isfinite(row.Closes.front()) && std::isfinite(row.Closes.back()))
        label += ", from " + PriceText(row.Closes.front(), row.PriceDecimals) + " to " +
                 PriceText(row.Closes.back(), row.PriceDecimals);
    const std::string spark = Sparkline(row.Closes, label);
    // Written without Cell, as this column has no sort key and its heading no button.
    out += "<td class=\"spark\">" + (spark.empty() ? kMissing : spark) + "</td></tr>\n";
}

}  // namespace

std::string PlotValueText(double value) {
    // Zero and non-finite values have no usable logarithm, and converting the result to int would
    // be undefined.
    if (!std::isfinite(value) || value == 0) return Shortest(value);
    // Counts the integer digits: 851.5 has 3, leaving 1 decimal; 47294 has 5, and the clamp turns
    // -1 into 0. Below 0.1 the count goes negative, so 0.01234 gives -1 and 5 decimals; the clamp
    // stops at 12.
    const int digits = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
    return PriceText(value, std::clamp(4 - digits, 0, 12));
}

std::string MarketReport(const std::vector<ReportRow>& rows, const ReportHeading& heading) {
    const std::string files = std::to_string(rows.size()) + (rows.size() == 1 ? " file" : " files");
    // The first row names the columns for the whole table, so all rows should come from the same
    // plots; with no rows, default names stand in.
    const std::string wvadName = rows.empty() ? "WVAD" : rows.front().WvadName;
    const std::string averageName = rows.empty() ? ReportRow().AverageName : rows.front().AverageName;
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline'; "
        "style-src 'unsafe-inline'\">\n<title>WVAD report: " +
        files + "</title>\n<style>\n";
    out += kReportStyle;
    // Comes after the main style so that, at equal specificity, its rule for the rows wins where
    // scripting is off.
    out += "</style>\n<noscript><style>#report tbody tr{display:table-row}</style></noscript>\n</head>\n<body>\n<header>\n<h1>WVAD report</h1>\n<p>" + files + ", " + Text(heading.Lengths) +
           ". Times in UTC; Cross: " + Text(wvadName) + " crossed " + Text(averageName) +
           " in the last " + std::to_string(heading.CrossedWithin) +
           (heading.CrossedWithin == 1 ? " bar" : " bars") +
           " (after the warm-up). Each name opens the file's chart.</p>\n</header>\n<main>\n"
           "<div class=\"controls\"><label for=\"filter\">Filter by name</label> "
           "<input id=\"filter\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\"> "
           "<label><input id=\"crossed-only\" type=\"checkbox\"> Crossed only</label> "
           "<span id=\"count\" role=\"status\">" + files + "</span></div>\n"
           "<table id=\"report\">\n<caption>" + Text(wvadName) + " of each file on its last bar</caption>\n"
           "<thead><tr>"
           "<th scope=\"col\" data-type=\"text\" aria-sort=\"ascending\"><button type=\"button\">Name</button></th>"
           "<th scope=\"col\"><button type=\"button\">Last bar (UTC)</button></th>"
           "<th scope=\"col\" class=\"num\"><button type=\"button\">Close</button></th>"
           "<th scope=\"col\" class=\"num\"><button type=\"button\">Change</button></th>"
           "<th scope=\"col\" class=\"num\"><button type=\"button\">" + Text(wvadName) + "</button></th>"
           "<th scope=\"col\" class=\"num\"><button type=\"button\">" + Text(averageName) + "</button></th>"
           "<th scope=\"col\"><button type=\"button\">Cross</button></th>"
           "<th scope=\"col\" class=\"spark\">Last " + std::to_string(kSparklineBars) + " closes</th>"
           "</tr></thead>\n<tbody>\n";
    // Nothing here sorts, yet the Name heading already declares an ascending order, so the caller
    // must pass rows sorted by name.
    for (const ReportRow& row : rows) AppendRow(out, row);
    // The script stands after the table because an inline script runs as soon as it is parsed, and
    // the rows must exist by then.
    out += "</tbody>\n</table>\n</main>\n<script>\n";
    out += kReportScript;
    out += "</script>\n</body>\n</html>\n";
    return out;
}

}  // namespace wvad
