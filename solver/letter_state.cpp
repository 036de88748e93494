// Propagation over the letter model.  Support of a letter at a slot's cell
// is found by AND-ing the slot's bitset with the texts that show the letter
// there, starting at the block where it was found last time; a slot with
// few live texts instead reads its texts' letters directly.
#include "solver/letter_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A slot with at most this many live texts per nonzero block of its bitset
// has its supports read text by text.
const uint64_t FewTexts = 8;

// Queued slots looked at for the one with the fewest live texts.
const size_t ReviseWindow = 32;

// Bitset words of all slots together below which every slot has its own
// bitset from the start (4 MiB).
const size_t OwnBitsetWords = size_t(1) << 19;

int popcount(uint64_t x) { return __builtin_popcountll(x); }
size_t lowestBit(uint64_t x) { return size_t(__builtin_ctzll(x)); }
// Marks a chain of events as empty. Cast to int64_t it is -1, which is below any event index and
// so ends a backward walk.
constexpr uint64_t None64 = ~uint64_t(0);

}  // namespace

// Domains are numbered slots first, then classes: index k is slot k's own bitset, index slots + c
// the texts of class c that still have entries. A slot without a bitset of its own reads its
// class's. Every slot is queued, so the first propagate revises them all against cells that still
// allow every letter.
template <class Mask>
LetterState<Mask>::LetterState(const LetterModel& model, bool explains)
    : m_(model), slotCount_(model.slotCount()), explains_(explains) {
    const size_t slots = slotCount_, classes = m_.classes.size(), cells = m_.cellCount();
    // Offsets of each class's texts in remaining_ and lastHold_: classes of 5 and 3 texts give 0,
    // 5, 8.
    remStart_.assign(classes + 1, 0);
    for (size_t c = 0; c < classes; ++c) remStart_[c + 1] = remStart_[c] + m_.classes[c].textCount();

    dom_.resize(slots + classes);
    storage_.resize(slots + classes);
    occWords_.assign(slots + classes, 0);
    size_.assign(slots + classes, 0);
    blocksLive_.assign(slots + classes, 0);
    touched_.assign(slots, 0);
    rootCopy_.resize(slots + classes);
    rootEpochOf_.assign(slots + classes, 0);
    consulted_.assign(slots, 0);
    exhaustStamp_.assign(classes, 0);
    mask_.resize(cells * Mask::Words);
    for (size_t cell = 0; cell < cells; ++cell) {
        const Mask all = Mask::firstN(m_.alphabet);
        std::memcpy(&mask_[cell * Mask::Words], all.w, sizeof all.w);
    }
    value_.assign(slots, 0);
    holdEvent_.assign(slots, 0);
    remaining_.resize(remStart_.back());
    lastNarrow_.assign(cells, None64);
    lastHold_.assign(remStart_.back(), None64);
    lastRemove_.assign(slots, None64);
    lastExhaust_.assign(classes, None64);
    residueOf_.assign(slots, nullptr);
    rootMask_.resize(cells);
    rootMaskEpoch_.assign(cells, 0);
    queued_.assign(slots, 0);
    open_ = slots;
    store_.init(cells, slots, m_.alphabet);

    // Each class's texts with entries left: all of them.
    for (size_t c = 0; c < classes; ++c) {
        const LengthClass& lc = m_.classes[c];
        const size_t d = slots + c, blocks = lc.blocks, occ = (blocks + 63) / 64;
        // One zeroed allocation holds the bits, the occupancy bits and the 32-bit stamps, two
        // stamps to a word: 100 blocks take 100 + 2 + 50 words. The pointers set below must follow
        // the same layout.
        storage_[d].reset(new uint64_t[blocks + occ + (blocks + 1) / 2]());
        dom_[d].bits = storage_[d].get();
        dom_[d].occ = dom_[d].bits + blocks;
        dom_[d].stamp = reinterpret_cast<uint32_t*>(dom_[d].occ + occ);
        occWords_[d] = occ;
        for (size_t t = 0; t < lc.textCount(); ++t) dom_[d].bits[t / 64] |= uint64_t(1) << (t % 64);
        for (size_t b = 0; b < blocks; ++b) dom_[d].occ[b / 64] |= uint64_t(1) << (b % 64);
        size_[d] = lc.textCount();
        blocksLive_[d] = blocks;
        // A text can be held by as many slots as it has entries in the vocabulary.
        for (size_t t = 0; t < lc.textCount(); ++t) remaining_[remStart_[c] + t] = lc.multiplicity(t);
    }

    // A slot whose feature some texts lack (a staying slot whose word must
    // repeat one byte) starts with a bitset of its own without them.
    for (uint32_t k = 0; k < slots; ++k) {
        const LengthClass& c = classOfSlot(k);
        for (const Tie* tie = m_.tiesBegin(k); tie != m_.tiesEnd(k); ++tie) {
            const uint64_t* any = &c.anyLetter[tie->feature * c.blocks];
            bool all = true;
            for (size_t t = 0; t < c.textCount() && all; t += 64) {
                // The last block may be partly used: with 70 texts its full pattern is the low 6
                // bits, 63. Comparing it with all ones would wrongly report texts that lack the
                // feature.
                const uint64_t full = c.textCount() - t >= 64 ? ~uint64_t(0) : (uint64_t(1) << (c.textCount() - t)) - 1;
                all = any[t / 64] == full;
            }
            if (all) continue;
            touch(k);
            uint64_t lost = 0;
            // narrow reports the texts lost but leaves size_ alone, so the sum is taken off once
            // the pass is over.
            forEachBlock(k, [&](size_t b) { lost += narrow(k, b, dom_[k].bits[b] & any[b]); });
            size_[k] -= lost;
        }
        // This flag is not on the trail, so every later propagate fails at once with the first
        // such slot, whatever level the search is at.
        if (size_[domainOf(k)] == 0 && !emptyAtStart_) {
            emptyAtStart_ = true;
            emptySlot_ = k;
        }
        if (touched_[k] && size_[k] == 1) singles_.push_back(k);
        queue_.push_back(k);
        queued_[k] = 1;
    }
    // Where every slot's bitset fits in a small budget, each slot gets its
    // own from the start: a slot that gets one only when touched copies its
    // class's anew in every branch that touches it.
    size_t words = 0;
    for (uint32_t k = 0; k < slots; ++k) words += classOfSlot(k).blocks;
    if (words <= OwnBitsetWords)
        for (uint32_t k = 0; k < slots; ++k) touch(k);
    // The starting state is the root: dropping the trail makes the changes above permanent.
    trailSize_ = 0;
    changed_.clear();
}

