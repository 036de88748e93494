// The fallback search: chronological backtracking in slot order, exactly
// the plain search's walk, with memory linear in the input.  Its depth is
// an explicit stack, and used words are skipped through a linked list of
// the unused ones, so no visit rescans them.
#pragma once

#include <cstddef>
#include <vector>

#include "solver/search_stats.h"

// Pre: Field blank, no word used.
// Post: true leaves the first filling in slot order x vocabulary order in
// Field and the used flags; false leaves Field blank and no word used.
// filling, when given, receives the Vocabulary position of each slot's word.
// Past limits.nodes it gives up: false, stats.limitReached, Field blank again.
bool solveChronological(SearchStats& stats, std::vector<size_t>* filling,
                        const SearchLimits& limits);
