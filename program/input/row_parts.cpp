#include "program/input/row_parts.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "program/input/on_threads.h"
#include "system/memory/page_prefault.h"

namespace wvad {

namespace {

// Below this a thread costs more than it saves.
constexpr std::size_t kLeastPartBytes = 1 << 20;
// Parts for each thread: smaller parts even out what the threads are given.
constexpr std::size_t kPartsPerThread = 4;

// One part's lines and what reading them found.
struct Part {
    Part(const BarLines& all, std::size_t from, std::size_t to, const FileLayout& layout, const DecimalMark& mark,
         const ReaderSettings& settings, const ReaderMessages& messages)
        : lines(all.Part(from, to)),
          times(settings.Order, layout.TimeLabel(), messages, layout.TimeColumns.size() == 2),
          rows(layout, mark, times, messages, file, settings.SkipBadRows) {}

    void Read() {
        try {
            rows.ReadAll(lines);
        } catch (...) {
            fault = std::current_exception();
        }
    }

    BarLines lines;
    TimeForm times;
    BarFile file;
    BarRows rows;
    std::exception_ptr fault;
};

// True when `fault` is one of the file's (the rows read in one go find it
// again, with its line); anything else, such as running out of memory, is
// raised again.
bool IsFileFault(const std::exception_ptr& fault) {
    try {
        std::rethrow_exception(fault);
    } catch (const CsvError&) {
        return true;
    }
}

}  // namespace

bool ReadRowsInParts(const BarLines& lines, const FileLayout& layout, const DecimalMark& mark,
                     const ReaderSettings& settings, const ReaderMessages& messages, TimeForm& times, BarRows& rows) {
    if (settings.Threads < 2) return false;
    const std::size_t from = std::min(lines.At(), lines.Size()), bytes = lines.Size() - from;
    const std::size_t least = settings.PartBytes != 0 ? settings.PartBytes : kLeastPartBytes;
    const std::size_t count = std::min(static_cast<std::size_t>(settings.Threads) * kPartsPerThread, bytes / least);
    if (count < 2) return false;

    // Each part from the line start after its share of the bytes.
    std::vector<std::unique_ptr<Part>> parts;
    parts.reserve(count);
    for (std::size_t k = 0, start = from; k < count && start < lines.Size(); ++k) {
        const std::size_t end = k + 1 == count ? lines.Size() : lines.NextLineStart(from + bytes / count * (k + 1));
        if (end <= start) continue;
        parts.push_back(std::make_unique<Part>(lines, start, end, layout, mark, settings, messages));
        start = end;
    }
    if (parts.size() < 2) return false;

    OnThreads(parts.size(), settings.Threads, [&](std::size_t k) { parts[k]->Read(); });

    std::size_t bars = 0, timeBytes = 0;
    bool joinable = true;
    std::string_view currency;  // the sign of every part's values, if any
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const Part& part = *parts[k];
        if (part.fault) {
            joinable &= !IsFileFault(part.fault);
            continue;
        }
        // Two parts in two currencies: the rows read in one go name the row.
        if (const std::string_view sign = part.rows.CurrencySign(); !sign.empty()) {
            joinable &= currency.empty() || sign == currency;
            currency = sign;
        }
        // A note from a row (the last line's) names the line as the part counts.
        joinable &= part.file.Notes.empty();
        bars += part.rows.Count();
        timeBytes += part.file.Times.Bytes();
    }
    // As many bars as the rows read in one go refuse.
    joinable &= bars < static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1);
    if (!joinable) return false;

    // Checked before anything is taken, so that `times` and `rows` stay fresh.
    TimeForm trial = times;
    for (std::size_t k = 0, before = 0, line = lines.Number(); k < parts.size(); ++k) {
        if (!trial.Join(parts[k]->times, before, line)) return false;
        before += parts[k]->rows.Count();
        line += parts[k]->lines.Number();
    }
    rows.Reserve(bars, timeBytes);
    // Each part's room made resident on a helper while the part before is
    // copied in: the copying takes no page faults, and each part's memory
    // goes back before the room of the one after next is taken.
    struct Ahead {
        std::thread Helper;
        ~Ahead() { Wait(); }
        void Wait() {
            if (Helper.joinable()) Helper.join();
        }
    } ahead;
    const auto prefault = [&](std::size_t k, std::size_t bars, std::size_t timeBytes) {
        if (k >= parts.size()) return;
        try {
            std::vector<MemoryBlock> room = rows.RoomFor(parts[k]->rows, bars, timeBytes);
            ahead.Helper = std::thread([room = std::move(room)] { PrefaultPages(room); });
        } catch (const std::system_error&) {
            // No thread to be had: the copying takes the faults.
        }
    };
    prefault(0, 0, 0);
    for (std::size_t k = 0, before = 0, line = lines.Number(); k < parts.size(); ++k) {
        ahead.Wait();
        prefault(k + 1, parts[k]->rows.Count(), parts[k]->file.Times.Bytes());
        times.Join(parts[k]->times, before, line);
        before += parts[k]->rows.Count();
        rows.Join(parts[k]->rows, line);
        line += parts[k]->lines.Number();
        parts[k].reset();  // its memory back before the next is copied
    }
    return true;
}

}  // namespace wvad