template <class Mask>
size_t LetterState<Mask>::bytes() const {
    // Counts capacity rather than size, since that is the memory actually held.
    auto of = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    size_t words = 0;
    for (size_t d = 0; d < storage_.size(); ++d) {
        const size_t blocks = blocksOf(d);
        if (storage_[d]) {
            // Must mirror the layout that touch allocates: 3 ties and 26 letters need 78 hints of
            // 32 bits, which is 39 words.
            const size_t residue = d < slotCount_ && blocks > 1 ? (m_.tieCount(uint32_t(d)) * m_.alphabet + 1) / 2 : 0;
            words += blocks + (blocks + 63) / 64 + (blocks + 1) / 2 + residue;
        }
        if (rootCopy_[d]) words += blocks;
    }
    return words * sizeof(uint64_t) + trailCap_ * sizeof(TrailEntry) + of(events_) + of(dom_) + of(storage_) +
           of(occWords_) + of(size_) + of(blocksLive_) + of(residueOf_) + of(touched_) + of(rootCopy_) +
           of(rootEpochOf_) + of(rootMask_) + of(rootMaskEpoch_) + of(consulted_) + of(exhaustStamp_) + of(mask_) +
           of(value_) + of(holdEvent_) + of(remaining_) + of(lastNarrow_) + of(lastHold_) + of(lastRemove_) +
           of(lastExhaust_) + of(levelTrail_) + of(levelEvents_) + of(queue_) + of(queued_) + of(singles_) +
           of(scratch_) + of(room_) + of(tally_) + of(changed_) + of(keep_) + of(remStart_);
}

template <class Mask>
void LetterState<Mask>::growTrail() {
    // Doubles from a floor of 1024 entries, which also covers the start and the time after
    // settleRoot has released the trail, when the capacity is 0.
    const size_t cap = std::max<size_t>(1024, 2 * trailCap_);
    std::unique_ptr<TrailEntry[]> more(new TrailEntry[cap]);
    std::copy(trail_.get(), trail_.get() + trailSize_, more.get());
    trail_ = std::move(more);
    trailCap_ = cap;
}

template <class Mask>
void LetterState<Mask>::setMask(uint32_t cell, const Mask& value) {
    // Writes only the words that differ, so a four-word mask that loses one letter changes one
    // word and not four.
    uint64_t* place = &mask_[size_t(cell) * Mask::Words];
    for (size_t i = 0; i < Mask::Words; ++i)
        if (place[i] != value.w[i]) set(place[i], value.w[i], MaskKey);
}

// The letters the cell had at the root, rebuilt by adding back what each later event removed. A
// cell now at {a} whose events since the root took {c} and then {b} gives {a, b, c}. The walk goes
// from newest to oldest and stops at the first event that belongs to the root.
template <class Mask>
Mask LetterState<Mask>::rootLetters(uint32_t cell) const {
    if (levelTrail_.empty()) return letters(cell);
    // Kept per root: explanations ask for it at every dead end.
    if (rootMaskEpoch_[cell] == rootEpoch_) return rootMask_[cell];
    Mask m = letters(cell);
    for (int64_t e = int64_t(lastNarrow_[cell]); e >= int64_t(rootEnd_); e = events_[size_t(e)].prev)
        m |= events_[size_t(e)].removed;
    rootMask_[cell] = m;
    rootMaskEpoch_[cell] = rootEpoch_;
    return m;
}

// A block's stamp equal to epoch_ means its old value is already on the trail for this level.
// Raising the epoch makes all stamps stale in one step, without visiting the blocks.
template <class Mask>
void LetterState<Mask>::newEpoch() {
    if (++epoch_ == 0) {  // wrapped: no stamp may match by accident
        for (size_t d = 0; d < dom_.size(); ++d)
            if (dom_[d].stamp != nullptr) {
                const size_t blocks = d < slotCount_ ? classOfSlot(uint32_t(d)).blocks
                                                     : m_.classes[d - slotCount_].blocks;
                std::fill(dom_[d].stamp, dom_[d].stamp + blocks, 0);
            }
        epoch_ = 1;
    }
}

template <class Mask>
void LetterState<Mask>::newLevel() {
    // The marks are taken before the level's first change. The new epoch is needed too: a block
    // saved at the level below would otherwise not be saved again, and backtracking to this mark
    // would leave it altered.
    levelTrail_.push_back(trailSize_);
    levelEvents_.push_back(events_.size());
    newEpoch();
}

