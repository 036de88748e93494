// The answer stage.  Output is flushed before the search, so the listing is
// on screen while a long search runs.
#include "console/answer.h"

#include "console/output.h"
#include "console/progress.h"
#include "puzzle/puzzle_model.h"
#include "solver/first_filling.h"

void printAnswer() {
    flushOutput();
    startProgress(Slots.size());
    SearchLimits limits;
    limits.onProgress = showProgress;
    bool filled;
    try {
        filled = findFirstFilling(nullptr, nullptr, limits);
    } catch (...) {
        // The line a failed search leaves goes too, so a message can follow it.
        clearProgress();
        throw;
    }
    clearProgress();
    printResult(filled);
}

void printResult(bool filled) {
    if (!filled) {
        writeText("not solushion");
        writeLineEnd();
        return;
    }
    const size_t rows = Field[0].size();
    std::string line(Field.size(), Blank);
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < Field.size(); ++c) line[c] = Field[c][r].letter;
        writeText(line);
        writeLineEnd();
    }
}
