// The answer stage: runs the search and prints the filled grid row by row,
// or the failure line and, when the program can tell why cheaply, a note
// on standard error.
#pragma once

#include <string>

struct NoFillingReason;

// Searches and prints the result.  Running out of memory in the search
// throws std::bad_alloc with the status line erased.
void printAnswer();

// The grid rows as Field holds them when filled, else "not solushion".
// Pre: Field has at least one column.
void printResult(bool filled);

// After "not solushion": the note on standard error, when there is one.
// Running out of memory while working it out leaves the note out.
void printNoFillingNote();

// The note's one line, "note: " and the reason naming the slot; empty for
// NoFillingReason::None.  Pre: the reason is about the loaded puzzle.
std::string noFillingNote(const NoFillingReason& reason);
