// Standard input and output carry bytes, the same on every platform.
#pragma once

namespace wvad {

// On Windows, turns off the C runtime's newline translation of the three
// standard streams, so that output is byte-identical to the Linux build's
// and standard input reaches the parser as written. Elsewhere does nothing.
void UseBinaryStandardStreams();

// 0 when all that went to std::cout has reached standard output; otherwise
// 2, after saying so on standard error.
int StandardOutputStatus();

// Whether a person types at standard input (then wvad does not wait for bars there).
bool StandardInputIsTerminal();

}  // namespace wvad
