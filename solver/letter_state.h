// The changing state of the fast search over the letter model: each slot's
// live texts (a bitset), each cell's live letters (a mask), which slots hold
// a text, how many entries of each text are still unused, and the learned
// nogoods.  One state lives for the whole run: the slots the driver has
// fixed and their consequences are its root level, and each question
// searches above it.
//
// Every change records the old value on one trail (set(), or narrow() for a
// bitset block, which records a block once between two marks), so
// backtrackTo() is one loop in reverse and the only thing that undoes.
// Every change that conflict analysis may have to explain is also an event:
// a cell losing letters, a slot holding a text, a text taken from a slot
// by a nogood, a text's last entry taken.  Events name their cause but not
// its details; the explanation is worked out only when a conflict asks
// (explanation.h), so propagation pays nothing for learning.
//
// propagate() makes the state arc consistent between slots and cells: every
// live letter of a cell is the feature of some live text of each slot tied
// to it, and every live text of a touched slot shows live letters at all its
// cells.  A slot none of whose cells has lost a letter is untouched: it owns
// no bitset and reads its class's set of texts with entries left.  Texts
// whose last entry is taken leave that class set at once, and a touched slot
// drops them the next time it is revised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "solver/letter_mask.h"
#include "solver/letter_model.h"
#include "solver/nogood_store.h"

// What made an event happen.
enum class Why : uint8_t {
    Root,      // the puzzle itself, before any search
    Support,   // a cell letter no live text of a slot shows there
    Clause,    // a nogood with every other fact false
    Decision,  // a choice of the search or the driver: a cell's letter, or a slot's text
    Single,    // a slot with one live text left
};

enum class EventKind : uint8_t {
    Narrow,   // a cell lost letters
    Hold,     // a slot holds a text
    Remove,   // a nogood took a text from a slot
    Exhaust,  // a text's last entry was taken
    Confine,  // a question confined a slot to a group of its texts
};

// The text of the slot literal that stands for a question's group: "the
// slot is not confined to the group".  A nogood naming it rests on the
// question and is dropped when the question ends.
constexpr uint32_t GroupText = 0xfffffffeu;
// The text of the slot literal that stands for a question's reservations
// (see LetterState::reserve): it holds exactly while they do.
constexpr uint32_t ReserveText = 0xfffffffdu;

template <class Mask>
struct Event {
    EventKind kind;   // what changed
    Why why;          // why it changed
    uint32_t level;   // the decision level it happened at
    uint32_t var;     // Narrow: the cell; Hold, Remove: the slot; Exhaust: the class
    uint32_t text;    // Hold, Remove, Exhaust: the text; Narrow by Support: the tie's index in its slot
    uint32_t source;  // Narrow by Support: the slot; by Clause: the nogood
    int64_t prev;     // the chain's previous event (same cell, slot, text or class), or -1
    Mask removed;     // Narrow: the letters taken from the cell
};

// A dead end found by propagation.
struct Conflict {
    enum Kind : uint8_t {
        None,
        EmptySlot,      // a slot has no live text left
        FalseClause,    // every fact of a nogood is false
        TooFewEntries,  // more slots hold a text than it has entries
    };
    Kind kind = None;
    uint32_t a = 0;  // EmptySlot: the slot; FalseClause: the nogood; TooFewEntries: the class
    uint32_t b = 0;  // TooFewEntries: the text
    uint32_t cell = NoCell;  // EmptySlot: the cell whose letters left the slot no text, when one did
    static constexpr uint32_t NoCell = 0xffffffffu;
    explicit operator bool() const { return kind != None; }
};

template <class Mask>
class LetterState {
public:
    // explains: whether conflict analysis will ask for explanations, which
    // need each bitset as the root had it; a search that backtracks
    // chronologically needs none.
    explicit LetterState(const LetterModel& model, bool explains = true);
    LetterState(const LetterState&) = delete;
    LetterState& operator=(const LetterState&) = delete;

    const LetterModel& model() const { return m_; }

    // Decision levels.  Level 0 is the root: what holds for the rest of the run.
    size_t level() const { return levelTrail_.size(); }
    void newLevel();
    // Restores everything changed above the level.  Pre: level <= level().
    void backtrackTo(size_t level);
    // Makes the root final: its changes need no undo.  Pre: level() == 0.
    void settleRoot();