// Returns to the state before level target + 1 was opened; a target at or above the current level
// changes nothing. Entries are undone newest first, so a word written several times ends with its
// oldest value. Slots whose choice data changed are reported through changed_.
template <class Mask>
void LetterState<Mask>::backtrackTo(size_t target) {
    if (target >= level()) return;
    const size_t mark = levelTrail_[target];
    const uint64_t* sizes = size_.data();
    const uint64_t* values = value_.data();
    const uint64_t* touches = touched_.data();
    const uint64_t* masks = mask_.data();
    while (trailSize_ > mark) {
        const TrailEntry& e = trail_[--trailSize_];
        // The kind of entry sits in the low bits of the address, which are free because the
        // targets are aligned 64-bit words.
        uint64_t* place = reinterpret_cast<uint64_t*>(e.place & ~KeyBits);
        *place = e.old;
        // The slot choice keeps an order over live counts, holds and open cells.
        switch (e.place & KeyBits) {
        case Plain:
            break;
        case SizeKey:
            // The distance from the start of size_ is the slot number. exhaust writes a class's
            // count without this key, so no class index gets into changed_ here.
            changed_.push_back(uint32_t(place - sizes));
            break;
        case ValueKey:
            changed_.push_back(uint32_t(place - values));
            break;
        case TouchKey:
            changed_.push_back(uint32_t(place - touches));
            break;
        case MaskKey: {
            // A cell that opens again: with one word to a mask, only when
            // the restored mask holds more than one letter.
            const uint64_t value = *place;
            if (Mask::Words > 1 || (value & (value - 1)) != 0) {
                const uint32_t cell = uint32_t(size_t(place - masks) / Mask::Words);
                for (const Tie* back = m_.cellBegin(cell); back != m_.cellEnd(cell); ++back)
                    changed_.push_back(back->other);
            }
            break;
        }
        }
    }
    // Safe to cut once the trail is undone, because the heads such as lastNarrow_ then point below
    // this size again. Events that were already watched and survive are not watched a second time.
    events_.resize(levelEvents_[target]);
    watchHead_ = std::min(watchHead_, events_.size());
    levelTrail_.resize(target);
    levelEvents_.resize(target);
    newEpoch();
    // The flags must go with the queue: a slot left marked as queued would be ignored by enqueue
    // from then on.
    for (uint32_t k : queue_) queued_[k] = 0;
    queue_.clear();
    singles_.clear();
}

// Keeps the domain's bitset as it was at the root. The buffer is reused from root to root, and
// rootEpochOf_ tells whether its contents belong to the present one.
template <class Mask>
void LetterState<Mask>::saveRoot(size_t d, const uint64_t* bits) {
    const size_t blocks = blocksOf(d);
    if (!rootCopy_[d]) rootCopy_[d].reset(new uint64_t[blocks]);
    std::memcpy(rootCopy_[d].get(), bits, blocks * sizeof(uint64_t));
    rootEpochOf_[d] = rootEpoch_;
}

// Makes the present state the new root, with nothing left to undo. Pre: no level is open, since an
// open level's mark would point into the emptied trail. Raising rootEpoch_ outdates the saved root
// bitsets and masks without clearing them.
template <class Mask>
void LetterState<Mask>::settleRoot() {
    ++rootEpoch_;
    trailSize_ = 0;
    // A trail that has grown past 2^20 entries is given back; growTrail starts a new one at need.
    if (trailCap_ > (size_t(1) << 20)) {
        trail_.reset();
        trailCap_ = 0;
    }
    // Events below this index happened at the root, which is where rootLetters stops its walk.
    rootEnd_ = events_.size();
}

// Gives a slot its own bitset, copied from its class's set of texts with entries left; required
// before anything is removed from that slot alone. The storage outlives backtracking, but touched_
// falls back to 0, so the next touch copies afresh. The copy already lacks exhausted texts, hence
// consulted_ takes the class's current stamp.
template <class Mask>
void LetterState<Mask>::touch(uint32_t slot) {
    if (touched_[slot]) return;
    const LengthClass& c = classOfSlot(slot);
    const size_t blocks = c.blocks, occ = (blocks + 63) / 64;
    if (!storage_[slot]) {
        const size_t ties = m_.tieCount(slot);
        // With a single block there is nothing to remember about where support was found, so no
        // hints are kept.
        const size_t residue = blocks > 1 ? (ties * m_.alphabet + 1) / 2 : 0;
        storage_[slot].reset(new uint64_t[blocks + occ + (blocks + 1) / 2 + residue]());
        dom_[slot].bits = storage_[slot].get();
        dom_[slot].occ = dom_[slot].bits + blocks;
        dom_[slot].stamp = reinterpret_cast<uint32_t*>(dom_[slot].occ + occ);
        // The stamps are padded to an even number, so 5 blocks put the hints after 6 stamps, at a
        // whole 64-bit word.
        if (residue != 0) residueOf_[slot] = dom_[slot].stamp + (blocks + 1) / 2 * 2;
        occWords_[slot] = occ;
    }
    const size_t from = slotCount_ + m_.classOf[slot];
    // Above the root, the slot had its class's texts at the root.
    if (levelTrail_.empty()) rootEpochOf_[slot] = 0;
    else if (explains_) saveRoot(slot, rootOf(from));
    // These copies need no trail entries: the bits count only while touched_ is set, and that
    // change is undone on backtracking.
    std::memcpy(dom_[slot].bits, dom_[from].bits, blocks * sizeof(uint64_t));
    std::memcpy(dom_[slot].occ, dom_[from].occ, occ * sizeof(uint64_t));
    std::fill(dom_[slot].stamp, dom_[slot].stamp + blocks, 0);
    set(size_[slot], size_[from], SizeKey);
    set(blocksLive_[slot], blocksLive_[from]);
    set(consulted_[slot], exhaustStamp_[m_.classOf[slot]]);
    set(touched_[slot], 1, TouchKey);
    changed_.push_back(slot);
}

// The flag keeps a slot in the queue at most once, however many of its cells change.
template <class Mask>
void LetterState<Mask>::enqueue(uint32_t slot) {
    if (!queued_[slot]) {
        queued_[slot] = 1;
        queue_.push_back(slot);
    }
}

