// Chooses how to find the first filling.
#include "solver/first_filling.h"

#include "solver/chronological.h"

bool findFirstFilling(SearchStats* stats, std::vector<size_t>* filling,
                      const SearchLimits& limits) {
    SearchStats local;
    SearchStats& s = stats != nullptr ? *stats : local;
    return solveChronological(s, filling, limits);
}
