// The existence question at the heart of the fast search: does the current
// state have any completion?  The answer must be exact, so the search is
// complete; its order is its own (most constrained slot first), since only
// the answer counts, never which completion it finds.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/letter_state.h"
#include "solver/search_stats.h"

enum class Completion { Found, None, GaveUp };

// Pre: state as the caller built it, not yet propagated after its last change.
// Post: state back at the caller's mark; on Found, solution[k] is the text
// of slot k in one completion.  GaveUp once stats.nodes reaches limits.nodes.
Completion findCompletion(LetterState& state, std::vector<uint32_t>& solution,
                          SearchStats& stats, const SearchLimits& limits);
