// What an interrupted run removes: the temporary files and the folders made
// for its outputs, so that SIGINT, SIGTERM, SIGHUP or a closed pipe leave the
// disk as it was (exit 128 + the signal's number). On Windows: Ctrl-C,
// Ctrl-Break and closing the console.
#pragma once

#include <cstdint>
#include <filesystem>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace wvad {

// Installs the handlers; also ignores SIGXFSZ, so that a write beyond the
// file-size limit fails and is reported instead of killing the program.
void InstallInterruptCleanup();

// A file or folder to remove if the run is interrupted. The owner keeps it
// alive (and at one address) while it is entered.
struct CleanupEntry {
    std::filesystem::path Path;
    bool Folder = false;
    // Windows: the handle that holds the file open, closed first, since a
    // file open without shared removal cannot be removed. -1: none.
    std::intptr_t OpenHandle = -1;
    CleanupEntry* Newer = nullptr;
    CleanupEntry* Older = nullptr;
    bool Entered = false;
};

// Holds off the interrupt handler while the list and the disk change
// together: a file is made and entered, or removed and left, in one step.
// Keep the hold short: the handler waits for it.
class CleanupHold {
public:
    CleanupHold();
    ~CleanupHold();
    CleanupHold(const CleanupHold&) = delete;
    CleanupHold& operator=(const CleanupHold&) = delete;

    void Enter(CleanupEntry& entry);
    void Leave(CleanupEntry& entry);

private:
#if !defined(_WIN32)
    sigset_t saved_;
#endif
};

// Threads started while this lives never run the handler (POSIX: they
// inherit a mask blocking its signals), so that it finds the list whole.
class InterruptsOffForNewThreads {
public:
    InterruptsOffForNewThreads();
    ~InterruptsOffForNewThreads();
    InterruptsOffForNewThreads(const InterruptsOffForNewThreads&) = delete;
    InterruptsOffForNewThreads& operator=(const InterruptsOffForNewThreads&) = delete;

private:
#if !defined(_WIN32)
    sigset_t saved_;  // the caller's signal mask
#endif
};

// While this lives (the commit), SIGINT, SIGTERM, SIGHUP, a closed pipe and
// on Windows Ctrl-C, Ctrl-Break and closing the console do not end the run:
// the first is kept for the commit to take itself back and exit. Once
// RollingBack is called, a further one ends the run at once, leaving the
// commit's journal for the next run to finish.
class CommitSignals {
public:
    CommitSignals();
    ~CommitSignals();
    CommitSignals(const CommitSignals&) = delete;
    CommitSignals& operator=(const CommitSignals&) = delete;

    // The exit status the first signal asks for (128 + its number), or 0.
    static int Pending();
    static void RollingBack();
};

// A progress line on the terminal that the handler ends before exiting.
void SetLineOpenOnTerminal(bool open);

}  // namespace wvad
