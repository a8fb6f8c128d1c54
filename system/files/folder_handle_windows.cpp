// A folder handle on Windows: the folder held open, and the native calls that
// name files relative to that handle.
#include "system/files/folder_handle.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "system/paths/system_path.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

// A name of UTF-8 text as a path: a std::string alone would be decoded in the
// C library's code page.
fs::path Utf8Path(const std::string& name) { return fs::path(std::u8string(name.begin(), name.end())); }

// The reverse of Utf8Path: names leave as UTF-8 whatever the code page.
std::string Utf8Name(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

FolderHandle::FolderHandle(const fs::path& path) : path_(path) {
    const fs::path opened = SystemPath(path.empty() ? fs::path(".") : path);
    // FILE_SHARE_DELETE is left out, so while the pin is open nobody can open the folder with the
    // right to rename or remove it. CreateFileW opens a folder only with
    // FILE_FLAG_BACKUP_SEMANTICS.
    const HANDLE pin = CreateFileW(opened.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (pin == INVALID_HANDLE_VALUE) {
        // Already open elsewhere with the right to be removed: joined names alone, as before.
        identity_ = wvad::IdentityOf(opened);
        // pin_ is not set on this way out; the methods read -1 as "no pin" and go by joined paths.
        return;
    }
    pin_ = reinterpret_cast<std::intptr_t>(pin);
    identity_ = IdentityOfOpenFile(pin_);
}

// The lock file lies inside the folder, so it is closed, and thereby removed, before the pin lets
// the folder go.
FolderHandle::~FolderHandle() {
    Unlock();
    if (pin_ != -1) CloseHandle(reinterpret_cast<HANDLE>(pin_));
}

fs::path FolderHandle::Through(const std::string& leaf) const {
    if (leaf.empty()) return path_.empty() ? fs::path(".") : path_;
    // The result is an ordinary joined path, not one relative to the handle; it is the pin that
    // keeps the folder itself in place under it.
    return SystemPath(path_ / Utf8Path(leaf));
}

namespace {

std::error_code Done(bool succeeded) {
    if (succeeded) return {};
    // Must directly follow the failed call. The temporary paths in the callers' expressions live
    // until Done has returned, so freeing them cannot disturb the last error.
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// The native calls that name a file relative to an open folder, found at
// run time so that the program imports nothing more.
using CreateCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG,
                                    ULONG, ULONG, ULONG, PVOID, ULONG);
using SetCall = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
using ErrorCall = ULONG(NTAPI*)(NTSTATUS);

// Either all three are set or none is, so callers test Create alone.
struct NativeCalls {
    CreateCall Create = nullptr;
    SetCall Set = nullptr;
    ErrorCall ToError = nullptr;
};

const NativeCalls& Native() {
    static const NativeCalls calls = [] {
        NativeCalls found;
        // ntdll is loaded in every Windows process, so its handle is looked up without loading it
        // or taking a reference to release.
        if (const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
            found.Create = reinterpret_cast<CreateCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateFile")));
            found.Set =
                reinterpret_cast<SetCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")));
            found.ToError =
                reinterpret_cast<ErrorCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
        }
        // A partial set is dropped whole; otherwise a test of Create could pass with Set or
        // ToError still null.
        if (!found.Create || !found.Set || !found.ToError) found = NativeCalls{};
        return found;
    }();
    return calls;
}

constexpr ULONG kOpenExisting = 1;                  // FILE_OPEN
// The synchronous option requires SYNCHRONIZE among the access rights, which is why both opens add
// it.
constexpr ULONG kOpenOptions = 0x20 | 0x40 | 0x00200000;  // synchronous, not a folder, a link itself
constexpr ULONG kRenameClass = 10;                  // FileRenameInformation
constexpr ULONG kLinkClass = 11;                    // FileLinkInformation
constexpr ULONG kDispositionClass = 13;             // FileDispositionInformation

// Turns a native status into the Win32 code for it, so callers compare the same error values
// whether the native or the path call failed. ToError must have been found, which the callers'
// test of Create ensures.
std::error_code FromStatus(NTSTATUS status) {
    return {static_cast<int>(Native().ToError(status)), std::system_category()};
}

// `leaf` opened in the folder `root`, or null with `error` set.
HANDLE OpenIn(HANDLE root, const std::string& leaf, ACCESS_MASK access, std::error_code& error) {
    // `text` only points into this string, so it has to outlive the native call.
    std::wstring name = Utf8Path(leaf).wstring();
    // Both lengths are in bytes and leave out the terminating zero: "abc" gives 6.
    UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                        static_cast<USHORT>(name.size() * sizeof(wchar_t)), name.data()};
    OBJECT_ATTRIBUTES attributes;
    // With a root handle the name is looked up from that folder, with no full path walked again.
    // Case is ignored, as in the ordinary Windows calls.
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE file = nullptr;
    // Everything is shared, so this open does not itself shut out other users of the file; a
    // holder that shares nothing can still make it fail.
    const NTSTATUS status =
        Native().Create(&file, access | SYNCHRONIZE, &attributes, &io, nullptr, 0,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kOpenExisting, kOpenOptions, nullptr, 0);
    // Failures are the negative statuses; zero and the positive ones are success or information.
    if (status < 0) {
        error = FromStatus(status);
        return nullptr;
    }
    return file;
}

// Gives the file open as `file` the name `to` in `root` (FileRenameInformation
// or FileLinkInformation, which share their layout).
std::error_code NameIn(HANDLE file, HANDLE root, const std::string& to, bool replace, ULONG kind) {
    // The name follows the fixed fields in the same block, FileName marking only where it begins.
    struct NameInformation {
        BOOLEAN ReplaceIfExists;
        HANDLE RootDirectory;
        ULONG FileNameLength;
        WCHAR FileName[1];
    };
    const std::wstring name = Utf8Path(to).wstring();
    // The size is a little generous, as the structure already holds one character and padding. On
    // 64-bit Windows it has 24 bytes, so "a.txt" gets 34, while the name starts at byte 20 and
    // ends at 30.
    std::vector<unsigned char> buffer(sizeof(NameInformation) + name.size() * sizeof(wchar_t));
    auto* information = reinterpret_cast<NameInformation*>(buffer.data());
    information->ReplaceIfExists = replace ? TRUE : FALSE;
    // The new name is relative to this folder too, so both ends of the link or rename stay in the
    // pinned folder.
    information->RootDirectory = root;
    // In bytes, without a terminator: 10 for "a.txt". This, not the buffer's size, tells where the
    // name ends.
    information->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), information->FileName);
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = Native().Set(file, &io, information, static_cast<ULONG>(buffer.size()),
                                         static_cast<FILE_INFORMATION_CLASS>(kind));
    return status < 0 ? FromStatus(status) : std::error_code();
}

}  // namespace

