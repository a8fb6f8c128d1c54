/*
 * Keeps the linked list of paths that an interrupt removes, and the commit stage that tells the
 * handler whether to return or to clean up and exit. Enter and Leave take no lock themselves: the
 * CleanupHold they are called on has held it since its constructor.
 */
#include "program/interrupt_cleanup.h"

#include <atomic>
#include <thread>

#include "program/interrupt_list.h"

namespace wvad {

namespace interrupt_list {

std::atomic_flag listLock = ATOMIC_FLAG_INIT;
CleanupEntry* newest = nullptr;
std::atomic<bool> lineOpen{false};

namespace {

// The commit's stage, as the handler sees it, and the first signal's status.
enum CommitStage : int { kNoCommit, kCommitting, kRollingBack };
std::atomic<int> commitStage{kNoCommit};
std::atomic<int> commitSignal{0};

}  // namespace

bool KeptForCommit(int status) {
    if (commitStage.load() != kCommitting) return false;
    int none = 0;
    // The exchange succeeds only from 0, so the first signal stays: after 130, a later 143 changes
    // nothing.
    commitSignal.compare_exchange_strong(none, status);
    return true;
}

void Lock() {
    while (listLock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

void Unlock() { listLock.clear(std::memory_order_release); }

}  // namespace interrupt_list

using namespace interrupt_list;

void CleanupHold::Enter(CleanupEntry& entry) {
    if (entry.Entered) return;
    entry.Older = newest;
    entry.Newer = nullptr;
    if (newest != nullptr) newest->Newer = &entry;
    newest = &entry;
    entry.Entered = true;
}

void CleanupHold::Leave(CleanupEntry& entry) {
    if (!entry.Entered) return;
    // An entry with nothing newer is the head, so the head moves to the next older one.
    if (entry.Newer != nullptr)
        entry.Newer->Older = entry.Older;
    else
        newest = entry.Older;
    if (entry.Older != nullptr) entry.Older->Newer = entry.Newer;
    entry.Newer = entry.Older = nullptr;
    entry.Entered = false;
}

CommitSignals::CommitSignals() {
    // Cleared before the stage opens, or a signal arriving between the two stores would be lost.
    commitSignal.store(0);
    commitStage.store(kCommitting);
}

CommitSignals::~CommitSignals() { commitStage.store(kNoCommit); }

int CommitSignals::Pending() { return commitSignal.load(); }

void CommitSignals::RollingBack() { commitStage.store(kRollingBack); }

void SetLineOpenOnTerminal(bool open) { lineOpen.store(open); }

}  // namespace wvad