    // The slot takes text t as a decision (at a new level for the search,
    // or at the root for the driver).  Pre: slot open, t live in it.
    // Propagation is left to propagate().
    Conflict decide(uint32_t slot, uint32_t t);
    // The cell shows the letter, as a decision.  Pre: the letter is live there.
    Conflict decideLetter(uint32_t cell, uint32_t letter);
    // The opposites of the two decisions, for a search that backtracks
    // chronologically: the slot does not hold t; the cell does not show the
    // letter.  Pre: the slot is open / the cell has another live letter.
    Conflict exclude(uint32_t slot, uint32_t t);
    Conflict excludeLetter(uint32_t cell, uint32_t letter);
    // Confines the slot to the texts of keep (a bitset over its class), as
    // a decision: a question's group.  Pre: no confinement holds.
    Conflict confine(uint32_t slot, const uint64_t* keep);
    // Keeps count entries of the class's text t from the slots searched, as
    // an assumption: slots outside the question need them.  Pre: at the
    // assumption's level.
    Conflict reserve(uint32_t cls, uint32_t t, uint64_t count);
    // Whether reservations hold.
    bool reserving() const { return reserving_ != 0; }
    // Whether a confinement holds, and which.
    bool confined() const { return confineEvent_ != ~uint64_t(0); }
    size_t confineEvent() const { return size_t(confineEvent_); }
    uint32_t confinedSlot() const { return confinedSlot_; }
    const uint64_t* confinedTexts() const { return keep_.data(); }
    // Runs every queued consequence to a fixpoint.
    Conflict propagate();

    // For the nogood store: the cell keeps only the letters in keep, because
    // of nogood `clause`.  Returns a conflict when that leaves it none.
    Conflict narrowCell(uint32_t cell, const Mask& keep, uint32_t clause);
    // For the nogood store: nogood `clause` takes text t from the open slot.
    Conflict removeText(uint32_t slot, uint32_t t, uint32_t clause);

    Mask letters(uint32_t cell) const { return Mask::load(&mask_[size_t(cell) * Mask::Words]); }
    // The cell's live letters at the root.  Pre: no change at level 0
    // since the root was last settled, unless at level 0.
    Mask rootLetters(uint32_t cell) const;
    bool decided(uint32_t slot) const { return value_[slot] != 0; }
    // Pre: decided(slot).
    uint32_t textOf(uint32_t slot) const { return uint32_t(value_[slot] - 1); }
    // Pre: decided(slot).  The event of its Hold.
    size_t holdEvent(uint32_t slot) const { return size_t(holdEvent_[slot]); }
    uint64_t liveCount(uint32_t slot) const { return size_[domainOf(slot)]; }
    bool touched(uint32_t slot) const { return touched_[slot] != 0; }
    // Whether text t is live in the slot and has an entry left.
    bool isLive(uint32_t slot, uint32_t t) const;
    // Whether the slot holds t or still has it in its bitset (whose texts
    // without an entry left go only when it next looks).
    bool mayHold(uint32_t slot, uint32_t t) const {
        if (value_[slot] != 0) return textOf(slot) == t;
        return (dom_[domainOf(slot)].bits[t / 64] >> (t % 64)) & 1;
    }
    // The first live text of the slot at or after t, or the class's text count.
    uint32_t nextLive(uint32_t slot, uint32_t t) const;
    // Entries of the class's text t not yet held by a slot.
    uint64_t entriesLeft(uint32_t cls, uint32_t t) const { return remaining_[remStart_[cls] + t]; }
    // The live text of an open slot that leaves its crossing slots the most
    // live texts, by the product of their counts; of equal ones, the text
    // whose next free entry comes first in the vocabulary.
    uint32_t roomiestText(uint32_t slot);
    // Per feature f of the slot's class and letter l, at out[f * alphabet +
    // l]: the slot's live texts that show l there.  Exact for the live
    // letters of the slot's open cells (more than one live letter); other
    // places may read zero.  Pre: the state at its fixpoint.
    void letterCounts(uint32_t slot, uint32_t* out) const;
    uint64_t openSlots() const { return open_; }

    // The slot's live texts as they stood at the root (its bitset or its
    // class's, over the class's blocks).
    const uint64_t* rootBits(uint32_t slot) const { return rootOf(domainOf(slot)); }
    // The class's texts with entries left at the root.
    const uint64_t* rootLeft(uint32_t cls) const { return rootOf(slotCount_ + cls); }

    // Events, oldest first, and where the root's end.
    const std::vector<Event<Mask>>& events() const { return events_; }
    size_t rootEnd() const { return rootEnd_; }
    // The latest event of each chain, or -1.
    int64_t lastNarrow(uint32_t cell) const { return int64_t(lastNarrow_[cell]); }
    int64_t lastHold(uint32_t cls, uint32_t t) const { return int64_t(lastHold_[remStart_[cls] + t]); }
    int64_t lastRemove(uint32_t slot) const { return int64_t(lastRemove_[slot]); }
    int64_t lastExhaust(uint32_t cls) const { return int64_t(lastExhaust_[cls]); }

