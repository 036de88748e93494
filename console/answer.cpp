// The answer stage.  Output is flushed before the search, so the listing is
// on screen while a long search runs.  A note on why there is no filling is
// worked out only once the search has said so and "not solushion" is out:
// first from checks that cost little beside it, and when none of them
// tells, by looking for a few slots that cannot be filled together, for at
// most as long as the search took or MinimumBudgetSeconds.
#include "console/answer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "console/deferred_interrupt.h"
#include "console/output.h"
#include "console/progress.h"
#include "console/unfillable_note.h"
#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"
#include "solver/first_filling.h"
#include "solver/no_filling_reason.h"
#include "solver/unfillable_set.h"

namespace {

// "1 word", "3 words".
std::string words(uint64_t n) { return std::to_string(n) + (n == 1 ? " word" : " words"); }

}  // namespace

std::string noFillingNote(const NoFillingReason& reason) {
    if (reason.kind == NoFillingReason::None) return "";
    const Slot& slot = Slots[reason.slot];
    const std::string named = describeSlot(static_cast<int64_t>(reason.slot) + 1, slot);
    const std::string length = std::to_string(slot.length);
    switch (reason.kind) {
        case NoFillingReason::EmptyVocabulary:
            return "note: vocabulary.txt holds no words, so " + named + " cannot be filled";
        case NoFillingReason::NoWordOfLength:
            if (slot.length == 0) return "note: " + named + " cannot be filled: no word is empty";
            return "note: vocabulary.txt has no word of length " + length + " for " + named;
        case NoFillingReason::TooFewWords:
            return "note: " + named + " is the " + ordinal(static_cast<int64_t>(reason.ofLength)) +
                   " slot of length " + length + ", and vocabulary.txt has only " + words(reason.words) +
                   " of that length";
        case NoFillingReason::NoWordLeft:
            return "note: no word is left for " + named + " once the letters its crossing slots allow are known";
        case NoFillingReason::None:
            break;
    }
    return "";
}

void printAnswer() {
    flushOutput();
    startProgress(Slots.size());
    SearchLimits limits;
    limits.onProgress = showProgress;
    bool filled;
    const auto start = std::chrono::steady_clock::now();
    try {
        filled = findFirstFilling(nullptr, nullptr, limits);
    } catch (...) {
        // The line a failed search leaves goes too, so a message can follow it.
        clearProgress();
        throw;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    clearProgress();
    printResult(filled);
    if (!filled) printNoFillingNote(seconds);
}

void printNoFillingNote(double searchSeconds) {
    NoFillingReason reason;
    try {
        reason = findNoFillingReason();
    } catch (const std::bad_alloc&) {
        return;  // the answer stands without its note
    }
    // The answer goes to the screen before the line about it, and before
    // a long look for the slots to blame.
    flushOutput();
    const std::string note = noFillingNote(reason);
    if (note.empty()) {
        if (reason.kind == NoFillingReason::None && !Slots.empty()) printUnfillableNote(searchSeconds);
        return;
    }
    std::fprintf(stderr, "%s\n", note.c_str());
}

void printUnfillableNote(double searchSeconds) {
    std::atomic<bool> stop{false};
    UnfillableLimits limits;
    limits.seconds = budgetAfter(searchSeconds);
    limits.stop = &stop;
    limits.onProgress = showExplainProgress;
    UnfillableSet set;
    startExplainProgress(Slots.size(), limits.seconds);
    try {
        const DeferredInterrupt interrupt(stop);
        set = findUnfillableSet(limits);
    } catch (const std::bad_alloc&) {
        // The answer stands without its note, unless Ctrl-C came first.
        set = UnfillableSet();
    }
    clearProgress();
    if (!set.slots.empty()) {
        for (const std::string& line : unfillableNote(set, errorColumns())) std::fprintf(stderr, "%s\n", line.c_str());
    }
    endIfInterrupted();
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
