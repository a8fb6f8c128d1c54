#include "program/output/commit_journal.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <map>
#include <sstream>
#include <string_view>

#include "program/input/file_names.h"
#include "program/output/commit_journal_file.h"
#include "program/output/leftover_files.h"

namespace wvad {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = kTemporaryPrefix;
constexpr std::string_view kJournalEnding = ".journal";
constexpr std::string_view kUnheldEnding = ".tmp";
constexpr std::string_view kHeader = "wvad commit journal 1\n";
constexpr std::size_t kDigits = kNameDigits;
constexpr int kNameAttempts = 100;

// The 16 digits of a journal's name, or empty.
std::string_view JournalDigits(std::string_view name) {
    if (name.size() != kPrefix.size() + kDigits + kJournalEnding.size() || name.substr(0, kPrefix.size()) != kPrefix ||
        name.substr(name.size() - kJournalEnding.size()) != kJournalEnding)
        return {};
    const std::string_view digits = name.substr(kPrefix.size(), kDigits);
    return AreNameDigits(digits) ? digits : std::string_view();
}

// The journal's digits in the name of an unheld temporary file, or empty.
std::string_view UnheldOwner(std::string_view name) {
    if (name.size() != kPrefix.size() + 2 * kDigits + 1 + kUnheldEnding.size() ||
        name.substr(0, kPrefix.size()) != kPrefix || name.substr(name.size() - kUnheldEnding.size()) != kUnheldEnding ||
        name[kPrefix.size() + kDigits] != '-')
        return {};
    const std::string_view owner = name.substr(kPrefix.size(), kDigits);
    return AreNameDigits(owner) && AreNameDigits(name.substr(kPrefix.size() + kDigits + 1, kDigits)) ? owner
                                                                                               : std::string_view();
}

// Names may hold any byte but '/' and NUL: written as hex digits.
std::string Hex(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = bytes.empty() ? "-" : "";
    for (const unsigned char c : bytes) {
        text += kHex[c >> 4];
        text += kHex[c & 0xF];
    }
    return text;
}

std::optional<std::string> FromHex(const std::string& text) {
    if (text == "-") return std::string();
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); at += 2) {
        const auto digit = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
        if (!AreNameDigits(std::string(kDigits - 2, '0') + text.substr(at, 2))) return std::nullopt;
        bytes += static_cast<char>(digit(text[at]) * 16 + digit(text[at + 1]));
    }
    return bytes;
}

// What a journal holds: the commit's set (the same digits in each folder
// of one run), every journal of the set, and this folder's renames.
struct Journal {
    std::string Set;
    std::vector<std::pair<std::string, std::string>> Members;  // folder (absolute), journal's name
    std::vector<JournalEntry> Entries;
};

Journal Parse(const std::string& text) {
    Journal journal;
    if (text.compare(0, kHeader.size(), kHeader) != 0) return journal;
    std::istringstream lines(text.substr(kHeader.size()));
    std::string line;
    while (std::getline(lines, line)) {
        if (lines.eof()) break;  // a line cut short by the kill
        std::istringstream fields(line);
        if (line.rfind("S ", 0) == 0) {
            journal.Set = line.substr(2);
            continue;
        }
        if (line.rfind("M ", 0) == 0) {
            std::string mark, folder, name;
            fields >> mark >> folder >> name;
            const auto f = FromHex(folder), n = FromHex(name);
            if (!f || !n || f->empty() || n->empty()) break;
            journal.Members.emplace_back(*f, *n);
            continue;
        }
        std::string temporary, target, backup, oldDevice, oldIndex;
        JournalEntry entry;
        if (!(fields >> entry.Made.Device >> entry.Made.Index >> temporary >> target >> backup >> oldDevice >>
              oldIndex))
            break;
        const auto t = FromHex(temporary), g = FromHex(target), b = FromHex(backup);
        if (!t || !g || !b || t->empty() || g->empty()) break;
        entry.Temporary = *t;
        entry.Target = *g;
        entry.Backup = *b;
        if (oldDevice != "-") entry.Old = FileIdentity{std::stoull(oldDevice), std::stoull(oldIndex)};
        journal.Entries.push_back(std::move(entry));
    }
    return journal;
}

bool Holds(const OutputFolder& folder, const std::string& name, const std::optional<FileIdentity>& identity) {
    return !name.empty() && identity && folder.IdentityOf(name) == identity;
}

