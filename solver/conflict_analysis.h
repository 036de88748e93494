// Conflict analysis in the manner of conflict-driven clause learning.  The
// facts that explain a dead end are resolved, latest event first, against
// the explanations of the events of the current decision level that made
// them false, until one event of that level is left: the first unique
// implication point.  The resulting nogood says that this one fact and
// facts of earlier levels cannot all be false; after backjumping to the
// latest of those earlier levels it makes the fact hold.
//
// Facts on cells carry letter sets, so resolving on a cell takes the
// resolved event's letters out of the cell's set rather than dropping the
// cell: "c shows one of M" and "c does not show G" give "c shows one of
// M less G".  A nogood names each cell and each slot at most once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/explanation.h"
#include "solver/letter_state.h"

template <class Mask>
class ConflictAnalysis {
public:
    struct Result {
        size_t backjump;  // the level at which the nogood makes its first fact hold
        uint32_t lbd;     // the number of decision levels among its facts
    };

    // The highest decision level among the events that made the facts false.
    uint32_t levelOf(const LetterState<Mask>& state, const std::vector<Literal<Mask>>& facts) const;

    // Derives a nogood from a dead end into learned, its first literal the
    // one that will hold after the backjump.  facts: the dead end's
    // explanation.  Pre: every fact is false, and the highest level among
    // them is state.level(), above the root.  The nogoods whose facts took
    // part go to `nogoods`.
    Result analyze(const LetterState<Mask>& state, const std::vector<Literal<Mask>>& facts,
                   std::vector<Literal<Mask>>& learned, std::vector<uint32_t>& nogoods);

private:
    // Adds a fact to the nogood being built, marking the events that made it false.
    void add(const Literal<Mask>& l);
    bool seen(size_t e) const { return seen_[e - root_] == stamp_; }
    void see(size_t e) { seen_[e - root_] = stamp_; }
    // The highest level among the events that took the letters from the cell.
    uint32_t cellLevel(const LetterState<Mask>& state, uint32_t cell, const Mask& letters) const;

    const LetterState<Mask>* s_ = nullptr;  // the state being analysed
    size_t root_ = 0;                       // its root's end
    uint32_t level_ = 0;                    // its current level
    size_t open_ = 0;                       // marked events of the current level not yet resolved
    std::vector<uint32_t> seen_;            // per event above the root: stamp_ when marked
    uint32_t stamp_ = 0;                    // this analysis's mark
    std::vector<Mask> cellLetters_;         // per cell: the letters the nogood gives it
    std::vector<uint32_t> cells_;           // cells the nogood names, in order of first mention
    std::vector<char> inNogood_;            // per cell: named
    std::vector<std::pair<uint32_t, uint32_t>> slotFacts_;  // (slot, text): "slot does not hold text"
    std::vector<Literal<Mask>> reason_;     // scratch for one explanation
};
