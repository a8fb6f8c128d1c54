/*
 * Draws a row of closes as a single SVG path, with one subpath per run of finite values. A first
 * pass finds the range and the first and last finite close. A second places each finite close by
 * its index and level, and the svg tag around the path takes its class from the direction between
 * first and last.
 */
#include "program/output/sparkline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "program/output/svg_text.h"

namespace wvad {

namespace {

// The size is written out again as 96 and 24 in the svg tag below, so the two change together.
constexpr double kWidth = 96, kHeight = 24, kInset = 2;

}  // namespace

std::string Sparkline(const std::vector<double>& closes, const std::string& label) {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    double first = 0, last = 0;
    std::size_t finite = 0;
    for (const double close : closes) {
        if (!std::isfinite(close)) continue;
        if (finite++ == 0) first = close;
        last = close;
        low = std::min(low, close);
        high = std::max(high, close);
    }
    if (finite < 2) return {};
    // Halves: high - low itself may overflow.
    const double half = high / 2 - low / 2;
    // Two finite closes mean at least two entries, so the divisor is not zero. Gaps keep their
    // width: of three closes the outer ones stand at x 2 and 94 even when the middle one, at 48,
    // is not finite.
    const double step = (kWidth - 2 * kInset) / static_cast<double>(closes.size() - 1);
    std::string d;
    bool open = false;
    for (std::size_t i = 0; i < closes.size(); ++i) {
        if (!std::isfinite(closes[i])) {
            open = false;
            continue;
        }
        const double fraction = half > 0 ? (closes[i] / 2 - low / 2) / half / 2 : 0.5;
        d += open ? 'L' : 'M';
        open = true;
        AppendCoordinate(d, kInset + step * static_cast<double>(i));
        d += ' ';
        AppendCoordinate(d, kHeight - kInset - fraction * (kHeight - 2 * kInset));
    }
    std::string svg = "<svg class=\"spark ";
    svg += last >= first ? "up" : "down";
    svg += "\" width=\"96\" height=\"24\" viewBox=\"0 0 96 24\" role=\"img\" aria-label=\"";
    AppendXmlText(svg, label);
    svg += "\"><path fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.5\" d=\"" + d + "\"/></svg>";
    return svg;
}

}  // namespace wvad
