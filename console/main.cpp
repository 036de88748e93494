// The program's entry point: one run of console/run with the real answer
// stage.  Arguments are ignored.
#include <csignal>
#include <cstdio>

#include "console/answer.h"
#include "console/run.h"

int main() {
    // A reader that has gone (crossword | head) makes a write fail, to be
    // reported, instead of ending the program silently.
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Full buffering: the listing of a big vocabulary is millions of lines.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    return runProgram(printAnswer);
}
