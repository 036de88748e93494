// Regions for the search that takes back its decisions one by one.  Once
// the open slots of a question fall into groups that share no open cell,
// a dead end in one group says nothing about the others, yet chronological
// backtracking would prove it again under every filling of the group
// decided before it (thrashing).  So the search finishes one region, the
// one that holds its most constrained slot, before it decides anything
// else.  If the rest then fails under that region's filling, the failure
// is most likely the rest's own: the search goes back to where the region
// was split off and searches the rest first.  When the rest has no filling
// there, that node fails at once, after one proof of the rest instead of
// one for each filling of the region; when it has one, the region is
// searched under it, as any other order would.
//
// Everything here is an order of decisions and a voluntary return to an
// earlier level, which a complete search may make at any time: the answer
// never depends on it.  A split node turns its regions around at most once,
// so the search still ends.  Regions are found by a walk from the slot
// about to be decided, over open cells, at most as often as the walks'
// length allows (a share of the nodes), so that grids that never split pay
// almost nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/letter_model.h"
#include "solver/letter_state.h"
#include "solver/search_stats.h"
#include "solver/slot_order.h"

class RegionFocus {
public:
    void resize(size_t slots);
    // Forgets every region: the state moved in a way the records cannot follow.
    void clear() { splits_.clear(); }

    // The slot to decide next: `preferred` (the search's own choice) when no
    // region is unfinished or it lies in the innermost unfinished one, else
    // that region's most constrained open slot.  A region found finished
    // here starts the rest's turn at `level`.  It may split off a new region
    // at this node first.  Pre: order holds the active open slots, not empty.
    template <class Mask>
    uint32_t pick(const LetterState<Mask>& state, const SlotOrder& order, const std::vector<char>& active,
                  uint32_t preferred, size_t level, SearchStats& stats);

    // Called before the search takes back the decision of `level` after a
    // dead end there.  When that dead end is the rest failing under a
    // finished region, returns the level of the split node to go back to
    // (the regions there are turned around); else returns npos.
    size_t turnAround(size_t level);
    // After the state went back to `level`: regions split off above it are
    // forgotten, and regions whose filling was undone are unfinished again.
    void backtracked(size_t level);
    // After turnAround's level was reached: the split node's region becomes
    // the open slots of its pool (its parent's region, or all the active
    // slots) outside it.
    template <class Mask>
    void refocus(const LetterState<Mask>& state, const std::vector<char>& active,
                 const std::vector<uint32_t>& activeList, SearchStats& stats);

    static constexpr size_t npos = ~size_t(0);

private:
    // A node whose open slots split, and the region searched first there.
    struct Split {
        size_t level;                 // the node's level
        size_t parent;                // the split whose region this one was cut from, or npos
        uint32_t serial;              // tags the region's slots in regionOf_
        std::vector<uint32_t> slots;  // the region: its slots open at the node
        bool finished = false;        // no slot of the region is open
        bool restTurn = false;        // the rest is being searched, from restLevel
        size_t restLevel = 0;         // the level at which the rest's turn began
        bool turned = false;          // the rest has gone first once: it never does again here
    };

    // Starts a new mark in seen_.
    void newStamp() {
        if (++stamp_ == 0) {
            std::fill(seen_.begin(), seen_.end(), 0);
            stamp_ = 1;
        }
    }
    // Whether the slot lies in split i's region.
    bool inRegion(uint32_t slot, size_t i) const;
    // Split i's most constrained open slot, or false when none is open.
    bool best(const SlotOrder& order, size_t i, uint32_t& slot) const;
    // The open slots reachable from `from` through open cells, into walk_;
    // stops once more than `limit` are found.
    template <class Mask>
    void reach(const LetterState<Mask>& state, const std::vector<char>& active, uint32_t from, size_t limit);

    std::vector<Split> splits_;       // the splits above the root, innermost last
    std::vector<uint32_t> regionOf_;  // per slot: serial of the innermost split whose region holds it
    std::vector<uint32_t> seen_;      // per slot: stamp of the last walk that reached it
    uint32_t stamp_ = 0;              // the current walk's stamp
    uint32_t nextSerial_ = 1;         // the next split's serial, never reused
    std::vector<uint32_t> walk_;      // scratch: the slots a walk reached
    uint64_t credit_ = 0;             // slot visits a walk may spend now
    uint64_t lastWalk_ = 0;           // slot visits the last walk spent
};
