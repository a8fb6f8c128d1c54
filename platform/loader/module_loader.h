// Loading the indicator module the way the platform does: by path, then
// finding its entry point by name.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "module/host/contract.h"

namespace wvad {

class ModuleLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LoadedModule {
public:
    // Raises ModuleLoadError naming the path and the loader's reason.
    explicit LoadedModule(const std::filesystem::path& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    ExecuteFunction Execute() const { return execute_; }

private:
    void* handle_ = nullptr;
    ExecuteFunction execute_ = nullptr;
};

// The module's file name on this platform: libwvad.so or wvad.dll.
std::filesystem::path ModuleFileName();

}  // namespace wvad