// Replaces one block and returns how many texts it lost. Pre: value is a subset of the block,
// since the count is of differing bits: 1011 to 0010 loses 2. The live block count and occupancy
// are kept here, but the caller must pass the total to shrunk or correct size_ itself.
template <class Mask>
inline uint64_t LetterState<Mask>::narrow(size_t d, size_t b, Block value) {
    Domain& dom = dom_[d];
    Block& block = dom.bits[b];
    if (block == value) return 0;
    const uint64_t lost = uint64_t(popcount(block ^ value));
    keepRoot(d);
    // Only the first change of a block at a level is saved. Later ones at that level need no
    // entry, because undoing the first restores the value from before all of them.
    if (dom.stamp[b] != epoch_) {
        push(reinterpret_cast<uintptr_t>(&block), block);
        dom.stamp[b] = epoch_;
    }
    block = value;
    if (value == 0) {
        // An emptied block leaves the occupancy bits, so passes that follow them no longer visit
        // it.
        uint64_t& o = dom.occ[b / 64];
        set(o, o & ~(uint64_t(1) << (b % 64)));
        set(blocksLive_[d], blocksLive_[d] - 1);
    }
    return lost;
}

// Closes a round of narrow calls on a slot: lowers its count, queues it for revision, and notes it
// when a single text is left. With nothing lost it does nothing, which is what lets propagation
// come to rest. The count is written before an empty slot is reported, so backtracking restores it
// like any other.
template <class Mask>
Conflict LetterState<Mask>::shrunk(uint32_t slot, uint64_t lost) {
    if (lost == 0) return {};
    set(size_[slot], size_[slot] - lost, SizeKey);
    changed_.push_back(slot);
    if (size_[slot] == 0) return {Conflict::EmptySlot, slot, 0};
    enqueue(slot);
    if (size_[slot] == 1 && value_[slot] == 0) singles_.push_back(slot);
    return {};
}

// Brings a slot's own bitset up to date with texts exhausted since it last looked. A slot that
// reads its class's set needs none of this. A slot holding a text must be passed over, since it
// may itself have taken the last entry and would lose its own text.
template <class Mask>
Conflict LetterState<Mask>::consult(uint32_t slot) {
    const uint32_t cls = m_.classOf[slot];
    if (!touched_[slot] || value_[slot] != 0 || consulted_[slot] == exhaustStamp_[cls]) return {};
    set(consulted_[slot], exhaustStamp_[cls]);
    const uint64_t* left = dom_[slotCount_ + cls].bits;
    const uint64_t* bits = dom_[slot].bits;
    uint64_t lost = 0;
    forEachBlock(slot, [&](size_t b) { lost += narrow(slot, b, bits[b] & left[b]); });
    return shrunk(slot, lost);
}

// A slot that holds a text has just that one live. Otherwise both sets are asked, because the
// slot's own bitset may still contain exhausted texts until consult runs.
template <class Mask>
bool LetterState<Mask>::isLive(uint32_t slot, uint32_t t) const {
    if (value_[slot] != 0) return textOf(slot) == t;
    const uint64_t bit = uint64_t(1) << (t % 64);
    if (!(dom_[domainOf(slot)].bits[t / 64] & bit)) return false;
    return (dom_[slotCount_ + m_.classOf[slot]].bits[t / 64] & bit) != 0;
}

// The first text at or after t in the slot's bitset, or the text count when there is none.
// Starting from 70 it looks at block 1 from bit 6 on, then jumps by occupancy bits. It does not
// ask the class's set, so a slot that has not consulted may still yield an exhausted text.
template <class Mask>
uint32_t LetterState<Mask>::nextLive(uint32_t slot, uint32_t t) const {
    const LengthClass& c = classOfSlot(slot);
    if (t >= c.textCount()) return uint32_t(c.textCount());
    const size_t d = domainOf(slot);
    const uint64_t* bits = dom_[d].bits;
    const size_t b = t / 64;
    const uint64_t here = bits[b] & (~uint64_t(0) << (t % 64));
    if (here != 0) return uint32_t(b * 64 + lowestBit(here));
    // The next nonzero block after b, through the occupancy bits.
    const uint64_t* occ = dom_[d].occ;
    const size_t end = occWords_[d];
    // The search resumes at block b + 1, whose bit may lie in the next occupancy word: after block
    // 63 it starts at bit 0 of word 1.
    size_t i = (b + 1) / 64;
    if (i >= end) return uint32_t(c.textCount());
    uint64_t w = (b + 1) % 64 == 0 ? occ[i] : occ[i] & (~uint64_t(0) << ((b + 1) % 64));
    while (w == 0) {
        if (++i >= end) return uint32_t(c.textCount());
        w = occ[i];
    }
    const size_t nb = i * 64 + lowestBit(w);
    // The occupancy bit promises a nonzero block, without which lowestBit would be undefined.
    return uint32_t(nb * 64 + lowestBit(bits[nb]));
}

// The index returned becomes the new head of a chain, while the event's prev field holds the old
// head. Events about one cell, slot, text or class can so be walked backwards.
template <class Mask>
uint32_t LetterState<Mask>::pushEvent(const Event<Mask>& e) {
    events_.push_back(e);
    return uint32_t(events_.size() - 1);
}

// Makes the slot hold text t and takes one entry of it. value_ stores t + 1 so that 0 can mean no
// text. holdEvent_ gets the event count before the push, which is the index the event then
// receives.
template <class Mask>
Conflict LetterState<Mask>::commit(uint32_t slot, uint32_t t, Why why) {
    const uint32_t cls = m_.classOf[slot];
    const size_t at = remStart_[cls] + t;
    set(value_[slot], uint64_t(t) + 1, ValueKey);
    set(holdEvent_[slot], events_.size());
    Event<Mask> e{EventKind::Hold, why, uint32_t(level()), slot, t, 0, int64_t(lastHold_[at]), Mask()};
    set(lastHold_[at], pushEvent(e));
    set(open_, open_ - 1);
    changed_.push_back(slot);
    const uint64_t left = remaining_[at];
    // All entries are taken, as when a third slot wants a text that occurs twice. The writes above
    // stay in place and are left for backtracking to undo.
    if (left == 0) return {Conflict::TooFewEntries, cls, t};
    set(remaining_[at], left - 1);
    if (left == 1) exhaust(cls, t, why);
    return {};
}

