// Whether a standard stream is a terminal a person reads or types at: a
// tty on POSIX, a console on Windows.  The status line and the second copy
// of the prompt appear only there.
#pragma once

enum class StandardStream { Input, Output, Error };

// On Windows only a console counts: the C runtime's _isatty also takes the
// NUL device and serial ports for terminals.
bool isTerminal(StandardStream stream);
