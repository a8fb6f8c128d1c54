#include "program/error_text.h"

#include <cstring>

namespace wvad {

namespace {

// strerror_r comes in two shapes: glibc's returns the text, POSIX's fills the buffer.
[[maybe_unused]] const char* Chosen(const char* text, const char*) { return text; }
[[maybe_unused]] const char* Chosen(int failed, const char* buffer) { return failed == 0 ? buffer : nullptr; }

}  // namespace

std::string ErrorText(int errorNumber) {
    char buffer[256] = {};
#if defined(_WIN32)
    const char* text = strerror_s(buffer, sizeof buffer, errorNumber) == 0 ? buffer : nullptr;
#else
    const char* text = Chosen(strerror_r(errorNumber, buffer, sizeof buffer), buffer);
#endif
    if (text == nullptr || *text == '\0') return "error " + std::to_string(errorNumber);
    return text;
}

}  // namespace wvad
