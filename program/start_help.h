// What a person sees who starts wvad.exe from Explorer: no arguments, in a
// console window of its own that would close as soon as the run ends.
#pragma once

namespace wvad {

// Whether this start is that one (never outside Windows).
bool StartedWithoutShell(int argc);

// A short help, then waits for Enter so the window stays open to be read.
int ShowStartHelp();

}  // namespace wvad
