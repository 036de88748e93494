// Explanations: for an event of the search, facts that were false before it
// and that, with the puzzle's rules, force it.  They are worked out only
// when conflict analysis asks, from the events themselves: an event records
// its cause (which slot found no support, which nogood fired) and the
// explanation reads the cells' letter losses that came before it.
//
// The central case is a slot whose live texts show none of some letters at
// one of its cells: every text with such a letter there is dead, each for a
// reason of its own.  A text dies when one of its letters leaves one of the
// slot's cells, when the slot holds another text, when a nogood takes it,
// or when its entries are all held by other slots.  When one other cell
// alone has lost every letter those texts could show there, that cell is
// the whole explanation; otherwise it is each other cell's losses that such
// texts could show, plus the texts that died otherwise.
//
// Facts from the root level are never named: they hold for the rest of the
// run, so what rests on them needs no mention of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/letter_state.h"
#include "solver/nogood_store.h"

template <class Mask>
class Explainer {
public:
    explicit Explainer(const LetterState<Mask>& state) : s_(state), m_(state.model()) {}

    // Appends facts, each false before event e, that force it.  Pre: e is
    // above the root and not a decision.
    void explainEvent(size_t e, std::vector<Literal<Mask>>& out);
    // Appends facts, all false now, that cannot all be false in a filling.
    void explainConflict(const Conflict& c, std::vector<Literal<Mask>>& out);
    // Appends facts, all false now, for "every live text of the slot is in
    // `inside`" (a bitset over its class's texts).
    void explainInside(uint32_t slot, const uint64_t* inside, std::vector<Literal<Mask>>& out) {
        explainDead(slot, -1, Mask(), s_.events().size(), -1, out, inside);
    }
    // Slot literals for the slots that held t of the class before event `before`.
    void holders(uint32_t cls, uint32_t t, size_t before, std::vector<Literal<Mask>>& out) const;

    // The letters the cell lost above the root before event `before`; all
    // receives every letter it lost above the root.
    Mask lostBefore(uint32_t cell, size_t before, Mask* all) const;

private:
    // Why every text of the slot with a letter of gone at tie `tie` (every
    // text when tie is -1), but `except` and those in `spared`, was dead
    // before event `before`.
    void explainDead(uint32_t slot, int64_t tie, const Mask& gone, size_t before, int64_t except,
                     std::vector<Literal<Mask>>& out, const uint64_t* spared = nullptr);
    // The facts of a nogood but its literal on var (and text).
    void otherFacts(uint32_t clause, uint32_t var, uint32_t text, std::vector<Literal<Mask>>& out) const;
    const LetterState<Mask>& s_;  // the state whose events are explained
    const LetterModel& m_;        // its model
    std::vector<Mask> lost_;      // per tie of the slot being explained: letters lost before the event
    std::vector<Mask> live_;      // per tie: letters live at the event
    std::vector<Mask> named_;     // per tie: the lost letters the explanation names
    std::vector<uint64_t> left_;  // texts not yet accounted for, a bitset over the class
    std::vector<uint32_t> few_;   // the same once few, as a list
    std::vector<uint64_t> killers_;  // per text of few_: the ties whose losses kill it
    std::vector<const uint64_t*> rows_;  // scratch: rows of the letters of one cell
    std::vector<uint64_t> scratch_;      // scratch: the texts a cell leaves
    std::vector<uint32_t> order_;        // scratch: ties by live letters
};