// Under Wine 8 SetFileInformationByHandle(FileRenameInfo) refuses a root
// folder (ERROR_INVALID_PARAMETER); the native call takes it.
std::error_code FolderHandle::Link(const std::string& from, const std::string& to) const {
    // Without a pin or the native calls, the path calls do the work. CreateHardLinkW takes the new
    // name first and the existing file second.
    if (pin_ == -1 || !Native().Create)
        return Done(CreateHardLinkW(Through(to).c_str(), Through(from).c_str(), nullptr));
    const HANDLE root = reinterpret_cast<HANDLE>(pin_);
    std::error_code error;
    const HANDLE file = OpenIn(root, from, FILE_WRITE_ATTRIBUTES, error);
    if (!file) return error;
    // No replacing: an existing `to` fails, as it does with CreateHardLinkW.
    error = NameIn(file, root, to, false, kLinkClass);
    CloseHandle(file);
    return error;
}

namespace {
std::error_code RenameIn(std::intptr_t pin, const std::string& from, const std::string& to, bool replace) {
    const HANDLE root = reinterpret_cast<HANDLE>(pin);
    std::error_code error;
    // The system renames through a handle only if that was opened with the DELETE right.
    const HANDLE file = OpenIn(root, from, DELETE, error);
    if (!file) return error;
    error = NameIn(file, root, to, replace, kRenameClass);
    CloseHandle(file);
    return error;
}
}  // namespace

std::error_code FolderHandle::Rename(const std::string& from, const std::string& to) const {
    if (pin_ == -1 || !Native().Create)
        return Done(MoveFileExW(Through(from).c_str(), Through(to).c_str(), MOVEFILE_REPLACE_EXISTING));
    return RenameIn(pin_, from, to, true);
}

std::error_code FolderHandle::RenameNoReplace(const std::string& from, const std::string& to) const {
    // Without MOVEFILE_REPLACE_EXISTING an existing `to` makes the move fail, which matches
    // passing false below.
    if (pin_ == -1 || !Native().Create) return Done(MoveFileExW(Through(from).c_str(), Through(to).c_str(), 0));
    return RenameIn(pin_, from, to, false);
}

std::error_code FolderHandle::Remove(const std::string& leaf) const {
    if (pin_ == -1 || !Native().Create) return Done(DeleteFileW(Through(leaf).c_str()));
    std::error_code error;
    const HANDLE file = OpenIn(reinterpret_cast<HANDLE>(pin_), leaf, DELETE, error);
    if (!file) return error;
    BOOLEAN remove = TRUE;
    IO_STATUS_BLOCK io{};
    // This only marks the file; it goes when its last handle is closed, so the CloseHandle that
    // follows is part of the removal.
    const NTSTATUS status =
        Native().Set(file, &io, &remove, sizeof remove, static_cast<FILE_INFORMATION_CLASS>(kDispositionClass));
    CloseHandle(file);
    return status < 0 ? FromStatus(status) : std::error_code();
}

