/*
 * Turns the lines of a bar file into bars and then settles their order. ReadAll drives Read line
 * by line; Read splits a line, has the time and the five values parsed, and appends to the file
 * only once the row has passed. Values that do not parse as plain numbers go to NumberFault, which
 * rescues a currency sign or an empty volume, skips a row without values, or raises. Parts read
 * separately can be merged with Reserve and Join, in file order, before Finish runs once on the
 * whole. Bars, Times and lines_ stay the same length until Finish drops lines_, while Nanos is
 * either empty or as long as they are.
 */
#include "program/input/bar_rows.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include "program/input/currency.h"
#include "program/input/header_roles.h"
#include "program/input/on_threads.h"

namespace wvad {

namespace {

// Lines that --skip-bad-rows names in its note.
constexpr std::size_t kBadLinesListed = 5;

// Below this a thread costs more than it saves.
constexpr std::size_t kLeastOrderPiece = 1 << 16;

// Every bar's time after the one before it (before it, newest first): no
// row is then out of order or repeated, which is the usual file; looked
// over on up to `threads` threads.
bool StrictlyInOrder(const std::vector<Bar>& bars, bool newestFirst, int threads) {
    // Neighbouring pairs are counted, not bars: n bars have n - 1 pairs, and pair i compares bar i
    // with bar i - 1.
    const std::size_t pairs = bars.empty() ? 0 : bars.size() - 1;
    const std::size_t pieces = PieceCount(pairs, kLeastOrderPiece, threads);
    // Rounded up past the exact share so that the pieces together cover every pair. With 10 bars
    // and 2 pieces there are 9 pairs and a size of 5: the first piece takes i = 1 to 5, the second
    // 6 to 9, cut off by the min below. A piece's first pair reaches back to the previous piece's
    // last bar, so no boundary goes unchecked.
    const std::size_t pieceSize = pairs / pieces + 1;
    std::atomic<bool> inOrder{true};
    OnThreads(pieces, threads, [&](std::size_t k) {
        const std::size_t begin = 1 + k * pieceSize, end = std::min(bars.size(), begin + pieceSize);
        // Relaxed order is enough because the flag guards no other data; a thread that sees it
        // late merely compares a few more pairs.
        for (std::size_t i = begin; i < end && inOrder.load(std::memory_order_relaxed); ++i) {
            const bool after = newestFirst ? bars[i].Time < bars[i - 1].Time : bars[i - 1].Time < bars[i].Time;
            if (!after) inOrder.store(false, std::memory_order_relaxed);
        }
    });
    return inOrder.load();
}

}  // namespace

// The layout needs at least one time column; a second one, when there are exactly two, holds the
// time of day and switches on the joining in Read.
BarRows::BarRows(const FileLayout& layout, const DecimalMark& mark, TimeForm& times, const ReaderMessages& messages,
                 BarFile& file, bool skipBadRows)
    : layout_(layout),
      mark_(mark),
      times_(times),
      messages_(messages),
      file_(file),
      splitter_(layout.Splitter),
      width_(layout.Width),
      value_(layout.Value),
      timeColumn_(layout.TimeColumns[0]),
      clockColumn_(layout.TimeColumns.size() == 2 ? layout.TimeColumns[1] : kNoColumn),
      timeJoiner_(layout.TimeJoiner),
      marks_(mark.Marks),
      skipBadRows_(skipBadRows) {}

// A row that raises leaves no bar behind, since Read appends only after its last check, so reading
// can go on with the next line. Errors other than UnreadableRow pass through even when bad rows
// are skipped.
void BarRows::ReadAll(BarLines& lines) {
    const std::size_t rows = lines.LinesLeft();
    file_.Bars.reserve(rows);
    file_.Times.reserve(rows);
    lines_.reserve(rows);
    while (lines.Next()) {
        try {
            Read(lines);
        } catch (const UnreadableRow& row) {
            if (!skipBadRows_) throw;
            // The count covers all bad rows, the list only the first five: with 8 bad rows,
            // badCount_ ends at 8 and badLines_ holds 5 line numbers.
            if (badCount_++ < kBadLinesListed) badLines_.push_back(lines.Number());
        }
    }
    // Finish looks at the first and last bar without checking that there is one, so a file without
    // bars has to end here.
    if (file_.Bars.empty()) {
        if (skippedCount_ > 0) messages_.OnlyRowsWithoutValues(skippedLine_);
        messages_.NoBars();
    }
}

// Has to come before RoomFor, whose blocks are raw addresses into these buffers and go stale if a
// buffer is moved to grow.
void BarRows::Reserve(std::size_t bars, std::size_t timeBytes) {
    file_.Bars.reserve(bars);
    file_.Times.Reserve(bars, timeBytes);
    lines_.reserve(bars);
}

std::vector<MemoryBlock> BarRows::RoomFor(const BarRows& part, std::size_t bars, std::size_t timeBytes) {
    // Index of the part's first bar once everything before it is joined. With 100 bars held, 50 to
    // be joined first and 30 in the part, the bar block covers elements 150 to 179.
    const std::size_t at = file_.Bars.size() + bars, count = part.file_.Bars.size();
    const auto from = [&](void* data, std::size_t size, std::size_t offset, std::size_t bytes) {
        // Never past the reserved room.
        offset = std::min(offset, size);
        // The offset is clamped first, so the unsigned subtraction cannot wrap; a block wholly
        // past the room comes out with length 0.
        return MemoryBlock{static_cast<char*>(data) + offset, std::min(bytes, size - offset)};
    };
    const auto times = file_.Times.Storage();
    return {from(file_.Bars.data(), file_.Bars.capacity() * sizeof(Bar), at * sizeof(Bar),
                 count * sizeof(Bar)),
            from(lines_.data(), lines_.capacity() * sizeof(std::uint32_t), at * sizeof(std::uint32_t),
                 count * sizeof(std::uint32_t)),
            from(times[0].Data, times[0].Bytes, file_.Times.Bytes() + timeBytes, part.file_.Times.Bytes()),
            from(times[1].Data, times[1].Bytes, at * sizeof(std::size_t), count * sizeof(std::size_t))};
}

void BarRows::Join(BarRows& part, std::size_t lines) {
    // Taken before the insert, because the padding of Nanos below needs the number of bars held
    // earlier.
    const std::size_t had = file_.Bars.size();
    BarFile& more = part.file_;
    file_.Bars.insert(file_.Bars.end(), more.Bars.begin(), more.Bars.end());
    file_.Times.Append(more.Times);
    // If either side has fractions, both are padded with zeros to their number of bars, so that
    // index i means the same bar in Nanos and Bars. Three bars without fractions joined by two
    // with {5, 0} give {0, 0, 0, 5, 0}.
    if (!more.Nanos.empty() || !file_.Nanos.empty()) {
        file_.Nanos.resize(had);
        more.Nanos.resize(more.Bars.size());
        file_.Nanos.insert(file_.Nanos.end(), more.Nanos.begin(), more.Nanos.end());
    }
    const std::size_t hadLines = lines_.size();
    lines_.insert(lines_.end(), part.lines_.begin(), part.lines_.end());
    for (std::size_t i = hadLines; i < lines_.size(); ++i) lines_[i] += static_cast<std::uint32_t>(lines);
    more = BarFile();
    part.lines_ = {};
    // The counts, each with the first line it names.
    const auto count = [&](std::size_t& to, std::size_t& toLine, std::size_t from, std::size_t fromLine) {
        if (to == 0 && from != 0) toLine = fromLine + lines;
        to += from;
    };
    // Must precede the count call for the volumes, which raises noVolumeCount_ and would hide that
    // the part holds the first such text.
    if (noVolumeCount_ == 0 && part.noVolumeCount_ != 0) noVolumeText_ = part.noVolumeText_;
    count(noVolumeCount_, noVolumeLine_, part.noVolumeCount_, part.noVolumeLine_);
    count(skippedCount_, skippedLine_, part.skippedCount_, part.skippedLine_);
    count(outsideCount_, outsideLine_, part.outsideCount_, part.outsideLine_);
    for (const std::size_t line : part.badLines_)
        if (badLines_.size() < kBadLinesListed) badLines_.push_back(line + lines);
    badCount_ += part.badCount_;
    allZeroVolume_ &= part.allZeroVolume_;
    if (currency_.Sign.empty() && !part.currency_.Sign.empty()) {
        currency_ = part.currency_;
        currency_.Line += lines;
    }
}

// Checks run from the shape of the row to its values. A blank line, a closing remark and a row
// without values return early and add no bar.
void BarRows::Read(const BarLines& lines) {
    const std::string_view line = lines.Line();
    if (IsBlankLine(line)) return;
    const std::size_t number = lines.Number();
    if (!splitter_.Split(line, fields_, fault_)) messages_.FailRow(number, fault_);
    if (fields_.size() != width_) {
        // A single field on the last line that holds anything, after at least one bar, is taken as
        // a closing remark and noted, not raised. In a file of one column it cannot be told from a
        // row, hence the width test.
        if (fields_.size() == 1 && width_ > 1 && lines.RestIsBlank() && !file_.Bars.empty()) {
            file_.Notes.push_back(messages_.LastLineNote(number, line));
            return;
        }
        messages_.FieldCount(number, width_, fields_.size(), line, lines.Unterminated(), layout_.WiderThanHeader);
    }
    // Tested before the bar is added, so Read takes no bar beyond 2147483646.
    if (file_.Bars.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1))
        messages_.TooManyBars(number);

