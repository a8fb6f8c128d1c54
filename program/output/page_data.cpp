#include "program/output/page_data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "arrays/wvad_arrays.h"
#include "program/input/gbk_to_utf8.h"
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
void AppendTimes(std::string& out, const std::vector<HostBar>& bars) {
    out += "\"times\":{\"first\":";
    out += bars.empty() ? "0" : std::to_string(bars.front().Time);
    out += ",\"steps\":[";
    bool first = true;
    for (std::size_t i = 1; i < bars.size();) {
        const std::int64_t step = bars[i].Time - bars[i - 1].Time;
        std::size_t run = 1;
        while (i + run < bars.size() && bars[i + run].Time - bars[i + run - 1].Time == step) ++run;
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
void AppendPrices(std::string& out, const std::vector<HostBar>& bars, int decimals) {
    const double scale = DecimalScale(decimals);
    std::vector<std::int64_t> steps[4];
    std::string exact;
    std::int64_t close = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double prices[4] = {bars[i].Open, bars[i].High, bars[i].Low, bars[i].Close};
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
void AppendOffsets(std::string& out, const BarFile& file) {
    std::vector<std::pair<std::size_t, std::int64_t>> runs;
    if (file.Times.size() == file.Bars.size())
        for (std::size_t i = 0; i < file.Times.size(); ++i) {
            const auto offset = ZoneOffset(file.Times[i]);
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

// The bars of the average's first values that still take in one of WVAD's
// warm-up bars: `averageLength` values, as its warm-up bound counts them.
std::size_t AverageWarmUp(std::size_t warmUp, double averageLength, std::size_t bars) {
    if (warmUp == 0) return 0;
    const double bound = std::trunc((averageLength - 1) + 0.5);
    const double reads = std::isfinite(bound) ? std::clamp(bound + 1, 1.0, 1e9) : 1.0;
    return std::min(bars, warmUp + static_cast<std::size_t>(reads) - 1);
}

// Whether the page's kernel, evaluating its bars, gives WVAD and WVAD Avg
// as these very doubles: the page then computes them rather than carrying
// them (two thirds of a long page). Only where the page embeds the kernel,
// for whole lengths it covers, and checked here, value by value, with the
// same kernel (every build of it is tested bit-equal to the module): equal
// to the bit or NaN for NaN, and the same warm-up. Anything else (another
// evaluation, a live feed's values, fractional lengths) is shipped as it is.
bool KernelGivesPlots(const BarFile& file, const PlotTable& plots, const PageLengths& lengths) {
#ifdef WVAD_PAGE_KERNEL
    const auto whole = [](double length) {
        return length >= 1 && length <= 10000 && length == std::floor(length);
    };
    const auto& bars = file.Bars;
    if (plots.Lines.size() < 2 || bars.empty() || !whole(lengths.Sum) || !whole(lengths.Average)) return false;
    const std::size_t n = bars.size();
    std::vector<double> columns(n * 7);
    for (std::size_t i = 0; i < n; ++i) {
        columns[i] = bars[i].Open;
        columns[n + i] = bars[i].High;
        columns[2 * n + i] = bars[i].Low;
        columns[3 * n + i] = bars[i].Close;
        columns[4 * n + i] = bars[i].Volume;
    }
    const double* in = columns.data();
    const std::int32_t lookback = arrays::EvaluateHistory({in, in + n, in + 2 * n, in + 3 * n, in + 4 * n},
                                                          static_cast<std::int64_t>(n), static_cast<std::int32_t>(lengths.Sum),
                                                          static_cast<std::int32_t>(lengths.Average),
                                                          columns.data() + 5 * n, columns.data() + 6 * n);
    if (lookback != plots.MaxLookback) return false;
    for (std::size_t k = 0; k < 2; ++k) {
        const double* evaluated = columns.data() + (5 + k) * n;
        for (std::size_t i = 0; i < n; ++i) {
            const auto value = plots.Lines[k].At(static_cast<std::int32_t>(i));
            if (!value) return false;
            const bool same = std::isnan(*value) ? std::isnan(evaluated[i])
                                                 : std::memcmp(&*value, &evaluated[i], sizeof(double)) == 0;
            if (!same) return false;
        }
    }
    return true;
#else
    (void)file, (void)plots, (void)lengths;
    return false;
#endif
}

}  // namespace

std::string PageInterval(const BarFile& file) {
    std::vector<std::int64_t> times;
    times.reserve(file.Bars.size());
    for (const HostBar& bar : file.Bars) times.push_back(bar.Time);
    return IntervalName(UsualInterval(times));
}

std::string PageData(const BarFile& file, const PlotTable& plots, const PageLengths& lengths) {
    const auto& bars = file.Bars;
    std::string out = "{";
    const bool daily = std::all_of(bars.begin(), bars.end(), [](const HostBar& b) { return b.Time % 86400 == 0; });
    out += daily ? "\"daily\":true,\n" : "\"daily\":false,\n";
    std::vector<std::int64_t> times;
    std::vector<double> volumes;
    times.reserve(bars.size());
    volumes.reserve(bars.size());
    for (const HostBar& bar : bars) {
        times.push_back(bar.Time);
        volumes.push_back(bar.Volume);
    }
    const std::int64_t interval = UsualInterval(times);
    out += "\"interval\":";
    AppendJsonString(out, IntervalName(interval));
    out += ",\"intervalSeconds\":" + std::to_string(interval) + ",\n";
    const int priceDecimals = PriceDecimals(bars);
    out += "\"priceDecimals\":" + std::to_string(priceDecimals) + ",";
    out += "\"volumeDecimals\":" + std::to_string(UsualDecimals(volumes)) + ",\n";
    out += "\"sumLength\":";
    AppendJsonNumber(out, lengths.Sum);
    out += ",\"averageLength\":";
    AppendJsonNumber(out, lengths.Average);
    const auto warmUp = std::min(bars.size(), static_cast<std::size_t>(std::max(0, plots.MaxLookback)));
    out += ",\"warmUp\":" + std::to_string(warmUp);
    out += ",\"averageWarmUp\":" + std::to_string(AverageWarmUp(warmUp, lengths.Average, bars.size())) + ",\n";
    AppendOffsets(out, file);
    AppendTimes(out, bars);
    AppendPrices(out, bars, priceDecimals);
    // Whole volumes as varints in base64; any other as its shortest text.
    const bool whole = std::all_of(bars.begin(), bars.end(), [](const HostBar& b) {
        return b.Volume >= 0 && b.Volume < 9007199254740992.0 && b.Volume == std::floor(b.Volume) && !std::signbit(b.Volume);
    });
    if (whole) {
        std::vector<unsigned char> bytes;
        bytes.reserve(bars.size() * 3);
        for (const HostBar& bar : bars) AppendVarint(bytes, static_cast<std::uint64_t>(bar.Volume));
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
    const bool byKernel = KernelGivesPlots(file, plots, lengths);
    for (const PlotLine& line : plots.Lines) {
        const bool computed = byKernel && (&line == &plots.Lines[0] || &line == &plots.Lines[1]);
        out += first ? "\n{\"name\":" : ",\n{\"name\":";
        first = false;
        AppendJsonString(out, PlotNameForPeople(line.Name()));
        if (computed) {
            out += ",\"byKernel\":true}";
            continue;
        }
        bytes.clear();
        bytes.reserve(bars.size() * 8);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto value = line.At(static_cast<std::int32_t>(i));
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
