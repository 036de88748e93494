// Distinct entries for the open slots of a question.  Each vocabulary entry
// fills at most one slot, so the open slots of a length need that many
// distinct entries among their live texts.  Counting entries text by text
// misses a shortage that several slots share (eleven slots that can only
// take ten words); a matching of slots to entries finds it.
//
// The matching is kept from one look to the next and repaired only where
// slots changed, so a look costs about what changed since the last.  When
// a slot cannot be matched, the slots that alternating paths reach from it
// (a Hall set) have fewer entries among all their live texts than there
// are of them.  The dead end is explained by what left each of them only
// those texts, and by the slots that hold the rest of those texts' entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/letter_state.h"
#include "solver/nogood_store.h"

template <class Mask>
class EntryMatching {
public:
    explicit EntryMatching(const LetterState<Mask>& state);

    // Forgets every match, for a new question.
    void clear();
    // The slot's live texts or its hold may have changed.
    void changed(uint32_t slot);
    // Matches every open slot whose active flag is set.  Pre: propagation is
    // at a fixpoint.  Returns false when some cannot be, with the facts of
    // the dead end, all false now, appended to facts unless it is null.
    bool check(const std::vector<char>& active, std::vector<Literal<Mask>>* facts);

private:
    size_t keyOf(uint32_t slot, uint32_t t) const { return keyStart_[m_.classOf[slot]] + t; }
    bool free(uint32_t slot, uint32_t t) const {
        return on_[keyOf(slot, t)].size() < s_.entriesLeft(m_.classOf[slot], t);
    }
    void take(uint32_t slot, uint32_t t);
    void release(uint32_t slot);
    void markDirty(uint32_t slot);
    enum { Matched, Short, GaveUp };
    // Finds an entry for the slot along an alternating path.  Short: there
    // is none, and the slots and texts reached are stamped.  GaveUp: the
    // path would reach too many slots to look for; the slot stays unmatched
    // until it changes again.
    int augment(uint32_t slot);

    const LetterState<Mask>& s_;   // the state whose slots are matched
    const LetterModel& m_;         // its model
    std::vector<size_t> keyStart_;  // first key of each class's texts
    std::vector<int64_t> match_;    // per slot: the text it is matched to, or -1
    std::vector<std::vector<uint32_t>> on_;  // per key: the slots matched to that text
    std::vector<uint32_t> onPos_;   // per matched slot: its place in its text's list
    std::vector<uint32_t> matched_;  // the slots matched since the last clear()
    std::vector<char> listed_;      // per slot: in matched_
    std::vector<uint32_t> dirty_;   // slots to look at in the next check
    std::vector<char> isDirty_;     // per slot: in dirty_
    std::vector<uint32_t> slotStamp_, textStamp_;  // per slot, per key: reached by the current search
    uint32_t stamp_ = 0;            // the current search's mark
    std::vector<int64_t> parentSlot_;  // per slot reached: the slot it was reached from
    std::vector<uint32_t> parentText_;  // per slot reached: the text it was reached through
    std::vector<uint32_t> queue_;   // scratch: slots to search from
    std::vector<uint64_t> inside_;  // scratch: the Hall set's texts, a bitset
};
