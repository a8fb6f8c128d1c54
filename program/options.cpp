/*
 * Builds an Options value from the command line in stages. Options are first registered with
 * CLI11, which writes some straight into Options and others into local strings.
 * SpellOutOptionalValues then rewrites the arguments, so that --chart, --html and --live can stand
 * with or without a value, and CLI11 parses the result. After that the local strings are converted
 * and range-checked, and last come the checks on combinations of options. Problems that stop the
 * run are raised as UsageError, while options that merely have no effect or little meaning add a
 * line to Warnings.
 */
#include "program/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <system_error>
#include <utility>

#include "module/host/contract.h"
#include "program/input/file_names.h"
#include "program/input/columns.h"
#include "program/input/reader_names.h"
#include "program/input/shown_text.h"
#include "program/optional_values.h"
#include "program/output/number_text.h"
#include "program/standard_streams.h"
#include "program/usage_error.h"

#ifndef WVAD_VERSION
#error "WVAD_VERSION is the project's version"
#endif

namespace wvad {

namespace {

// Option lines show only what the person types: no validator names, no
// "Excludes:", no "..." after a list.
class PlainFormatter : public CLI::Formatter {
public:
    // An option without option_text, such as a flag, prints its name alone; the leading space sets
    // the text apart from the name.
    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_option_text().empty() ? "" : " " + option->get_option_text();
    }
    std::string make_usage(const CLI::App*, std::string) const override { return "Usage: wvad [OPTIONS] [FILE...]\n"; }
};

const char* kFooter = R"(Examples:
  wvad bars.csv                        the plots of bars.csv on standard output
  wvad bars.csv -o plots.csv --chart chart.svg
  cat bars.csv | wvad                  standard input, when it is not a terminal
  wvad --out-dir out/ a.csv b.csv      out/a.wvad.csv and out/b.wvad.csv
  wvad --html --out-dir out/ data/     a page of each file and the report out/index.html
  wvad --columns date=Datum,open=Eroeffnung,high=Hoch,low=Tief,close=Schluss,volume=Volumen de.csv
  wvad --columns time=1,open=2,high=3,low=4,close=5,volume=6 no-header.csv
  wvad --date-order mdy us.csv         dates like 01/02/2024 are January 2
  wvad --sample --verbose              the bundled sample, and how it was read

Input: bar files as terminals, brokers, exchanges, data sites and spreadsheets
export them. A header row (title lines above it are skipped) names the time
(Date, Time, Datetime, Timestamp, 日期, 时间; a Date and a Time column are read
as one time), Open, High, Low, Close (or Price) and Volume (Vol, Vol., or
TickVol when there is no Volume), in English in any letter case, in Chinese
(开盘, 最高, 最低, 收盘, 成交量) or as data sites and terminals name them in
Portuguese, Spanish, French, Italian, German, Polish, Russian, Turkish,
Japanese and Korean (docs/input-formats.md), with or without <...> or quotes;
other columns are ignored. --columns names other headers, or gives 1-based
positions for a file without one. Separator ',', ';' or tab. A decimal comma
(1.234,5) is read in ';' and tab files and in quoted prices; a price with both
marks has the last as its decimal mark (--decimal where no price decides).
Volumes may be "1,870,906" or 3.46M (K, M, B); an empty volume is 0. A
currency sign before or after a value ($191.49, 191,49 €, US$ 1.5) is taken
off; one file, one sign. Encoding UTF-8, UTF-16 with a byte-order mark, or
GBK, detected. Times: YYYY-MM-DD, YYYY/MM/DD, YYYY.MM.DD, YYYYMMDD, DD.MM.YYYY
or MM/DD/YYYY, each optionally with HH:MM[:SS[.fff]] (AM/PM, Z, +HH:MM or
GMT-0500 too), YYYYMMDDHHMM[SS], YYYYMMDD HHMM[SS], months by name in six
languages (31-Dec-10; Dec 31, 2010; 31. Dez. 2010; 31 dicembre 2010), or Unix
seconds, milliseconds, microseconds or nanoseconds.
Rows oldest first or newest first; rows whose every value is empty, null, NaN
or - are skipped, and exact repeats dropped, with a note.

Output: CSV, header "time" and the plot names as the module sends them, one
row per bar: the time as written in the input, then each value as the shortest
text that reads back to the same double. Quiet on success: warnings and notes
only; --verbose tells how each file was read and evaluated. Outputs are written
under a temporary name and renamed when every input has succeeded.

Exit status: 0 on success, 2 for a bad file, option or module.
)";

