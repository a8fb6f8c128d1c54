#include "program/output/file_sink.h"

#include <algorithm>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "program/error_text.h"
#endif

namespace wvad {

namespace fs = std::filesystem;

namespace {

constexpr std::intptr_t kNone = -1;  // also INVALID_HANDLE_VALUE's value
constexpr std::size_t kChunk = std::size_t{1} << 30;

#if defined(_WIN32)
HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }
#endif

}  // namespace

FileSink::~FileSink() { Close(); }

bool FileSink::CreateNew(const fs::path& path, bool& taken) {
#if defined(_WIN32)
    handle_ = FromHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                     nullptr));
    const DWORD error = GetLastError();
    taken = handle_ == kNone && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
#else
    handle_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    taken = handle_ == kNone && errno == EEXIST;
#endif
    owned_ = true;
    return handle_ != kNone || Fail();
}

bool FileSink::OpenStream(const fs::path& path, bool truncate) {
#if defined(_WIN32)
    handle_ = FromHandle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     truncate ? TRUNCATE_EXISTING : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
#else
    handle_ = open(path.c_str(), O_WRONLY | O_CLOEXEC | (truncate ? O_TRUNC : 0));
#endif
    owned_ = true;
    return handle_ != kNone || Fail();
}

void FileSink::UseStandardOutput() {
#if defined(_WIN32)
    handle_ = FromHandle(GetStdHandle(STD_OUTPUT_HANDLE));
#else
    handle_ = STDOUT_FILENO;
#endif
    owned_ = false;
}

bool FileSink::Write(std::string_view bytes) {
    while (!bytes.empty()) {
#if defined(_WIN32)
        DWORD done = 0;
        const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kChunk));
        if (!WriteFile(AsHandle(handle_), bytes.data(), chunk, &done, nullptr)) return Fail();
#else
        const ssize_t done = write(static_cast<int>(handle_), bytes.data(), std::min(bytes.size(), kChunk));
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return Fail();
#endif
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

bool FileSink::KeepPermissions(fs::perms permissions) {
#if !defined(_WIN32)
    if (permissions != fs::perms::unknown &&
        fchmod(static_cast<int>(handle_), static_cast<mode_t>(permissions & fs::perms::all)) != 0)
        return Fail();
#else
    (void)permissions;
#endif
    return true;
}

bool FileSink::Close() {
    if (handle_ == kNone || !owned_) return true;
    const std::intptr_t handle = std::exchange(handle_, kNone);
#if defined(_WIN32)
    if (!CloseHandle(AsHandle(handle))) return Fail();
#else
    if (close(static_cast<int>(handle)) != 0) return Fail();
#endif
    return true;
}

bool FileSink::Fail() {
#if defined(_WIN32)
    reason_ = std::system_category().message(static_cast<int>(GetLastError()));
#else
    reason_ = ErrorText(errno);
#endif
    return false;
}

void RemoveFile(const fs::path& path) {
#if defined(_WIN32)
    DeleteFileW(path.c_str());
#else
    unlink(path.c_str());
#endif
}

}  // namespace wvad