// Slots are not queued here. The fresh stamp differs from what the touched slots of the class last
// saw, so each drops the text when revise next calls consult.
template <class Mask>
void LetterState<Mask>::exhaust(uint32_t cls, uint32_t t, Why why) {
    // Its last entry is taken: the class's set of texts loses it now, the
    // slots that read their own bitsets when they next look.
    const size_t d = slotCount_ + cls;
    const uint64_t block = dom_[d].bits[t / 64];
    set(size_[d], size_[d] - narrow(d, t / 64, block & ~(uint64_t(1) << (t % 64))));
    set(exhaustStamp_[cls], nextStamp_++);
    Event<Mask> x{EventKind::Exhaust, why, uint32_t(level()), cls, t, 0, int64_t(lastExhaust_[cls]), Mask()};
    set(lastExhaust_[cls], pushEvent(x));
}

// Takes count entries out of supply without a slot holding them: reserving 2 of 3 leaves 1 for the
// slots. Asking for more than are left is a conflict and changes nothing; a count of zero still
// sets reserving_.
template <class Mask>
Conflict LetterState<Mask>::reserve(uint32_t cls, uint32_t t, uint64_t count) {
    const size_t at = remStart_[cls] + t;
    const uint64_t left = remaining_[at];
    if (left < count) return {Conflict::TooFewEntries, cls, t};
    if (reserving_ == 0) set(reserving_, 1);
    if (count == 0) return {};
    set(remaining_[at], left - count);
    if (left == count) exhaust(cls, t, Why::Decision);
    return {};
}

// Opens a branch in which the slot holds t. Pre: t is in the slot's bitset. The losses that narrow
// returns are ignored because the count is set to 1 outright. The slot is queued so that revise
// passes the text's letters on to its cells.
template <class Mask>
Conflict LetterState<Mask>::decide(uint32_t slot, uint32_t t) {
    touch(slot);
    const size_t b = t / 64;
    const uint64_t bit = uint64_t(1) << (t % 64);
    forEachBlock(slot, [&](size_t i) { narrow(slot, i, i == b ? bit : 0); });
    if (size_[slot] != 1) set(size_[slot], 1, SizeKey);
    enqueue(slot);
    return commit(slot, t, Why::Decision);
}

// Takes away every other letter the cell still has. The letter must be among them, or the cell
// would be left with none. The -1 means that no covering slot is skipped.
template <class Mask>
Conflict LetterState<Mask>::decideLetter(uint32_t cell, uint32_t letter) {
    return takeLetters(cell, letters(cell).without(Mask::single(letter)), Why::Decision, 0, 0, -1);
}

// Removes one text as a decision; a text already gone gives neither an event nor a conflict. The
// event is recorded before the slot shrinks, so it is in place even when this empties the slot.
template <class Mask>
Conflict LetterState<Mask>::exclude(uint32_t slot, uint32_t t) {
    touch(slot);
    const uint64_t block = dom_[slot].bits[t / 64];
    const uint64_t bit = uint64_t(1) << (t % 64);
    if (!(block & bit)) return {};
    Event<Mask> e{EventKind::Remove, Why::Decision, uint32_t(level()), slot, t, 0, int64_t(lastRemove_[slot]), Mask()};
    set(lastRemove_[slot], pushEvent(e));
    return shrunk(slot, narrow(slot, t / 64, block & ~bit));
}

// Excluding a cell's last letter needs no check of its own: dropLetters then runs with nothing to
// stay, empties the first covering slot, and an empty-slot conflict naming the cell comes back.
template <class Mask>
Conflict LetterState<Mask>::excludeLetter(uint32_t cell, uint32_t letter) {
    if (!letters(cell).has(letter)) return {};
    return takeLetters(cell, Mask::single(letter), Why::Decision, 0, 0, -1);
}

// Keeps only the slot's texts that are in keep, a bitset over its class's texts. The set is copied
// to keep_, so the caller's array need not outlive the call; keep_ and confinedSlot_ hold the
// latest confinement. The event carries GroupText in place of a single text.
template <class Mask>
Conflict LetterState<Mask>::confine(uint32_t slot, const uint64_t* keep) {
    touch(slot);
    const size_t blocks = classOfSlot(slot).blocks;
    keep_.assign(keep, keep + blocks);
    confinedSlot_ = slot;
    Event<Mask> e{EventKind::Confine, Why::Decision, uint32_t(level()), slot, GroupText, 0, -1, Mask()};
    set(confineEvent_, pushEvent(e));
    const uint64_t* bits = dom_[slot].bits;
    uint64_t lost = 0;
    forEachBlock(slot, [&](size_t b) { lost += narrow(slot, b, bits[b] & keep[b]); });
    return shrunk(slot, lost);
}

