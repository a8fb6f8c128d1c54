// The Windows console: text through WriteConsoleW, whatever its code page.
//
// Chosen over switching the console to code page 65001 for the run: the
// console belongs to the shell that started wvad as well, and a switch that
// an interrupt or a crash leaves in place would change what the shell and
// the next programs show; WriteConsoleW changes nothing outside this process
// and needs no UTF-8 support from the console itself.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>

#include "system/console/console.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace wvad {

namespace {

HANDLE HandleOf(StandardStream stream) {
    return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsoleHandle(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// How many bytes at the start of `text` end on a whole UTF-8 sequence: a lead
// byte among the last three whose sequence goes past the end is kept back.
std::size_t WholeSequences(std::string_view text) {
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, size); ++back) {
        const auto c = static_cast<unsigned char>(text[size - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

// std::cout's and std::cerr's buffer while they are a console. A sequence
// cut between two writes waits for its end.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(StandardStream stream) : stream_(stream) { setp(bytes_, bytes_ + sizeof bytes_); }

protected:
    int_type overflow(int_type c) override {
        if (!Flush()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    int sync() override { return Flush() ? 0 : -1; }

private:
    bool Flush() {
        const std::string_view held(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        const std::size_t whole = WholeSequences(held);
        const bool written = WriteConsoleText(stream_, held.substr(0, whole));
        const std::size_t kept = held.size() - whole;
        std::copy(held.begin() + static_cast<std::ptrdiff_t>(whole), held.end(), bytes_);
        setp(bytes_, bytes_ + sizeof bytes_);
        pbump(static_cast<int>(kept));
        return written;
    }

    const StandardStream stream_;
    char bytes_[4096];
};

DWORD lineEraseModeBefore = 0;
bool lineEraseModeChanged = false;

}  // namespace

void UseConsoleForText() {
    // Never freed: the streams may be flushed as the process ends, after
    // every static object is gone.
    if (IsConsole(StandardStream::Output)) std::cout.rdbuf(new ConsoleBuffer(StandardStream::Output));
    if (IsConsole(StandardStream::Error)) std::cerr.rdbuf(new ConsoleBuffer(StandardStream::Error));
}

bool IsConsole(StandardStream stream) { return IsConsoleHandle(HandleOf(stream)); }

bool WriteConsoleText(StandardStream stream, std::string_view text) {
    if (text.empty()) return true;
    const HANDLE handle = HandleOf(stream);
    // Piece by piece: older consoles refuse one write of more than 64 KB.
    constexpr std::size_t kPiece = 8192;
    std::wstring wide;
    while (!text.empty()) {
        std::size_t take = std::min(text.size(), kPiece);
        if (take < text.size()) take = std::max<std::size_t>(WholeSequences(text.substr(0, take)), 1);
        const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(take), nullptr, 0);
        if (length <= 0) return false;
        wide.resize(static_cast<std::size_t>(length));
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(take), wide.data(), length);
        for (std::size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            if (!WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(wide.size() - done), &written, nullptr) ||
                written == 0)
                return false;
            done += written;
        }
        text.remove_prefix(take);
    }
    return true;
}

bool StartLineErase() {
    const HANDLE handle = HandleOf(StandardStream::Error);
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode)) return true;  // a terminal that is no console takes ANSI sequences
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
    if (!SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
    lineEraseModeBefore = mode;
    lineEraseModeChanged = true;
    return true;
}

void RestoreLineErase() {
    if (!lineEraseModeChanged) return;
    SetConsoleMode(HandleOf(StandardStream::Error), lineEraseModeBefore);
    lineEraseModeChanged = false;
}

bool RunsInConsoleOfItsOwn() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void WaitForEnter() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    wchar_t typed[64];
    DWORD count = 0;
    // In line mode ReadConsoleW returns once Enter is pressed.
    while (ReadConsoleW(input, typed, static_cast<DWORD>(std::size(typed)), &count, nullptr) && count > 0)
        if (std::any_of(typed, typed + count, [](wchar_t c) { return c == L'\r' || c == L'\n'; })) return;
}

}  // namespace wvad
