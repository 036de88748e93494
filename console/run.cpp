// The run's sequence and how it ends when something fails.  Every failure
// still ends at the prompt and the wait, so a console window opened by a
// double click stays open long enough to read the message.  Standard output
// that cannot be written is a failure like a bad file: a script that saves
// the answer on a full disk must not be told it worked.  What a person
// must see at the end stays in sight: the warnings are recalled after the
// answer, and the prompt is shown on standard error too when standard
// output goes elsewhere.
#include "console/run.h"

#include <cstdio>
#include <new>
#include <string>

#include "console/listing.h"
#include "console/output.h"
#include "console/progress.h"
#include "console/terminal.h"
#include "puzzle/puzzle_files.h"

namespace {

// Reads one character, skipping whitespace first; end of input ends the
// wait too.  On a console the line is delivered when Enter is pressed.
void waitForKey() {
    int c;
    do {
        c = std::getchar();
    } while (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r');
}

// The warnings on standard error: the first few, then how many more.
void printWarnings(const LoadWarnings& warnings) {
    for (const std::string& line : warnings.lines) std::fprintf(stderr, "%s\n", line.c_str());
    if (warnings.more > 0)
        std::fprintf(stderr, "%lld more warning%s not shown\n", static_cast<long long>(warnings.more),
                     warnings.more == 1 ? "" : "s");
}

// After an answer, the warnings again in one line, since the listing and
// the grid have scrolled them out of sight: how many, and the first.
void recallWarnings(const LoadWarnings& warnings) {
    if (warnings.lines.empty()) return;
    const int64_t count = static_cast<int64_t>(warnings.lines.size()) + warnings.more;
    // The line already says these are warnings.
    std::string first = warnings.lines.front();
    const std::string tag = "warning: ";
    const size_t at = first.find(tag);
    if (at != std::string::npos) first.erase(at, tag.size());
    if (count == 1)
        std::fprintf(stderr, "1 warning (%s)\n", first.c_str());
    else
        std::fprintf(stderr, "%s warnings (the first: %s)\n", grouped(static_cast<uint64_t>(count)).c_str(), first.c_str());
}

// Loads the puzzle and prints its warnings; false after the error's one
// line on standard error, which follows the warnings found before it.
bool load(LoadWarnings& warnings) {
    try {
        loadPuzzle(&warnings);
        printWarnings(warnings);
        return true;
    } catch (const PuzzleError& error) {
        printWarnings(warnings);
        std::fprintf(stderr, "%s\n", error.what());
    } catch (const std::bad_alloc&) {
        // Loading names the file when it runs out; this is for a message
        // that could not be built.
        std::fprintf(stderr, "out of memory while loading the puzzle\n");
    }
    return false;
}

// Runs the answer stage; false after its one line on standard error.  What
// the stage printed before it failed stays, as the listing does.
bool answer(void (*answerStage)()) {
    try {
        answerStage();
        return true;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "out of memory while searching for a filling\n");
    }
    return false;
}

}  // namespace

int runProgram(void (*answerStage)()) {
    startOutput();
    int status = 1;
    LoadWarnings warnings;
    if (load(warnings)) {
        printListing();
        printSizes();
        // No search for an answer that could not be written; flushing
        // first also puts the answer on screen before the lines about it.
        if (outputWritten() && answer(answerStage) && outputWritten()) {
            status = 0;
            recallWarnings(warnings);
        }
    }
    writeText("press any key");
    if (!outputWritten()) {
        status = 1;
        // With standard error closed too, the status alone tells.
        std::fprintf(stderr, "%s\n", outputFailure().c_str());
    }
    // Standard output went to a file: the person at the terminal would
    // otherwise wait at a blank screen.
    if (!isTerminal(StandardStream::Output) && isTerminal(StandardStream::Input) &&
        isTerminal(StandardStream::Error))
        std::fprintf(stderr, "press any key\n");
    waitForKey();
    return status;
}
