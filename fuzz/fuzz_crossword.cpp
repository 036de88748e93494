// libFuzzer target over the whole input path: one fuzz input holds both
// files, which go through the program's own parser, its checks and its
// search, bounded in nodes.  Every filling found is handed to the
// independent checker, and whenever the plain reference search settles the
// same puzzle within its step bound, the two must leave the same grid and
// the same used entries; a reason for no filling, which the program notes
// after "not solushion", must never be found for a puzzle with a filling.
// Any disagreement aborts, so libFuzzer keeps it.
//
// Input layout: vocabulary.txt's bytes, then a line holding only "%%" (the
// three bytes "%%\n" at the start of the input or right after a line feed),
// then crossword.txt's bytes.  With no such line the whole input is
// crossword.txt and the vocabulary is empty.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/unfillable_note.h"
#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"
#include "solver/first_filling.h"
#include "solver/no_filling_reason.h"
#include "solver/plain_search.h"
#include "solver/unfillable_set.h"
#include "tests/support/filling_checker.h"

namespace {

// A grid this big is refused, so a valid template cannot make one input
// allocate more than a few MB and trip the fuzzer's memory limit.
constexpr int64_t FuzzGridCells = int64_t(1) << 16;
// Bounds on both searches, so no input runs for long.
constexpr uint64_t NodeBound = 20000;
constexpr uint64_t PlainStepBound = 1000;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "fuzz_crossword: %s\n", what.c_str());
    std::abort();
}

void splitInput(const std::string& input, std::string& vocabulary, std::string& crossword) {
    size_t at = input.compare(0, 3, "%%\n") == 0 ? 0 : input.find("\n%%\n");
    if (at == std::string::npos) {
        vocabulary.clear();
        crossword = input;
        return;
    }
    if (at != 0) ++at;  // the line feed before the separator stays with the words
    vocabulary = input.substr(0, at);
    crossword = input.substr(at + 3);
}

// What loading promises, checked from the outside: the grid's shape, the
// length order, and every slot's cells inside the grid.
void checkLoaded() {
    if (Width < 1 || Height < 0) fault("accepted a grid of " + std::to_string(Width) + " x " + std::to_string(Height));
    if (int64_t(Width) * (Height > 0 ? Height : 1) > FuzzGridCells) fault("built a grid past the cap");
    if (Field.size() != size_t(Width)) fault("Field has the wrong number of columns");
    for (const auto& column : Field)
        if (column.size() != size_t(Height)) fault("a column has the wrong number of rows");
    for (size_t i = 1; i < Vocabulary.size(); ++i)
        if (Vocabulary[i].text.size() < Vocabulary[i - 1].text.size()) fault("vocabulary not in length order");
    for (const Slot& s : Slots) {
        if (s.length < 0) fault("accepted a negative length");
        if (s.length == 0) continue;
        const int64_t last = int64_t(s.length) - 1;
        const int64_t endX = s.x + (s.direction == 'h' ? last : 0);
        const int64_t endY = s.y + (s.direction == 'v' ? last : 0);
        if (s.x < 0 || s.y < 0 || endX >= Width || endY >= Height) fault("accepted a slot outside the grid");
    }
}

bool gridIsBlank() {
    for (const auto& column : Field)
        for (const Cell& cell : column)
            if (cell.letter != Blank || cell.count != 0) return false;
    for (const Word& w : Vocabulary)
        if (w.used) return false;
    return true;
}

// The observable result of a search: every cell, then every used flag.
std::string snapshot() {
    std::string out;
    for (const auto& column : Field)
        for (const Cell& cell : column) {
            out += cell.letter;
            out += std::to_string(cell.count) + ",";
        }
    for (const Word& w : Vocabulary) out += w.used ? '1' : '0';
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string vocabulary, crossword;
    splitInput(input, vocabulary, crossword);
    LoadWarnings warnings;
    try {
        loadPuzzleFromText(vocabulary, crossword, FuzzGridCells, &warnings);
    } catch (const PuzzleError& error) {
        const std::string message = error.what();
        if (message.empty() || message.find('\n') != std::string::npos) fault("message is not one line");
        return 0;
    }
    checkLoaded();
    if (warnings.lines.size() > LoadWarnings::Kept) fault("kept more warnings than it shows");
    for (const std::string& line : warnings.lines)
        if (line.find('\n') != std::string::npos || line.find(": warning: ") == std::string::npos)
            fault("a warning is not one line in the error format");

    SearchStats stats;
    std::vector<size_t> filling;
    const bool found = findFirstFilling(&stats, &filling, SearchLimits{NodeBound});
    if (found) {
        const std::string problem = checkFilling(filling);
        if (!problem.empty()) fault("the filling found is wrong: " + problem);
    } else if (!gridIsBlank()) {
        fault("a search without a filling left letters or used flags behind");
    }
    if (!found && stats.limitReached) return 0;

    // The same puzzle again through the plain search, whose answer is the
    // definition of the first filling.
    const std::string fast = snapshot();
    loadPuzzleFromText(vocabulary, crossword, FuzzGridCells);
    // A note on why there is no filling must never come with a filling.
    const NoFillingReason reason = findNoFillingReason();
    if (reason.kind != NoFillingReason::None) {
        if (found) fault("a reason for no filling given on a puzzle that has one");
        if (reason.slot >= Slots.size()) fault("the reason for no filling names no slot");
    }
    if (!gridIsBlank()) fault("working out the reason for no filling left letters or used flags behind");
    PlainSearchStepLimit = PlainStepBound;
    PlainSearchSteps = 0;
    bool plainFound;
    try {
        plainFound = solve(0);
    } catch (const StepLimitReached&) {
        return 0;
    }
    if (plainFound != found) fault(found ? "the plain search finds no filling" : "the plain search finds a filling");
    if (snapshot() != fast) fault("the first filling differs from the plain search's");
    if (found || reason.kind != NoFillingReason::None || Slots.empty()) return 0;

    // The slots named as where the grid cannot be filled, each question
    // bounded too, and the note that names and draws them.
    loadPuzzleFromText(vocabulary, crossword, FuzzGridCells);
    const size_t slots = Slots.size();
    UnfillableLimits limits;
    limits.search.nodes = NodeBound;
    limits.seconds = 1;  // well inside the fuzzer's timeout
    const UnfillableSet set = findUnfillableSet(limits);
    if (Slots.size() != slots || !gridIsBlank()) fault("looking for the slots to blame changed the puzzle");
    if (set.slots.empty()) fault("no slot is blamed");
    for (size_t i = 0; i < set.slots.size(); ++i)
        if (set.slots[i] >= slots || (i > 0 && set.slots[i] <= set.slots[i - 1])) fault("the slots blamed are not a set");
    const std::vector<std::string> note = unfillableNote(set, 80);
    if (note.empty() || note[0].compare(0, 6, "note: ") != 0) fault("the note on the slots to blame is malformed");
    return 0;
}
