#include "program/output/html_page.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "program/output/number_text.h"
#include "program/output/page_assets.h"
#include "program/output/page_data.h"
#ifdef WVAD_PAGE_KERNEL
#include "program/output/kernel_assets.h"
#endif
#include "program/output/svg_text.h"

namespace wvad {

namespace {

// Markup escaped, and every byte sequence that is not UTF-8 written as
// U+FFFD, so that the page stays UTF-8 whatever a file's name holds.
std::string Html(std::string_view text) { return XmlText(text); }

// A one-line heading: the tabs and line ends that XML keeps are control
// characters in a name, replaced too.
std::string Heading(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\t' || c == '\n' || c == '\r')
            out += "\xEF\xBF\xBD";
        else
            out += c;
    }
    return XmlText(out);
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

// The file's own name, without the folders: a tab shows its start.
std::string_view ShortName(std::string_view name) {
    const auto slash = name.find_last_of("/\\");
    return slash == std::string_view::npos || slash + 1 == name.size() ? name : name.substr(slash + 1);
}

std::string Lengths(const PageLengths& lengths) {
    std::string out;
    AppendShortest(out, lengths.Sum);
    out += ", ";
    AppendShortest(out, lengths.Average);
    return out;
}

}  // namespace

std::string PageTitle(const BarView& bars, const PageNaming& naming) {
    std::string title(naming.FileName.empty() ? ShortName(naming.Name) : naming.FileName);
    const std::string interval = PageInterval(bars);
    if (!interval.empty()) title += " " + interval;
    return title + " \xC2\xB7 WVAD " + Lengths(naming.Lengths);
}

std::string HtmlPage(const Evaluated& evaluated, const PageNaming& naming, const PageLibrary& library) {
    const std::string title = Heading(PageTitle(evaluated.Bars, naming));
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<meta name=\"color-scheme\" content=\"light dark\">\n<title>" +
                       title + "</title>\n<style>\n";
    page += kPageStyle;
    // The chart is the first tab stop, the library's attribution inside it
    // next, then the page's own controls and the footer, where a page of a
    // market report links back to it; the header shows above all.
    page += "</style>\n</head>\n<body>\n<header>";
    page += "<h1>" + title + " <span class=\"path\">" + Heading(naming.Name) +
            "</span></h1><div id=\"legend\"></div></header>\n"
            "<main><div id=\"chart\" tabindex=\"0\" role=\"application\" aria-roledescription=\"chart\" "
            "aria-label=\"Chart: arrow keys pan, + and - zoom, Home and End go to the first and last bars, "
            "X shows exact values\"></div><p id=\"loading\" role=\"status\">Loading the bars\xE2\x80\xA6</p></main>\n"
            "<nav id=\"controls\" aria-label=\"Chart settings\"></nav>\n";
    page += "<footer>";
    if (!naming.ReportLink.empty())
        page += "<nav class=\"report-link\" aria-label=\"Back\"><a href=\"" + Html(naming.ReportLink) +
                "\"><span aria-hidden=\"true\">\xE2\x86\x90 </span>Market report</a></nav>";
    page += "<p>Drawn with TradingView Lightweight Charts&trade; (Apache License 2.0), "
            "<a href=\"https://www.tradingview.com/\">www.tradingview.com</a></p><details><summary>Licence "
            "notices</summary><pre>";
    page += Html(library.Notices);
    page += "</pre></details></footer>\n<script>\n";
    page += ScriptText(library.Script);
    page += "\n</script>\n<script type=\"application/json\" id=\"wvad-bars\">\n";
    page += PageData(evaluated, naming.Lengths, naming.KernelGivesPlots);
    page += "\n</script>\n";
#ifdef WVAD_PAGE_KERNEL
    // The kernel that evaluates other lengths in the page: its module as
    // base64 in a block the browser does not run, and the script that loads it.
    page += "<script type=\"application/wasm+base64\" id=\"wvad-kernel\">";
    AppendBase64(page, kKernelWasm);
    page += "</script>\n<script>\n";
    page += ScriptText(kKernelScript);
    page += "\n</script>\n";
#endif
    page += "<script>\n";
    page += kPageScript;
    page += "</script>\n</body>\n</html>\n";
    return page;
}

}  // namespace wvad
