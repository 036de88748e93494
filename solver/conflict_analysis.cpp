// The resolution loop of conflict analysis, over the events of the current
// level from the latest back.
#include "solver/conflict_analysis.h"

#include <algorithm>

// The literal is false in the current state, so it enters the nogood along with marks on the
// events that made it false. An event is marked once however many facts lead to it, and open_
// grows only on a first mark at the current level, which lets analyze tell when a single event is
// left.
template <class Mask>
void ConflictAnalysis<Mask>::add(const Literal<Mask>& l) {
    const auto& events = s_->events();
    if (l.isSlot()) {
        const uint32_t slot = l.slot();
        for (const auto& f : slotFacts_)
            if (f.first == slot && f.second == l.text) return;
        const size_t h = l.text == GroupText ? s_->confineEvent() : s_->holdEvent(slot);
        if (h < root_) return;  // held at the root: holds for good
        slotFacts_.emplace_back(slot, l.text);
        if (!seen(h)) {
            see(h);
            if (events[h].level == level_) ++open_;
        }
        return;
    }
    const uint32_t cell = l.cell();
    // Letters the nogood already gives this cell had their events marked when they came in, so
    // only new ones are traced.
    const Mask fresh = l.letters.without(cellLetters_[cell]);
    if (fresh.empty()) return;
    Mask found;
    for (int64_t e = s_->lastNarrow(cell); e >= int64_t(root_); e = events[size_t(e)].prev) {
        const Mask taken = events[size_t(e)].removed & fresh;
        if (taken.empty()) continue;
        found |= taken;
        if (!seen(size_t(e))) {
            see(size_t(e));
            if (events[size_t(e)].level == level_) ++open_;
        }
    }
    // Letters the cell lost at the root are gone for good: not worth naming.
    if (found.empty()) return;
    // With A, B and C fresh, A and B taken above the root and C below it, only A and B go in.
    cellLetters_[cell] |= found;
    if (!inNogood_[cell]) {
        inNogood_[cell] = 1;
        cells_.push_back(cell);
    }
}

template <class Mask>
uint32_t ConflictAnalysis<Mask>::cellLevel(const LetterState<Mask>& state, uint32_t cell,
                                           const Mask& letters) const {
    const auto& events = state.events();
    uint32_t level = 0;
    for (int64_t e = state.lastNarrow(cell); e >= int64_t(state.rootEnd()); e = events[size_t(e)].prev)
        if (events[size_t(e)].removed.meets(letters)) level = std::max(level, events[size_t(e)].level);
    return level;
}

// Facts that became false at the root count as level 0, so a result of 0 means no decision is
// involved.
template <class Mask>
uint32_t ConflictAnalysis<Mask>::levelOf(const LetterState<Mask>& state,
                                         const std::vector<Literal<Mask>>& facts) const {
    uint32_t level = 0;
    for (const Literal<Mask>& l : facts) {
        if (l.isSlot()) {
            const size_t h = l.text == GroupText ? state.confineEvent() : state.holdEvent(l.slot());
            if (h >= state.rootEnd()) level = std::max(level, state.events()[h].level);
        } else {
            level = std::max(level, cellLevel(state, l.cell(), l.letters));
        }
    }
    return level;
}

