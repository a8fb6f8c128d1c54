// The formats a run writes, in one table: each one's option, the extensions
// its names take, whether the option's value may be left out (a bare option
// writes beside each input's CSV) and how --out-dir names it. Planning,
// naming, collision checks and the reading of optional values go by it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace wvad {

enum class Format : std::size_t { Csv, Chart, Page };
inline constexpr std::size_t kFormatCount = 3;

struct OutputFormat {
    Format Is;
    std::string_view Option;                     // as given on the command line
    std::array<std::string_view, 2> Extensions;  // the names taken plainly, the first one made; "" unused
    bool ValueOptional;                          // a bare option: one beside each input's CSV
    std::string_view Bare;                       // the hidden flag a bare option becomes
    std::string_view Meaning;                    // what the value is, for messages
    std::string_view OutDirSuffix;               // in --out-dir: NAME + this, where NAME.csv was found
    // For a named value with several inputs: what to give instead.
    std::string_view ForSeveral;
    // For a bare option without --out-dir or --out FILE: what to give instead.
    std::string_view BesideNeeds;
    // Set: a named value must end in the first extension, and this says why.
    std::string_view NamedOnlyAs = {};
};

inline constexpr std::array<OutputFormat, kFormatCount> kFormats{
    OutputFormat{Format::Csv, "--out", {".csv", ""}, false, "", "the output's name", ".wvad.csv", "", ""},
    OutputFormat{Format::Chart, "--chart", {".svg", ""}, true, "--chart-beside-outputs", "the chart's name", ".svg",
                 "give --chart without a name to write NAME.svg beside each output",
                 "give --out FILE, --out-dir DIR or --chart FILE.svg", "a chart is SVG"},
    OutputFormat{Format::Page, "--html", {".html", ".htm"}, true, "--html-beside-outputs", "the page's name", ".html",
                 "give --html without a name and --out-dir DIR to write a page of each and the report DIR/index.html",
                 "give --out FILE, --out-dir DIR (for a page of each input and the report) or --html FILE.html"},
};

constexpr const OutputFormat& FormatOf(Format format) { return kFormats[static_cast<std::size_t>(format)]; }

}  // namespace wvad
