/*
 * Appends the parts of a chart to one SVG string: grids, shading, candles, volume, lines, frames
 * and edge tags. Pane::Y turns values into heights and the area's BarColumns turns columns into
 * horizontal positions, so candles and points must come from those same columns. Every Draw
 * function only appends, and SVG paints in document order, so what is called later covers what
 * came before.
 */
#include "program/output/chart_panes.h"

#include <algorithm>
#include <cmath>

#include "program/output/svg_text.h"

namespace wvad {

namespace {

constexpr double kTagSpacing = 14;

void Attribute(std::string& svg, const char* name, double value) {
    svg += ' ';
    svg += name;
    svg += "=\"";
    AppendCoordinate(svg, value);
    svg += '"';
}

void GridLine(std::string& svg, double x1, double y1, double x2, double y2) {
    svg += "<line class=\"grid\"";
    Attribute(svg, "x1", x1);
    Attribute(svg, "y1", y1);
    Attribute(svg, "x2", x2);
    Attribute(svg, "y2", y2);
    svg += "/>\n";
}

// `text` is escaped, but `extra` goes into the tag as it stands, so it must be well-formed
// attributes with a leading space.
void Text(std::string& svg, const char* cls, double x, double y, const char* anchor, const std::string& text,
          const std::string& extra = {}) {
    svg += "<text class=\"";
    svg += cls;
    svg += '"';
    Attribute(svg, "x", x);
    Attribute(svg, "y", y);
    svg += " text-anchor=\"";
    svg += anchor;
    svg += '"';
    svg += extra;
    svg += '>';
    AppendXmlText(svg, text);
    svg += "</text>\n";
}

void MoveTo(std::string& d, char command, double x, double y) {
    d += command;
    AppendCoordinate(d, x);
    d += ' ';
    AppendCoordinate(d, y);
}

}  // namespace

double Pane::Y(double value) const {
    // Values off the axis stop 2% of the height beyond the edge: with Top 20 and Bottom 220,
    // nothing goes above 16 or below 224. A NaN fraction lands mid-pane, so no NaN reaches the
    // path data.
    const double fraction = std::clamp(Axis.Fraction(value), -0.02, 1.02);
    return Bottom - (std::isnan(fraction) ? 0.5 : fraction) * (Bottom - Top);
}

void DrawValueGrid(std::string& svg, const Pane& pane, const ChartArea& area) {
    for (const AxisTick& tick : pane.Axis.Ticks()) {
        const double y = pane.Y(tick.Value);
        GridLine(svg, area.Left, y, area.Right, y);
        Text(svg, "tick", area.Left - 8, y + 4, "end", tick.Label);
    }
    svg += "<text class=\"axis\" transform=\"translate(22,";
    AppendCoordinate(svg, (pane.Top + pane.Bottom) / 2);
    svg += ") rotate(-90)\" text-anchor=\"middle\">";
    AppendXmlText(svg, pane.Title);
    svg += "</text>\n";
}

void DrawTimeGrid(std::string& svg, const std::vector<TimeTick>& ticks, const std::vector<const Pane*>& panes,
                  const ChartArea& area) {
    // Labels go under the last pane only, so `panes` must not be empty and must end with the
    // lowest one.
    const double labelY = panes.back()->Bottom + 16;
    for (const TimeTick& tick : ticks) {
        const double x = area.Columns.Center(tick.Column);
        for (const Pane* pane : panes) GridLine(svg, x, pane->Top, x, pane->Bottom);
        Text(svg, "tick", x, labelY, "middle", tick.Label);
        if (!tick.Context.empty()) Text(svg, "tick context", x, labelY + 15, "middle", tick.Context);
    }
}

void DrawWarmUp(std::string& svg, std::size_t from, std::size_t to, const char* cls,
                const std::vector<const Pane*>& panes, const ChartArea& area) {
    // `to` is exclusive. Cutting it to the bar count also leaves nothing to shade when there are
    // no bars.
    to = std::min(to, area.Columns.Bars());
    if (from >= to) return;
    // A column shared with the bar before `from` is left out, while the one holding bar `to` - 1
    // is shaded whole. With columns starting at bars 0, 2, 5 and 7, bars 3 to 6 shade only the
    // third column. Both edges follow one rule, so a range ending at bar n meets one starting
    // there without gap or overlap.
    const double left = from == 0 ? area.Left : area.Columns.Left(area.Columns.ColumnOf(from - 1) + 1);
    const double right = area.Columns.Left(area.Columns.ColumnOf(to - 1) + 1);
    // Happens when the whole range lies in a column that also holds the bar before it.
    if (right <= left) return;
    for (const Pane* pane : panes) {
        svg += "<rect class=\"";
        svg += cls;
        svg += '"';
        Attribute(svg, "x", left);
        Attribute(svg, "y", pane->Top);
        Attribute(svg, "width", right - left);
        Attribute(svg, "height", pane->Bottom - pane->Top);
        svg += "/>\n";
    }
}

// A wick from low to high, and a body when there is room for one.
void DrawCandles(std::string& svg, const std::vector<Candle>& candles, const Pane& pane, const ChartArea& area) {
    const double width = area.Columns.Width();
    // One pass per direction gathers all its wicks into a single path, so the class is written
    // once and not per candle.
    for (const bool up : {true, false}) {
        std::string wicks, bodies;
        for (std::size_t column = 0; column < candles.size(); ++column) {
            const Candle& c = candles[column];
            // A close equal to the open counts as up.
            if ((c.Close >= c.Open) != up) continue;
            const double x = area.Columns.Center(column);
            MoveTo(wicks, 'M', x, pane.Y(c.High));
            wicks += 'V';
            AppendCoordinate(wicks, pane.Y(c.Low));
            // In columns narrower than 3 the wick alone stands for the candle.
            if (width >= 3) {
                const double top = pane.Y(std::max(c.Open, c.Close));
                const double body = std::max(1.0, width * 0.6);
                bodies += "<rect";
                Attribute(bodies, "x", x - body / 2);
                Attribute(bodies, "y", top);
                Attribute(bodies, "width", body);
                // At least 1 high, so a bar that closes where it opened still shows a body.
                Attribute(bodies, "height", std::max(1.0, pane.Y(std::min(c.Open, c.Close)) - top));
                bodies += "/>";
            }
        }
        const char* cls = up ? "up" : "down";
        svg += std::string("<path class=\"") + cls + "\" fill=\"none\" stroke-width=\"1\" d=\"" + wicks + "\"/>\n";
        if (!bodies.empty()) svg += std::string("<g class=\"") + cls + "\">" + bodies + "</g>\n";
    }
}

void DrawVolume(std::string& svg, const std::vector<Candle>& candles, const Pane& pane, const ChartArea& area) {
    // Each volume bar is a vertical stroke as thick as this: a column 10 wide gives 6 and leaves a
    // gap, one 2 wide gives 2 and touches its neighbours.
    const double width = std::max(1.0, area.Columns.Width() * (area.Columns.Width() >= 3 ? 0.6 : 1.0));
    for (const bool up : {true, false}) {
        std::string d;
        for (std::size_t column = 0; column < candles.size(); ++column) {
            const Candle& c = candles[column];
            // Written as a negation so that a NaN volume is skipped along with zero and negative
            // ones.
            if ((c.Close >= c.Open) != up || !(c.Volume > 0)) continue;
            MoveTo(d, 'M', area.Columns.Center(column), pane.Y(0));
            d += 'V';
            AppendCoordinate(d, pane.Y(c.Volume));
        }
        svg += std::string("<path class=\"") + (up ? "up" : "down") + " volume\" fill=\"none\"";
        Attribute(svg, "stroke-width", width);
        svg += " d=\"" + d + "\"/>\n";
    }
}

// The first point must start a segment, since path data has to open with M; ColumnLine sees to
// that by starting out broken. `attributes` is inserted as it stands and needs its leading space.
void DrawLine(std::string& svg, const std::vector<LinePoint>& points, const std::string& attributes, const Pane& pane,
              const ChartArea& area) {
    std::string d;
    for (const LinePoint& point : points)
        MoveTo(d, point.StartsSegment ? 'M' : 'L', area.Columns.Center(point.Column), pane.Y(point.Value));
    svg += "<path fill=\"none\"" + attributes + " d=\"" + d + "\"/>\n";
}

void DrawFrame(std::string& svg, const Pane& pane, const ChartArea& area) {
    svg += "<rect class=\"frame\"";
    Attribute(svg, "x", area.Left);
    Attribute(svg, "y", pane.Top);
    Attribute(svg, "width", area.Right - area.Left);
    Attribute(svg, "height", pane.Bottom - pane.Top);
    svg += "/>\n";
}

void DrawEdgeTags(std::string& svg, std::vector<EdgeTag> tags, const Pane& pane, const ChartArea& area) {
    std::vector<std::pair<double, const EdgeTag*>> placed;
    for (const EdgeTag& tag : tags)
        if (std::isfinite(tag.Value)) placed.emplace_back(pane.Y(tag.Value), &tag);
    // Both passes below compare neighbours only, so the tags must run from top to bottom. Tags at
    // equal heights keep the caller's order.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Push apart downwards, then back up from the bottom where they ran out.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        placed[i].first = std::max(placed[i].first, pane.Top + 4);
        if (i > 0) placed[i].first = std::max(placed[i].first, placed[i - 1].first + kTagSpacing);
    }
    for (std::size_t i = placed.size(); i-- > 0;) {
        // With Bottom 100, tags at 90, 92 and 95 leave the first pass at 90, 104 and 118; this
        // one, from the last upwards, brings them to 68, 82 and 96.
        const double limit = i + 1 < placed.size() ? placed[i + 1].first - kTagSpacing : pane.Bottom - 4;
        placed[i].first = std::min(placed[i].first, limit);
    }
    for (const auto& [y, tag] : placed) {
        // The connector starts at the value's true height and ends at the tag's shifted one, so a
        // moved tag still points to its value.
        const double at = pane.Y(tag->Value);
        svg += "<path fill=\"none\" stroke=\"" + tag->Colour + "\"";
        svg += " d=\"";
        MoveTo(svg, 'M', area.Right, at);
        MoveTo(svg, 'L', area.Right + 4, y);
        svg += "\"/>\n";
        Text(svg, "tick edge", area.Right + 6, y + 4, "start", EdgeTagText(*tag, pane.Axis),
             " style=\"fill:" + tag->Colour + "\"");
    }
}

std::string EdgeTagText(const EdgeTag& tag, const ValueAxis& axis) {
    return tag.Label.empty() ? axis.ValueLabel(tag.Value) : tag.Label;
}

// Measured in bytes of the label, not in drawn width; 0 when the axis has no ticks.
std::size_t WidestTickLabel(const ValueAxis& axis) {
    std::size_t widest = 0;
    for (const AxisTick& tick : axis.Ticks()) widest = std::max(widest, tick.Label.size());
    return widest;
}

}  // namespace wvad
