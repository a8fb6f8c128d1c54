/*
 * Counts how often the process reaches each named commit step and, where the count matches an
 * entry of an environment variable, kills, signals, holds or fails the run at that point. The
 * counts last as long as the process and are shared by its threads under one mutex. Without the
 * test hooks, CommitFault is a stub that returns false.
 */
#include "program/output/commit_faults.h"

#if defined(WVAD_TEST_HOOKS)
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif
#endif

namespace wvad {

#if defined(WVAD_TEST_HOOKS)

namespace {

void Kill() {
#if defined(_WIN32)
    TerminateProcess(GetCurrentProcess(), 137);
#else
    kill(getpid(), SIGKILL);
#endif
}

// POSIX: until the FIFO's writer closes it; Windows, which has no FIFOs
// that a test can hold: until the file appears.
void WaitFor(const std::string& path) {
#if defined(_WIN32)
    std::error_code error;
    while (!std::filesystem::exists(path, error)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
#else
    // Opening a FIFO for reading blocks until a writer opens it, and read returns 0 once the last
    // writer has closed it. If the open fails, nothing is waited for.
    const int fifo = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char byte;
    while (fifo >= 0 && read(fifo, &byte, 1) > 0) {
    }
    if (fifo >= 0) close(fifo);
#endif
}

}  // namespace

bool CommitFault(const char* step) {
    static std::mutex guard;
    static std::map<std::string, int> reached;
    const char* faults = std::getenv("WVAD_TEST_COMMIT_FAULTS");
    if (faults == nullptr) return false;
    const std::lock_guard<std::mutex> lock(guard);
    // With "rename:2:kill", the first call for rename makes the count 1 and passes; the second
    // makes it 2 and kills.
    const int count = ++reached[step];
    std::istringstream list(faults);
    for (std::string fault; std::getline(list, fault, ',');) {
        const auto first = fault.find(':');
        const auto second = fault.find(':', first + 1);
        // Without a colon, first + 1 wraps to 0 and the second search finds nothing either; such
        // an entry is skipped before substr uses the positions.
        if (first == std::string::npos || second == std::string::npos) continue;
        if (fault.substr(0, first) != step || std::atoi(fault.substr(first + 1, second - first - 1).c_str()) != count)
            continue;
        const std::string action = fault.substr(second + 1);
        if (action == "kill") Kill();
        if (action == "fail") return true;
        if (action.rfind("signal=", 0) == 0) {
#if defined(_WIN32)
            // SIGINT as Ctrl+C, anything else as Ctrl+Break, to the console;
            // its handler runs on a thread of its own, given time here.
            const bool interrupt = std::atoi(action.c_str() + 7) == 2;
            if (GenerateConsoleCtrlEvent(interrupt ? CTRL_C_EVENT : CTRL_BREAK_EVENT, 0))
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
#else
            kill(getpid(), std::atoi(action.c_str() + 7));
#endif
        }
        // Neither a signal nor a wait ends the loop, so a later entry for the same step and count
        // still acts.
        if (action.rfind("wait=", 0) == 0) WaitFor(action.substr(5));
    }
    return false;
}

#else

bool CommitFault(const char*) { return false; }

#endif

}  // namespace wvad