    std::string_view timeText = fields_[timeColumn_];
    if (clockColumn_ != kNoColumn) {
        // The buffer is a member so that its capacity serves row after row. timeText then points
        // into it, so it must stay unchanged until the text is appended to Times below.
        joinedTime_.assign(timeText);
        joinedTime_ += timeJoiner_;
        joinedTime_ += fields_[clockColumn_];
        timeText = joinedTime_;
    }
    // The index passed is the one this bar will get. If the row turns out to hold no values, the
    // next row passes the same index again.
    const std::int64_t time = times_.Read(timeText, number, file_.Bars.size());

    Bar bar;
    // The order has to match the indices of value_ and of kHigh, kLow and kVolume, since k picks
    // both the column and the target.
    double* const values[kBarValues] = {&bar.Open, &bar.High, &bar.Low, &bar.Close, &bar.Volume};
    for (std::size_t k = 0; k < kBarValues; ++k) {
        const NumberResult result = ParseBarNumber(fields_[value_[k]], marks_, k == kVolume, *values[k]);
        if (result != NumberResult::Ok) {
            if (NumberFault(k, result, number, *values[k])) return;  // a row without values
        }
    }
    bar.Time = time;

    if (bar.High < bar.Low)
        messages_.HighBelowLow(number, layout_.ValueLabel(kHigh), fields_[value_[kHigh]], layout_.ValueLabel(kLow),
                               fields_[value_[kLow]]);
    if (bar.Volume < 0) messages_.NegativeVolume(number, layout_.ValueLabel(kVolume), fields_[value_[kVolume]]);
    // Counted, not raised, and once per row even if both Open and Close lie outside. With Low 10
    // and High 12, an Open of 12.5 counts.
    if (bar.Open < bar.Low || bar.Open > bar.High || bar.Close < bar.Low || bar.Close > bar.High) {
        if (outsideCount_++ == 0) outsideLine_ = number;
    }
    allZeroVolume_ &= bar.Volume == 0;
    const std::uint32_t nanos = times_.LastNanos();
    // Nanos stays empty until the first fraction turns up. If that is the third bar, the resize
    // fills in two zeros and the push makes three entries; this has to happen before the bar is
    // pushed, or the padding would be one too long.
    if (nanos != 0 || !file_.Nanos.empty()) {
        file_.Nanos.resize(file_.Bars.size());
        file_.Nanos.push_back(nanos);
    }
    file_.Bars.push_back(bar);
    file_.Times.push_back(timeText);
    lines_.push_back(static_cast<std::uint32_t>(number));
}