// Gives no descriptor on Windows; OpenUnshared is the call that opens a leaf here.
int FolderHandle::Open(const std::string&, bool) const { return -1; }

// Returns a handle that the caller must close, or -1 with `error` set. Unlike the other methods it
// has no path form to fall back on, and reports not_supported instead.
std::intptr_t FolderHandle::OpenUnshared(const std::string& leaf, std::uint32_t access, Making making,
                                         std::error_code& error) const {
    if (pin_ == -1 || !Native().Create) {
        error = std::make_error_code(std::errc::not_supported);
        return -1;
    }
    constexpr ULONG kCreateNew = 2;  // FILE_CREATE
    std::wstring name = Utf8Path(leaf).wstring();
    UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                        static_cast<USHORT>(name.size() * sizeof(wchar_t)), name.data()};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, reinterpret_cast<HANDLE>(pin_), nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE file = nullptr;
    // The attributes count only when the file is made; opening an existing one leaves its own as
    // they are.
    const ULONG attributesMade = making == Making::NewHidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
    // Sharing nothing makes other opens for reading, writing or deleting fail until this handle is
    // closed. Any `making` but Existing demands a new file, so a name already taken is an error.
    const NTSTATUS status =
        Native().Create(&file, access | SYNCHRONIZE, &attributes, &io, nullptr, attributesMade, 0,
                        making == Making::Existing ? kOpenExisting : kCreateNew, kOpenOptions, nullptr, 0);
    if (status < 0) {
        error = FromStatus(status);
        return -1;
    }
    return reinterpret_cast<std::intptr_t>(file);
}

std::optional<FileIdentity> FolderHandle::IdentityOf(const std::string& leaf) const {
    if (pin_ == -1 || !Native().Create) return wvad::IdentityOf(Through(leaf));
    std::error_code error;
    // Asking for attributes alone lets the open succeed even while another handle shares nothing.
    // A link is identified as itself, and a folder gives nullopt because kOpenOptions refuses
    // folders.
    const HANDLE file = OpenIn(reinterpret_cast<HANDLE>(pin_), leaf, FILE_READ_ATTRIBUTES, error);
    if (!file) return std::nullopt;
    const auto identity = IdentityOfOpenFile(reinterpret_cast<std::intptr_t>(file));
    CloseHandle(file);
    return identity;
}

std::uintmax_t FolderHandle::LinkCount(const std::string& leaf) const {
    std::error_code error;
    const auto count = fs::hard_link_count(Through(leaf), error);
    // On failure the library returns the largest value, not zero, so the error is turned into 0 as
    // on POSIX.
    return error ? 0 : count;
}
std::optional<std::uint32_t> FolderHandle::OwnerOf(const std::string&) const { return std::nullopt; }
std::vector<std::string> FolderHandle::Names() const {
    std::vector<std::string> names;
    std::error_code error;
    // Both the constructor and increment report through `error` instead of throwing; the iterator
    // leaves out "." and ".." by itself.
    for (fs::directory_iterator entries(Through(""), error), end; !error && entries != end; entries.increment(error))
        names.push_back(Utf8Name(entries->path().filename()));
    return names;
}
// There is no sticky bit here to hold a file back.
bool FolderHandle::StickyKeeps(std::uint32_t) const { return false; }
bool FolderHandle::Sync() const { return true; }
// LockFileEx on a folder's handle fails under Wine: a hidden file that
// shares nothing is the lock, and goes when its handle is closed.
FolderHandle::LockResult FolderHandle::Lock(const std::function<void()>& waiting,
                                            const std::function<bool()>& giveUp) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    bool told = false;
    const fs::path name = Through(".wvad-commit.lock");
    for (;;) {
        // The zero share mode is the lock: a second open fails while this handle lives.
        // OPEN_ALWAYS also accepts a file that is already there, and delete-on-close, which needs
        // the DELETE right, clears it even if the process dies.
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            lockFile_ = reinterpret_cast<std::intptr_t>(file);
            locked_ = true;
            return LockResult::Locked;
        }
        // Held by another run, or for an instant being removed as it lets go.
        const DWORD error = GetLastError();
        // Access denied at half a second is retried; two seconds or more after the start it is
        // taken as a real refusal and gives Unsupported.
        const bool removing = error == ERROR_ACCESS_DENIED && Clock::now() - start < std::chrono::seconds(2);
        if (error != ERROR_SHARING_VIOLATION && !removing) return LockResult::Unsupported;
        // Asked after each failed try and before the sleep, so giving up takes effect within about
        // 20 ms.
        if (giveUp && giveUp()) return LockResult::GaveUp;
        if (!told && Clock::now() - start >= std::chrono::seconds(1)) {
            told = true;
            if (waiting) waiting();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void FolderHandle::Unlock() {
    if (!locked_) return;
    // Closing the handle both frees the lock and deletes the file.
    CloseHandle(reinterpret_cast<HANDLE>(lockFile_));
    lockFile_ = -1;
    locked_ = false;
}

}  // namespace wvad
