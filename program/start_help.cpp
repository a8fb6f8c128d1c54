/*
 * Recognises a start without arguments in a console window of its own, prints how to run the
 * program and holds the window open until Enter.
 */
#include "program/start_help.h"

#include <iostream>

#include "system/console/console.h"
#include "program/standard_streams.h"

namespace wvad {

// argc counts the program's own name, so 1 means no arguments; the console and the terminal are
// asked about only then.
bool StartedWithoutShell(int argc) {
    // Bars piped in, even so, are read as ever.
    return argc == 1 && RunsInConsoleOfItsOwn() && StandardInputIsTerminal();
}

int ShowStartHelp() {
    std::cout << "wvad evaluates the WVAD volume indicator over CSV files of price bars.\n"
                 "It is a console program: open a command prompt or PowerShell in its folder\n"
                 "and run it there, for example\n"
                 "\n"
                 "    wvad.exe --sample        the bundled sample, plots on the screen\n"
                 "    wvad.exe bars.csv --out plots.csv --chart chart.svg\n"
                 "    wvad.exe --help          every option\n"
                 "\n"
                 "PowerShell runs a program of the current folder only as .\\wvad.exe\n"
                 "\n"
                 "Press Enter to close this window."
              << std::flush;
    // Comes after the flush, or the text could still sit in the buffer during the wait.
    WaitForEnter();
    return 0;
}

}  // namespace wvad
