/*
 * Turns the argument list into an Options value, or leaves by exit or exception. The arguments are
 * first rewritten so that options with an optional value carry it after an equals sign, then CLI11
 * parses them straight into the fields of Options. Checks that span several values or that CLI11
 * is not asked to make follow the parse. Bad input leaves as a UsageError, while help and version
 * print their text and end the process, so a caller that gets an Options back can go on to the
 * work.
 */
#include "options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

#include "chart_argument.h"
#include "standard_streams.h"
#include "usage_error.h"

#ifndef WVAD_VERSION
#error "WVAD_VERSION is the project's version"
#endif

namespace {

// "--live" takes an optional count: "--live 5" and "--live=5" give 5, a bare
// "--live" gives the default, so "--live bars.csv" still reads bars.csv.
std::vector<std::string> SpellOutLive(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        // What follows "--" is file names, so a file called --live can still be given there.
        if (args[i] == "--") break;
        if (args[i] != "--live") continue;
        // The next argument counts only when it is all digits. "--live 12 a.csv" becomes
        // "--live=12 a.csv", while "--live 5m.csv" keeps 5m.csv as an input. A file named 2024
        // needs "./2024" or a "--" before it.
        const bool counted = i + 1 < args.size() && !args[i + 1].empty() &&
                             std::all_of(args[i + 1].begin(), args[i + 1].end(),
                                         [](char c) { return c >= '0' && c <= '9'; });
        if (counted) {
            args[i] += "=" + args[i + 1];
            // The count now sits inside the option; left in the list, it would be read a second
            // time as an input file.
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        } else {
            args[i] += "=" + std::to_string(kDefaultTicks);
        }
    }
    std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
    return args;
}

const char* kFooter = R"(Input: CSV with a header row naming Date (or Time, Datetime, Timestamp),
Open, High, Low, Close and Volume in any order and letter case; other columns
are ignored. A Date column with a separate Time column is read as one time.
Times: YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS] (also with T), or Unix seconds; rows in
increasing time order. Separator ',' or ';' (in ';' files a decimal comma is
accepted). Fields may be quoted. '-' reads standard input.

Output: CSV, header "time" and the plot names as the module sends them
(converted from GBK to UTF-8), one row per bar: the time as written in the
input, then each value as the shortest text that reads back to the same
double. Then one line on standard error:
  bars=N calls=C max_lookback=M lookback_exceeded=E
Several inputs are evaluated in parallel, each in its own record, each to
DIR/NAME.wvad.csv. Output files are written under a temporary name and
renamed when every input has succeeded, so a failed run leaves none.

With no input file, wvad evaluates the bundled sample (synthetic daily bars).
Exit status: 0 on success, 2 for a bad file, option or module.
)";

}  // namespace

Options ParseOptions(int argc, char** argv) {
    Options options;
    CLI::App app{"Evaluates the WVAD indicator module over price bars, as the platform does.", "wvad"};
    app.set_version_flag("--version", std::string("wvad ") + WVAD_VERSION);
    // The same options on every platform: on Windows "/x" would otherwise be
    // taken for an option, and a path may begin with "/".
    app.allow_windows_style_options(false);
    app.footer(kFooter);
    app.add_option("files", options.Inputs, "Bar files (CSV); '-' reads standard input")->type_name("FILE...");
    app.add_option("--module", options.Module, "Module to load instead of the one beside wvad")
        ->type_name("PATH");
    auto* out = app.add_option("--out", options.Out, "Write the CSV to FILE instead of standard output")
                    ->type_name("FILE");
    auto* outDir = app.add_option("--out-dir", options.OutDir, "With several inputs: write DIR/NAME.wvad.csv each")
                       ->type_name("DIR");
    // CLI11 applies the exclusion both ways, so giving the two together is a parse error whatever
    // their order.
    out->excludes(outDir);
    app.add_option("--chart", options.Chart,
                   "Also write an SVG chart: price bars, WVAD, its average, zero line; without a name, NAME.svg "
                   "beside each output")
        ->type_name("[FILE.svg]");
    // The empty group name keeps this flag out of the help text.
    app.add_flag(kBareChart, options.ChartBeside)->group("");
    app.add_flag("-r,--recursive", options.Recursive,
                 "With a folder as input: its subfolders too, mirrored in --out-dir");
    app.add_option("--sum", options.Sum, "SumLength parameter (giving one of --sum/--avg sets both; defaults 24/6)")
        ->type_name("N");
    app.add_option("--avg", options.Avg, "AvgLength parameter (with neither, the parameter list stays empty)")
        ->type_name("M");
    // LiveTicks stays 0 without --live, and PositiveNumber refuses a given 0, so after a parse 0
    // can only mean that no live replay was asked for.
    app.add_option("--live", options.LiveTicks,
                   "Replay as a live feed: each forming bar updated TICKS times (default 3), Execute after each")
        ->type_name("[TICKS]")
        ->check(CLI::PositiveNumber);
    app.add_option("--jobs", options.Jobs, "Inputs evaluated at once (default: the number of cores)")
        ->type_name("N")
        ->check(CLI::PositiveNumber);

    auto args = SpellOutLive(argc, argv);
    // Works on the list in its reversed order, and must run before the parse sees it.
    SpellOutChart(args);
    // CLI11 reports help and version as exceptions derived from ParseError, so their handlers have
    // to come first; otherwise --help would end as a UsageError.
    try {
        app.parse(args);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        std::exit(StandardOutputStatus());
    } catch (const CLI::CallForVersion&) {
        std::cout << app.version() << '\n';
        std::exit(StandardOutputStatus());
    } catch (const CLI::ParseError& error) {
        throw UsageError(error.what() + std::string("\nRun with --help for more information."));
    }
    // "nan" and "inf" read as doubles and so get through the parse. An option that was not given
    // is an empty optional and passes.
    for (auto [value, name] : {std::pair{options.Sum, "--sum"}, {options.Avg, "--avg"}})
        if (value && !std::isfinite(*value)) throw UsageError(std::string(name) + ": not a finite number");
    // Only a repeated "-" is refused here, since a second read would find the stream already used
    // up; a file named twice passes.
    if (std::count(options.Inputs.begin(), options.Inputs.end(), "-") > 1)
        throw UsageError("standard input ('-') can be read only once");
    return options;
}
