// Text for a person at a console. The program's text is UTF-8; a Windows
// console shows bytes in its own code page (437, 936, ...), so there the text
// goes through the console's wide-character calls instead, as UTF-16. Files
// and pipes always get the UTF-8 bytes. Elsewhere these do nothing special.
#pragma once

#include <string_view>

namespace wvad {

enum class StandardStream { Output, Error };

// Sends std::cout and std::cerr through the console when they are one.
void UseConsoleForText();

// Whether the stream is a console that WriteConsoleText serves (Windows only).
bool IsConsole(StandardStream stream);

// Writes UTF-8 text to the console of `stream`; false when that failed. A
// sequence cut at the end is written as U+FFFD: give whole text.
bool WriteConsoleText(StandardStream stream, std::string_view text);

// Whether standard error's terminal erases to the end of a line on ESC [ K.
// A Windows console does once its virtual-terminal processing is on (Windows
// 10 and later): this turns it on until RestoreLineErase.
bool StartLineErase();
void RestoreLineErase();

// Whether the program runs in a console that no other process shares: it was
// started from Explorer, and its window closes as soon as it ends.
bool RunsInConsoleOfItsOwn();

// Waits until Enter is pressed (or standard input ends).
void WaitForEnter();

}  // namespace wvad
