/*
 * Writes the whole content to a temporary file in the constructor and leaves the target untouched
 * until Commit renames over it. A PendingFile destroyed without a successful Commit takes its
 * temporary file with it.
 */
#include "output/pending_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "file_names.h"

#if defined(_WIN32)
#include <process.h>
#define WVAD_GETPID _getpid
#else
#include <unistd.h>
#define WVAD_GETPID getpid
#endif

namespace {

std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
    // The process id keeps concurrent programs apart, the counter the files of one process; it is
    // atomic so that threads can draw numbers at once.
    static std::atomic<unsigned> counter{0};
    const std::string name = "." + Utf8Name(target.filename()) + ".tmp-" + std::to_string(WVAD_GETPID()) + "-" +
                             std::to_string(counter++);
    // Same folder as the target, because a rename cannot cross file systems.
    return target.parent_path() / Utf8Path(name);
}

std::FILE* OpenForWriting(const std::filesystem::path& path) {
#if defined(_WIN32)
    return _wfopen(path.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

}  // namespace

PendingFile::PendingFile(std::filesystem::path target, std::string_view content)
    : target_(std::move(target)), temporary_(TemporaryBeside(target_)) {
    std::FILE* out = OpenForWriting(temporary_);
    if (out == nullptr)
        throw std::runtime_error("cannot write " + Utf8Name(target_) + ": " + std::strerror(errno));
    const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    // Saved before fclose, which may overwrite errno.
    const int savedErrno = errno;
    // Buffered bytes may reach the disk only now, so a full disk can first show here.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        // The destructor does not run when a constructor throws.
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        throw std::runtime_error("cannot write " + Utf8Name(target_) + ": " +
                                 std::strerror(written ? errno : savedErrno));
    }
}

PendingFile::~PendingFile() {
    if (committed_) return;
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
}

void PendingFile::Commit() {
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error) throw std::runtime_error("cannot write " + Utf8Name(target_) + ": " + error.message());
    committed_ = true;
}