    // The heap memory the state holds now, less its nogood store (whose
    // budget is shared by every store of the run), near enough to tell how
    // many states fit in memory.
    size_t bytes() const;

    NogoodStore<Mask>& nogoods() { return store_; }
    const NogoodStore<Mask>& nogoods() const { return store_; }

    // Slots whose live count, hold, touch or open cells may have changed
    // since the list was last emptied: the slot choice keeps its order from
    // them.
    std::vector<uint32_t>& changedSlots() { return changed_; }

private:
    using Block = uint64_t;

    // One bitset of texts: a slot's own, or a class's texts with entries left.
    struct Domain {
        Block* bits = nullptr;    // the live texts
        Block* occ = nullptr;     // one bit per block of bits: nonzero
        uint32_t* stamp = nullptr;  // per block: the epoch its old value was recorded in
    };

    // What backtracking must note when it restores an entry: the slot order
    // keeps a key over each slot's live count, hold and touch, and over its
    // cells' letters. Every place on the trail is a uint64_t, so the kind
    // fits in the three low bits of its address.
    enum Keyed : uintptr_t { Plain = 0, SizeKey = 1, ValueKey = 2, TouchKey = 3, MaskKey = 4 };
    static constexpr uintptr_t KeyBits = 7;

    // The trail is a plain buffer: a push is the hot path of propagation,
    // and a bitset block's entry needs no look on the way back (Plain).
    struct TrailEntry {
        uintptr_t place;  // where, with its Keyed kind in the low bits
        uint64_t old;     // the value to put back
    };
    void push(uintptr_t place, uint64_t old) {
        if (__builtin_expect(trailSize_ == trailCap_, 0)) growTrail();
        trail_[trailSize_++] = {place, old};
    }
    void growTrail();
    void set(uint64_t& place, uint64_t value, Keyed kind = Plain) {
        push(reinterpret_cast<uintptr_t>(&place) | kind, place);
        place = value;
    }
    void setMask(uint32_t cell, const Mask& value);
    // Starts a stretch in which a bitset block's old value is recorded only
    // at its first change: a block changes many times between two marks,
    // and only its value at the mark is needed to come back.
    void newEpoch();
    size_t domainOf(uint32_t slot) const { return touched_[slot] ? slot : slotCount_ + m_.classOf[slot]; }
    size_t blocksOf(size_t d) const {
        return d < slotCount_ ? m_.classes[m_.classOf[d]].blocks : m_.classes[d - slotCount_].blocks;
    }
    const uint64_t* rootOf(size_t d) const {
        return rootEpochOf_[d] == rootEpoch_ ? rootCopy_[d].get() : dom_[d].bits;
    }
    // Keeps domain d's bitset as the root has it before it changes above
    // the root for the first time since the root last grew.
    void keepRoot(size_t d) {
        if (!explains_) return;
        if (levelTrail_.empty()) rootEpochOf_[d] = 0;  // at the root, the bitset is the root's
        else if (rootEpochOf_[d] != rootEpoch_) saveRoot(d, dom_[d].bits);
    }
    void saveRoot(size_t d, const uint64_t* bits);
    const LengthClass& classOfSlot(uint32_t slot) const { return m_.classes[m_.classOf[slot]]; }
    // Gives the slot a bitset of its own, a copy of its class's.
    void touch(uint32_t slot);
    void enqueue(uint32_t slot);
    // Sets block b of domain d to a value no larger; returns the texts lost.
    uint64_t narrow(size_t d, size_t b, Block value);
    // Bookkeeping after the slot's bitset lost `lost` texts.
    Conflict shrunk(uint32_t slot, uint64_t lost);
    // Drops the texts whose last entry is gone since the slot last looked.
    Conflict consult(uint32_t slot);
    // Narrows the masks of the slot's cells to what its live texts support.
    Conflict revise(uint32_t slot);
    // Drops the slot's texts that show one of the gone letters at the
    // feature; stay holds the letters that remain.
    Conflict dropLetters(uint32_t slot, uint32_t feature, const Mask& gone, const Mask& stay);
    // Takes letters from a cell as event `why`, then from the texts of the
    // cell's other slots (all of them when except is -1).
    Conflict takeLetters(uint32_t cell, const Mask& gone, Why why, uint32_t source, uint32_t text,
                         int64_t except);
    // Records that the slot holds t, and counts the entry.
    Conflict commit(uint32_t slot, uint32_t t, Why why);
    // The class's text t has no entry left for the slots searched.
    void exhaust(uint32_t cls, uint32_t t, Why why);
    uint32_t pushEvent(const Event<Mask>& e);
    // The live texts of domain d that a row of its class (a bitset over
    // the same texts, nonzero in the blocks of rowOcc) holds.
    uint64_t liveIn(size_t d, const uint64_t* row, const uint64_t* rowOcc) const;
    // Calls f(b) for each nonzero block b of domain d, in order; f may narrow it.
    template <class F>
    void forEachBlock(size_t d, F f) const {
        const Domain& dom = dom_[d];
        const size_t words = occWords_[d];
        for (size_t i = 0; i < words; ++i)
            for (uint64_t w = dom.occ[i]; w != 0; w &= w - 1) f(i * 64 + size_t(__builtin_ctzll(w)));
    }