bool AllInPlace(const OutputFolder& folder, const std::vector<JournalEntry>& entries) {
    return std::all_of(entries.begin(), entries.end(),
                       [&](const JournalEntry& e) { return Holds(folder, e.Target, e.Made); });
}

// Finishes one folder's part of a killed run's commit: forward (every new
// file of the set in place) or back.
void Finish(const OutputFolder& folder, const std::vector<JournalEntry>& entries, bool forward,
            RecoveredFolder& recovered) {
    const auto holds = [&](const std::string& name, const std::optional<FileIdentity>& identity) {
        return Holds(folder, name, identity);
    };
    const auto remove = [&](const std::string& name) {
        if (!folder.Remove(name)) recovered.Removed.push_back(name);
    };
    for (const JournalEntry& entry : entries) {
        const bool inPlace = holds(entry.Target, entry.Made);
        if (forward) {
            ++recovered.RolledForward;
        } else if (inPlace && entry.Backup.empty()) {
            if (!folder.Remove(entry.Target)) ++recovered.RolledBack;
        } else if (inPlace && holds(entry.Backup, entry.Old)) {
            if (!folder.Rename(entry.Backup, entry.Target)) ++recovered.RolledBack;
        } else if (!inPlace && !holds(entry.Temporary, entry.Made)) {
            // Renamed into place, then replaced by another file: not ours.
            const auto standing = folder.IdentityOf(entry.Target);
            if (standing && standing != entry.Old) recovered.LeftAlone.push_back(entry.Target);
        }
        if (holds(entry.Backup, entry.Old)) remove(entry.Backup);
        if (holds(entry.Temporary, entry.Made)) remove(entry.Temporary);
    }
}

// The other folders' part of a killed run's set, each folder locked and its
// journal taken; a folder that cannot be had within a while (a live run
// holds it, and may be waiting for this one) is left for later.
struct Member {
    std::unique_ptr<OutputFolder> Folder;
    std::intptr_t Handle = journal_file::kNone;
    std::string Name;
    Journal Read;
    ~Member() {
        if (Handle != journal_file::kNone) journal_file::Close(Handle);
        if (Folder) Folder->Unlock();
    }
};

std::unique_ptr<Member> TakeMember(const std::string& path, const std::string& name, const std::string& set) {
    auto member = std::make_unique<Member>();
    try {
        member->Folder = std::make_unique<OutputFolder>(Utf8Path(path), path);
    } catch (const std::exception&) {
        return nullptr;  // gone, or out of reach
    }
    const auto start = std::chrono::steady_clock::now();
    if (member->Folder->Lock({}, [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(2); }) !=
        OutputFolder::LockResult::Locked)
        return nullptr;
    if (journal_file::Hold(*member->Folder, name, false, member->Handle) != journal_file::HoldResult::Held ||
        IdentityOfOpenFile(member->Handle) != member->Folder->IdentityOf(name))
        return nullptr;
    member->Name = name;
    member->Read = Parse(journal_file::ReadAll(member->Handle));
    if (!member->Read.Set.empty() && member->Read.Set != set) return nullptr;
    return member;
}

// Forward only where every new file of the whole set, in every folder, is
// in place and every folder's journal is in view.
void FinishSet(const OutputFolder& folder, const std::string& name, const Journal& journal,
               RecoveredFolder& recovered) {
    std::vector<std::unique_ptr<Member>> members;
    bool whole = true;
    const auto here = folder.Identity();
    for (const auto& [path, member] : journal.Members) {
        if (member == name && IdentityOf(Utf8Path(path)) == here) continue;
        // A member not to be had now, or gone: a later run, or an earlier
        // one that could not have the whole set either, takes it back.
        auto taken = TakeMember(path, member, journal.Set);
        if (taken)
            members.push_back(std::move(taken));
        else
            whole = false;
    }
    // Without the whole set in view, back: each target then ends as its old file.
    bool forward = whole && !journal.Entries.empty() && AllInPlace(folder, journal.Entries);
    for (const auto& member : members)
        forward = forward && AllInPlace(*member->Folder, member->Read.Entries);
    Finish(folder, journal.Entries, forward, recovered);
    for (const auto& member : members) {
        Finish(*member->Folder, member->Read.Entries, forward, recovered);
        if (!journal_file::Remove(*member->Folder, member->Name, member->Handle))
            recovered.Removed.push_back(member->Name);
        ++recovered.OtherFolders;
    }
}

}  // namespace

CommitJournal::~CommitJournal() {
    if (handle_ != journal_file::kNone) journal_file::Close(handle_);
}