// Removes the slot's texts that show a gone letter at the feature. Both ways of doing so agree
// because each live text shows a letter from gone or stay: texts without a letter there were
// dropped at the start, and earlier losses of the cell were applied when they happened. With 20
// letters gone and 2 staying, two rows are joined instead of twenty.
template <class Mask>
Conflict LetterState<Mask>::dropLetters(uint32_t slot, uint32_t feature, const Mask& gone, const Mask& stay) {
    touch(slot);
    const LengthClass& c = classOfSlot(slot);
    const size_t a = m_.alphabet;
    const uint64_t* d = dom_[slot].bits;
    uint64_t lost = 0;
    // Texts with a gone letter are those without a staying one: OR whichever
    // set of rows is shorter.
    const bool byStay = stay.count() < gone.count();
    const uint64_t* rows[Mask::Bits];
    const uint64_t* occs[Mask::Bits];
    size_t n = 0;
    (byStay ? stay : gone).forEach([&](size_t l) {
        const uint64_t* r = c.row(feature, l, a);
        // No text of the class shows the letter, so it adds nothing to either union.
        if (r == nullptr) return;
        if (!byStay) occs[n] = c.rowBlocks(feature, l, a);
        rows[n++] = r;
    });
    if (byStay) {
        // Every live block has to be visited here, because a block that no staying row reaches
        // loses all its texts.
        forEachBlock(slot, [&](size_t b) {
            uint64_t hit = 0;
            for (size_t i = 0; i < n; ++i) hit |= rows[i][b];
            lost += narrow(slot, b, d[b] & hit);
        });
    } else {
        // Only the blocks where a gone letter's row has texts can lose any.
        // The words are often in alphabetical order, so the rows of a word's
        // first letters cover a few runs of blocks.
        const uint64_t* occ = dom_[slot].occ;
        const size_t words = occWords_[slot];
        for (size_t i = 0; i < words; ++i) {
            uint64_t reach = 0;
            for (size_t j = 0; j < n; ++j) reach |= occs[j][i];
            for (uint64_t w = occ[i] & reach; w != 0; w &= w - 1) {
                const size_t b = i * 64 + lowestBit(w);
                uint64_t hit = 0;
                for (size_t j = 0; j < n; ++j) hit |= rows[j][b];
                lost += narrow(slot, b, d[b] & ~hit);
            }
        }
    }
    return shrunk(slot, lost);
}

// Removes letters from a cell and then the texts showing them from the covering slots. The event
// and the mask are written first, so a conflict met on the way finds its cause recorded. except
// names a slot to leave out, the one whose lack of support caused the removal: it has no such
// texts left.
template <class Mask>
Conflict LetterState<Mask>::takeLetters(uint32_t cell, const Mask& gone, Why why, uint32_t source,
                                        uint32_t text, int64_t except) {
    const Mask before = letters(cell);
    const Mask after = before.without(gone);
    // Only letters the cell still had are recorded as removed, which lets rootLetters rebuild the
    // earlier set by adding them back.
    Event<Mask> e{EventKind::Narrow, why, uint32_t(level()), cell, text, source, int64_t(lastNarrow_[cell]),
                  before & gone};
    set(lastNarrow_[cell], pushEvent(e));
    setMask(cell, after);
    // The slot order weighs a slot by its open cells.
    if (after.isSingle() && !before.isSingle())
        for (const Tie* back = m_.cellBegin(cell); back != m_.cellEnd(cell); ++back) changed_.push_back(back->other);
    for (const Tie* back = m_.cellBegin(cell); back != m_.cellEnd(cell); ++back) {
        if (int64_t(back->other) == except) continue;
        Conflict r = dropLetters(back->other, back->feature, gone, after);
        if (r) {
            // The slot was emptied by this cell's loss, so the cell is added to the conflict.
            if (r.kind == Conflict::EmptySlot) r.cell = cell;
            return r;
        }
    }
    return {};
}

// Applies a clause that limits a cell to keep: from {a, b, c} with keep {b, d}, a and c go and b
// stays. When nothing would be left the clause itself is the conflict, and the cell is not
// changed.
template <class Mask>
Conflict LetterState<Mask>::narrowCell(uint32_t cell, const Mask& keep, uint32_t clause) {
    const Mask before = letters(cell);
    const Mask after = before & keep;
    if (after == before) return {};
    if (after.empty()) return {Conflict::FalseClause, clause, 0};
    return takeLetters(cell, before.without(keep), Why::Clause, clause, 0, -1);
}

template <class Mask>
Conflict LetterState<Mask>::removeText(uint32_t slot, uint32_t t, uint32_t clause) {
    // A held text has already ruled out all others, so the clause either contradicts it or has
    // nothing to remove.
    if (value_[slot] != 0) {
        if (textOf(slot) == t) return {Conflict::FalseClause, clause, 0};
        return {};
    }
    touch(slot);
    const uint64_t block = dom_[slot].bits[t / 64];
    const uint64_t bit = uint64_t(1) << (t % 64);
    if (!(block & bit)) return {};
    Event<Mask> e{EventKind::Remove, Why::Clause, uint32_t(level()), slot, t, clause, int64_t(lastRemove_[slot]),
                  Mask()};
    set(lastRemove_[slot], pushEvent(e));
    return shrunk(slot, narrow(slot, t / 64, block & ~bit));
}

