#include "program/output/plot_csv.h"

#include <cstring>

#include "program/gbk_to_utf8.h"
#include "program/output/number_text.h"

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

PlotCsvWriter::PlotCsvWriter(const BarFile& file, const PlotTable& plots, int digits)
    : file_(file), digits_(digits) {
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
void PlotCsvWriter::AppendRows(std::string& out, std::size_t until) {
    std::size_t used = out.size();
    const std::size_t rowValues = lines_.size() * (kMaxNumberText + 1) + 1;
    out.resize(out.capacity());
    for (; next_ < file_.Times.size() && used < until; ++next_) {
        const std::string_view time = file_.Times[next_];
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
        const auto bar = static_cast<std::int32_t>(next_);
        for (const PlotLine* line : lines_) {
            *at++ = ',';
            if (const auto value = line->At(bar))
                at = digits_ == kShortestDigits ? WriteShortest(at, *value) : WriteSignificant(at, *value, digits_);
        }
        *at++ = '\n';
        used = static_cast<std::size_t>(at - out.data());
    }
    out.resize(used);
}

std::string_view PlotCsvWriter::Next(std::size_t bytes) {
    piece_.clear();
    if (!headerDone_) {
        AppendHeader(piece_);
        headerDone_ = true;
    }
    AppendRows(piece_, std::max<std::size_t>(bytes, 1));
    return piece_;
}

void PlotCsvWriter::AppendRest(std::string& out) {
    if (!headerDone_) {
        AppendHeader(out);
        headerDone_ = true;
    }
    AppendRows(out, static_cast<std::size_t>(-1));
}

std::string PlotCsv(const BarFile& file, const PlotTable& plots, int digits) {
    std::string out;
    PlotCsvWriter(file, plots, digits).AppendRest(out);
    return out;
}

}  // namespace wvad
