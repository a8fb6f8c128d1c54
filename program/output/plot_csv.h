// The plots of one evaluated file as CSV: the input's time, then one column
// per plot in the order the module first plotted them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "program/output/evaluated.h"

namespace wvad {

// 0: each value as the shortest text that reads back to the same double;
// 1 to 17: rounded to that many significant digits first.
inline constexpr int kShortestDigits = 0;
inline constexpr int kMaxDigits = 17;

// The CSV text in pieces, for a caller that writes a long output as it goes.
// What `evaluated` names must outlive the writer. With `threads` above 1
// a long output's rows are formatted that many pieces at once, each on a
// thread of its own, the next run of pieces while the caller writes these;
// the pieces come out in order, the same bytes as on one.
class PlotCsvWriter {
public:
    explicit PlotCsvWriter(const Evaluated& evaluated, int digits = kShortestDigits, int threads = 1);
    ~PlotCsvWriter();  // waits for the pieces still being formatted
    PlotCsvWriter(const PlotCsvWriter&) = delete;
    PlotCsvWriter& operator=(const PlotCsvWriter&) = delete;

    // The next piece of the text, about `bytes` long (whole rows, at least
    // one); empty once everything is written. Valid until the next call.
    std::string_view Next(std::size_t bytes = 1 << 20);

    // Everything not yet written, appended to `out`.
    void AppendRest(std::string& out);

private:
    void AppendHeader(std::string& out) const;
    // Rows from `from` on until `out` holds `until` bytes or row `end` is
    // reached; returns the first row not written. Reads only, so pieces can
    // be formatted at once.
    std::size_t AppendRows(std::string& out, std::size_t from, std::size_t end, std::size_t until) const;
    // Pieces of rows formatted at once, each on a thread of its own: piece k
    // by Helpers[k], those past the helpers by the caller when no more
    // threads were to be had.
    struct Batch {
        std::vector<std::string> Pieces;
        std::vector<std::thread> Helpers;
    };
    // Starts formatting the rows from next_ on into `batch`; false when too
    // few rows are left to be worth the threads.
    bool StartBatch(Batch& batch, std::size_t bytes);
    static void Wait(Batch& batch);
    // Piece k once formatted: the caller waits for that piece alone, and
    // writes it while the others are still being formatted.
    static std::string_view Take(Batch& batch, std::size_t k);

    const TimeTexts& times_;
    std::vector<const PlotColumn*> lines_;
    int digits_;
    int threads_;
    bool headerDone_ = false;
    std::size_t next_ = 0;  // the first bar not yet formatted
    std::string piece_;
    Batch ready_;  // handed out from given_ on
    std::size_t given_ = 0;
    Batch ahead_;  // the rows after ready_'s, being formatted meanwhile
    bool aheadStarted_ = false;
};

// The whole text at once.
std::string PlotCsv(const Evaluated& evaluated, int digits = kShortestDigits);

}  // namespace wvad
