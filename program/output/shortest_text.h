// A double as the shortest text that reads back to it, byte for byte what
// std::to_chars writes (and WriteShortest in number_text.h), in about half
// its time: the digits come from fmt's Dragonbox, and only the layouts whose
// every choice is plain (a point within or before the digits, or a small
// value's exponent) are laid out here; std::to_chars writes the rest, whole
// numbers among them.
#pragma once

namespace wvad {

// Writes at `at`, which has room for kMaxNumberText characters (number_text.h);
// returns the end.
char* WriteShortestQuickly(char* at, double value);

}  // namespace wvad
