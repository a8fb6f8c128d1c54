#include "program/output/plot_csv.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "program/input/gbk_to_utf8.h"
#include "program/interrupt_cleanup.h"
#include "program/output/number_text.h"
#include "program/output/shortest_text.h"

namespace wvad {

namespace {

// A plain loop: times are short, and a search call per row costs more than it scans.
bool NeedsQuotes(std::string_view text) {
    for (const char c : text)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

void AppendField(std::string& out, std::string_view text) {
    if (!NeedsQuotes(text)) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

PlotCsvWriter::PlotCsvWriter(const BarFile& file, const PlotTable& plots, int digits, int threads)
    : file_(file), digits_(digits), threads_(std::max(threads, 1)) {
    for (const PlotLine& line : plots.Lines) lines_.push_back(&line);
}

void PlotCsvWriter::AppendHeader(std::string& out) const {
    out += "time";
    for (const PlotLine* line : lines_) {
        out += ',';
        AppendField(out, PlotNameForPeople(line->Name()));
    }
    out += '\n';
}

// Each row is formatted straight into `out`'s storage: the string is kept
// sized to its capacity and trimmed to what was written at the end, so a row
// costs no allocation once the buffer has grown.
std::size_t PlotCsvWriter::AppendRows(std::string& out, std::size_t from, std::size_t end,
                                      std::size_t until) const {
    std::size_t used = out.size();
    const std::size_t rowValues = lines_.size() * (kMaxNumberText + 1) + 1;
    out.resize(out.capacity());
    std::size_t row = from;
    for (; row < end && used < until; ++row) {
        const std::string_view time = file_.Times[row];
        const bool quoted = NeedsQuotes(time);
        const std::size_t room = (quoted ? 2 * time.size() + 2 : time.size()) + rowValues;
        if (out.size() - used < room) out.resize(std::max(2 * out.size(), used + room));
        char* at = out.data() + used;
        if (quoted) {
            out.resize(used);
            AppendField(out, time);
            used = out.size();
            out.resize(out.capacity());
            at = out.data() + used;
        } else {
            std::memcpy(at, time.data(), time.size());
            at += time.size();
        }
        const auto bar = static_cast<std::int32_t>(row);
        for (const PlotLine* line : lines_) {
            *at++ = ',';
            if (const auto value = line->At(bar))
                at = digits_ == kShortestDigits ? WriteShortestQuickly(at, *value) : WriteSignificant(at, *value, digits_);
        }
        *at++ = '\n';
        used = static_cast<std::size_t>(at - out.data());
    }
    out.resize(used);
    return row;
}

PlotCsvWriter::~PlotCsvWriter() {
    Wait(ready_);
    Wait(ahead_);
}

// Each piece is a fixed run of rows, sized from the first row's width, so
// that the threads need not wait for one another to know where to start;
// half the size asked for, as two runs of pieces are held at once.
bool PlotCsvWriter::StartBatch(Batch& batch, std::size_t bytes) {
    Wait(batch);  // its pieces were all handed out; their helpers are done
    if (threads_ < 2 || next_ >= file_.Times.size()) return false;
    const std::size_t rows = file_.Times.size() - next_;
    const std::size_t rowGuess = file_.Times[next_].size() + lines_.size() * 20 + 1;
    const std::size_t pieceRows = std::max<std::size_t>(bytes / 2 / rowGuess, 1024);
    if (rows < 2 * pieceRows) return false;
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(threads_), rows / pieceRows);
    batch.Pieces.resize(count);
    // The pieces' storage, not the batch: the caller swaps batches while
    // their pieces are still being formatted, and the storage goes with them.
    std::string* const pieces = batch.Pieces.data();
    const auto format = [this, pieces, header = !headerDone_, first = next_, pieceRows](std::size_t k) {
        std::string& piece = pieces[k];
        piece.clear();
        if (k == 0 && header) AppendHeader(piece);
        const std::size_t from = first + k * pieceRows;
        AppendRows(piece, from, from + pieceRows, static_cast<std::size_t>(-1));
    };
    headerDone_ = true;
    next_ += count * pieceRows;
    std::size_t started = 0;  // pieces from here on are formatted on this thread, now
    {
        InterruptsOffForNewThreads off;
        batch.Helpers.reserve(count);
        for (; started < count; ++started) {
            try {
                batch.Helpers.emplace_back(format, started);
            } catch (const std::system_error&) {
                break;  // no more threads to be had
            }
        }
    }
    for (std::size_t k = started; k < count; ++k) format(k);
    return true;
}

void PlotCsvWriter::Wait(Batch& batch) {
    for (auto& helper : batch.Helpers)
        if (helper.joinable()) helper.join();
    batch.Helpers.clear();
}

std::string_view PlotCsvWriter::Take(Batch& batch, std::size_t k) {
    if (k < batch.Helpers.size()) batch.Helpers[k].join();
    return batch.Pieces[k];
}

std::string_view PlotCsvWriter::Next(std::size_t bytes) {
    bytes = std::max<std::size_t>(bytes, 1);
    if (given_ < ready_.Pieces.size()) return Take(ready_, given_++);
    given_ = 0;
    if (aheadStarted_) {
        std::swap(ready_, ahead_);
        aheadStarted_ = StartBatch(ahead_, bytes);
        return Take(ready_, given_++);
    }
    if (StartBatch(ready_, bytes)) {
        const std::string_view first = Take(ready_, given_++);
        aheadStarted_ = StartBatch(ahead_, bytes);
        return first;
    }
    ready_.Pieces = {};
    ahead_.Pieces = {};
    piece_.clear();
    if (!headerDone_) {
        AppendHeader(piece_);
        headerDone_ = true;
    }
    next_ = AppendRows(piece_, next_, file_.Times.size(), bytes);
    return piece_;
}

void PlotCsvWriter::AppendRest(std::string& out) {
    for (std::string_view piece = Next(); !piece.empty(); piece = Next()) out += piece;
}

std::string PlotCsv(const BarFile& file, const PlotTable& plots, int digits) {
    std::string out;
    PlotCsvWriter(file, plots, digits).AppendRest(out);
    return out;
}

}  // namespace wvad
