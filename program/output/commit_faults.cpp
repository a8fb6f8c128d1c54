#include "program/output/commit_faults.h"

#if defined(WVAD_TEST_HOOKS) && !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#endif

namespace wvad {

#if defined(WVAD_TEST_HOOKS) && !defined(_WIN32)

bool CommitFault(const char* step) {
    static std::mutex guard;
    static std::map<std::string, int> reached;
    const char* faults = std::getenv("WVAD_TEST_COMMIT_FAULTS");
    if (faults == nullptr) return false;
    const std::lock_guard<std::mutex> lock(guard);
    const int count = ++reached[step];
    std::istringstream list(faults);
    for (std::string fault; std::getline(list, fault, ',');) {
        const auto first = fault.find(':');
        const auto second = fault.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        if (fault.substr(0, first) != step || std::atoi(fault.substr(first + 1, second - first - 1).c_str()) != count)
            continue;
        const std::string action = fault.substr(second + 1);
        if (action == "kill") kill(getpid(), SIGKILL);
        if (action == "fail") return true;
        if (action.rfind("signal=", 0) == 0) kill(getpid(), std::atoi(action.c_str() + 7));
        if (action.rfind("wait=", 0) == 0) {
            const int fifo = open(action.c_str() + 5, O_RDONLY | O_CLOEXEC);
            char byte;
            while (fifo >= 0 && read(fifo, &byte, 1) > 0) {
            }
            if (fifo >= 0) close(fifo);
        }
    }
    return false;
}

#else

bool CommitFault(const char*) { return false; }

#endif

}  // namespace wvad
