/*
 * Holds a journal by an exclusive flock on its open descriptor, which the kernel drops when the
 * process ends, however it ends, so a later Hold can succeed once the earlier run is gone.
 */
#include "program/output/commit_journal_file.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace wvad::journal_file {

namespace {
int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }
}  // namespace

bool Possible(const OutputFolder& folder) { return folder.Pinned(); }

HoldResult Hold(const OutputFolder& folder, const std::string& name, bool create, std::intptr_t& handle) {
    const int opened = folder.Open(name, create);
    if (opened < 0) return create && errno == EEXIST ? HoldResult::Exists : HoldResult::Failed;
    // Set before the lock is tried: after Busy or Unsupported the caller has an open descriptor to
    // close.
    handle = opened;
    if (flock(opened, LOCK_EX | LOCK_NB) == 0) return HoldResult::Held;
    return errno == EWOULDBLOCK ? HoldResult::Busy : HoldResult::Unsupported;
}

bool WriteAll(std::intptr_t handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t done = write(Descriptor(handle), bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

std::string ReadAll(std::intptr_t handle) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(Descriptor(handle), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // An error ends the text just as the end of the file does, and the caller gets what was
        // read so far.
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool Flush(std::intptr_t handle) { return fdatasync(Descriptor(handle)) == 0; }

// An open file can be unlinked by name here, so the handle goes unused and stays open until Close.
std::error_code Remove(const OutputFolder& folder, const std::string& name, std::intptr_t) {
    return folder.Remove(name);
}

void Close(std::intptr_t handle) {
    if (handle != kNone) close(Descriptor(handle));
}

}  // namespace wvad::journal_file