bool BarRows::NumberFault(std::size_t k, NumberResult result, std::size_t line, double& value) {
    const std::string_view text = fields_[value_[k]];
    const std::string& label = layout_.Labels[value_[k]];
    std::string_view sign;
    // Only a text that failed as a plain number is tried with a currency sign, so ordinary values
    // never pay for it. The new result replaces the old one and goes through the same branches.
    if (result == NumberResult::NotANumber) result = ParseCurrency(text, marks_, k == kVolume, value, sign);
    if (result == NumberResult::Ok) {
        TakeCurrency(sign, k, line);
        return false;
    }
    if (result == NumberResult::Missing) {
        bool none = true;
        // All five fields are looked at, not just the one that failed: an empty Open beside a
        // Close of 101.5 is a missing value, not a row to skip.
        for (std::size_t j = 0; j < kBarValues; ++j) none &= IsMissingValue(fields_[value_[j]]);
        if (none) {
            if (skippedCount_++ == 0) skippedLine_ = line;
            return true;
        }
        // Data sites leave the volume out where they have none.
        if (k == kVolume && (text.empty() || text == "-")) {
            // Only an empty field or "-" counts as 0 here; a volume written "null" beside real
            // prices is raised as missing.
            if (noVolumeCount_++ == 0) noVolumeLine_ = line, noVolumeText_ = std::string(text);
            value = 0;
            return false;
        }
        messages_.ValueMissing(line, label, text);
    }
    if (result == NumberResult::OutOfRange) messages_.OutOfRange(line, label, text);
    // A price that reads with the marks the other way round: the file mixes them.
    double ignored = 0;
    const NumberMarks other = {marks_.Group, marks_.Decimal};
    const std::string_view number = SplitCurrency(text).Number;
    // With '.' as decimal mark, "12,5" fails as a number but reads as 12.5 with the marks swapped,
    // so the message can name this line and the one that decided the mark. The deciding text
    // itself is left out, as it cannot contradict itself.
    if (mark_.DecidingLine != 0 && k != kVolume && text != mark_.DecidingText &&
        number.find(other.Decimal) != std::string_view::npos &&
        ParseBarNumber(number, other, false, ignored) == NumberResult::Ok)
        messages_.MixedDecimalMarks(line, label, text, other.Decimal, mark_.DecidingLine, mark_.DecidingText);
    // No return follows, so this call has to raise.
    messages_.NotANumber(line, label, text);
}