// Takes from each of the slot's cells the letters that no live text of the slot shows there.
// consult must run first, or exhausted texts would still lend support. takeLetters may queue the
// crossing slots in turn, and propagate revises them later.
template <class Mask>
Conflict LetterState<Mask>::revise(uint32_t slot) {
    const Conflict looked = consult(slot);
    if (looked) return looked;
    const LengthClass& c = classOfSlot(slot);
    const Tie* ties = m_.tiesBegin(slot);
    const size_t tieCount = m_.tieCount(slot);
    const size_t a = m_.alphabet;
    const size_t dom = domainOf(slot);
    const uint64_t* d = dom_[dom].bits;
    // A slot that reads its class's set can find it emptied by exhaust, a case that consult passes
    // over.
    if (size_[dom] == 0) return {Conflict::EmptySlot, slot, 0};
    // Reading every live text costs its letters; scanning bitsets costs a
    // pass over the blocks for each letter that has lost its support.
    const bool few = size_[dom] <= FewTexts * blocksLive_[dom];
    // With 10 live blocks, up to 80 live texts are read directly. One pass then collects the
    // letters for all ties together. No missing-letter code can turn up, since the constructor
    // removed texts that lack a tied feature.
    if (few) {
        scratch_.assign(tieCount, Mask());
        const size_t features = c.featureCount();
        forEachBlock(dom, [&](size_t b) {
            for (uint64_t w = d[b]; w != 0; w &= w - 1) {
                const LetterCode* letters = &c.letterOf[(b * 64 + lowestBit(w)) * features];
                for (size_t i = 0; i < tieCount; ++i) scratch_[i].set(letters[ties[i].feature]);
            }
        });
    }
    // Hints are kept across backtracking without harm: each is tested against the current bits
    // before it is believed, and a stale one costs just a new search.
    uint32_t* residue = dom == slot ? residueOf_[slot] : nullptr;
    for (size_t i = 0; i < tieCount; ++i) {
        const Tie& tie = ties[i];
        const Mask before = letters(tie.other);
        // A cell down to one letter keeps it: every live text shows it there.
        if (before.isSingle()) continue;
        Mask supported;
        if (few) {
            supported = scratch_[i] & before;
        } else {
            uint32_t* hint = residue != nullptr ? residue + i * a : nullptr;
            const uint64_t* occ = dom_[dom].occ;
            const size_t occEnd = occWords_[dom];
            before.forEach([&](size_t letter) {
                const uint64_t* rows = c.row(tie.feature, letter, a);
                // A letter without a row is shown by no text of the class, so it stays unsupported
                // and is removed.
                if (rows == nullptr) return;
                if (hint != nullptr && (d[hint[letter]] & rows[hint[letter]])) {
                    supported.set(letter);
                    return;
                }
                for (size_t o = 0; o < occEnd; ++o)
                    for (uint64_t w = occ[o]; w != 0; w &= w - 1) {
                        const size_t b = o * 64 + lowestBit(w);
                        if (d[b] & rows[b]) {
                            if (hint != nullptr) hint[letter] = uint32_t(b);
                            supported.set(letter);
                            return;
                        }
                    }
            });
        }
        if (supported == before) continue;
        if (supported.empty()) return {Conflict::EmptySlot, slot, 0, tie.other};
        // The event keeps the slot as its source and the tie's index in the text field. The slot
        // is also the one to skip, as it has no text with these letters.
        const Conflict r = takeLetters(tie.other, before.without(supported), Why::Support, slot, uint32_t(i), slot);
        if (r) return r;
    }
    return {};
}

// Counts the domain's texts that are also in a letter's row. Pre: rowOcc belongs to row, since a
// block missing from it is not counted.
template <class Mask>
uint64_t LetterState<Mask>::liveIn(size_t d, const uint64_t* row, const uint64_t* rowOcc) const {
    // Only the blocks where both have texts: a letter's row often covers a
    // few runs of blocks.
    const uint64_t* bits = dom_[d].bits;
    const uint64_t* occ = dom_[d].occ;
    const size_t words = occWords_[d];
    uint64_t n = 0;
    for (size_t i = 0; i < words; ++i)
        for (uint64_t w = occ[i] & rowOcc[i]; w != 0; w &= w - 1) {
            const size_t b = i * 64 + lowestBit(w);
            n += uint64_t(popcount(bits[b] & row[b]));
        }
    return n;
}

// Fills out, features by alphabet, with how many live texts show each letter. Only counts for
// cells with more than one letter are dependable: reading text by text also fills in the settled
// cells, while the passes over rows leave those at zero.
template <class Mask>
void LetterState<Mask>::letterCounts(uint32_t slot, uint32_t* out) const {
    const LengthClass& c = classOfSlot(slot);
    const Tie* ties = m_.tiesBegin(slot);
    const size_t tieCount = m_.tieCount(slot);
    const size_t a = m_.alphabet, features = c.featureCount();
    const size_t dom = domainOf(slot);
    const uint64_t* d = dom_[dom].bits;
    std::fill(out, out + features * a, 0u);
    // One look at each live text's letters, or a pass over the live blocks
    // for each live letter of each open cell: whichever is fewer.
    uint64_t rowPasses = 0;
    for (size_t i = 0; i < tieCount; ++i) {
        const size_t n = letters(ties[i].other).count();
        if (n > 1) rowPasses += n;
    }
    // For 50 texts, 6 ties, 40 open letters and 10 live blocks, 300 looks stand against 400, so
    // the texts are read.
    if (size_[dom] * tieCount <= rowPasses * blocksLive_[dom]) {
        forEachBlock(dom, [&](size_t b) {
            for (uint64_t w = d[b]; w != 0; w &= w - 1) {
                const LetterCode* l = &c.letterOf[(b * 64 + lowestBit(w)) * features];
                for (size_t i = 0; i < tieCount; ++i) {
                    const uint32_t f = ties[i].feature;
                    if (l[f] != NoLetter) ++out[f * a + l[f]];
                }
            }
        });
        return;
    }
    for (size_t i = 0; i < tieCount; ++i) {
        const Mask live = letters(ties[i].other);
        if (live.count() <= 1) continue;
        const uint32_t f = ties[i].feature;
        live.forEach([&](size_t l) {
            const uint64_t* row = c.row(f, l, a);
            if (row != nullptr) out[f * a + l] = uint32_t(liveIn(dom, row, c.rowBlocks(f, l, a)));
        });
    }
}

