/*
 * Draws the bars and the module's plots as one SVG text with two panels over a shared time axis.
 * The value ranges are gathered first, because each Axis must know its limits before a point can
 * be placed. After that the text is appended in painting order: background, grids and labels,
 * price bars, plot lines, legend. SVG paints later elements over earlier ones, so moving a block
 * changes what covers what.
 */
#include "output/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "input/bar_time.h"
#include "gbk_to_utf8.h"

namespace {

// In SVG units, with y growing downwards. The panels are 1280 - 80 - 24 = 1176 wide; the price
// panel is 370 high and the plot panel 230.
constexpr double kWidth = 1280, kHeight = 760;
constexpr double kLeft = 80, kRight = 24;
constexpr double kPriceTop = 70, kPriceBottom = 440;
constexpr double kPlotTop = 470, kPlotBottom = 700;
constexpr const char* kLineColours[] = {"#1c71d8", "#e66100", "#5e5c64", "#613583", "#26a269"};

// Escapes text for element content, where the title, time labels and legend names go. Bytes above
// ASCII pass through, so the text must already be UTF-8.
std::string Xml(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// One decimal is a tenth of a unit, fine enough for drawing, and keeps the paths of long files
// short.
std::string Num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

struct Range {
    // Starts inverted, so the first finite value sets both ends. A range that got none still has
    // low above high, which Axis tests for.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void Add(double v) {
        // One NaN or infinity would otherwise spoil the scale of the whole panel.
        if (!std::isfinite(v)) return;
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

// Smallest round step that covers the span in about `wanted` parts. A span of 110 with 5 wanted
// gives raw 22 and power 10; 10 and 20 are too small, so the step is 25. The span must be above
// zero, as its logarithm is taken.
double NiceStep(double span, int wanted) {
    const double raw = span / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * power) return m * power;
    // Reached only when rounding in the logarithm leaves raw just above ten times the power.
    return 10 * power;
}

// A value axis: grid lines and labels at round numbers between `top` and `bottom`.
class Axis {
public:
    // Pads the range by 5% at each end, then widens it to whole steps. For 100 to 200 the pad is 5
    // and the step 25, so the axis runs from 75 to 225.
    Axis(Range range, double top, double bottom) : top_(top), bottom_(bottom) {
        if (!(range.low <= range.high)) range = {0.0, 1.0};
        // A series that stays at 5 gets the range 4 to 6, which gives NiceStep a span to divide.
        if (range.high - range.low < 1e-12) range = {range.low - 1.0, range.high + 1.0};
        const double pad = (range.high - range.low) * 0.05;
        step_ = NiceStep(range.high - range.low + 2 * pad, 5);
        low_ = std::floor((range.low - pad) / step_) * step_;
        high_ = std::ceil((range.high + pad) / step_) * step_;
    }
    // low_ lands on bottom_ and high_ on top_; the subtraction turns the scale over, since SVG's y
    // grows downwards.
    double Y(double v) const { return bottom_ - (v - low_) / (high_ - low_) * (bottom_ - top_); }

    void Draw(std::string& svg) const {
        int decimals = 0;  // enough to show the step itself (2.5 needs one)
        // Adds decimals until the scaled step is a whole number: 0.025 becomes 0.25, 2.5, then 25,
        // so three are used. The limit of 12 ends the search for very small steps.
        while (decimals < 12) {
            const double scaled = step_ * std::pow(10.0, decimals);
            if (std::abs(scaled - std::round(scaled)) < 1e-6 * scaled) break;
            ++decimals;
        }
        // Repeated addition gathers rounding error; the half step of slack keeps the top grid line
        // from being lost.
        for (double v = low_; v <= high_ + step_ / 2; v += step_) {
            const double y = Y(v);
            char label[48];
            // The same error can leave a tiny value where zero belongs, which could print as -0.
            std::snprintf(label, sizeof label, "%.*f", decimals, std::abs(v) < step_ / 1e6 ? 0.0 : v);
            svg += "<line class=\"grid\" x1=\"" + Num(kLeft) + "\" x2=\"" + Num(kWidth - kRight) + "\" y1=\"" +
                   Num(y) + "\" y2=\"" + Num(y) + "\"/>\n";
            svg += "<text class=\"tick\" x=\"" + Num(kLeft - 8) + "\" y=\"" + Num(y + 4) +
                   "\" text-anchor=\"end\">" + label + "</text>\n";
        }
        svg += "<rect class=\"frame\" x=\"" + Num(kLeft) + "\" y=\"" + Num(top_) + "\" width=\"" +
               Num(kWidth - kLeft - kRight) + "\" height=\"" + Num(bottom_ - top_) + "\"/>\n";
    }

private:
    double top_, bottom_, low_ = 0, high_ = 1, step_ = 1;
};

struct TimeLabel {
    std::size_t bar;
    std::string text;
};

// Labels at the first bar of each year, quarter or month, whichever is the
// finest that leaves room between labels; else every so many bars.
std::vector<TimeLabel> TimeLabels(const std::vector<HostBar>& bars, double step) {
    // One bar off midnight UTC makes the whole file intraday, and its labels then show the time as
    // well.
    const bool intraday = std::any_of(bars.begin(), bars.end(), [](const HostBar& b) { return b.Time % 86400 != 0; });
    const auto pick = [&](int months) {
        std::vector<TimeLabel> labels;
        std::string previous;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const std::string date = FormatBarTime(bars[i].Time, false);
            const int month = std::stoi(date.substr(5, 2));
            // Bars of one period share a key. With months = 3, May 2024 gives (5 - 1) / 3 = 1 and
            // the key 20241, the same as April and June.
            const std::string key = date.substr(0, 4) + std::to_string((month - 1) / months);
            // The first bar gets no label, since the data may begin in the middle of a period.
            if (key != previous && i > 0)
                labels.push_back({i, months == 12 ? date.substr(0, 4) : date.substr(0, 7)});
            previous = key;
        }
        return labels;
    };
    const auto roomy = [&](const std::vector<TimeLabel>& labels) {
        for (std::size_t i = 1; i < labels.size(); ++i)
            if ((labels[i].bar - labels[i - 1].bar) * step < 70) return false;
        // Fewer than three labels say too little about the time axis, so such a spacing is turned
        // down.
        return labels.size() >= 3;
    };
    if (!intraday) {
        std::vector<TimeLabel> best;
        // Runs from coarse to fine and lets a later fit replace an earlier one. With 250 daily
        // bars the step is 4.7, so months of about 21 bars lie some 99 apart and win.
        for (const int months : {12, 3, 1}) {
            auto labels = pick(months);
            if (roomy(labels)) best = std::move(labels);
        }
        if (!best.empty()) return best;
    }
    std::vector<TimeLabel> labels;
    // Full dates and times need more room than the 70 asked above: at a step of 4.7 every 24th bar
    // is labelled.
    const std::size_t every = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(110 / step)));
    for (std::size_t i = 0; i < bars.size(); i += every)
        labels.push_back({i, FormatBarTime(bars[i].Time, intraday)});
    return labels;
}

}  // namespace

