/*
 * Wraps the C runtime's or POSIX's stream calls, chosen at compile time, and turns a failed flush
 * into an exit code.
 */
#include "program/standard_streams.h"

#include <cstdio>
#include <iostream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace wvad {

#if defined(_WIN32)
bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}
#else
bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

void UseBinaryStandardStreams() {}
#endif

int StandardOutputStatus() {
    // The stream also tests false after an earlier failed write, so this one check covers them
    // all.
    if (std::cout.flush()) return 0;
    std::cerr << "wvad: cannot write standard output\n";
    return 2;
}

}  // namespace wvad
