#include "program/input/file_head.h"

#include <optional>
#include <string>
#include <vector>

#include "program/input/gbk_to_utf8.h"
#include "program/input/bar_lines.h"
#include "program/input/csv_bars.h"
#include "program/input/fields.h"
#include "program/input/file_layout.h"
#include "program/input/line_ends.h"
#include "program/input/pasted_lines.h"
#include "program/input/reader_messages.h"
#include "program/input/text_encoding.h"

namespace wvad {

namespace {

enum class Outcome { Decided, Refused, Undecided };

// Where the whole lines of the head end: after the last line end whose kind
// is known (a CR at the very end may be half of a CR LF).
std::size_t WholeLines(std::string_view bytes, bool utf16) {
    if (utf16) {
        const bool big = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
                         static_cast<unsigned char>(bytes[1]) == 0xFF;
        for (std::size_t at = bytes.size() & ~std::size_t{1}; at >= 2; at -= 2) {
            const auto a = static_cast<unsigned char>(bytes[at - 2]), b = static_cast<unsigned char>(bytes[at - 1]);
            const unsigned unit = big ? (a << 8 | b) : (b << 8 | a);
            if (unit == '\n' || (unit == '\r' && at < bytes.size() - 1)) return at;
        }
        return 0;
    }
    for (std::size_t at = bytes.size(); at >= 1; --at)
        if (bytes[at - 1] == '\n' || (bytes[at - 1] == '\r' && at < bytes.size())) return at;
    return 0;
}

bool Ascii(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The lines of the head, and the number of the last line the header search
// can look at (0 while the head has fewer lines than it looks at).
struct HeadLines {
    std::size_t Total = 0;
    std::size_t SearchEnd = 0;
};

HeadLines CountLines(BarLines lines) {
    HeadLines counted;
    std::size_t nonBlank = 0;
    while (true) {
        try {
            if (!lines.Next()) break;
        } catch (const CsvError&) {
            // A line too long: the search raises there, and it counts as a line.
        }
        ++counted.Total;
        if (!IsBlankLine(lines.Line()) && ++nonBlank == kHeaderSearch)
            counted.SearchEnd = lines.Number() + kHeaderRowsBelow;
    }
    if (counted.SearchEnd > counted.Total) counted.SearchEnd = 0;
    return counted;
}

// The first row, as the rows are read: one that cannot be split into the
// header's fields is refused before the rest is read, so that an endless
// stream of such rows below a header is not held. --skip-bad-rows skips
// them: then the head runs on to the first row that splits so.
Outcome FirstRow(BarLines& lines, const FileLayout& layout, const ReaderSettings& settings,
                 const ReaderMessages& messages, std::string& refusal) {
    FieldSplitter splitter = layout.Splitter;
    std::vector<std::string_view> fields;
    std::string fault;
    if (settings.SkipBadRows) {
        do {
            if (!IsBlankLine(lines.Line()) && splitter.Split(lines.Line(), fields, fault) &&
                fields.size() == layout.Width)
                return Outcome::Decided;
        } while (lines.Next());
        return Outcome::Undecided;
    }
    try {
        if (!splitter.Split(lines.Line(), fields, fault)) messages.FailRow(lines.Number(), fault);
        if (fields.size() != layout.Width)
            messages.FieldCount(lines.Number(), layout.Width, fields.size(), lines.Line(), false);
    } catch (const UnreadableRow& row) {
        // --skip-bad-rows is named only where a later row of the head gets past this one.
        bool laterRowFits = false;
        try {
            for (BarLines later = lines; !laterRowFits && later.Next();)
                laterRowFits = !IsBlankLine(later.Line()) && splitter.Split(later.Line(), fields, fault) &&
                               fields.size() == layout.Width;
        } catch (const CsvError&) {
            // a line too long ends the look
        }
        try {
            ReaderMessages::RefuseBadRow(row, 0, laterRowFits);
        } catch (const CsvError& error) {
            refusal = error.what();
        }
        return Outcome::Refused;
    }
    return Outcome::Decided;
}

// One reading of the head's text: where the bars are, a refusal that more
// lines cannot change (its words in `refusal`), or not known yet.
// `headerLine`: where the header was found, if it was (0 without one).
Outcome LayoutOf(std::string_view text, std::string_view name, const ReaderSettings& settings,
                 std::string& refusal, std::optional<std::size_t>& headerLine) {
    const std::optional<MixedLineEnds> unmixed = UnmixLineEnds(text);
    if (unmixed) text = unmixed->Text;
    const ReaderMessages messages(name);
    const BarLines start(text, messages);
    const HeadLines counted = CountLines(start);
    const bool byPosition = !settings.Columns.empty() && settings.Columns.front().Position != 0;
    BarLines lines = start;
    try {
        // A row below the header: the lines a header candidate looked ahead
        // at were there to see, so no later line changes the header.
        const FileLayout layout = FindLayout(lines, settings, messages);
        headerLine = layout.HeaderLine;
        while (lines.Next())
            if (!IsBlankLine(lines.Line())) return FirstRow(lines, layout, settings, messages, refusal);
        return Outcome::Undecided;
    } catch (const CsvError& error) {
        // By position only the first line that is not blank counts.
        bool final = counted.SearchEnd != 0;
        if (byPosition) {
            BarLines first = start;
            final = false;
            try {
                while (!final && first.Next()) final = !IsBlankLine(first.Line());
            } catch (const CsvError&) {
                final = true;
            }
        }
        if (!final) return Outcome::Undecided;
        refusal = error.what();
        return Outcome::Refused;
    }
}

}  // namespace

bool HeadDecided(std::string_view bytes, bool whole, std::string_view name, const ReaderSettings& settings) {
    if (whole) return true;
    const bool utf16 = LooksLikeUtf16(bytes, settings.Encoding);
    const std::string_view head = bytes.substr(0, WholeLines(bytes, utf16));
    // The text as the whole file would read it, if the rest agrees; where the
    // rest could make it GBK, as GBK too.
    std::vector<std::string> texts;
    if (!head.empty()) {
        Utf8Text text = DecodeBarText(std::string(head), settings.Encoding, name);
        const bool couldBeGbk =
            settings.Encoding == TextEncoding::Detect && text.EncodingName == "UTF-8" && !Ascii(head);
        texts.push_back(std::move(text.Text));
        if (couldBeGbk)
            if (auto gbk = GbkToUtf8(head)) texts.push_back(*std::move(gbk));
    }
    // A spreadsheet's paste, unless a later line is not one.
    std::vector<std::string> readings;
    for (std::string& text : texts) {
        if (auto pasted = UnwrapPastedLines(text)) readings.push_back(*std::move(pasted));
        readings.push_back(std::move(text));
    }
    std::string firstRefusal;
    std::optional<std::size_t> headerLine;
    bool allRefused = !readings.empty();
    for (const std::string& reading : readings) {
        std::string refusal;
        const Outcome outcome = LayoutOf(reading, name, settings, refusal, headerLine);
        if (outcome == Outcome::Decided) return true;
        if (outcome == Outcome::Undecided) allRefused = false;
        if (firstRefusal.empty()) firstRefusal = refusal;
    }
    if (allRefused) throw CsvError(firstRefusal);
    if (bytes.size() < kMaxHead) return false;
    if (headerLine) ReaderMessages(name).NoRowWithin(kMaxHead, *headerLine, settings.SkipBadRows);
    ReaderMessages(name).NoHeadWithin(kMaxHead);
}

void CheckHead(std::string_view bytes, std::string_view name, const ReaderSettings& settings) {
    for (std::size_t size = kHeadPiece; size <= bytes.size(); size += kHeadPiece)
        if (HeadDecided(bytes.substr(0, size), false, name, settings)) return;
}

}  // namespace wvad