std::string SvgChart(const BarFile& file, const HostRecord& record, const std::string& title) {
    const auto& bars = file.Bars;
    // Counting at least one bar avoids a division by zero for an empty file.
    const double step = (kWidth - kLeft - kRight) / static_cast<double>(std::max<std::size_t>(bars.size(), 1));
    // The middle of the bar's slot, so the first and last bars stay inside the frame.
    const auto x = [&](std::size_t i) { return kLeft + (static_cast<double>(i) + 0.5) * step; };

    Range prices;
    for (const HostBar& bar : bars) {
        prices.Add(bar.Low);
        prices.Add(bar.High);
    }
    // All plots share this one range, so their heights in the panel can be compared.
    Range plotted;
    for (const PlotLine& line : record.Plots())
        for (std::int32_t i = 0; i < line.Size(); ++i)
            if (const auto v = line.At(i)) plotted.Add(*v);
    const Axis priceAxis(prices, kPriceTop, kPriceBottom);
    const Axis plotAxis(plotted, kPlotTop, kPlotBottom);

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" +
                      Num(kHeight) + "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) + "\">\n";
    svg += "<style>text{font-family:'DejaVu Sans','Noto Sans CJK SC','WenQuanYi Zen Hei','WenQuanYi Micro Hei',sans-serif;fill:#241f31}"
           ".tick{font-size:12px}.title{font-size:18px;font-weight:bold}.legend{font-size:13px}"
           ".axis{font-size:13px}.grid{stroke:#e6e6e6;stroke-width:1}.frame{fill:none;stroke:#9a9996}"
           ".up{stroke:#26a269;fill:#26a269}.down{stroke:#c01c28;fill:#c01c28}</style>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text class=\"title\" x=\"" + Num(kLeft) + "\" y=\"28\">" + Xml(title) + "</text>\n";

    priceAxis.Draw(svg);
    plotAxis.Draw(svg);
    for (const TimeLabel& label : TimeLabels(bars, step)) {
        const std::string at = Num(x(label.bar));
        for (auto [top, bottom] : {std::pair{kPriceTop, kPriceBottom}, {kPlotTop, kPlotBottom}})
            svg += "<line class=\"grid\" x1=\"" + at + "\" x2=\"" + at + "\" y1=\"" + Num(top) + "\" y2=\"" +
                   Num(bottom) + "\"/>\n";
        svg += "<text class=\"tick\" x=\"" + at + "\" y=\"" + Num(kPlotBottom + 18) + "\" text-anchor=\"middle\">" +
               Xml(label.text) + "</text>\n";
    }
    svg += "<text class=\"axis\" transform=\"translate(22," + Num((kPriceTop + kPriceBottom) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">Price</text>\n";
    svg += "<text class=\"axis\" transform=\"translate(22," + Num((kPlotTop + kPlotBottom) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">WVAD</text>\n";
    svg += "<text class=\"axis\" x=\"" + Num((kLeft + kWidth - kRight) / 2) + "\" y=\"" + Num(kHeight - 14) +
           "\" text-anchor=\"middle\">Time</text>\n";

    // Price bars: a wick from low to high, and a body when there is room for one.
    for (const bool up : {true, false}) {
        std::string wicks, bodies;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const HostBar& b = bars[i];
            if ((b.Close >= b.Open) != up) continue;
            wicks += "M" + Num(x(i)) + " " + Num(priceAxis.Y(b.High)) + "V" + Num(priceAxis.Y(b.Low));
            // Bodies appear up to 392 bars (1176 / 392 = 3); beyond that only the wicks are drawn.
            if (step >= 3) {
                const double top = priceAxis.Y(std::max(b.Open, b.Close));
                // A bar with equal open and close would have no height; the minimum of 1 keeps it
                // visible.
                const double height = std::max(1.0, priceAxis.Y(std::min(b.Open, b.Close)) - top);
                const double width = std::max(1.0, step * 0.6);
                bodies += "<rect x=\"" + Num(x(i) - width / 2) + "\" y=\"" + Num(top) + "\" width=\"" + Num(width) +
                          "\" height=\"" + Num(height) + "\"/>";
            }
        }
        const char* cls = up ? "up" : "down";
        svg += std::string("<path class=\"") + cls + "\" fill=\"none\" stroke-width=\"1\" d=\"" + wicks + "\"/>\n";
        if (!bodies.empty()) svg += std::string("<g class=\"") + cls + "\">" + bodies + "</g>\n";
    }

    // The module's plots; a value that is not finite breaks the line.
    std::string legend;
    double legendX = kLeft + 230;
    const auto legendEntry = [&](const std::string& swatch, const std::string& text) {
        legend += "<g transform=\"translate(" + Num(legendX) + ",50)\">" + swatch +
                  "<text class=\"legend\" x=\"26\" y=\"4\">" + Xml(text) + "</text></g>\n";
        // Width by characters, not bytes: a UTF-8 continuation byte adds none.
        const auto characters = std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        // Estimated, as no font is measured here: "WVAD Avg" has 8 characters and moves the next
        // entry on by 48 + 60 = 108.
        legendX += 48 + 7.5 * static_cast<double>(characters);
    };
    legendEntry("<path class=\"up\" d=\"M6 -6V8M2 -3h8v7h-8z\"/><path class=\"down\" d=\"M16 -6V8M12 -2h8v6h-8z\"/>",
                "Price (up / down)");
    std::size_t colour = 0;
    for (const PlotLine& line : record.Plots()) {
        // The colours start again after the fifth plot.
        const std::string stroke = kLineColours[colour++ % std::size(kLineColours)];
        // Flat means that no value differs from zero. Bars without a value are passed over, so a
        // plot with none at all is flat too, while a NaN makes it not flat.
        const bool flat = [&] {
            for (std::int32_t i = 0; i < line.Size(); ++i)
                if (const auto v = line.At(i); v && *v != 0.0) return false;
            return true;
        }();
        const std::string dash = flat ? " stroke-dasharray=\"6 4\"" : "";
        std::string d;
        bool drawing = false;
        for (std::int32_t i = 0; i < line.Size(); ++i) {
            const auto v = line.At(i);
            if (!v || !std::isfinite(*v)) {
                // The next finite value then starts with M instead of L, which leaves a gap rather
                // than a line across the missing bars.
                drawing = false;
                continue;
            }
            d += (drawing ? "L" : "M") + Num(x(static_cast<std::size_t>(i))) + " " + Num(plotAxis.Y(*v));
            drawing = true;
        }
        svg += "<path fill=\"none\" stroke=\"" + stroke + "\" stroke-width=\"1.6\"" + dash + " d=\"" + d + "\"/>\n";
        std::string name = PlotNameForPeople(line.Name());
        if (flat) name += " (zero line)";
        legendEntry("<line x1=\"0\" x2=\"20\" y1=\"0\" y2=\"0\" stroke=\"" + stroke + "\" stroke-width=\"2.5\"" + dash +
                        "/>",
                    name);
    }
    // Collected during the loop and added last, so it is painted over everything else.
    svg += legend;
    svg += "</svg>\n";
    return svg;
}
