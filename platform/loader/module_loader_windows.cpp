// Loading a module on Windows: LoadLibraryEx from the module's own folder,
// and the DLL it misses named from its imports when it fails.
#include "platform/loader/module_loader.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <set>
#include <system_error>

#include "platform/loader/pe_imports.h"
#include "system/paths/system_path.h"

namespace wvad {

namespace {

std::string Utf8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    // The first call only measures. The length is passed explicitly, so the size counts no
    // terminating null and the second call fills the string exactly.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

// The system's text for `code`, its "%1" filled with the file's name and no
// other insert left unfilled.
std::string SystemMessage(DWORD code, const std::filesystem::path& file) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // argument, to be released with LocalFree. IGNORE_INSERTS leaves "%1" and the like in the
    // text, since no arguments are passed; the loop below deals with them.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (text == nullptr) return "error " + std::to_string(code);
    std::wstring message(text);
    LocalFree(text);
    for (std::size_t at = message.find(L'%'); at != std::wstring::npos; at = message.find(L'%', at)) {
        std::size_t end = at + 1;
        while (end < message.size() && message[end] >= L'0' && message[end] <= L'9') ++end;
        // A percent sign without digits is ordinary text and stays.
        if (end == at + 1) {
            ++at;
            continue;
        }
        // For wvad.dll, "%1 is not valid" becomes "wvad.dll is not valid"; a "%2" would be
        // removed.
        const std::wstring insert = message.compare(at, end - at, L"%1") == 0 ? file.filename().wstring() : L"";
        message.replace(at, end - at, insert);
        // Steps past the inserted name, so a percent sign within the file name is not taken for
        // another insert.
        at += insert.size();
    }
    // System messages end in a line break, which would split the error text they are put into.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return Utf8(message);
}

bool Findable(const std::string& dll, const std::filesystem::path& folder) {
    const std::filesystem::path name(std::u8string(dll.begin(), dll.end()));
    std::error_code error;
    if (std::filesystem::exists(SystemStatus(folder / name, error))) return true;
    if (GetModuleHandleW(name.c_str()) != nullptr) return true;
    wchar_t found[MAX_PATH];
    // Only found or not found matters. A path too long for the buffer makes SearchPathW return the
    // size it needs, which is not 0 and so still counts as found.
    return SearchPathW(nullptr, name.c_str(), nullptr, MAX_PATH, found, nullptr) != 0;
}

// The DLLs that the module, or a DLL beside it, imports and that are neither
// loaded, beside it nor on the search path.
void CollectMissing(const std::filesystem::path& image, const std::filesystem::path& folder,
                    std::set<std::string>& seen, std::string& missing) {
    for (const std::string& dll : ImportedDllNames(image)) {
        std::string key = dll;
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Windows matches DLL names without regard to case, so the lower-case key makes "A.dll"
        // and "a.DLL" one entry. It also ends the recursion when two DLLs import each other.
        if (!seen.insert(key).second) continue;
        if (!Findable(dll, folder)) {
            missing += (missing.empty() ? "" : ", ") + dll;
            continue;
        }
        const auto beside = folder / std::filesystem::path(std::u8string(dll.begin(), dll.end()));
        std::error_code error;
        // Only DLLs in the folder are followed. If the module imports a.dll, which lies beside it,
        // and a.dll imports an absent b.dll, then b.dll is the name reported. A DLL found
        // elsewhere is not opened.
        if (std::filesystem::exists(SystemStatus(beside, error))) CollectMissing(beside, folder, seen, missing);
    }
}

std::string WhyNotLoaded(const std::filesystem::path& path) {
    // Read before the file checks below, whose system calls may replace the thread's last error.
    const DWORD code = GetLastError();
    // ERROR_MOD_NOT_FOUND is the ambiguous code: it is given both when the file itself is absent
    // and when a DLL it imports is. Other codes are described by the system's own text.
    if (code != ERROR_MOD_NOT_FOUND) return SystemMessage(code, path);
    std::error_code error;
    if (!std::filesystem::exists(SystemStatus(path, error))) return "no such file";
    std::set<std::string> seen;
    std::string missing;
    CollectMissing(path, path.parent_path(), seen, missing);
    if (!missing.empty()) return "a DLL it needs is missing: " + missing + " (looked beside it and on PATH)";
    // Reached when the walk names nothing, as when the imports cannot be read from the file.
    return "a DLL it needs is missing (SysFuncs.dll or the C++ runtime DLLs belong beside it)";
}

void Close(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}

}  // namespace

LoadedModule::LoadedModule(const std::filesystem::path& path) {
    // The DLLs it needs are looked for in its own folder first, as for a
    // plug-in: a module elsewhere brings its SysFuncs.dll and runtime along.
    handle_ = LoadLibraryExW(SystemPath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (handle_ == nullptr) throw ModuleLoadError("cannot load module " + Utf8(path) + ": " + WhyNotLoaded(path));
    execute_ = reinterpret_cast<ExecuteFunction>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), kExecuteSymbol)));
    if (execute_ == nullptr) {
        // The reason is fetched before Close, since FreeLibrary may change the last error. Close
        // is needed here because the destructor does not run for a constructor that throws.
        const std::string reason = SystemMessage(GetLastError(), path);
        Close(handle_);
        throw ModuleLoadError("module " + Utf8(path) + " has no " + kExecuteSymbol + ": " + reason);
    }
}

LoadedModule::~LoadedModule() { Close(handle_); }

std::filesystem::path ModuleFileName() {
    return "wvad.dll";
}

}  // namespace wvad
