#include "program/output/html_page.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "program/gbk_to_utf8.h"
#include "program/output/number_text.h"
#include "program/output/page_assets.h"

namespace wvad {

namespace {

std::string Html(std::string_view text) {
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

// Inside <script> only "</script" and "<!--" mean something to HTML; in
// JavaScript "<\/" and "<\!" read the same wherever such text can appear.
std::string ScriptText(std::string_view script) {
    std::string out;
    out.reserve(script.size());
    for (std::size_t i = 0; i < script.size(); ++i) {
        out += script[i];
        if (script[i] != '<' || i + 1 >= script.size()) continue;
        const std::string_view rest = script.substr(i + 1, 7);
        const bool closes = rest.size() == 7 && rest[0] == '/' &&
                            std::equal(rest.begin() + 1, rest.end(), "script", [](char a, char b) {
                                return std::tolower(static_cast<unsigned char>(a)) == b;
                            });
        if (closes || script.substr(i + 1, 3) == "!--") out += '\\';
    }
    return out;
}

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

// JSON has no NaN or infinity: such a value is left out, as a missing one is.
void AppendJsonNumber(std::string& out, double value) {
    if (std::isfinite(value))
        AppendShortest(out, value);
    else
        out += "null";
}

// Decimals in the shortest text of `value`: the price axis shows as many.
int Decimals(double value) {
    std::string text;
    AppendShortest(text, value);
    const auto e = text.find('e');
    const auto mantissa = std::string_view(text).substr(0, e);
    const auto point = mantissa.find('.');
    int decimals = point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    if (e != std::string::npos) decimals -= std::stoi(text.substr(e + 1));
    return std::clamp(decimals, 0, 10);
}

template <typename Value>
void AppendColumn(std::string& out, std::string_view name, const std::vector<HostBar>& bars, Value value) {
    out += '"';
    out += name;
    out += "\":[";
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (i > 0) out += ',';
        value(out, bars[i]);
    }
    out += "],\n";
}

// The bars and plots as columns, the Unix seconds of each bar as its time.
std::string PageData(const BarFile& file, const PlotTable& plots) {
    const auto& bars = file.Bars;
    std::string out = "{";
    const bool daily = std::all_of(bars.begin(), bars.end(), [](const HostBar& b) { return b.Time % 86400 == 0; });
    out += daily ? "\"daily\":true,\n" : "\"daily\":false,\n";
    int decimals = 0;
    for (const HostBar& bar : bars)
        for (const double price : {bar.Open, bar.High, bar.Low, bar.Close})
            if (std::isfinite(price)) decimals = std::max(decimals, Decimals(price));
    out += "\"priceDecimals\":" + std::to_string(decimals) + ",\n";
    AppendColumn(out, "time", bars, [](std::string& o, const HostBar& b) { o += std::to_string(b.Time); });
    AppendColumn(out, "open", bars, [](std::string& o, const HostBar& b) { AppendJsonNumber(o, b.Open); });
    AppendColumn(out, "high", bars, [](std::string& o, const HostBar& b) { AppendJsonNumber(o, b.High); });
    AppendColumn(out, "low", bars, [](std::string& o, const HostBar& b) { AppendJsonNumber(o, b.Low); });
    AppendColumn(out, "close", bars, [](std::string& o, const HostBar& b) { AppendJsonNumber(o, b.Close); });
    AppendColumn(out, "volume", bars, [](std::string& o, const HostBar& b) { AppendJsonNumber(o, b.Volume); });
    out += "\"plots\":[";
    bool first = true;
    for (const PlotLine& line : plots.Lines) {
        out += first ? "\n{\"name\":" : ",\n{\"name\":";
        first = false;
        AppendJsonString(out, PlotNameForPeople(line.Name()));
        out += ",\"values\":[";
        for (std::size_t i = 0; i < bars.size(); ++i) {
            if (i > 0) out += ',';
            if (const auto value = line.At(static_cast<std::int32_t>(i)))
                AppendJsonNumber(out, *value);
            else
                out += "null";
        }
        out += "]}";
    }
    out += "]}";
    return out;
}

}  // namespace

std::string HtmlPage(const BarFile& file, const PlotTable& plots, const std::string& title,
                     const PageLibrary& library) {
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                       Html(title) + "</title>\n<style>\n";
    page += kPageStyle;
    page += "</style>\n</head>\n<body>\n<header><h1>" + Html(title) +
            "</h1><div id=\"legend\"></div></header>\n<main id=\"chart\"></main>\n";
    page += "<footer><details><summary>Drawn with TradingView Lightweight Charts&trade; (Apache License 2.0), "
            "<a href=\"https://www.tradingview.com/\">www.tradingview.com</a>: licence notices</summary><pre>";
    page += Html(library.Notices);
    page += "</pre></details></footer>\n<script>\n";
    page += ScriptText(library.Script);
    page += "\n</script>\n<script type=\"application/json\" id=\"wvad-bars\">\n";
    page += PageData(file, plots);
    page += "\n</script>\n<script>\n";
    page += kPageScript;
    page += "</script>\n</body>\n</html>\n";
    return page;
}

}  // namespace wvad
