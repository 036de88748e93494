// Reading vocabulary.txt and crossword.txt into the puzzle state, and the
// checks that keep every slot inside the grid.  The file formats live here
// and nowhere else.  Both files are read whole, in binary mode, and then
// parsed from memory, so tests and the fuzzer reach the same parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The largest grid the loader builds, counted as Width x max(Height, 1) cells
// so that a grid of empty columns is bounded too.  2^28 cells take 2 GiB at
// 8 bytes a cell, whatever the shape (a 16384 x 16384 square, one row or one
// column of 2^28 cells): far past any real crossword, well inside a 24 GiB
// machine, and checked before anything is allocated, since Linux kills
// rather than refuses a process that asks for too much.
constexpr int64_t MaxGridCells = int64_t(1) << 28;

// A bad input file.  what() is one line naming the file, the line, the
// field or slot, and the fault.
struct PuzzleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What loading noticed in files it accepted: input that is legal but surely
// not what its author meant (a UTF-8 byte-order mark, a vocabulary.txt that
// looks like UTF-16, a direction byte other than h or v on a slot of two or
// more cells).  Only the first few are kept
// in full, so a template of a million such slots costs no memory for them.
struct LoadWarnings {
    static constexpr size_t Kept = 10;  // warnings kept in full
    std::vector<std::string> lines;     // the first Kept, each "file:line: warning: ..."
    int64_t more = 0;                   // how many came after those

    // Keeps line, or counts it once Kept are kept.
    void add(std::string line);
};

struct Slot;

// 1st, 2nd, 3rd, 4th, ..., 11th, 12th, 13th, ..., 21st, ...
std::string ordinal(int64_t n);

// A slot as messages name it, counted from 1 in file order:
// "the 3rd slot (x 2, y 1, length 5, h)".
std::string describeSlot(int64_t number, const Slot& slot);
// The same without "slot", for a list of them: "the 3rd (x 2, y 1, length 5, h)".
std::string describeListedSlot(int64_t number, const Slot& slot);

// Reads "vocabulary.txt" and "crossword.txt" from the working directory.
// Post: Vocabulary holds the file's words in search order, Slots the slot
// records in file order, Field a blank Width x Height grid.
// Throws PuzzleError when a file cannot be read, the template is bad or a
// file does not fit in memory.  Warnings, when asked for, are added in file
// order, also those found before a throw.
void loadPuzzle(LoadWarnings* warnings = nullptr);

// The same from file contents already in memory.  Replaces any earlier state;
// after a throw the state is empty or part-loaded.
void loadPuzzleFromText(const std::string& vocabularyText,
                        const std::string& crosswordText,
                        int64_t maxGridCells = MaxGridCells,
                        LoadWarnings* warnings = nullptr);
