// An independent check of a set of slots said to have no filling by
// themselves (solver/unfillable_set.h), by the plain chronological search:
// the set alone has no filling, and where it is called minimal, the set
// less any one of its slots has one.
#pragma once

#include <cstdint>
#include <string>

#include "solver/unfillable_set.h"

// Loads the puzzle afresh from the two texts for each question.  Returns
// the first fault found, or "" when there is none; a question on which the
// plain search passes stepLimit slot visits proves nothing and is passed
// over.  The loaded puzzle is left in some fresh state.
std::string checkUnfillableSet(const UnfillableSet& set, const std::string& vocabulary, const std::string& crossword,
                               uint64_t stepLimit);
