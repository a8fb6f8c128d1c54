#include "program/output/commit_journal_file.h"

namespace wvad::journal_file {

bool Possible(const OutputFolder&) { return false; }

HoldResult Hold(const OutputFolder&, const std::string&, bool, std::intptr_t&) { return HoldResult::Failed; }
bool WriteAll(std::intptr_t, std::string_view) { return false; }
std::string ReadAll(std::intptr_t) { return {}; }
bool Flush(std::intptr_t) { return false; }
std::error_code Remove(const OutputFolder& folder, const std::string& name, std::intptr_t) {
    return folder.Remove(name);
}
void Close(std::intptr_t) {}

}  // namespace wvad::journal_file