// The first sign is kept with its line and text so that a later, different one can be reported
// beside it.
void BarRows::TakeCurrency(std::string_view sign, std::size_t k, std::size_t line) {
    if (currency_.Sign.empty()) {
        currency_.Sign = sign;
        currency_.Line = line;
        currency_.Text = std::string(fields_[value_[k]]);
    } else if (sign != currency_.Sign) {
        messages_.MixedCurrencies(line, layout_.Labels[value_[k]], fields_[value_[k]], currency_.Line, currency_.Text);
    }
}

bool BarRows::SameTime(std::size_t i, std::size_t j) const {
    return file_.Bars[i].Time == file_.Bars[j].Time && NanosOf(i) == NanosOf(j);
}

bool BarRows::Before(std::size_t i, std::size_t j) const {
    const std::int64_t a = file_.Bars[i].Time, b = file_.Bars[j].Time;
    return a < b || (a == b && NanosOf(i) < NanosOf(j));
}

// Compares the parsed numbers, so rows that write 1.5 and 1.50 count as equal.
bool BarRows::SameValues(const Bar& a, const Bar& b) {
    return a.Open == b.Open && a.High == b.High && a.Low == b.Low && a.Close == b.Close && a.Volume == b.Volume;
}

void BarRows::DropRepeats() {
    auto& bars = file_.Bars;
    TimeTexts kept;
    kept.reserve(bars.size());
    std::size_t to = 0;
    auto& nanos = file_.Nanos;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Bars are moved down in place, yet bar i - 1 is still the one read: writes go to `to`,
        // which never exceeds the index being handled. Times 10, 10, 11, 11, 12 keep rows 0, 2 and
        // 4, the first of each run.
        if (i > 0 && SameTime(i, i - 1)) continue;
        kept.push_back(file_.Times[i]);
        bars[to] = bars[i];
        if (!nanos.empty()) nanos[to] = nanos[i];
        lines_[to++] = lines_[i];
    }
    bars.resize(to);
    if (!nanos.empty()) nanos.resize(to);
    lines_.resize(to);
    file_.Times = std::move(kept);
}

