// The plain chronological search: slots in file order, candidates in
// vocabulary order, stop at the first complete filling.  Its three slot
// operations are the only code that writes letters into Field.
#pragma once

#include <cstddef>

#include "puzzle/puzzle_model.h"

// True when every cell of the slot is empty or already shows the word's
// byte at that position.  Reads Field only.
bool fits(Slot slot, const Word& word);

// Writes the word into the slot's cells and counts the cover.
void placeWord(Slot slot, const Word& word);

// Takes the word out again; a cell keeps its letter while another placed
// word still covers it.  Pre: the word was placed in this slot.
void removeWord(Slot slot, const Word& word);

// Fills Slots[index..] by backtracking.
// Pre: slots before index hold words, counts and letters agree with them.
// Post: true leaves a complete filling in Field; false leaves Field and the
// used flags as they were at entry.
bool solve(size_t index);
