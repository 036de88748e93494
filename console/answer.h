// The answer stage: runs the search and prints the filled grid row by row,
// or the failure line.
#pragma once

// Searches and prints the result.  Running out of memory in the search
// throws std::bad_alloc with the status line erased.
void printAnswer();

// The grid rows as Field holds them when filled, else "not solushion".
// Pre: Field has at least one column.
void printResult(bool filled);
