#include "program/output/file_permissions.h"

#include <filesystem>
#include <memory>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <system_error>
#else
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <type_traits>

#include "program/error_text.h"
#endif

namespace wvad {

namespace fs = std::filesystem;

#if defined(_WIN32)

namespace {

std::string SystemText(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

}  // namespace

bool GivePermissions(std::intptr_t handle, const OutputTarget& target, std::vector<std::string>& notes,
                     std::string& reason) {
    (void)reason;
    // Made in its folder, a new file inherits what a plain create there gives.
    if (target.Kind != TargetKind::ReplacedFile) return true;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const auto kept = [&](const std::string& why) {
        notes.push_back("note: " + target.Name + ": the file's access list (DACL) could not be kept (" + why +
                        "); the new file has what its folder gives a new file");
        return true;
    };
    const DWORD read = GetNamedSecurityInfoW(target.Path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                             nullptr, &list, nullptr, &descriptor);
    if (read != ERROR_SUCCESS) return kept("reading it: " + SystemText(read));
    const std::unique_ptr<void, decltype(&LocalFree)> freed(descriptor, &LocalFree);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision)) return kept(SystemText(GetLastError()));
    if ((control & SE_DACL_PRESENT) == 0) return true;  // a volume without access lists
    // Inherited entries stay inherited: the system takes them from the
    // folder again, as it gave them to the old file.
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                         : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const DWORD given = SetSecurityInfo(reinterpret_cast<HANDLE>(handle), SE_FILE_OBJECT, what, nullptr, nullptr,
                                        list, nullptr);
    return given == ERROR_SUCCESS || kept(SystemText(given));
}

#else

namespace {

// The process's file-creation mask, read once before main while no other
// thread can be creating files: reading it means setting it.
mode_t ReadCreationMask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}
const mode_t kCreationMask = ReadCreationMask();

// What open(O_CREAT) is asked for: the umask or a default list narrows it.
constexpr mode_t kPlainCreate = 0666;

void FreeList(acl_t list) { acl_free(list); }
using AccessList = std::unique_ptr<std::remove_pointer_t<acl_t>, decltype(&FreeList)>;

AccessList Owned(acl_t list) { return {list, &FreeList}; }

bool Unsupported(int code) { return code == ENOTSUP || code == EOPNOTSUPP || code == ENOSYS; }

bool Failed(int code, std::string& reason) {
    reason = ErrorText(code);
    return false;
}

// An entry's read, write and execute bits, as in a mode.
mode_t EntryBits(acl_entry_t entry) {
    acl_permset_t set = nullptr;
    if (acl_get_permset(entry, &set) != 0) return 0;
    return (acl_get_perm(set, ACL_READ) == 1 ? 4 : 0) | (acl_get_perm(set, ACL_WRITE) == 1 ? 2 : 0) |
           (acl_get_perm(set, ACL_EXECUTE) == 1 ? 1 : 0);
}

// Takes from an entry the bits that `allowed` (as in a mode) lacks.
void Narrow(acl_entry_t entry, mode_t allowed) {
    acl_permset_t set = nullptr;
    if (acl_get_permset(entry, &set) != 0) return;
    if ((allowed & 4) == 0) acl_delete_perm(set, ACL_READ);
    if ((allowed & 2) == 0) acl_delete_perm(set, ACL_WRITE);
    if ((allowed & 1) == 0) acl_delete_perm(set, ACL_EXECUTE);
    acl_set_permset(entry, set);
}

std::optional<acl_entry_t> FindEntry(acl_t list, acl_tag_t wanted) {
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(list, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (acl_get_tag_type(entry, &tag) == 0 && tag == wanted) return entry;
    }
    return std::nullopt;
}

// What the kernel does to a folder's default list for a file made there
// with `mode`: the owner, the others and the mask (the group's entry where
// there is no mask) keep only what the mode allows.
void MaskWithCreateMode(acl_t list, mode_t mode) {
    if (const auto owner = FindEntry(list, ACL_USER_OBJ)) Narrow(*owner, (mode >> 6) & 7);
    if (const auto others = FindEntry(list, ACL_OTHER)) Narrow(*others, mode & 7);
    if (const auto mask = FindEntry(list, ACL_MASK))
        Narrow(*mask, (mode >> 3) & 7);
    else if (const auto group = FindEntry(list, ACL_GROUP_OBJ))
        Narrow(*group, (mode >> 3) & 7);
}

