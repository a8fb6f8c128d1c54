// A line on the terminal telling how far a long run has come: files done of
// the total, bars per second and the time left, redrawn in place. Shown only
// when standard error is a terminal and the run has lasted a second, so that
// logs and pipelines never see it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace wvad {

class ProgressLine {
public:
    // `totalBytes` weighs the files for the time left (0: by count).
    ProgressLine(std::size_t totalFiles, std::uintmax_t totalBytes);
    ~ProgressLine();  // ends the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // From any thread, when a file is done (or failed).
    void FileDone(std::uint64_t bars, std::uintmax_t bytes);
    // Ends the line, so that other messages start on a clean one.
    void Stop();

private:
    void Draw();  // with mutex_ held
    // What clears the rest of the line after `drawn` characters: ESC [ K, or
    // where the terminal has none, spaces over the longer line drawn before.
    std::string EndOfLine(std::size_t drawn);

    using Clock = std::chrono::steady_clock;
    const std::size_t totalFiles_;
    const std::uintmax_t totalBytes_;
    const Clock::time_point start_ = Clock::now();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t filesDone_ = 0;
    std::uint64_t barsDone_ = 0;
    std::uintmax_t bytesDone_ = 0;
    bool stopping_ = false;
    bool shown_ = false;
    bool erases_ = true;
    std::size_t drawnLength_ = 0;
    std::thread ticker_;
};

bool StandardErrorIsTerminal();

}  // namespace wvad
