#include "program/output/page_data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "program/output/bar_precision.h"
#include "program/output/number_text.h"
#include "program/output/zone_offset.h"

namespace wvad {

void AppendBase64(std::string& out, std::string_view text) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto byte = [&](std::size_t i) -> std::uint32_t { return static_cast<unsigned char>(text[i]); };
    out.reserve(out.size() + (text.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        const std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        for (const int shift : {18, 12, 6, 0}) out += kDigits[v >> shift & 63];
    }
    if (i < text.size()) {
        const std::uint32_t v = byte(i) << 16 | (i + 1 < text.size() ? byte(i + 1) << 8 : 0);
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += i + 1 < text.size() ? kDigits[v >> 6 & 63] : '=';
        out += '=';
    }
}

namespace {

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// JSON has no NaN or infinity: such a value is null.
void AppendJsonNumber(std::string& out, double value) {
    if (std::isfinite(value))
        AppendShortest(out, value);
    else
        out += "null";
}

void AppendBase64(std::string& out, const std::vector<unsigned char>& bytes) {
    wvad::AppendBase64(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Little-endian whatever the machine, so that every build writes the same page.
void AppendFloat64(std::vector<unsigned char>& bytes, double value) {
    std::uint64_t bits = 0x7FF8000000000000u;  // one NaN for all: a NaN's payload is no part of a value
    if (!std::isnan(value)) std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

// LEB128: seven bits a byte, the low ones first, the top bit set on all but the last.
void AppendVarint(std::vector<unsigned char>& bytes, std::uint64_t value) {
    while (value >= 0x80) {
        bytes.push_back(static_cast<unsigned char>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<unsigned char>(value));
}

// Zigzag: 0, -1, 1, -2, ... as 0, 1, 2, 3, ..., so that small steps of either sign take a byte.
void AppendSignedVarint(std::vector<unsigned char>& bytes, std::int64_t value) {
    AppendVarint(bytes, value < 0 ? (static_cast<std::uint64_t>(-(value + 1)) << 1) | 1
                                  : static_cast<std::uint64_t>(value) << 1);
}

// The page's word for a plot's role, which it reads plots by.
const char* PageRole(indicator::Role role) {
    switch (role) {
        case indicator::Role::Line: return "wvad";
        case indicator::Role::Average: return "average";
        case indicator::Role::ZeroLine: return "zero";
    }
    return "other";
}

template <typename Each>
void AppendList(std::string& out, std::size_t count, Each each) {
    out += '[';
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        each(out, i);
    }
    out += ']';
}

// Times as the first and then runs of equal steps: [step, count, step, count, ...].
void AppendTimes(std::string& out, const BarView& bars) {
    out += "\"times\":{\"first\":";
    out += bars.empty() ? "0" : std::to_string(bars.front().Time);
    out += ",\"steps\":[";
    bool first = true;
    const auto time = [&](std::size_t i) { return bars[i].Time; };
    for (std::size_t i = 1; i < bars.size();) {
        const std::int64_t step = time(i) - time(i - 1);
        std::size_t run = 1;
        while (i + run < bars.size() && time(i + run) - time(i + run - 1) == step) ++run;
        if (!first) out += ',';
        first = false;
        out += std::to_string(step) + ',' + std::to_string(run);
        i += run;
    }
    out += "]},\n";
}

// The four prices as whole steps of 10^-decimals: the open from the close
// before, the others from the open, so that most are a digit or two. A price
// that is no whole step (or no finite number) is listed apart as it is.
void AppendPrices(std::string& out, const BarView& bars, int decimals) {
    const double scale = DecimalScale(decimals);
    std::vector<std::int64_t> steps[4];
    std::string exact;
    std::int64_t close = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Bar bar = bars[i];
        const double prices[4] = {bar.Open, bar.High, bar.Low, bar.Close};
        std::int64_t open = close;
        for (int column = 0; column < 4; ++column) {
            const double price = prices[column];
            const std::int64_t base = column == 0 ? close : open;
            std::int64_t whole = base;
            const double scaled = price * scale;
            if (std::isfinite(price) && std::abs(scaled) < 4e15) whole = std::llround(scaled);
            if (!(std::isfinite(price) && static_cast<double>(whole) / scale == price)) {
                exact += exact.empty() ? "[" : ",[";
                exact += std::to_string(column) + ',' + std::to_string(i) + ',';
                AppendJsonNumber(exact, price);
                exact += ']';
            }
            steps[column].push_back(whole - base);
            if (column == 0) open = whole;
            if (column == 3) close = whole;
        }
    }
    // Four signed varints a bar, in base64.
    std::vector<unsigned char> bytes;
    bytes.reserve(bars.size() * 5);
    for (std::size_t i = 0; i < bars.size(); ++i)
        for (const auto& column : steps) AppendSignedVarint(bytes, column[i]);
    out += "\"prices\":{\"scale\":";
    AppendShortest(out, scale);
    out += ",\n\"steps\":\"";
    AppendBase64(out, bytes);
    out += "\",\n\"exact\":[" + exact + "]},\n";
}

// Runs of the zone offsets that the times gave, [first bar, seconds east]
// each; none when no time named a zone. A time without one keeps the zone
// before it.
void AppendOffsets(std::string& out, const Evaluated& evaluated) {
    const TimeTexts& times = evaluated.Times;
    std::vector<std::pair<std::size_t, std::int64_t>> runs;
    if (times.size() == evaluated.Bars.size())
        for (std::size_t i = 0; i < times.size(); ++i) {
            const auto offset = ZoneOffset(times[i]);
            if (!offset) continue;
            // The bars before the first zone named take it.
            if (runs.empty()) runs.emplace_back(0, *offset);
            else if (runs.back().second != *offset) runs.emplace_back(i, *offset);
        }
    out += "\"offsets\":";
    AppendList(out, runs.size(), [&](std::string& o, std::size_t i) {
        o += '[' + std::to_string(runs[i].first) + ',' + std::to_string(runs[i].second) + ']';
    });
    out += ",\n";
}

}  // namespace

std::string PageInterval(const BarView& bars) { return IntervalName(UsualInterval(bars)); }

std::string PageData(const Evaluated& evaluated, const PageLengths& lengths, bool kernelGivesPlots) {
    const BarView& bars = evaluated.Bars;
    const PlotTable& plots = evaluated.Plots;
    std::string out = "{";
    const bool daily = std::all_of(bars.begin(), bars.end(), [](const Bar b) { return b.Time % 86400 == 0; });
    out += daily ? "\"daily\":true,\n" : "\"daily\":false,\n";
    const std::int64_t interval = UsualInterval(bars);
    out += "\"interval\":";
    AppendJsonString(out, IntervalName(interval));
    out += ",\"intervalSeconds\":" + std::to_string(interval) + ",\n";
    const int priceDecimals = PriceDecimals(bars);
    out += "\"priceDecimals\":" + std::to_string(priceDecimals) + ",";
    out += "\"volumeDecimals\":" + std::to_string(VolumeDecimals(bars)) + ",\n";
    out += "\"sumLength\":";
    AppendJsonNumber(out, lengths.Sum);
    out += ",\"averageLength\":";
    AppendJsonNumber(out, lengths.Average);
    const indicator::WarmUp warmUp = indicator::WarmUpOf(plots.MaxLookback, lengths.Average, bars.size());
    out += ",\"warmUp\":" + std::to_string(warmUp.Line);
    out += ",\"averageWarmUp\":" + std::to_string(warmUp.Average) + ",\n";
    AppendOffsets(out, evaluated);
    AppendTimes(out, bars);
    AppendPrices(out, bars, priceDecimals);
    // Whole volumes as varints in base64; any other as its shortest text.
    const bool whole = std::all_of(bars.begin(), bars.end(), [](const Bar b) {
        return b.Volume >= 0 && b.Volume < 9007199254740992.0 && b.Volume == std::floor(b.Volume) && !std::signbit(b.Volume);
    });
    if (whole) {
        std::vector<unsigned char> bytes;
        bytes.reserve(bars.size() * 3);
        for (const Bar bar : bars) AppendVarint(bytes, static_cast<std::uint64_t>(bar.Volume));
        out += "\"wholeVolumes\":\"";
        AppendBase64(out, bytes);
        out += '"';
    } else {
        out += "\"volume\":";
        AppendList(out, bars.size(), [&](std::string& o, std::size_t i) { AppendJsonNumber(o, bars[i].Volume); });
    }
    out += ",\n\"plots\":[";
    bool first = true;
    std::vector<unsigned char> bytes;
    for (const PlotColumn& line : plots.Lines) {
        const bool computed = kernelGivesPlots && (line.Plays == indicator::Role::Line ||
                                                   line.Plays == indicator::Role::Average);
        out += first ? "\n{\"name\":" : ",\n{\"name\":";
        first = false;
        AppendJsonString(out, line.Name);
        if (line.Plays) {
            out += ",\"role\":\"";
            out += PageRole(*line.Plays);
            out += '"';
        }
        if (computed) {
            out += ",\"byKernel\":true}";
            continue;
        }
        bytes.clear();
        bytes.reserve(bars.size() * 8);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto value = line.Values->At(i);
            AppendFloat64(bytes, value ? *value : NAN);
        }
        // A plot of one value throughout (the zero line) is that value's eight bytes, once.
        bool constant = bytes.size() > 8;
        for (std::size_t i = 8; constant && i < bytes.size(); ++i) constant = bytes[i] == bytes[i % 8];
        if (constant) bytes.resize(8);
        out += constant ? ",\"float64Throughout\":\"" : ",\"float64\":\"";
        AppendBase64(out, bytes);
        out += "\"}";
    }
    out += "]}";
    return out;
}

}  // namespace wvad
