// The nogoods the search has learned, and their propagation by watched
// facts.  A nogood is a clause over two kinds of fact:
//   - a cell literal, "cell c shows one of the letters M";
//   - a slot literal, "slot s does not hold text t".
// At least one fact of each nogood holds in every filling.  A cell literal
// is false once the cell has lost all of M, a slot literal once the slot
// holds t.  Each nogood watches two facts that are not false; only when one
// of them turns false does the nogood need a look, and when it finds no
// other fact to watch, the last one must hold.  A watch on a cell literal
// waits on one live letter of it, in that letter's list, so the nogood is
// looked at only when that letter goes, not at every loss of the cell.
//
// Nogoods are derived from the puzzle and the root level, and the root only
// grows (the driver fixes slots and never takes them back), so a nogood
// stays valid for the rest of the run.  The store is bounded: learned
// nogoods are reduced now and then, keeping the short-spanned ones (few
// decision levels among their facts) and the recently useful ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "solver/letter_mask.h"

template <class Mask>
class LetterState;
struct Conflict;

// Marks a literal's var as a slot rather than a cell.
constexpr uint32_t SlotLiteral = 0x80000000u;

template <class Mask>
struct Literal {
    uint32_t var;   // a cell, or SlotLiteral | slot
    uint32_t text;  // slot literal: the text the slot must not hold
    Mask letters;   // cell literal: the letters the cell may show

    bool isSlot() const { return (var & SlotLiteral) != 0; }
    uint32_t slot() const { return var & ~SlotLiteral; }
    uint32_t cell() const { return var; }
};

template <class Mask>
class NogoodStore {
public:
    // The literals that all the stores of a run and the exchange between
    // them may hold together (16 MiB of them): racing searches share it,
    // so memory does not grow with their number.
    static constexpr size_t BudgetLiterals = (size_t(16) << 20) / sizeof(Literal<Mask>);

    void init(size_t cells, size_t slots, size_t alphabet);
    // This store's share of the budget, among that many stores.
    void shareBudget(size_t stores);

    // Stores a nogood.  Pre: literal 0 is the one that may still hold and
    // literal 1 the latest to turn false (when there are two or more).
    // lbd: the number of decision levels among its facts.
    uint32_t add(const std::vector<Literal<Mask>>& literals, uint32_t lbd, const LetterState<Mask>& state);
    // Makes literal 0 of a just-added nogood hold.
    Conflict assertFirst(LetterState<Mask>& state, uint32_t id);

    // Visits the nogoods watching the cell's letters that it has just lost.
    Conflict onNarrow(LetterState<Mask>& state, uint32_t cell, const Mask& lost);
    // Visits the nogoods watching the slot, which has just taken text t.
    Conflict onHold(LetterState<Mask>& state, uint32_t slot, uint32_t t);

    const Literal<Mask>* literals(uint32_t id) const { return &lits_[clauses_[id].start]; }
    size_t size(uint32_t id) const { return clauses_[id].size; }
    bool deleted(uint32_t id) const { return clauses_[id].deleted; }
    size_t count() const { return clauses_.size(); }
    size_t liveCount() const { return live_; }

    bool restsOnGroup(uint32_t id) const { return clauses_[id].group; }
    // Drops the nogoods that rest on a question's group, when it ends.
    // Pre: no event above the root.
    void dropGroupNogoods();
    // Raises a nogood's standing after it took part in a conflict.
    void bump(uint32_t id);
    // Ages every standing, so recent conflicts count most.
    void decay() { increment_ *= 1.0 / 0.999; }
    // Drops about half of the learned nogoods that no event rests on, when
    // the store has grown past its bound.
    void reduceIfFull(const LetterState<Mask>& state);

    uint64_t propagations = 0;  // facts nogoods made hold
    uint64_t conflicts = 0;     // dead ends found by a nogood with every fact false

    // Every nogood ever stored, but those over a question's group, is
    // copied here when set (tests only).
    std::vector<std::vector<Literal<Mask>>>* log = nullptr;

private:
    struct Clause {
        size_t start;       // first literal in lits_
        uint32_t size;      // number of literals
        uint32_t lbd;       // decision levels among its facts when learned
        double activity;    // standing: raised when it takes part in a conflict
        bool deleted;       // dropped by a reduction; its watches go lazily
        bool group;         // rests on a question's group: dropped when it ends
    };

public:
    bool isFalse(const LetterState<Mask>& state, const Literal<Mask>& l) const;
    bool isTrue(const LetterState<Mask>& state, const Literal<Mask>& l) const;

private:
    // A watch: the nogood, and the letter (on a cell) or text (on a slot) it waits on.
    struct Watch {
        uint32_t id;   // the nogood
        uint32_t key;  // its watched literal's letter or text
        Mask letters;  // a cell literal's letters, so a move to another needs no look at the nogood
    };

    Conflict makeHold(LetterState<Mask>& state, uint32_t id, const Literal<Mask>& l);
    // Watches literal l, waiting on letter (for a cell literal) or its text.
    // A literal "the cell does not show x" waits instead for the cell to be
    // down to one letter: only then can it turn false, while waiting on a
    // letter would move the watch at most losses of the cell.
    void watch(uint32_t id, const Literal<Mask>& l, uint32_t letter);
    // The one letter a cell literal leaves out, or -1 when it leaves out
    // more or none.
    int64_t leftOut(const Mask& letters) const;
    // A letter of a cell literal to wait on: a live one, or when none is
    // left the one the cell lost latest, which comes back first.
    uint32_t letterToWatch(const LetterState<Mask>& state, const Literal<Mask>& l) const;
    // After the watched letter or text of literal w of nogood id went:
    // keeps the watch (true), or moves it elsewhere (false); r gets a
    // conflict or the propagation that follows.
    bool update(LetterState<Mask>& state, uint32_t id, Watch& watch, uint32_t var, Conflict& r);
    void compact();

    std::vector<Literal<Mask>> lits_;              // every nogood's literals, one after another
    std::vector<Clause> clauses_;                  // every nogood, by id
    // The watch list of a cell's letter; made the first time it is needed.
    std::vector<Watch>& letterList(uint32_t cell, uint32_t letter) {
        if (!cellWatch_[cell]) cellWatch_[cell].reset(new std::vector<Watch>[alphabet_]);
        watched_[cell].set(letter);
        return cellWatch_[cell][letter];
    }

    size_t alphabet_ = 0;                          // letter codes
    // Per cell, once watched: a watch list per letter.  The lists stay where
    // they are while others are made, so a visit may add to another list.
    std::vector<std::unique_ptr<std::vector<Watch>[]>> cellWatch_;
    // Per cell: the letters whose watch lists may be nonempty, so that a
    // loss of letters nothing waits on costs one test.
    std::vector<Mask> watched_;
    std::vector<std::vector<Watch>> slotWatch_;  // per slot: nogoods watching a literal on it
    // Per cell: nogoods watching a literal that leaves out one letter (the
    // watch's key), visited when the cell is down to one letter.
    std::vector<std::vector<Watch>> singleWatch_;
    size_t live_ = 0;                              // nogoods not deleted
    size_t liveLiterals_ = 0;                      // their literals
    size_t bound_ = 2000;                          // live nogoods allowed before a reduction
    size_t literalBound_ = BudgetLiterals;         // live literals allowed before a reduction
    double increment_ = 1.0;                       // what a bump adds now
};
