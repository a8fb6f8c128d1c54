/*
 * Draws one evaluated file as a fixed-size SVG with three stacked panes: prices, volume and the
 * plots. SvgChart first measures the value ranges and the edge labels, which set the margins;
 * PlaceColumns then divides the width between them into columns, and only after that are candles
 * and line points laid out. Drawing goes from back to front, since SVG paints later elements over
 * earlier ones, and the text grows in one string that is returned whole.
 */
#include "program/output/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "program/input/gbk_to_utf8.h"
#include "program/output/bar_columns.h"
#include "program/output/chart_panes.h"
#include "program/output/bar_precision.h"
#include "program/output/price_text.h"
#include "program/output/svg_text.h"
#include "program/output/time_ticks.h"
#include "program/output/value_axis.h"

namespace wvad {

namespace {

// The svg element's width, height and viewBox repeat these numbers as text, so both places must
// change together.
constexpr double kWidth = 1280, kHeight = 760;
constexpr double kLeastLeft = 80, kLeastRight = 84;
constexpr double kCharacterWidth = 7.2;  // of a 12px label's digits, about
constexpr const char* kLineColours[] = {"#1c71d8", "#e66100", "#5e5c64", "#613583", "#26a269"};
// The style sheet's up and down classes spell out these same two colours; change them together, or
// the price tag no longer matches its candle.
constexpr const char* kUpColour = "#26a269";
constexpr const char* kDownColour = "#c01c28";

// Starts inverted, so the first finite value sets both ends: adding 5 gives 5 to 5, then 3 gives 3
// to 5. With no finite value it stays inverted, and the axis is built from the two infinities.
struct Range {
    double Low = std::numeric_limits<double>::infinity();
    double High = -std::numeric_limits<double>::infinity();
    void Add(double v) {
        if (!std::isfinite(v)) return;
        Low = std::min(Low, v);
        High = std::max(High, v);
    }
};

const char* kStyle =
    "<style>text{font-family:'DejaVu Sans','Noto Sans CJK SC','WenQuanYi Zen Hei','WenQuanYi Micro Hei',sans-serif;"
    "fill:#241f31}.tick{font-size:12px}.context{font-weight:bold}.title{font-size:18px;font-weight:bold}"
    ".legend{font-size:13px}.axis{font-size:13px}.grid{stroke:#e6e6e6;stroke-width:1}.frame{fill:none;stroke:#9a9996}"
    ".up{stroke:#26a269;fill:#26a269}.down{stroke:#c01c28;fill:#c01c28}.volume{opacity:0.6}"
    ".warmup{fill:#241f31;fill-opacity:0.07}.warmup-average{fill:#241f31;fill-opacity:0.035}</style>\n";

struct PlotInfo {
    // Points into the caller's table, which must stay unchanged while the chart is drawn.
    const PlotLine* Line;
    std::string Name;
    std::string Colour;
    bool Flat;  // zero throughout: the zero line, dashed
    // Empty until the columns are final, then filled by ColumnLine.
    std::vector<LinePoint> Points;
};

std::optional<double> LastValue(const PlotLine& line) {
    // The test comes before the decrement, so the index runs from Size() - 1 down to 0 and an
    // empty line is never read. Missing and non-finite values at the end are passed over.
    for (std::int32_t i = line.Size(); i-- > 0;)
        if (const auto v = line.At(i); v && std::isfinite(*v)) return v;
    return std::nullopt;
}

// Room for a pane's value labels on the left.
double LeftFor(const Pane& pane) {
    // A widest label of 5 characters needs 44 + 36 = 80, just the minimum; one of 10 needs 44 + 72
    // = 116.
    return std::max(kLeastLeft, 44 + kCharacterWidth * static_cast<double>(WidestTickLabel(pane.Axis)));
}

// Room for the last values on the right.
double RightFor(const Pane& pane, const std::vector<EdgeTag>& tags) {
    // The result is the x of the right edge, not a width: a tag of 12 characters needs 14 + 86.4 =
    // 100.4, which gives 1179.6, while short tags leave it at 1196.
    double room = kLeastRight;
    for (const EdgeTag& tag : tags)
        room = std::max(room, 14 + kCharacterWidth * static_cast<double>(CharacterCount(EdgeTagText(tag, pane.Axis))));
    return kWidth - room;
}

// The columns between the margins, and what the volume pane shows in them:
// a column's volume is the sum of its bars', so its axis follows the columns;
// its tag is the last bar's own volume, exact.
struct Columned {
    ChartArea Area;
    std::vector<Candle> Candles;
    Pane Volume;
    std::vector<EdgeTag> VolumeTags;
};

Columned PlaceColumns(const std::vector<HostBar>& bars, double left, double right) {
    // The volume axis is only a placeholder here; the real one needs the candles, which need the
    // columns.
    Columned placed{{left, right, BarColumns(bars.size(), left, right - left)}, {}, {"Volume", 392, 462, ValueAxis(1, 0)}, {}};
    placed.Candles = ColumnCandles(bars, placed.Area.Columns);
    Range volumes;
    for (const Candle& candle : placed.Candles) volumes.Add(candle.Volume);
    placed.Volume.Axis = ValueAxis(volumes.Low, volumes.High, true, 3);
    if (!bars.empty()) placed.VolumeTags.push_back({bars.back().Volume, "#5e5c64", GroupedText(bars.back().Volume)});
    return placed;
}

}  // namespace

std::string SvgChart(const BarFile& file, const PlotTable& table, const std::string& title) {
    const auto& bars = file.Bars;
    Range prices, plotted;
    for (const HostBar& bar : bars) {
        prices.Add(bar.Low);
        prices.Add(bar.High);
    }
    std::vector<PlotInfo> plots;
    for (const PlotLine& line : table.Lines) {
        // Missing values leave the flag alone; any value other than zero clears it, NaN included,
        // though NaN does not widen the range.
        bool flat = true;
        for (std::int32_t i = 0; i < line.Size(); ++i)
            if (const auto v = line.At(i)) {
                plotted.Add(*v);
                flat = flat && *v == 0.0;
            }
        // The colours repeat after the last one: the sixth plot gets the first plot's colour
        // again.
        plots.push_back({&line, PlotNameForPeople(line.Name()),
                         kLineColours[plots.size() % std::size(kLineColours)], flat, {}});
    }
    // The panes stand 12 apart: price ends at 380, volume runs from 392 to 462, and the plots
    // begin at 474.
    const Pane price{"Price", 70, 380, ValueAxis(prices.Low, prices.High)};
    const Pane plot{"WVAD", 474, 690, ValueAxis(plotted.Low, plotted.High)};
    std::vector<EdgeTag> priceTags, plotTags;
    // The last bar's close at the file's usual decimals, as the page shows prices.
    if (!bars.empty())
        priceTags.push_back({bars.back().Close, bars.back().Close >= bars.back().Open ? kUpColour : kDownColour,
                             PriceText(bars.back().Close, PriceDecimals(bars))});
    for (const PlotInfo& info : plots)
        if (const auto last = LastValue(*info.Line)) plotTags.push_back({*last, info.Colour});

    // The labels decide the margins, the margins the columns, and the
    // columns the volume's labels: placed twice when those need more room.
    const double left = std::max(LeftFor(price), LeftFor(plot));
    // These are x positions, so the smaller one leaves more room; the left margin takes the larger
    // for the same reason.
    const double right = std::min(RightFor(price, priceTags), RightFor(plot, plotTags));
    Columned placed = PlaceColumns(bars, left, right);
    const double wider = std::max(left, LeftFor(placed.Volume));
    const double narrower = std::min(right, RightFor(placed.Volume, placed.VolumeTags));
    // Exact comparison works here, because max and min return one of their arguments unchanged.
    if (wider != left || narrower != right) placed = PlaceColumns(bars, wider, narrower);
    const ChartArea& area = placed.Area;
    const Pane& volume = placed.Volume;
    // Must follow the final placement, since the points depend on the columns.
    for (PlotInfo& info : plots) info.Points = ColumnLine(*info.Line, area.Columns);
    const std::vector<const Pane*> panes{&price, &volume, &plot};

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1280\" height=\"760\" viewBox=\"0 0 1280 760\">\n";
    svg += kStyle;
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text class=\"title\" x=\"80\" y=\"28\">";
    AppendXmlText(svg, title);
    svg += "</text>\n";

    for (const Pane* pane : panes) DrawValueGrid(svg, *pane, area);
    DrawTimeGrid(svg, TimeTicks(bars, area.Columns), panes, area);
    const WarmUp warmUp = WarmUpOf(table);
    // The first stretch is shaded in all three panes, the second only behind the plots. With
    // warm-ups of 20 and 29 these are bars 0 to 19 and bars 20 to 28.
    DrawWarmUp(svg, 0, warmUp.Wvad, "warmup", panes, area);
    DrawWarmUp(svg, warmUp.Wvad, warmUp.Average, "warmup-average", {&plot}, area);
    svg += "<text class=\"axis\" x=\"";
    AppendCoordinate(svg, (area.Left + area.Right) / 2);
    svg += "\" y=\"";
    AppendCoordinate(svg, kHeight - 10);
    svg += "\" text-anchor=\"middle\">Time (UTC)</text>\n";
    DrawCandles(svg, placed.Candles, price, area);
    DrawVolume(svg, placed.Candles, volume, area);

    // The legend: an entry's width by its characters, not its bytes.
    std::string legend;
    // Each entry moves the next by 48 plus 7.5 per character: "Price (up / down)" has 17, so the
    // second entry starts at 310 + 175.5 = 485.5.
    double legendX = 310;
    const auto legendEntry = [&](const std::string& swatch, const std::string& text) {
        legend += "<g transform=\"translate(";
        AppendCoordinate(legend, legendX);
        legend += ",50)\">" + swatch + "<text class=\"legend\" x=\"26\" y=\"4\">";
        AppendXmlText(legend, text);
        legend += "</text></g>\n";
        legendX += 48 + 7.5 * static_cast<double>(CharacterCount(text));
    };
    legendEntry("<path class=\"up\" d=\"M6 -6V8M2 -3h8v7h-8z\"/><path class=\"down\" d=\"M16 -6V8M12 -2h8v6h-8z\"/>",
                "Price (up / down)");
    for (const PlotInfo& info : plots) {
        const std::string dash = info.Flat ? " stroke-dasharray=\"6 4\"" : "";
        DrawLine(svg, info.Points, " stroke=\"" + info.Colour + "\" stroke-width=\"1.6\"" + dash, plot, area);
        legendEntry("<line x1=\"0\" x2=\"20\" y1=\"0\" y2=\"0\" stroke=\"" + info.Colour + "\" stroke-width=\"2.5\"" +
                        dash + "/>",
                    info.Flat ? info.Name + " (zero line)" : info.Name);
    }
    if (warmUp.Wvad > 0 && !bars.empty()) {
        // The warm-up is not cut to the file's length, so the text caps it: 12 bars with warm-ups
        // of 20 and 29 read "warm-up (12 bars, average 12)".
        std::string text = "warm-up (" + std::to_string(std::min(warmUp.Wvad, bars.size())) + " bars";
        if (warmUp.Average > warmUp.Wvad)
            text += ", average " + std::to_string(std::min(warmUp.Average, bars.size()));
        legendEntry("<rect class=\"warmup\" x=\"0\" y=\"-7\" width=\"10\" height=\"14\"/>"
                    "<rect class=\"warmup-average\" x=\"10\" y=\"-7\" width=\"10\" height=\"14\"/>",
                    text + ")");
    }
    for (const Pane* pane : panes) DrawFrame(svg, *pane, area);
    DrawEdgeTags(svg, priceTags, price, area);
    DrawEdgeTags(svg, placed.VolumeTags, volume, area);
    DrawEdgeTags(svg, plotTags, plot, area);
    // Entries were collected while the lines were drawn, but are added last so that nothing paints
    // over them.
    svg += legend;
    svg += "</svg>\n";
    return svg;
}

}  // namespace wvad
