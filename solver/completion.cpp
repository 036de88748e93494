// The conflict-driven search loop: propagate, and on a dead end learn and
// backjump; otherwise decide the most constrained active slot.
#include "solver/completion.h"

#include <algorithm>

namespace {

// Conflicts between two looks at the size of the nogood store.
const uint64_t ReduceEvery = 2000;

}  // namespace

template <class Mask>
CompletionSearch<Mask>::CompletionSearch(LetterState<Mask>& state, SearchStats& stats, const SearchLimits& limits,
                                         const SearchConfig& config, RaceShared<Mask>* shared, uint32_t id)
    : state_(state), stats_(stats), limits_(limits), config_(config), shared_(shared), id_(id), matching_(state) {
    const size_t slots = state.model().slotCount();
    order_.resize(slots);
    active_.assign(slots, 0);
    weight_.assign(slots, 1.0);
    phase_.assign(slots, -1);
    if (config.seed != 0) {
        // splitmix64: the same seed gives the same order everywhere.
        uint64_t x = config.seed;
        jitter_.resize(slots);
        for (double& j : jitter_) {
            uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            z ^= z >> 31;
            j = 1.0 + 0.3 * double(z >> 11) * 0x1.0p-53;
        }
    }
    restartAt_ = config.restartUnit;
    reduceAt_ = ReduceEvery;
}

template <class Mask>
void CompletionSearch<Mask>::setActive(const std::vector<uint32_t>& slots) {
    order_.clear();
    for (uint32_t s : activeList_) active_[s] = 0;
    activeList_.clear();
    state_.changedSlots().clear();
    matching_.clear();
    floor_ = 0;
    pending_ = Conflict();
    addActive(slots);
}

template <class Mask>
void CompletionSearch<Mask>::addActive(const std::vector<uint32_t>& slots) {
    for (uint32_t s : slots) {
        if (!active_[s]) activeList_.push_back(s);
        active_[s] = 1;
        matching_.changed(s);
        if (!state_.decided(s)) order_.update(s, keyOf(s));
    }
}

template <class Mask>
void CompletionSearch<Mask>::refreshOrder() {
    std::vector<uint32_t>& changed = state_.changedSlots();
    for (uint32_t s : changed) {
        if (!active_[s]) continue;
        matching_.changed(s);
        if (state_.decided(s)) order_.remove(s);
        else order_.update(s, keyOf(s));
    }
    changed.clear();
}

