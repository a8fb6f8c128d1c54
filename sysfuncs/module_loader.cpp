/*
 * Loads a shared library and finds its execute function through the system's own loader. A
 * constructed LoadedModule has both a handle and a function; failing at either step throws
 * ModuleLoadError with the system's reason. The destructor closes the library, so the object must
 * outlive every use of the function.
 */
#include "sysfuncs/module_loader.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#if defined(_WIN32)
std::string LastError() {
    // Read first, since later system calls may overwrite the thread's error code.
    const DWORD code = GetLastError();
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = text != nullptr ? text : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message;
}
#else
std::string LastError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}
#endif

void Close(void* handle) {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

}  // namespace

LoadedModule::LoadedModule(const std::filesystem::path& path) {
#if defined(_WIN32)
    handle_ = LoadLibraryW(path.wstring().c_str());
#else
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a run; RTLD_LOCAL
    // keeps the module's symbols from serving libraries loaded later.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (handle_ == nullptr)
        throw ModuleLoadError("cannot load module " + path.string() + ": " + LastError());
#if defined(_WIN32)
    execute_ = reinterpret_cast<ExecuteFunction>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), kExecuteSymbol)));
#else
    execute_ = reinterpret_cast<ExecuteFunction>(dlsym(handle_, kExecuteSymbol));
#endif
    if (execute_ == nullptr) {
        // Taken before Close, which may replace the pending error. The handle is closed by hand
        // because a constructor that throws does not run the destructor.
        const std::string reason = LastError();
        Close(handle_);
        throw ModuleLoadError("module " + path.string() + " has no " + kExecuteSymbol + ": " + reason);
    }
}

LoadedModule::~LoadedModule() { Close(handle_); }

std::filesystem::path ModuleFileName() {
#if defined(_WIN32)
    return "wvad.dll";
#else
    return "libwvad.so";
#endif
}
