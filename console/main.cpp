// The program's whole run: load, list, answer, prompt, wait.  A bad input
// file is reported on standard error instead of the listing and the
// answer; the prompt and the wait stay, so a console window opened by a
// double click stays open long enough to read the message.
#include <cstdio>
#include <new>

#include "console/answer.h"
#include "console/listing.h"
#include "console/output.h"
#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"

namespace {

// Reads one character, skipping whitespace first; end of input ends the
// wait too.  On a console the line is delivered when Enter is pressed.
void waitForKey() {
    int c;
    do {
        c = std::getchar();
    } while (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r');
}

}  // namespace

int main() {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    int status = 0;
    try {
        loadPuzzle();
    } catch (const PuzzleError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        status = 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "the puzzle is too large to load into memory\n");
        status = 1;
    }
    if (status == 0) {
        printListing();
        printSizes();
        printAnswer();
    }
    writeText("press any key");
    flushOutput();
    waitForKey();
    return status;
}
