// An output file that appears whole or not at all: written under a
// temporary name beside its target, renamed over it by Commit.
#pragma once

#include <filesystem>
#include <string_view>

class PendingFile {
public:
    // Writes `content` to the temporary file; raises std::runtime_error.
    PendingFile(std::filesystem::path target, std::string_view content);
    ~PendingFile();  // removes the temporary file unless committed
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    void Commit();  // raises std::runtime_error

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    bool committed_ = false;
};
