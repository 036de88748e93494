// The program's search: finds the filling that chronological backtracking
// over the slots in file order, with candidates in vocabulary order, finds
// first, or learns that none exists.
#pragma once

#include <cstddef>
#include <vector>

#include "solver/search_stats.h"

// Pre: puzzle loaded, Field blank, no word used.
// Post: true leaves that filling in Field and marks its words used; false
// leaves Field blank and no word used.
// filling, when given, receives the Vocabulary position of each slot's word.
// When limits stop the search first, it returns false with
// stats->limitReached set, and Field and the flags are blank as at entry.
bool findFirstFilling(SearchStats* stats = nullptr, std::vector<size_t>* filling = nullptr,
                      const SearchLimits& limits = SearchLimits());