// A whole number from an option's text, or a message that says what to give.
int WholeCount(const std::string& text, const char* option, int least, int most, const char* unit) {
    long long value = 0;
    // from_chars takes no leading space or plus sign and ignores the locale. When the digits
    // overflow it leaves value at 0 but still moves end past them.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflowing digits count as whole, so a number of thirty digits gets the range message
    // below, while "12x", where end stops at the x, and empty text are called not a whole number.
    const bool whole = !text.empty() && error != std::errc::invalid_argument && end == text.data() + text.size();
    // INT_MAX as the upper bound means no limit worth naming: --jobs reads "1 or more inputs at
    // once", while --live reads "from 1 to 1000000 ticks per bar".
    const std::string range = most == std::numeric_limits<int>::max()
                                  ? std::to_string(least) + " or more " + unit
                                  : "from " + std::to_string(least) + " to " + std::to_string(most) + " " + unit;
    if (!whole) throw UsageError(std::string(option) + " " + ShownName(text) + ": not a whole number; give " + range);
    // The overflow test cannot be left to the range: value is still 0 then, which a least of 0
    // would let through. The text is digits with at most a minus sign by now, so it is quoted
    // without ShownName.
    if (error == std::errc::result_out_of_range || value < least || value > most)
        throw UsageError(std::string(option) + " " + text + ": give " + range);
    return static_cast<int>(value);
}

// A length that is not finite or exceeds kMostLength stops the run; one below 1 or with a
// fraction, such as 2.5, only adds a warning. The value itself is left as typed, and an option not
// given is skipped.
void CheckLength(const std::optional<double>& value, const char* option, Options& options) {
    if (!value) return;
    // This comes first because NaN fails every ordered comparison and would get past the limit
    // below with a mere warning.
    if (!std::isfinite(*value)) throw UsageError(std::string(option) + ": not a finite number");
    char shortest[32];
    const std::string text(shortest, std::to_chars(shortest, shortest + sizeof shortest, *value).ptr);
    if (*value > kMostLength) {
        char mostText[32];
        // Fixed notation, because the shortest form turns round numbers into exponents, as 100000
        // into 1e+05.
        const std::string most(mostText,
                               std::to_chars(mostText, mostText + sizeof mostText, kMostLength, std::chars_format::fixed).ptr);
        throw UsageError(std::string(option) + " " + text +
                         ": too long; the warm-up would read that many bars for every bar (at most " + most + ")");
    }
    if (*value < 1 || *value != std::floor(*value))
        options.Warnings.push_back("warning: " + std::string(option) + " " + text +
                                   ": the indicator's lengths are whole numbers from 1; its values are not "
                                   "meaningful (the module gets the value as given)");
}

}  // namespace

