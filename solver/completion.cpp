// The conflict-driven search loop: propagate, and on a dead end learn and
// backjump; otherwise decide the most constrained active slot.
#include "solver/completion.h"

#include <algorithm>

namespace {

// Conflicts per unit of the Luby restart schedule.
const uint64_t RestartUnit = 128;
// Conflicts between two looks at the size of the nogood store.
const uint64_t ReduceEvery = 2000;
// How much faster each bump grows than the last: old bumps fade.
const double WeightGrowth = 1.0 / 0.95;

}  // namespace

template <class Mask>
CompletionSearch<Mask>::CompletionSearch(LetterState<Mask>& state, SearchStats& stats, const SearchLimits& limits)
    : state_(state), stats_(stats), limits_(limits) {
    const size_t slots = state.model().slotCount();
    order_.resize(slots);
    active_.assign(slots, 0);
    weight_.assign(slots, 1.0);
    phase_.assign(slots, -1);
    restartAt_ = RestartUnit;
    reduceAt_ = ReduceEvery;
}

template <class Mask>
void CompletionSearch<Mask>::setActive(const std::vector<uint32_t>& slots) {
    order_.clear();
    for (uint32_t s : activeList_) active_[s] = 0;
    activeList_.clear();
    state_.changedSlots().clear();
    addActive(slots);
}

template <class Mask>
void CompletionSearch<Mask>::addActive(const std::vector<uint32_t>& slots) {
    for (uint32_t s : slots) {
        if (!active_[s]) activeList_.push_back(s);
        active_[s] = 1;
        if (!state_.decided(s)) order_.update(s, keyOf(s));
    }
}

template <class Mask>
void CompletionSearch<Mask>::refreshOrder() {
    std::vector<uint32_t>& changed = state_.changedSlots();
    for (uint32_t s : changed) {
        if (!active_[s]) continue;
        if (state_.decided(s)) order_.remove(s);
        else order_.update(s, keyOf(s));
    }
    changed.clear();
}

template <class Mask>
void CompletionSearch<Mask>::bumpSlot(uint32_t slot) {
    weight_[slot] += weightStep_;
    if (weight_[slot] > 1e100) {
        for (double& w : weight_) w *= 1e-100;
        weightStep_ *= 1e-100;
        for (size_t s = 0; s < weight_.size(); ++s)
            if (order_.contains(uint32_t(s))) order_.update(uint32_t(s), keyOf(uint32_t(s)));
    }
    if (order_.contains(slot)) order_.update(slot, keyOf(slot));
}

template <class Mask>
uint64_t CompletionSearch<Mask>::luby(uint64_t i) const {
    // The i-th term (from 0) of 1 1 2 1 1 2 4 1 1 2 1 1 2 4 8 ...
    uint64_t size = 1, seq = 0;
    while (size < i + 1) {
        ++seq;
        size = 2 * size + 1;
    }
    while (size - 1 != i) {
        size = (size - 1) / 2;
        --seq;
        i %= size;
    }
    return uint64_t(1) << seq;
}

template <class Mask>
Conflict CompletionSearch<Mask>::learn(const Conflict& conflict, size_t& leftAt, bool& none) {
    ++stats_.failures;
    ++conflicts_;
    none = false;
    facts_.clear();
    Explainer<Mask>(state_).explainConflict(conflict, facts_);
    if (conflict.kind == Conflict::EmptySlot) bumpSlot(conflict.a);
    const uint32_t level = analysis_.levelOf(state_, facts_);
    if (level == 0) {
        none = true;
        return {};
    }
    if (level < state_.level()) state_.backtrackTo(level);
    slotsSeen_.clear();
    nogoodsSeen_.clear();
    const auto result = analysis_.analyze(state_, facts_, learned_, slotsSeen_, nogoodsSeen_);
    for (uint32_t s : slotsSeen_) bumpSlot(s);
    NogoodStore<Mask>& store = state_.nogoods();
    for (uint32_t id : nogoodsSeen_) store.bump(id);
    weightStep_ *= WeightGrowth;
    store.decay();
    state_.backtrackTo(result.backjump);
    leftAt = result.backjump;
    const uint32_t id = store.add(learned_, result.lbd, state_);
    ++stats_.nogoods;
    stats_.nogoodFacts += learned_.size();
    return store.assertFirst(state_, id);
}

template <class Mask>
Completion CompletionSearch<Mask>::run(size_t floor) {
    Conflict pending;
    for (;;) {
        Conflict c = pending ? pending : state_.propagate();
        pending = Conflict();
        if (c) {
            size_t leftAt = state_.level();
            bool none = false;
            pending = learn(c, leftAt, none);
            if (none) return Completion::None;
            // Below the floor is the root: a dead end there leaves nothing to try.
            if (leftAt < floor) return pending ? Completion::None : Completion::Left;
            if (!pending && conflicts_ >= restartAt_) {
                restartAt_ = conflicts_ + RestartUnit * luby(restarts_++);
                state_.backtrackTo(floor);
            }
            if (conflicts_ >= reduceAt_) {
                reduceAt_ = conflicts_ + ReduceEvery;
                state_.nogoods().reduceIfFull(state_);
            }
            continue;
        }
        // What holds at level 0 holds for the rest of the run.
        if (state_.level() == 0) state_.settleRoot();
        refreshOrder();
        if (order_.empty()) return Completion::Found;
        if (limits_.nodes != 0 && stats_.nodes >= limits_.nodes) {
            stats_.limitReached = true;
            return Completion::GaveUp;
        }
        ++stats_.nodes;
        reportProgress(stats_, limits_);
        const uint32_t slot = order_.top();
        const int64_t saved = phase_[slot];
        const uint32_t text = saved >= 0 && state_.isLive(slot, uint32_t(saved)) ? uint32_t(saved)
                                                                                 : state_.roomiestText(slot);
        if (text == state_.model().classes[state_.model().classOf[slot]].textCount()) {
            // Its bitset still held texts whose entries are all taken.
            pending = {Conflict::EmptySlot, slot, 0};
            continue;
        }
        phase_[slot] = int64_t(text);
        state_.newLevel();
        pending = state_.decide(slot, text);
    }
}

template class CompletionSearch<Mask64>;
template class CompletionSearch<Mask256>;