    const LetterModel& m_;     // the fixed facts
    size_t slotCount_;         // slots; domains slotCount_ + c are the classes'
    std::vector<size_t> remStart_;   // first text of each class in the per-text arrays

    std::vector<Domain> dom_;               // per domain: its bitset, when it has one
    std::vector<std::unique_ptr<uint64_t[]>> storage_;  // per domain: what dom_ points into
    std::vector<size_t> occWords_;          // per domain: words of its occupancy bits
    std::vector<uint64_t> size_;            // per domain: live text count
    std::vector<uint64_t> blocksLive_;      // per domain: nonzero blocks of its bitset
    std::vector<uint32_t*> residueOf_;      // per touched slot of a class past one block: its support hints
    std::vector<uint64_t> touched_;         // per slot: 1 when it has a bitset of its own
    std::vector<std::unique_ptr<uint64_t[]>> rootCopy_;  // per domain: its bitset at the root, once changed above it
    std::vector<uint64_t> rootEpochOf_;     // per domain: the root epoch rootCopy_ is of
    uint64_t rootEpoch_ = 1;                // grows whenever the root does
    mutable std::vector<Mask> rootMask_;    // per cell: its letters at the root, when worked out
    mutable std::vector<uint64_t> rootMaskEpoch_;  // per cell: the root epoch rootMask_ is of
    std::vector<uint64_t> consulted_;       // per slot: the class's exhaust stamp it last applied
    std::vector<uint64_t> exhaustStamp_;    // per class: stamp of its latest taken-out text
    uint64_t nextStamp_ = 1;                // the next exhaust stamp, never reused
    std::vector<uint64_t> mask_;            // live letters of each cell, Mask::Words words each
    std::vector<uint64_t> value_;           // per slot: 0 while open, else its text + 1
    std::vector<uint64_t> holdEvent_;       // per slot: the event of its Hold, while it holds
    std::vector<uint64_t> remaining_;       // per class and text: entries not held
    uint64_t open_ = 0;                     // slots holding no text

    std::vector<Event<Mask>> events_;       // every explained change, oldest first
    size_t rootEnd_ = 0;                    // events below this are final
    std::vector<uint64_t> lastNarrow_;      // per cell: its latest Narrow, or -1
    std::vector<uint64_t> lastHold_;        // per class and text: the latest Hold of it, or -1
    std::vector<uint64_t> lastRemove_;      // per slot: the latest Remove from it, or -1
    std::vector<uint64_t> lastExhaust_;     // per class: the latest Exhaust in it, or -1

    std::unique_ptr<TrailEntry[]> trail_;   // old values, oldest first
    size_t trailSize_ = 0;                  // entries in trail_
    size_t trailCap_ = 0;                   // room in trail_
    std::vector<size_t> levelTrail_;        // per level above the root: trail size at its start
    std::vector<size_t> levelEvents_;       // per level above the root: event count at its start
    uint32_t epoch_ = 1;                    // the current stretch between marks and backtracks
    std::vector<uint32_t> queue_;           // slots to revise
    std::vector<char> queued_;              // whether each slot is in queue_
    std::vector<uint32_t> singles_;         // slots left with one live text, to commit
    size_t watchHead_ = 0;                  // events before this have met the nogoods' watches
    std::vector<Mask> scratch_;             // per tie of one slot: letters seen
    std::vector<double> room_;              // per (tie, letter) of one slot: log of crossing texts left
    std::vector<uint64_t> tally_;           // per letter: live texts of one crossing slot showing it
    std::vector<uint32_t> changed_;         // slots whose order key may have changed
    uint64_t confineEvent_ = ~uint64_t(0);  // the event of the confinement that holds, or all ones
    uint64_t reserving_ = 0;                // 1 while a question's reservations hold
    uint32_t confinedSlot_ = 0;             // the slot it confines
    std::vector<uint64_t> keep_;            // the texts it allows
    NogoodStore<Mask> store_;               // the learned nogoods and their watches
    bool emptyAtStart_ = false;             // some slot had no text at all: nothing is consistent
    const bool explains_;                   // root copies of bitsets are kept for explanations
    uint32_t emptySlot_ = 0;                // that slot
};
