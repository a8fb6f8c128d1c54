/*
 * Counts finished files under a mutex and lets one ticker thread turn the counts into a line that
 * is redrawn in place on descriptor 2. Workers only add to the counters; the drawing is done by
 * the ticker, and the final clearing by Stop. Where standard error is no terminal the ticker is
 * never started, and the counters are kept without being shown.
 */
#include "program/progress_line.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "system/console/console.h"
#include "program/interrupt_cleanup.h"

#if defined(_WIN32)
#include <io.h>
#define WVAD_ISATTY _isatty
#define WVAD_WRITE _write
#else
#include <unistd.h>
#define WVAD_ISATTY isatty
#define WVAD_WRITE write
#endif

namespace wvad {

namespace {

constexpr auto kFirstShown = std::chrono::seconds(1);
constexpr auto kRedraw = std::chrono::milliseconds(250);

void WriteToTerminal(const std::string& text) {
    // Straight to the descriptor: the line is not one of the program's
    // messages, and a failure to draw it fails nothing.
    [[maybe_unused]] const auto written = WVAD_WRITE(2, text.data(), static_cast<unsigned>(text.size()));
}

// Commas go in from the right, so positions further left stay valid: 1234567 becomes 1234,567 and
// then 1,234,567.
std::string Grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (auto at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// Rounds to the nearest second before splitting, so 59.6 gives 1:00 and not 0:60; 3725 gives
// 1:02:05.
std::string Duration(double seconds) {
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

bool StandardErrorIsTerminal() { return WVAD_ISATTY(2) != 0; }

ProgressLine::ProgressLine(std::size_t totalFiles, std::uintmax_t totalBytes)
    : totalFiles_(totalFiles), totalBytes_(totalBytes) {
    if (!StandardErrorIsTerminal()) return;
    erases_ = StartLineErase();
    try {
        InterruptsOffForNewThreads off;
        ticker_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!stopping_) {
                // The wait gives up the mutex, which lets FileDone in between redraws. An early
                // wake-up merely redraws sooner, and stopping_ is tested again because Stop may
                // have set it meanwhile.
                wake_.wait_for(lock, kRedraw);
                if (!stopping_ && Clock::now() - start_ >= kFirstShown) Draw();
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: the run goes on without the line.
    }
}

ProgressLine::~ProgressLine() { Stop(); }

void ProgressLine::FileDone(std::uint64_t bars, std::uintmax_t bytes) {
    std::lock_guard lock(mutex_);
    ++filesDone_;
    barsDone_ += bars;
    bytesDone_ += bytes;
}

// May run twice, as when the destructor follows an explicit call: the second time nothing is shown
// and no thread is left to join. The lock has to be released before the join, because the ticker
// needs the mutex to leave its wait.
void ProgressLine::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (shown_) {
            WriteToTerminal("\r" + EndOfLine(0));
            SetLineOpenOnTerminal(false);
            shown_ = false;
        }
    }
    wake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
    RestoreLineErase();
}

// Call with mutex_ held, since it updates drawnLength_. After a line of 50 characters, one of 46
// gets 4 spaces and 4 backspaces.
std::string ProgressLine::EndOfLine(std::size_t drawn) {
    if (erases_) return "\x1b[K";
    // Spaces over what the last line left, and back to where this one ends.
    const std::size_t over = drawnLength_ > drawn ? drawnLength_ - drawn : 0;
    drawnLength_ = drawn;
    std::string end(over, ' ');
    if (over > 0) end += drawn == 0 ? "\r" : std::string(over, '\b');
    return end;
}

void ProgressLine::Draw() {
    // At least a second when the ticker calls, so the division for bars/s is never by zero.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    std::string line = "\rwvad: " + Grouped(filesDone_) + " of " + Grouped(totalFiles_) + " files, " +
                       Grouped(static_cast<std::uint64_t>(barsDone_ / elapsed)) + " bars/s";
    const double part = totalBytes_ > 0 ? static_cast<double>(bytesDone_) / static_cast<double>(totalBytes_)
                                         : static_cast<double>(filesDone_) / static_cast<double>(totalFiles_);
    // 30 seconds for a quarter of the work leaves 30 * 0.75 / 0.25 = 90, shown as 1:30. At a part
    // of 0 there is nothing to reckon from; a NaN from zero totals fails the test as well.
    if (part > 0 && part < 1) line += ", " + Duration(elapsed * (1 - part) / part) + " left";
    // The leading carriage return takes no column, hence the 1 less.
    line += EndOfLine(line.size() - 1);
    WriteToTerminal(line);
    if (!shown_) SetLineOpenOnTerminal(true);
    shown_ = true;
}

}  // namespace wvad
