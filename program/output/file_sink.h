// A file open for writing, made only where nothing is, and the reason when a
// step fails (a thread-safe text).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace wvad {

class FileSink {
public:
    FileSink() = default;
    ~FileSink();  // closes what it opened
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Makes `path` only where nothing is, not even a link: O_CREAT|O_EXCL|
    // O_NOFOLLOW, CREATE_NEW on Windows. `taken` tells a name in use (worth
    // another try) from any other failure.
    bool CreateNew(const std::filesystem::path& path, bool& taken);
    // An existing device, FIFO or file, written where it is.
    bool OpenStream(const std::filesystem::path& path, bool truncate);
    void UseStandardOutput();

    bool Write(std::string_view bytes);
    bool KeepPermissions(std::filesystem::perms permissions);  // POSIX only
    bool Close();

    const std::string& Reason() const { return reason_; }

private:
    bool Fail();

    std::intptr_t handle_ = -1;  // a descriptor, or a Windows HANDLE
    bool owned_ = false;
    std::string reason_;
};

// Removal that a cleanup hold may do: no allocation, no exception.
void RemoveFile(const std::filesystem::path& path);

}  // namespace wvad
