// The three operations on a slot and a word that carry every change of
// letters in Field: the fit test, placing and removing.  Both searches use
// them, so the grid is always written the same way.
#pragma once

#include "puzzle/puzzle_model.h"

// True when every cell of the slot is empty or already shows the word's
// byte at that position.  Reads Field only.
bool fits(Slot slot, const Word& word);

// Writes the word into the slot's cells and counts the cover.
void placeWord(Slot slot, const Word& word);

// Takes the word out again; a cell keeps its letter while another placed
// word still covers it.  Pre: the word was placed in this slot.
void removeWord(Slot slot, const Word& word);
