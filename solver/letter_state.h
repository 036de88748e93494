// The changing state of the fast search over the letter model: each slot's
// live texts (a bitset), each cell's live letters (a mask), which slots are
// decided, and how many entries of each text are still unused.
//
// Every change records the old value on one trail (set(), or narrow() for a
// bitset block, which records a block once between two marks), so
// backtrack() is one loop in reverse and the only thing that undoes.
// propagate() makes the state arc consistent between slots and cells: every
// live letter of a cell is the feature of some live text of each slot tied
// to it, and every live text of a slot shows live letters at all its cells.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "solver/letter_model.h"

class LetterState {
public:
    explicit LetterState(const LetterModel& model);

    // A point to come back to with backtrack().
    size_t mark() {
        newEpoch();
        return trail_.size();
    }
    // Restores every value set since the mark.  Pre: the mark was taken
    // after the last settle() and no backtrack has gone below it.
    void backtrack(size_t mark);
    // Makes the present state the one nothing goes back beyond, dropping the
    // trail.  Pre: no mark taken before is used again.
    void settle() {
        trail_.clear();
        trail_.shrink_to_fit();
    }

    // Decides the slot: its only text is t.  False when that wipes something
    // out; the state must then be backtracked.  Propagation is left to
    // propagate().
    bool assign(uint32_t slot, uint32_t t);
    // Takes text t from the slot's live texts; false on a wipe-out.
    bool remove(uint32_t slot, uint32_t t);
    // Keeps only the slot's texts whose bit is set in keep (one bit per
    // text of its class); false on a wipe-out.
    bool restrict(uint32_t slot, const std::vector<uint64_t>& keep);
    // Runs the queued revisions to a fixpoint; false on a wipe-out.
    bool propagate();

    // Learns that the decisions (slot, text) must not all hold.  Pre: none
    // holds yet and there are at least two.  The store lasts until
    // clearNogoods(); backtracking keeps it.
    void addNogood(const std::vector<std::pair<uint32_t, uint32_t>>& decisions);
    void clearNogoods();

    uint64_t letters(uint32_t cell) const { return mask_[cell]; }
    // The live text of an open slot that leaves its crossing slots the most
    // live texts, by the product of their counts; ties go to the lower text.
    uint32_t roomiestText(uint32_t slot);

    bool decided(uint32_t slot) const { return value_[slot] != 0; }
    // Pre: decided(slot).
    uint32_t textOf(uint32_t slot) const { return uint32_t(value_[slot] - 1); }
    uint64_t liveCount(uint32_t slot) const { return size_[slot]; }
    // The first live text of the slot at or after t, or the class's text count.
    uint32_t nextLive(uint32_t slot, uint32_t t) const;
    uint64_t openSlots() const { return open_; }

    size_t slotCount() const { return value_.size(); }
    // How often each cell was where a wipe-out happened: weighs the slot choice.
    std::vector<uint64_t> cellWeight;
    const std::vector<Tie>& tiesOf(uint32_t slot) const { return m_.slotTies[slot]; }

private:
    void set(uint64_t& place, uint64_t value) {
        trail_.emplace_back(&place, place);
        place = value;
    }
    // Starts a stretch in which a bitset block's old value is recorded only
    // at its first change: a block changes many times between two marks,
    // and only its value at the mark is needed to come back.
    void newEpoch() {
        if (++epoch_ == 0) {  // wrapped: no stamp may match by accident
            std::fill(stamp_.begin(), stamp_.end(), 0);
            epoch_ = 1;
        }
    }
    void enqueue(uint32_t slot);
    // Narrows the masks of the slot's cells to what its live texts support.
    bool revise(uint32_t slot);
    // Drops the slot's texts that show one of the gone letters at the
    // feature; stay holds the letters that remain (the rest of the alphabet
    // never occurs among its live texts there).
    bool dropLetters(uint32_t slot, uint32_t feature, uint64_t gone, uint64_t stay);
    // Bookkeeping after the slot's bitset lost `lost` texts.
    bool shrunk(uint32_t slot, uint64_t lost);
    // Sets block b of the slot's bitset to a value no larger, keeping the
    // occupancy right; returns the texts lost.
    uint64_t narrow(uint32_t slot, size_t b, uint64_t value);
    // Calls f(b) for each nonzero block b of the slot's bitset, in order;
    // f may narrow the block it is given.
    template <class F>
    void forEachBlock(uint32_t slot, F f) const {
        const size_t start = occStart_[slot], end = occStart_[slot + 1];
        for (size_t i = start; i < end; ++i)
            for (uint64_t w = occ_[i]; w != 0; w &= w - 1) f((i - start) * 64 + size_t(__builtin_ctzll(w)));
    }
    // Records the decision of a slot whose one live text is t.
    bool commit(uint32_t slot, uint32_t t);

    const LetterModel& m_;                  // the fixed facts
    std::vector<size_t> domStart_;          // first block of each slot's bitset in dom_
    std::vector<size_t> tieStart_;          // first tie of each slot, numbered over all slots
    std::vector<size_t> remStart_;          // first text of each class in remaining_
    std::vector<std::vector<uint32_t>> classSlots_;  // slots of each class

    std::vector<uint64_t> dom_;        // live texts of every slot, as bitsets
    std::vector<uint64_t> size_;       // live text count of each slot
    std::vector<size_t> occStart_;     // first word of each slot's occupancy bitset in occ_
    std::vector<uint64_t> occ_;        // per slot, one bit per block of its bitset: nonzero
    std::vector<uint64_t> blocksLive_; // nonzero blocks of each slot's bitset
    std::vector<uint64_t> mask_;       // live letters of each cell
    std::vector<uint64_t> value_;      // 0 while a slot is open, else its text + 1
    std::vector<uint64_t> remaining_;  // unused entries of each text of each class
    uint64_t open_ = 0;                // slots not yet decided
    bool emptyAtStart_ = false;        // some slot had no text at all: nothing is consistent

    std::vector<std::pair<uint64_t*, uint64_t>> trail_;  // (place, old value), oldest first
    std::vector<uint32_t> stamp_;      // per block of dom_: the epoch its old value was recorded in
    uint32_t epoch_ = 1;               // the current stretch between marks and backtracks
    std::vector<uint32_t> residue_;    // per (tie, letter): block where support was last found
    std::vector<uint32_t> queue_;      // slots to revise
    std::vector<char> queued_;         // whether each slot is in queue_
    std::vector<uint32_t> singles_;    // slots left with one live text, to commit
    std::vector<uint64_t> scratch_;    // per tie of one slot: letters seen
    std::vector<double> room_;         // per (tie, letter) of one slot: log of crossing texts left
    // Learned sets of decisions that cannot all hold; the first two of each
    // are watched: while neither holds the set needs no look.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> nogoods_;
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> watches_;  // per slot: (text, nogood)
    // Keeps the nogoods watching (slot, t) right now that slot holds t.
    bool wake(uint32_t slot, uint32_t t);
};
