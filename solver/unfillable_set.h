// Where a grid with no filling cannot be filled: a set of its slots that
// has no filling even with every other slot left out, made as small as a
// budget of time allows.  Every step is an existence question over some of
// the slots (anyFilling), so the set is exact wherever the questions are
// answered; the order of the questions depends only on their answers and
// on a search run for a fixed number of nodes on one thread, so the same
// puzzle gives the same set on every machine unless the budget cuts the
// work short.
//
// The set starts as the slots of the first part of the grid (slots
// reachable from each other through shared cells) that alone has no
// filling, or the whole grid when every part alone has one (the parts then
// compete for entries).  Its slots are then dropped in a fixed order while
// the slots kept still have no filling: a run of them at once, the run
// doubling while it can be dropped; a run that cannot is halved until the
// one slot it holds that is needed is found.  A slot is needed when the set
// without it has a filling, and dropping slots from a set only ever makes
// it easier to fill, so a slot found needed stays needed as the set
// shrinks, and the set that is left is minimal.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/search_stats.h"

// A set of slots with no filling by themselves.
struct UnfillableSet {
    std::vector<size_t> slots;  // the set, counted from 0, in file order
    // Every slot of it was checked to be needed: the set less any one of
    // them has a filling.  False when the budget or a stop came first.
    bool minimal = false;
};

// How far the work has got, for a status line.
struct UnfillableProgress {
    uint64_t parts = 0;      // parts of the grid; 0 until they are known
    uint64_t partsAsked = 0;  // of those, the ones asked about alone so far
    bool narrowing = false;  // the set is being made smaller (else the parts are being asked)
    uint64_t slots = 0;      // slots of the smallest set known to have no filling
    uint64_t needed = 0;     // of those, the ones found needed
    uint64_t questions = 0;  // existence questions asked so far
};

// The budget and hooks of findUnfillableSet.
struct UnfillableLimits {
    double seconds = 10;  // the budget, from the call on
    // Set from outside to end the work at once with the smallest set
    // known; the budget's end sets it too.  Null: a flag of the call's own.
    std::atomic<bool>* stop = nullptr;
    // Called after every question, on the calling thread.
    void (*onProgress)(const UnfillableProgress&) = nullptr;
    // The bounds each question runs under (threads, the tests' hooks);
    // its stop is the one above.
    SearchLimits search;
};

// The budget after a search that took searchSeconds to find no filling:
// at least MinimumBudgetSeconds, and as long as the search when that is
// longer, since the questions are of the same kind.
constexpr double MinimumBudgetSeconds = 10;
inline double budgetAfter(double searchSeconds) {
    return searchSeconds > MinimumBudgetSeconds ? searchSeconds : MinimumBudgetSeconds;
}

// Pre: the puzzle has no filling and at least one slot; it is loaded,
// Field blank, no word used.  Post: Field, the used flags and Slots as at
// entry; the set returned has no filling.  May throw std::bad_alloc.
UnfillableSet findUnfillableSet(const UnfillableLimits& limits = UnfillableLimits());