template <class Mask>
void CompletionSearch<Mask>::bumpSlot(uint32_t slot) {
    weight_[slot] += weightStep_;
    weightStep_ *= config_.weightGrowth;
    if (weightStep_ > 1e100) {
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
Conflict CompletionSearch<Mask>::learn(const Conflict& conflict, bool& none) {
    facts_.clear();
    Explainer<Mask>(state_).explainConflict(conflict, facts_);
    if (conflict.kind == Conflict::EmptySlot) bumpSlot(conflict.a);
    return learnFacts(none);
}

template <class Mask>
Conflict CompletionSearch<Mask>::learnFacts(bool& none) {
    ++stats_.failures;
    ++conflicts_;
    none = false;
    const uint32_t level = analysis_.levelOf(state_, facts_);
    if (level == 0) {
        none = true;
        return {};
    }
    if (level < state_.level()) state_.backtrackTo(level);
    nogoodsSeen_.clear();
    const auto result = analysis_.analyze(state_, facts_, learned_, nogoodsSeen_);
    NogoodStore<Mask>& store = state_.nogoods();
    for (uint32_t id : nogoodsSeen_) store.bump(id);
    store.decay();
    if (learned_[0].isSlot() && learned_[0].text == GroupText) {
        // The confinement itself is the dead end's one cause: no text of
        // the group has a completion.
        groupRefuted_ = true;
        state_.backtrackTo(0);
        return {};
    }
    state_.backtrackTo(result.backjump);
    const uint32_t id = store.add(learned_, result.lbd, state_);
    if (shared_ != nullptr && shared_->exchange != nullptr && !store.restsOnGroup(id) &&
        learned_.size() <= NogoodExchange<Mask>::MaxFacts)
        shared_->exchange->publish(id_, learned_);
    ++stats_.nogoods;
    stats_.nogoodUses = store.propagations + store.conflicts;
    stats_.nogoodFacts += learned_.size();
    return store.assertFirst(state_, id);
}

template <class Mask>
Conflict CompletionSearch<Mask>::decideSlot(uint32_t slot) {
    const LetterModel& m = state_.model();
    const LengthClass& c = m.classes[m.classOf[slot]];
    const int64_t saved = config_.phases ? phase_[slot] : -1;
    const uint32_t text =
        saved >= 0 && state_.isLive(slot, uint32_t(saved)) ? uint32_t(saved) : state_.roomiestText(slot);
    // Its bitset still held texts whose entries are all taken.
    if (text == c.textCount()) return {Conflict::EmptySlot, slot, 0};
    phase_[slot] = int64_t(text);
    state_.newLevel();
    // The open cell with the fewest live letters: where the word is most
    // likely wrong, a dead end shows soonest.
    const Tie* cell = nullptr;
    size_t fewest = 0;
    for (const Tie* tie = m.tiesBegin(slot); tie != m.tiesEnd(slot); ++tie) {
        const size_t n = state_.letters(tie->other).count();
        if (n > 1 && (cell == nullptr || n < fewest)) {
            cell = tie;
            fewest = n;
        }
    }
    if (cell != nullptr) return state_.decideLetter(cell->other, c.letter(text, cell->feature));
    // Every cell settled and still more than one text: a slot that stays
    // on its start cell, whose letter leaves its word open.
    return state_.decide(slot, text);
}

template <class Mask>
Conflict CompletionSearch<Mask>::importShared() {
    imported_.clear();
    shared_->exchange->collect(id_, cursor_, imported_);
    NogoodStore<Mask>& store = state_.nogoods();
    for (std::vector<Literal<Mask>>& facts : imported_) {
        // Facts that may still hold go first, to be watched; one alone must hold.
        size_t open = 0;
        for (size_t i = 0; i < facts.size(); ++i)
            if (!store.isFalse(state_, facts[i])) std::swap(facts[open++], facts[i]);
        if (open == 0) return {};  // cannot happen: S satisfies every nogood at the root
        const uint32_t id = store.add(facts, uint32_t(facts.size()), state_);
        if (open == 1) {
            const Conflict c = store.assertFirst(state_, id);
            if (c) return c;
        }
    }
    return {};
}

namespace {

// Where the group stands among the assumptions.
size_t groupAt(const std::vector<Assumption>& assumptions) {
    for (size_t i = 0; i < assumptions.size(); ++i)
        if (assumptions[i].kind == Assumption::Group) return i;
    return 0;
}

}  // namespace

template <class Mask>
Completion CompletionSearch<Mask>::run(const std::vector<Assumption>& assumptions, uint64_t budget) {
    const uint64_t conflictsAtStart = conflicts_;
    for (;;) {
        if (shared_ != nullptr && shared_->stop.load(std::memory_order_relaxed)) return Completion::Stopped;
        if (budget != 0 && conflicts_ - conflictsAtStart >= budget) return Completion::Budget;
        Conflict c = pending_ ? pending_ : state_.propagate();
        pending_ = Conflict();
        if (c) {
            bool none = false;
            pending_ = learn(c, none);
            if (none) return Completion::None;
            if (groupRefuted_) {
                groupRefuted_ = false;
                refutedAt_ = groupAt(assumptions);
                return Completion::Refuted;
            }
            floor_ = std::min(floor_, state_.level());
            if (!pending_ && conflicts_ >= restartAt_) {
                restartAt_ = conflicts_ + config_.restartUnit * luby(restarts_++);
                state_.backtrackTo(floor_);
            }
            if (conflicts_ >= reduceAt_) {
                reduceAt_ = conflicts_ + ReduceEvery;
                state_.nogoods().reduceIfFull(state_);
            }
            continue;
        }
        // What holds at level 0 holds for the rest of the run.
        if (state_.level() == 0) {
            state_.settleRoot();
            if (shared_ != nullptr && shared_->exchange != nullptr) {
                pending_ = importShared();
                if (pending_) continue;
                state_.settleRoot();
            }
        }
        if (state_.level() < assumptions.size()) {
            // The next assumption, on a level of its own (empty when it holds already).
            const Assumption& a = assumptions[state_.level()];
            if (a.kind == Assumption::Group) {
                state_.newLevel();
                pending_ = state_.confine(a.var, a.group);
            } else if (a.kind == Assumption::Text) {
                if (!state_.isLive(a.var, a.what)) {
                    refutedAt_ = state_.level();
                    return Completion::Refuted;
                }
                state_.newLevel();
                if (!state_.decided(a.var)) pending_ = state_.decide(a.var, a.what);
            } else {
                const Mask live = state_.letters(a.var);
                if (!live.has(a.what)) {
                    refutedAt_ = state_.level();
                    return Completion::Refuted;
                }
                state_.newLevel();
                if (!live.isSingle()) pending_ = state_.decideLetter(a.var, a.what);
            }
            continue;
        }
        refreshOrder();
        facts_.clear();
        if (!matching_.check(active_, facts_)) {
            bool none = false;
            pending_ = learnFacts(none);
            if (none) return Completion::None;
            if (groupRefuted_) {
                groupRefuted_ = false;
                refutedAt_ = groupAt(assumptions);
                return Completion::Refuted;
            }
            continue;
        }
        if (order_.empty()) return Completion::Found;
        const uint64_t nodes = shared_ != nullptr ? shared_->nodes.fetch_add(1, std::memory_order_relaxed) : stats_.nodes;
        if (limits_.nodes != 0 && nodes >= limits_.nodes) {
            stats_.limitReached = true;
            return Completion::GaveUp;
        }
        ++stats_.nodes;
        if (id_ == 0 && limits_.onProgress != nullptr && stats_.nodes % ProgressInterval == 0) {
            SearchStats all = stats_;
            if (shared_ != nullptr) all.nodes = shared_->nodes.load(std::memory_order_relaxed);
            limits_.onProgress(all);
        }
        pending_ = decideSlot(order_.top());
    }
}

template class CompletionSearch<Mask64>;
template class CompletionSearch<Mask256>;