template <class Mask>
typename ConflictAnalysis<Mask>::Result ConflictAnalysis<Mask>::analyze(
    const LetterState<Mask>& state, const std::vector<Literal<Mask>>& facts, std::vector<Literal<Mask>>& learned,
    std::vector<uint32_t>& nogoods) {
    s_ = &state;
    root_ = state.rootEnd();
    level_ = uint32_t(state.level());
    const auto& events = state.events();
    const LetterModel& m = state.model();
    // Marks are indexed from the root's end, and new entries get 0, which is never a current
    // stamp.
    if (seen_.size() < events.size() - root_) seen_.resize(events.size() - root_ + 1024, 0);
    // Raising the stamp clears all marks at once; when it wraps to 0, old marks could match again,
    // so they are wiped.
    if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        stamp_ = 1;
    }
    if (cellLetters_.size() < m.cellCount()) {
        cellLetters_.assign(m.cellCount(), Mask());
        inNogood_.assign(m.cellCount(), 0);
    }
    open_ = 0;
    cells_.clear();
    slotFacts_.clear();
    Explainer<Mask> explainer(state);

    for (const Literal<Mask>& l : facts) add(l);

    // Resolve the latest marked event of this level until one is left.
    size_t uip = events.size();
    // One backward pass is enough because an event's explanation rests on earlier events. The
    // precondition guarantees a marked event at this level, so uip is set before it is used as an
    // index.
    for (size_t e = events.size(); e-- > root_;) {
        if (!seen(e) || events[e].level != level_) continue;
        if (open_ == 1) {
            uip = e;
            break;
        }
        --open_;
        const Event<Mask>& ev = events[e];
        if (ev.kind == EventKind::Narrow) {
            // Only this event's letters go: a cell with A, B and C whose event removed A and B
            // keeps C, which other events account for.
            cellLetters_[ev.var] = cellLetters_[ev.var].without(ev.removed);
            // The list is appended to, neither cleared nor checked for repeats here.
            if (ev.why == Why::Clause) nogoods.push_back(ev.source);
        } else if (ev.kind == EventKind::Hold) {
            for (size_t i = 0; i < slotFacts_.size(); ++i)
                if (slotFacts_[i].first == ev.var && slotFacts_[i].second == ev.text) {
                    slotFacts_.erase(slotFacts_.begin() + long(i));
                    break;
                }
        } else if (ev.kind == EventKind::Remove) {
            nogoods.push_back(ev.source);
        }
        reason_.clear();
        explainer.explainEvent(e, reason_);
        for (const Literal<Mask>& l : reason_) add(l);
    }

    // The nogood: the implication point's fact first, then the rest with
    // the latest level second, so that both watches sit right.
    learned.clear();
    const Event<Mask>& u = events[uip];
    // Read before the loop below empties the cell's set. The set may include letters lost at
    // earlier levels; they don't affect the backjump, since this is the fact that will be made to
    // hold.
    if (u.kind == EventKind::Narrow) {
        learned.push_back({u.var, 0, cellLetters_[u.var]});
    } else {
        learned.push_back({SlotLiteral | u.var, u.text, Mask()});
    }
    // With no other fact the backjump stays 0, and the nogood holds from the root.
    size_t backjump = 0, second = 0;
    std::vector<uint32_t> levels;
    levels.push_back(level_);
    for (uint32_t cell : cells_) {
        // Reset even for cells whose letters were all resolved away, because the next analysis
        // expects both arrays blank.
        inNogood_[cell] = 0;
        const Mask letters = cellLetters_[cell];
        cellLetters_[cell] = Mask();
        if (letters.empty() || (u.kind == EventKind::Narrow && cell == u.var)) continue;
        const uint32_t level = cellLevel(state, cell, letters);
        learned.push_back({cell, 0, letters});
        levels.push_back(level);
        if (level > backjump) {
            backjump = level;
            second = learned.size() - 1;
        }
    }
    for (const auto& f : slotFacts_) {
        if (u.kind != EventKind::Narrow && f.first == u.var && f.second == u.text) continue;
        const size_t h = f.second == GroupText ? state.confineEvent() : state.holdEvent(f.first);
        // add dropped holds made at the root, so this event lies above it.
        const uint32_t level = events[h].level;
        learned.push_back({SlotLiteral | f.first, f.second, Mask()});
        levels.push_back(level);
        if (level > backjump) {
            backjump = level;
            second = learned.size() - 1;
        }
    }
    if (second > 1) std::swap(learned[1], learned[second]);
    // Levels 7, 3, 3, 5 sort to 3, 3, 5, 7 and leave three distinct ones: lbd 3, with a backjump
    // to 5 when 7 is the current level.
    std::sort(levels.begin(), levels.end());
    const uint32_t lbd = uint32_t(std::unique(levels.begin(), levels.end()) - levels.begin());
    return {backjump, lbd};
}

// The members are defined in this source file, so another mask type needs its own instantiation
// here to link.
template class ConflictAnalysis<Mask64>;
template class ConflictAnalysis<Mask256>;
