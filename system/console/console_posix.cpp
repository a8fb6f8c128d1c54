// A POSIX terminal takes UTF-8 bytes and ANSI sequences as they are.
#include "system/console/console.h"

namespace wvad {

void UseConsoleForText() {}

bool IsConsole(StandardStream) { return false; }

bool WriteConsoleText(StandardStream, std::string_view) { return false; }

bool StartLineErase() { return true; }

void RestoreLineErase() {}

bool RunsInConsoleOfItsOwn() { return false; }

void WaitForEnter() {}

}  // namespace wvad
