#include "arrays/threads/thread_workers.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace wvad::arrays {

namespace {

// Below this many bars of many groups a thread costs more than it saves.
constexpr std::int64_t kBarsPerThread = 1 << 16;
// One long history: its terms on several threads, the line and the average
// each on one, on up to this many; from kStagedBars bars.
constexpr unsigned kMostStagedThreads = 4;
constexpr std::int64_t kStagedBars = 1 << 17;

// New threads inherit the mask of the thread that starts them.
class SignalsBlocked {
public:
#if !defined(_WIN32)
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &saved_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t saved_;
#endif
};

void Run(void*, unsigned count, void (*job)(void*, unsigned), void* context) {
    std::vector<std::jthread> threads;
    threads.reserve(count - 1);
    {
        [[maybe_unused]] const SignalsBlocked blocked;  // nothing to block on Windows
        try {
            for (unsigned worker = 1; worker < count; ++worker) threads.emplace_back(job, context, worker);
        } catch (const std::system_error&) {
            // fewer workers
        }
    }
    job(context, 0);
}  // joins

void Idle(void*) { std::this_thread::yield(); }

}  // namespace

Workers ThreadWorkers(unsigned count) { return {std::max(count, 1u), &Run, &Idle, nullptr}; }

unsigned ThreadsFor(std::int64_t bars, std::size_t groups) {
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    if (groups == 1) return bars >= kStagedBars ? std::min(cores, kMostStagedThreads) : 1;
    const std::int64_t byBars = std::max<std::int64_t>(bars / kBarsPerThread, 1);
    return static_cast<unsigned>(std::min<std::int64_t>({cores, byBars, static_cast<std::int64_t>(groups)}));
}

}  // namespace wvad::arrays
