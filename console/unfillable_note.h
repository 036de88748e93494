// The note that says where a grid with no filling cannot be filled: the
// slots of a set that has no filling by itself, named as messages name
// slots, and the part of the grid they lie in, drawn.
#pragma once

#include <string>
#include <vector>

#include "solver/unfillable_set.h"

// The note names at most this many slots, then counts the rest.
constexpr size_t ListedSlots = 20;
// The drawing is left out for a rectangle of more rows than this, as for
// one wider than the terminal: it would scroll everything else away.
constexpr int64_t DrawnRows = 100;

// The note's lines, without line ends, each but the drawing's starting
// "note: ".  columns: the width the lines are read at (the terminal's, or
// DefaultColumns).  Pre: set.slots not empty, ascending, each below
// Slots.size().
std::vector<std::string> unfillableNote(const UnfillableSet& set, int columns);
