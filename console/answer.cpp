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
    const bool filled = findFirstFilling(nullptr, nullptr, limits);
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