RowSpan BarRows::Finish(int threads) {
    auto& bars = file_.Bars;
    // Compared before repeats are dropped, because noVolumeCount_ counts rows as read.
    if (noVolumeCount_ == bars.size())
        messages_.NoVolume(noVolumeLine_, layout_.ValueLabel(kVolume), noVolumeText_);
    RowSpan span;
    // The way the file runs: from its first time to its last, so that two
    // rows swapped near the start are named as such, not taken for the file's
    // direction.
    span.NewestFirst = Before(bars.size() - 1, 0);
    std::size_t duplicates = 0, duplicateLine = 0;
    // Whole seconds alone where no time has a fraction: the usual file.
    const auto check = [&](auto same, auto before) {
        for (std::size_t i = 1; i < bars.size(); ++i) {
            if (same(i, i - 1)) {
                if (!SameValues(bars[i], bars[i - 1]))
                    messages_.SameTimeOtherValues(lines_[i], times_.Label(), file_.Times[i], lines_[i - 1]);
                if (duplicates++ == 0) duplicateLine = lines_[i];
                continue;
            }
            const bool inOrder = span.NewestFirst ? before(i, i - 1) : before(i - 1, i);
            if (!inOrder)
                messages_.OutOfTimeOrder(lines_[i], times_.Label(), file_.Times[i], file_.Times[i - 1],
                                         span.NewestFirst);
        }
    };
    // StrictlyInOrder sees whole seconds only and would take two bars within one second for equal,
    // so files with fractions go straight to the full check.
    if (!file_.Nanos.empty())
        check([&](std::size_t i, std::size_t j) { return SameTime(i, j); },
              [&](std::size_t i, std::size_t j) { return Before(i, j); });
    else if (!StrictlyInOrder(bars, span.NewestFirst, threads))  // else nothing for the check to find
        check([&](std::size_t i, std::size_t j) { return bars[i].Time == bars[j].Time; },
              [&](std::size_t i, std::size_t j) { return bars[i].Time < bars[j].Time; });
    if (duplicates > 0) DropRepeats();
    // Read after the repeats are gone and before the bars are turned, so both name lines in the
    // file's own order. In a newest-first file FirstLine therefore belongs to the bar that ends up
    // last.
    span.FirstLine = lines_.front();
    span.LastLine = lines_.back();
    lines_ = {};
    file_.Times.ShrinkToFit();
    file_.Nanos.shrink_to_fit();
    if (span.NewestFirst) {
        // Bars, fractions and time texts are turned together, or index i would no longer mean one
        // bar in all three.
        std::reverse(bars.begin(), bars.end());
        std::reverse(file_.Nanos.begin(), file_.Nanos.end());
        file_.Times.Reverse();
        file_.Notes.push_back(messages_.NewestFirstNote());
    }
    if (skippedCount_ > 0) file_.Notes.push_back(messages_.SkippedRowsNote(skippedLine_, skippedCount_));
    if (badCount_ > 0) file_.Notes.push_back(messages_.BadRowsNote(badLines_, badCount_));
    if (duplicates > 0) file_.Notes.push_back(messages_.RepeatedRowsNote(duplicateLine, duplicates));
    if (noVolumeCount_ > 0) file_.Notes.push_back(messages_.NoVolumeNote(noVolumeLine_, noVolumeCount_));
    if (outsideCount_ > 0) file_.Notes.push_back(messages_.OutsideRangeWarning(outsideLine_, outsideCount_));
    if (allZeroVolume_) file_.Notes.push_back(messages_.ZeroVolumeWarning(layout_.ValueLabel(kVolume)));
    return span;
}

}  // namespace wvad