// CLI11 keeps references to the variables bound below and fills them during parse, so options and
// the local strings have to outlive that call, and no option's value may be read before it.
Options ParseOptions(int argc, char** argv) {
    Options options;
    // Held as text so that the checks after parsing can word their own messages; an empty string
    // means the option was not given.
    std::string live, jobs, crossed, columns, encoding, dateOrder, decimal, engine;
    CLI::App app{"Evaluates the WVAD indicator module over price bars, as the platform does.", "wvad"};
    app.formatter(std::make_shared<PlainFormatter>());
    app.set_version_flag("--version", std::string("wvad ") + WVAD_VERSION);
    // The same options on every platform: on Windows "/x" would otherwise be
    // taken for an option, and a path may begin with "/".
    app.allow_windows_style_options(false);
    app.footer(kFooter);
    app.add_option("FILE...", options.Inputs, "Bar files; '-' reads standard input");
    app.add_option("-o,--out", options.Out, "Write the CSV to FILE instead of standard output")->option_text("FILE");
    app.add_option("--out-dir", options.OutDir, "With several inputs: write DIR/NAME.wvad.csv each")
        ->option_text("DIR");
    app.add_option("--chart", options.Chart,
                   "Also write an SVG chart: price bars, WVAD, its average, zero line; without a name, NAME.svg "
                   "beside each output. The next word is the name only when it ends in .svg, names a device or "
                   "FIFO, or is '-'; --chart=NAME takes any name")
        ->option_text("[FILE.svg]");
    // CLI11 sees two options: --chart, which needs a value, and this flag for --chart written
    // alone. The empty group hides the flag from --help. --html and --live are paired the same
    // way.
    app.add_flag(std::string(OptionalValueOf("--chart").Bare), options.ChartBeside)->group("");
    app.add_flag("-r,--recursive", options.Recursive,
                 "With a folder as input: its subfolders too, mirrored in --out-dir");
    app.add_option("--html", options.Html,
                   "Also write an interactive chart page: one HTML file that works offline; without a name, "
                   "NAME.html beside each output, and with --out-dir DIR the market report DIR/index.html. The "
                   "next word is the name only when it ends in .html or .htm, names a device or FIFO, or is '-'; "
                   "--html=NAME takes any name")
        ->option_text("[FILE.html]");
    app.add_flag(std::string(OptionalValueOf("--html").Bare), options.PageBeside)->group("");
    // The plot names come from the module's contract, so the help follows them, but the default of
    // 5 is written out and has to match kDefaultCrossedWithin.
    app.add_option("--crossed-within", crossed,
                   "The market report's Cross column: " +
                       std::string(indicator::OutputOf(indicator::Role::Line).DisplayName) + " crossed " +
                       std::string(indicator::OutputOf(indicator::Role::Average).DisplayName) +
                       " in the last N bars (default 5)")
        ->option_text("N");
    std::string defaults;
    AppendShortest(defaults, wvad::kDefaultSumLength);
    defaults += " and ";
    AppendShortest(defaults, wvad::kDefaultAvgLength);
    // The optional stays empty unless the option is typed, which keeps "not given" apart from a
    // typed 0.
    app.add_option("--sum", options.Sum, "SumLength (giving one of --sum/--avg sets both; defaults " + defaults + ")")
        ->option_text("N");
    app.add_option("--avg", options.Avg, "AvgLength (with neither, the module's defaults apply)")->option_text("M");
    app.add_option("--live", live,
                   "Replay as a live feed: each forming bar updated TICKS times (default 3); the next word is TICKS "
                   "only when it is a number")
        ->option_text("[TICKS]");
    bool liveByDefault = false;
    app.add_flag(std::string(OptionalValueOf("--live").Bare), liveByDefault)->group("");
    app.add_option("--columns", columns,
                   "Which column is which: date=NAME,time=NAME,open=...,volume=NAME, or positions (time=1,...)")
        ->option_text("ROLE=NAME,...");
    app.add_option("--encoding", encoding, "The files' text encoding instead of detecting it: utf-8, utf-16 or gbk")
        ->option_text("NAME");
    app.add_option("--date-order", dateOrder,
                   "Dates that read more than one way: dmy (31.01.2024, 31.01.24), mdy (01/31/2024) or ymd (24/01/31)")
        ->option_text("dmy|mdy|ymd");
    app.add_option("--decimal", decimal,
                   "The prices' decimal mark, where the file leaves it open: ',' (1.646,5) or '.' (1,646.5)")
        ->option_text(", | .");
    app.add_flag("--skip-bad-rows", options.Reading.SkipBadRows,
                 "Skip rows that cannot be read (a stray time, a repeated header, a truncated last line), with a note");
    // CLI11 checks this range itself, so a bad value arrives as a ParseError. 0 cannot be typed,
    // which leaves it free to mean the shortest text; 17 digits are enough to tell any two doubles
    // apart.
    app.add_option("--digits", options.Digits, "Round the CSV's values to N significant digits (1 to 17)")
        ->option_text("N")
        ->check(CLI::Range(1, 17));
    app.add_option("--jobs", jobs, "Inputs evaluated at once (default: the number of cores)")->option_text("N");
    app.add_option("--recover", options.Recover,
                   "Finish in DIR (-r: and below) the commit of a run stopped in it (killed, a power cut) and remove "
                   "what it left; write nothing else")
        ->option_text("DIR");
    app.add_flag("--sample", options.Sample, "Evaluate the bundled sample (synthetic daily bars)");
    app.add_flag("-v,--verbose", options.Verbose, "Tell how each file was read and evaluated");
    app.add_option("--engine", engine,
                   "Evaluate through the module (default, as the platform runs it) or the array kernel, which gives "
                   "the same values")
        ->option_text("module|arrays");
    app.add_option("--module", options.Module, "Module to load instead of the one beside wvad")->option_text("PATH");

    // Done before parsing because CLI11 cannot judge whether the next word belongs to the option:
    // in "--chart a.svg" it is the chart's name, in "--chart a.csv" it is an input.
    const SpelledOut spelled = SpellOutOptionalValues(argc, argv);
    try {
        // This overload reads the vector from its back, so Args has to hold the words last first,
        // without the program name. A copy is passed because parsing uses the vector up and
        // spelled is needed again below.
        app.parse(std::vector<std::string>(spelled.Args));
    } catch (const CLI::CallForHelp&) {
        // Help and version requests are exceptions derived from ParseError, so their handlers have
        // to stand before that one or they would end as usage errors.
        std::cout << app.help();
        std::exit(StandardOutputStatus());
    } catch (const CLI::CallForVersion&) {
        std::cout << app.version() << '\n';
        std::exit(StandardOutputStatus());
    } catch (const CLI::ParseError& error) {
        throw UsageError(ShownName(error.what()) + "\nRun with --help for more information.");
    }
    RefuseMissingPassedWords(spelled);
    // "--live 8" gives 8, a bare --live gives 3, and without either LiveTicks keeps its 0. If both
    // forms are typed, the number wins.
    if (!live.empty())
        options.LiveTicks = WholeCount(live, "--live", 1, kMostTicks, "ticks per bar");
    else if (liveByDefault)
        options.LiveTicks = kDefaultTicks;
    if (!crossed.empty())
        options.CrossedWithin = WholeCount(crossed, "--crossed-within", 1, kMostCrossedWithin, "bars");
    if (!jobs.empty()) options.Jobs = WholeCount(jobs, "--jobs", 1, std::numeric_limits<int>::max(), "inputs at once");
    CheckLength(options.Sum, "--sum", options);
    CheckLength(options.Avg, "--avg", options);
    if (!columns.empty()) options.Reading.Columns = ParseColumnsOption(columns);
    if (!encoding.empty()) options.Reading.Encoding = EncodingNamed(encoding, "--encoding ");
    if (!dateOrder.empty()) options.Reading.Order = DateOrderNamed(dateOrder, "--date-order ");
    if (!decimal.empty()) options.Reading.Decimal = DecimalNamed(decimal, "--decimal ");

    if (!engine.empty()) {
        const std::string name = NormalColumnName(engine);
        if (name == "module")
            options.Evaluation = Engine::Module;
        else if (name == "arrays")
            options.Evaluation = Engine::Arrays;
        else
            throw UsageError("--engine " + ShownName(engine) + ": give module or arrays");
    }

    // A warning is enough, since the run can go on without it. PageBeside is false for
    // --html=NAME, so that form warns even with --out-dir.
    if (!crossed.empty() && !(options.PageBeside && !options.OutDir.empty()))
        options.Warnings.push_back("warning: --crossed-within " + crossed +
                                   ": only the market report uses it (--html without a name and --out-dir DIR)");
    if (!options.Out.empty() && !options.OutDir.empty())
        throw UsageError("--out and --out-dir: give one of them (--out for one input, --out-dir for several)");
    // Options that name inputs or outputs are refused; others, such as -r, --jobs and --verbose,
    // pass, and -r has a use here: it takes in the folders below DIR.
    if (!options.Recover.empty() && (!options.Inputs.empty() || !options.Out.empty() || !options.OutDir.empty() ||
                                     !options.Chart.empty() || options.ChartBeside || !options.Html.empty() ||
                                     options.PageBeside || options.Sample))
        throw UsageError("--recover " + options.Recover + ": give it alone; it writes no outputs");
    if (options.Sample && !options.Inputs.empty())
        throw UsageError("--sample evaluates the bundled sample; give it without input files");
    if (std::count(options.Inputs.begin(), options.Inputs.end(), "-") > 1)
        throw UsageError("standard input ('-') can be read only once");
    // An empty Inputs is let through, with or without --sample: running without files is how
    // standard input is piped in.
    return options;
}

}  // namespace wvad
