// The regions of a question's open slots, found and turned around as the
// search goes (region_focus.h).
#include "solver/region_focus.h"

#include "solver/letter_mask.h"

namespace {

// What a node adds to the visits a walk may spend: a walk of the whole
// question costs about as much as that many nodes' worth of slot visits,
// far below what their propagation costs.
constexpr uint64_t CreditPerNode = 64;
// Splits nested deeper than this are not recorded: the regions are for
// grids that fall apart into a few large pieces, not into one piece a level.
constexpr size_t MaxSplits = 64;

}  // namespace

void RegionFocus::resize(size_t slots) {
    splits_.clear();
    regionOf_.assign(slots, 0);
    seen_.assign(slots, 0);
    stamp_ = 0;
    credit_ = 0;
    lastWalk_ = 0;
}

bool RegionFocus::inRegion(uint32_t slot, size_t i) const {
    const uint32_t tag = regionOf_[slot];
    size_t j = splits_.size();
    while (j-- > 0)
        if (splits_[j].serial == tag) break;
    if (j == npos) return false;
    // A region cut from another lies inside it.
    while (j != npos && j > i) j = splits_[j].parent;
    return j == i;
}

bool RegionFocus::best(const SlotOrder& order, size_t i, uint32_t& slot) const {
    bool any = false;
    for (const uint32_t s : splits_[i].slots)
        if (order.contains(s) && (!any || order.before(s, slot))) {
            slot = s;
            any = true;
        }
    return any;
}

template <class Mask>
void RegionFocus::reach(const LetterState<Mask>& state, const std::vector<char>& active, uint32_t from,
                        size_t limit) {
    const LetterModel& m = state.model();
    newStamp();
    walk_.clear();
    walk_.push_back(from);
    seen_[from] = stamp_;
    for (size_t next = 0; next < walk_.size() && walk_.size() <= limit; ++next) {
        const uint32_t s = walk_[next];
        for (const Tie* t = m.tiesBegin(s); t != m.tiesEnd(s); ++t) {
            if (state.letters(t->other).isSingle()) continue;
            for (const Tie* b = m.cellBegin(t->other); b != m.cellEnd(t->other); ++b) {
                const uint32_t o = b->other;
                if (seen_[o] == stamp_ || !active[o] || state.decided(o)) continue;
                seen_[o] = stamp_;
                walk_.push_back(o);
            }
        }
    }
}

template <class Mask>
uint32_t RegionFocus::pick(const LetterState<Mask>& state, const SlotOrder& order, const std::vector<char>& active,
                           uint32_t preferred, size_t level, SearchStats& stats) {
    size_t inner = npos;
    uint32_t choice = preferred;
    for (size_t i = splits_.size(); i-- > 0;) {
        Split& s = splits_[i];
        if (s.finished) continue;
        if (inRegion(preferred, i) || best(order, i, choice)) {
            inner = i;
            break;
        }
        s.finished = true;
        if (!s.restTurn) {
            s.restTurn = true;
            s.restLevel = level;
        }
    }
    if (inner == npos) choice = preferred;
    credit_ += CreditPerNode;
    if (credit_ < lastWalk_ || splits_.size() >= MaxSplits || (!splits_.empty() && splits_.back().level == level))
        return choice;
    credit_ = 0;
    // The open slots among which the choice was made: the region's, or all.
    size_t pool = order.size();
    if (inner != npos) {
        pool = 0;
        for (const uint32_t s : splits_[inner].slots) pool += order.contains(s) ? 1 : 0;
    }
    reach(state, active, choice, pool);
    lastWalk_ = walk_.size();
    // A region of one slot, or a rest of one, is no work to speak of.
    if (walk_.size() >= pool || walk_.size() < 2 || pool - walk_.size() < 2) return choice;
    Split split;
    split.level = level;
    split.parent = inner;
    split.serial = nextSerial_++;
    split.slots = walk_;
    for (const uint32_t s : walk_) regionOf_[s] = split.serial;
    splits_.push_back(std::move(split));
    ++stats.regionSplits;
    return choice;
}

size_t RegionFocus::turnAround(size_t level) {
    for (size_t i = splits_.size(); i-- > 0;) {
        const Split& s = splits_[i];
        if (s.level >= level || !s.restTurn || s.restLevel != level) continue;
        return s.turned ? npos : s.level;
    }
    return npos;
}

void RegionFocus::backtracked(size_t level) {
    while (!splits_.empty() && splits_.back().level > level) splits_.pop_back();
    for (Split& s : splits_)
        if (s.finished && (!s.restTurn || s.restLevel > level)) {
            s.finished = false;
            s.restTurn = false;
        }
}

template <class Mask>
void RegionFocus::refocus(const LetterState<Mask>& state, const std::vector<char>& active,
                          const std::vector<uint32_t>& activeList, SearchStats& stats) {
    Split& s = splits_.back();
    newStamp();
    for (const uint32_t x : s.slots) seen_[x] = stamp_;
    const std::vector<uint32_t>& pool = s.parent != npos ? splits_[s.parent].slots : activeList;
    walk_.clear();
    for (const uint32_t x : pool)
        if (seen_[x] != stamp_ && active[x] && !state.decided(x)) walk_.push_back(x);
    s.turned = true;
    s.finished = false;
    s.restTurn = false;
    if (walk_.empty()) return;
    s.serial = nextSerial_++;
    s.slots = walk_;
    for (const uint32_t x : walk_) regionOf_[x] = s.serial;
    ++stats.regionTurns;
}

template uint32_t RegionFocus::pick(const LetterState<Mask64>&, const SlotOrder&, const std::vector<char>&, uint32_t,
                                    size_t, SearchStats&);
template uint32_t RegionFocus::pick(const LetterState<Mask256>&, const SlotOrder&, const std::vector<char>&, uint32_t,
                                    size_t, SearchStats&);
template void RegionFocus::refocus(const LetterState<Mask64>&, const std::vector<char>&, const std::vector<uint32_t>&,
                                   SearchStats&);
template void RegionFocus::refocus(const LetterState<Mask256>&, const std::vector<char>&,
                                   const std::vector<uint32_t>&, SearchStats&);