bool CommitJournal::Create(const OutputFolder& folder) {
    if (!journal_file::Possible(folder)) return false;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = std::string(kPrefix) + RandomNameDigits() + std::string(kJournalEnding);
        std::intptr_t handle = journal_file::kNone;
        const journal_file::HoldResult held = journal_file::Hold(folder, name, true, handle);
        if (held == journal_file::HoldResult::Exists) continue;
        if (held == journal_file::HoldResult::Failed) return false;
        // Held, but perhaps only after another run took it for a dead
        // run's journal and removed it.
        if (held == journal_file::HoldResult::Held && IdentityOfOpenFile(handle) == folder.IdentityOf(name) &&
            journal_file::WriteAll(handle, kHeader)) {
            folder_ = &folder;
            handle_ = handle;
            name_ = name;
            return true;
        }
        journal_file::Close(handle);
        if (held == journal_file::HoldResult::Unsupported) {
            folder.Remove(name);
            return false;
        }
    }
    return false;
}

std::string CommitJournal::TemporaryName() const {
    return std::string(kPrefix) + name_.substr(kPrefix.size(), kDigits) + "-" + RandomNameDigits() +
           std::string(kUnheldEnding);
}

std::string CommitJournal::BackupName() { return std::string(kPrefix) + RandomNameDigits() + ".old"; }

std::string CommitJournal::SetName() { return RandomNameDigits(); }

bool CommitJournal::Record(const std::vector<JournalEntry>& entries, const std::string& set,
                           const std::vector<std::pair<std::string, std::string>>& members) {
    if (handle_ == journal_file::kNone) return false;
    std::string text = "S " + set + "\n";
    for (const auto& [folder, name] : members) text += "M " + Hex(folder) + " " + Hex(name) + "\n";
    for (const JournalEntry& entry : entries) {
        text += std::to_string(entry.Made.Device) + ' ' + std::to_string(entry.Made.Index) + ' ' +
                Hex(entry.Temporary) + ' ' + Hex(entry.Target) + ' ' + Hex(entry.Backup) + ' ';
        text += entry.Old ? std::to_string(entry.Old->Device) + ' ' + std::to_string(entry.Old->Index) : "- -";
        text += '\n';
    }
    // On the disk, and under its name, before the first rename that it
    // must be able to take back after a power cut.
    return journal_file::WriteAll(handle_, text) && journal_file::Flush(handle_) && folder_->Sync();
}

void CommitJournal::Remove() {
    if (handle_ == journal_file::kNone) return;
    if (IdentityOfOpenFile(handle_) == folder_->IdentityOf(name_)) journal_file::Remove(*folder_, name_, handle_);
    journal_file::Close(handle_);
    handle_ = journal_file::kNone;
}

RecoveredFolder RecoverFolder(const OutputFolder& folder, const std::string& own) {
    RecoveredFolder recovered;
    if (!journal_file::Possible(folder)) return recovered;
    std::vector<std::string> names = folder.Names();
    std::sort(names.begin(), names.end());
    std::map<std::string, bool, std::less<>> liveJournals;  // by their digits
    for (const std::string& name : names) {
        const std::string_view digits = JournalDigits(name);
        if (digits.empty()) continue;
        if (name == own) {
            liveJournals.emplace(std::string(digits), true);
            continue;
        }
        std::intptr_t handle = journal_file::kNone;
        const journal_file::HoldResult held = journal_file::Hold(folder, name, false, handle);
        if (held == journal_file::HoldResult::Failed) continue;
        if (held != journal_file::HoldResult::Held) {
            journal_file::Close(handle);
            liveJournals.emplace(std::string(digits), true);  // its run is alive (or no locks here)
            continue;
        }
        if (IdentityOfOpenFile(handle) == folder.IdentityOf(name)) {
            const Journal journal = Parse(journal_file::ReadAll(handle));
            FinishSet(folder, name, journal, recovered);
            if (!journal_file::Remove(folder, name, handle)) {
                recovered.Removed.push_back(name);
                ++recovered.Finished;
            }
        }
        journal_file::Close(handle);
    }
    // A run's unheld temporary files are its own only while its journal is.
    for (const std::string& name : names) {
        const std::string_view owner = UnheldOwner(name);
        if (owner.empty() || liveJournals.count(owner) != 0) continue;
        if (!folder.Remove(name)) recovered.Removed.push_back(name);
    }
    return recovered;
}

}  // namespace wvad