// Picks the live text that leaves the crossing slots the most choice. Its score adds, for each
// cell and each other slot there, the logarithm of that slot's live texts showing the letter, so
// scores compare products: counts 5 and 5 make 25 and beat 10 and 2, which make 20. Returns the
// text count when no text is available.
template <class Mask>
uint32_t LetterState<Mask>::roomiestText(uint32_t slot) {
    const LengthClass& c = classOfSlot(slot);
    const Tie* ties = m_.tiesBegin(slot);
    const size_t tieCount = m_.tieCount(slot);
    const size_t a = m_.alphabet;
    // Indexed by tie and letter, so the crossings are counted once and each candidate then needs
    // one addition per cell.
    room_.assign(tieCount * a, 0.0);
    for (size_t i = 0; i < tieCount; ++i) {
        const uint32_t cell = ties[i].other;
        for (const Tie* back = m_.cellBegin(cell); back != m_.cellEnd(cell); ++back) {
            if (back->other == slot) continue;
            const LengthClass& oc = classOfSlot(back->other);
            const size_t od = domainOf(back->other);
            const uint64_t* d = dom_[od].bits;
            const Mask live = letters(cell);
            // Counting costs a pass over the live blocks for each letter,
            // or one look at each live text: whichever is fewer.
            if (size_[od] <= live.count() * blocksLive_[od]) {
                tally_.assign(a, 0);
                const size_t features = oc.featureCount();
                forEachBlock(od, [&](size_t b) {
                    for (uint64_t w = d[b]; w != 0; w &= w - 1) {
                        const LetterCode l = oc.letterOf[(b * 64 + lowestBit(w)) * features + back->feature];
                        if (l != NoLetter) ++tally_[l];
                    }
                });
                live.forEach([&](size_t letter) {
                    const uint64_t n = tally_[letter];
                    // A letter that some crossing slot cannot show gets a huge penalty instead of
                    // the logarithm of zero, so texts using it rank behind those without one but
                    // can still be compared.
                    room_[i * a + letter] += n == 0 ? -1e9 : std::log(double(n));
                });
                continue;
            }
            live.forEach([&](size_t letter) {
                const uint64_t* row = oc.row(back->feature, letter, a);
                const uint64_t n = row != nullptr ? liveIn(od, row, oc.rowBlocks(back->feature, letter, a)) : 0;
                room_[i * a + letter] += n == 0 ? -1e9 : std::log(double(n));
            });
        }
    }
    const size_t dom = domainOf(slot);
    const uint64_t* d = dom_[dom].bits;
    const uint64_t* left = dom_[slotCount_ + m_.classOf[slot]].bits;
    const size_t features = c.featureCount();
    const size_t first = remStart_[m_.classOf[slot]];
    // Where the text's next free entry stands: of texts with equal room,
    // the one met first in vocabulary order, as the driver would take it.
    const auto place = [&](uint32_t t) {
        // Entries are used up in order: of 3 with 1 left, two are gone and the third is next. This
        // needs at least one entry left, which the mask with left in the loop below ensures.
        return c.entries[c.entryStart[t] + c.multiplicity(t) - remaining_[first + t]];
    };
    uint32_t best = uint32_t(c.textCount()), bestPlace = 0;
    double bestRoom = 0;
    forEachBlock(dom, [&](size_t b) {
        for (uint64_t w = d[b] & left[b]; w != 0; w &= w - 1) {
            const uint32_t t = uint32_t(b * 64 + lowestBit(w));
            const LetterCode* letters = &c.letterOf[size_t(t) * features];
            double room = 0;
            for (size_t i = 0; i < tieCount; ++i) room += room_[i * a + letters[ties[i].feature]];
            if (best == c.textCount() || room > bestRoom || (room == bestRoom && place(t) < bestPlace)) {
                best = t;
                bestRoom = room;
                bestPlace = place(t);
            }
        }
    });
    return best;
}

// Runs until nothing is pending or a conflict appears. Recorded events go first, so the clause
// store has seen every change before more is derived; then slots down to one text are committed;
// only then is a slot revised. Each step may create work of an earlier kind, so the loop starts
// from the top every time.
template <class Mask>
Conflict LetterState<Mask>::propagate() {
    Conflict r;
    if (emptyAtStart_) r = {Conflict::EmptySlot, emptySlot_, 0};
    size_t head = 0;
    while (!r) {
        if (watchHead_ < events_.size()) {
            const Event<Mask>& e = events_[watchHead_++];
            if (e.kind == EventKind::Narrow) r = store_.onNarrow(*this, e.var, e.removed);
            else if (e.kind == EventKind::Hold || e.kind == EventKind::Confine) r = store_.onHold(*this, e.var, e.text);
            continue;
        }
        if (!singles_.empty()) {
            const uint32_t k = singles_.back();
            singles_.pop_back();
            // The slot is checked again because it may have been given its text by a decision
            // since it was noted.
            if (value_[k] == 0 && touched_[k] && size_[k] == 1) r = commit(k, nextLive(k, 0), Why::Single);
            continue;
        }
        if (head == queue_.size()) break;
        // The slot with the fewest live texts among the next few goes
        // first: it is the cheapest to revise and the likeliest to show a
        // dead end, after which the rest need no revision.
        size_t best = head;
        const size_t window = std::min(queue_.size(), head + ReviseWindow);
        for (size_t i = head + 1; i < window; ++i)
            if (size_[domainOf(queue_[i])] < size_[domainOf(queue_[best])]) best = i;
        std::swap(queue_[head], queue_[best]);
        const uint32_t k = queue_[head++];
        // Cleared before revise, so that a change made during the revision can queue the slot
        // again.
        queued_[k] = 0;
        r = revise(k);
    }
    // After a conflict some slots are still waiting; their flags must be dropped along with the
    // queue, or enqueue would skip them later.
    for (size_t i = head; i < queue_.size(); ++i) queued_[queue_[i]] = 0;
    queue_.clear();
    singles_.clear();
    return r;
}

// The member templates are defined in this source file, so other sources link against these two
// instances; another mask type would need its own line here.
template class LetterState<Mask64>;
template class LetterState<Mask256>;
