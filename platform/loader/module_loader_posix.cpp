// Loading a module on POSIX: dlopen, and dlerror's words when it fails.
#include "platform/loader/module_loader.h"

#include <dlfcn.h>

namespace wvad {

namespace {

std::string Utf8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string LastError() {
    // dlerror clears its message as it returns it, so a second call would give null.
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

void Close(void* handle) {
    dlclose(handle);
}

}  // namespace

LoadedModule::LoadedModule(const std::filesystem::path& path) {
    // RTLD_NOW resolves the module's undefined symbols here, so a missing one fails the load and
    // not a later call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw ModuleLoadError("cannot load module " + Utf8(path) + ": " + LastError());
    execute_ = reinterpret_cast<ExecuteFunction>(dlsym(handle_, kExecuteSymbol));
    if (execute_ == nullptr) {
        // Taken before Close, because dlclose may replace the message. The handle is closed by
        // hand, since a constructor that throws never reaches its destructor.
        const std::string reason = LastError();
        Close(handle_);
        throw ModuleLoadError("module " + Utf8(path) + " has no " + kExecuteSymbol + ": " + reason);
    }
}

LoadedModule::~LoadedModule() { Close(handle_); }

std::filesystem::path ModuleFileName() {
    return "libwvad.so";
}

}  // namespace wvad
