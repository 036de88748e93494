// The program's search: finds the filling that chronological backtracking
// over the slots in file order, with candidates in vocabulary order, finds
// first, or learns that none exists; and, for telling where a grid cannot
// be filled, whether some of its slots alone have any filling at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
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

// How an existence question came out.
enum class Existence {
    Fillable,    // the slots have a filling
    Unfillable,  // they have none
    Unknown,     // limits stopped the search first (stats->limitReached set)
};

// What one existence question leaves for the next over slots of the same
// grid: the texts of the last filling found, which the next search tries
// first, and where a question without a filling met its dead ends.  Only
// the order of a search follows from them, never its answer.
struct FillingHints {
    // After a question that found no filling: per cell, by column << 32 |
    // row, the weight of the dead ends met at its crossing (1 for none).
    std::unordered_map<uint64_t, double> weights;
    std::vector<const std::string*> texts;         // per slot of crossword.txt: its text in the last filling found, or null
};

// Whether the slots given have a filling by themselves, every other slot
// left out as if crossword.txt did not hold it, under the same rules (each
// entry used at most once): the driver's search for any filling, and
// nothing after it.
// Pre: puzzle loaded, Field blank, no word used; slots ascending, each
// below Slots.size().  Post: Field, the used flags and Slots as at entry.
Existence anyFilling(const std::vector<size_t>& slots, SearchStats* stats = nullptr,
                     const SearchLimits& limits = SearchLimits(), FillingHints* hints = nullptr);