// The replaced file's list, if it is still the file that was inspected;
// null with errno otherwise (ENOTSUP: the file system has no lists).
AccessList ListOfReplacedFile(const OutputTarget& target) {
    struct stat info {};
    if (stat(target.Path.c_str(), &info) != 0) return Owned(nullptr);
    if (!target.Identity || *target.Identity != FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                                             static_cast<std::uint64_t>(info.st_ino)}) {
        errno = ESTALE;
        return Owned(nullptr);
    }
    return Owned(acl_get_file(target.Path.c_str(), ACL_TYPE_ACCESS));
}

std::string ListText(acl_t list) {
    char* text = acl_to_any_text(list, nullptr, ',', 0);
    if (text == nullptr) return "?";
    std::string copy(text);
    acl_free(text);
    return copy;
}

std::string OctalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

bool GiveReplacedFile(int handle, const OutputTarget& target, std::vector<std::string>& notes,
                      std::string& reason) {
    // Where the system lets this user give the file that owner and group
    // (root, or a group the user is in); otherwise the file is the user's.
    if (target.Owner &&
        fchown(handle, static_cast<uid_t>(target.Owner->User), static_cast<gid_t>(target.Owner->Group)) != 0 &&
        errno != EPERM)
        return Failed(errno, reason);
    if (target.Permissions == fs::perms::unknown) return true;
    // The permission bits alone: setuid and setgid are dropped, as the
    // kernel drops them when a file is written.
    const auto mode = static_cast<mode_t>(target.Permissions & fs::perms::all);
    const AccessList old = ListOfReplacedFile(target);
    if (!old) {
        // No lists here, or no longer the file inspected: its mode then.
        if (!Unsupported(errno) && errno != ENOENT && errno != ESTALE) return Failed(errno, reason);
        return fchmod(handle, mode) == 0 || Failed(errno, reason);
    }
    // The whole list, even one that only restates the mode: it also takes
    // away what the folder's default list gave the temporary file.
    if (acl_set_fd(handle, old.get()) == 0) return true;
    const int code = errno;
    mode_t equivalent = 0;
    const bool extended = acl_equiv_mode(old.get(), &equivalent) != 0;
    const auto group = FindEntry(old.get(), ACL_GROUP_OBJ);
    const mode_t given = (mode & ~S_IRWXG) | (group ? EntryBits(*group) << 3 : mode & S_IRWXG);
    if (fchmod(handle, given) != 0) return Failed(errno, reason);
    if (extended)
        notes.push_back("note: " + target.Name + ": its access-control list could not be given to the new file (" +
                        ErrorText(code) + "); the new file has the mode " + OctalMode(given) +
                        " alone, its group's bits from the list's group entry; the list was " + ListText(old.get()));
    return true;
}

bool GiveNewFile(int handle, const OutputTarget& target, std::string& reason) {
    const fs::path folder = target.Path.has_parent_path() ? target.Path.parent_path() : fs::path(".");
    const AccessList inherited = Owned(acl_get_file(folder.c_str(), ACL_TYPE_DEFAULT));
    if (!inherited && !Unsupported(errno)) return Failed(errno, reason);
    // A default list sets aside the umask.
    if (!inherited || acl_entries(inherited.get()) <= 0)
        return fchmod(handle, kPlainCreate & ~kCreationMask) == 0 || Failed(errno, reason);
    MaskWithCreateMode(inherited.get(), kPlainCreate);
    return acl_set_fd(handle, inherited.get()) == 0 || Failed(errno, reason);
}

}  // namespace

bool GivePermissions(std::intptr_t handle, const OutputTarget& target, std::vector<std::string>& notes,
                     std::string& reason) {
    const int descriptor = static_cast<int>(handle);
    if (target.Kind == TargetKind::ReplacedFile) return GiveReplacedFile(descriptor, target, notes, reason);
    return GiveNewFile(descriptor, target, reason);
}

#endif

}  // namespace wvad
