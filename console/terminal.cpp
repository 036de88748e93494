// Terminal tests for the three standard streams.
#include "console/terminal.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

bool isTerminal(StandardStream stream) {
#ifdef _WIN32
    // Indexed by the enumerator's value, so the order must stay Input, Output, Error: Error is 2
    // and picks STD_ERROR_HANDLE.
    const DWORD handles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    DWORD mode;
    // The call fails for a file or a pipe; the mode itself goes unused.
    return GetConsoleMode(GetStdHandle(handles[static_cast<int>(stream)]), &mode) != 0;
#else
    const int descriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    return isatty(descriptors[static_cast<int>(stream)]) != 0;
#endif
}
