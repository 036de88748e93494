// The answer stage: runs the search and prints the filled grid row by row,
// or the failure line and a note on standard error on why: the plain
// reason when it is cheap to see, else the slots that cannot be filled
// together.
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
// searchSeconds: how long the search took to find no filling.
void printNoFillingNote(double searchSeconds);

// The note naming slots that cannot be filled together, looked for within
// the budget that follows from searchSeconds, with the status line up
// meanwhile.  Ctrl-C or SIGTERM cuts the look short: the note then names
// the smallest set found so far, and the program ends by that signal.
// Pre: "not solushion" printed and flushed, at least one slot, and none
// of the cheap notes applies.
void printUnfillableNote(double searchSeconds);

// The note's one line, "note: " and the reason naming the slot; empty for
// NoFillingReason::None.  Pre: the reason is about the loaded puzzle.
std::string noFillingNote(const NoFillingReason& reason);
