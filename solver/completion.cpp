// The search loop: propagate; on a dead end learn and backjump, or take
// the latest decision back; otherwise decide the most constrained active
// slot.
#include "solver/completion.h"

#include <algorithm>
#include <stdexcept>

#include "solver/division.h"

namespace {

// Dead ends between two looks at the size of the nogood store.
const uint64_t ReduceEvery = 2000;
// A question's first turn of choosing slots by the order, in dead ends.
// Then a turn of choosing the tightest cell, a quarter as long, and so on,
// each pair of turns twice as long as the one before.
const uint64_t FindingTurn = 4000;

// Where the group stands among the assumptions.
size_t groupAt(const std::vector<Assumption>& assumptions) {
    for (size_t i = 0; i < assumptions.size(); ++i)
        if (assumptions[i].kind == Assumption::Group) return i;
    return 0;
}

}  // namespace

template <class Mask>
CompletionSearch<Mask>::CompletionSearch(LetterState<Mask>& state, SearchStats& stats, const SearchLimits& limits,
                                         const SearchConfig& config, RaceShared<Mask>* shared, uint32_t id)
    : state_(state), stats_(stats), limits_(limits), config_(config), shared_(shared), id_(id), matching_(state),
      regionsAllowed_(config.regions && !config.learning && !entriesScarce(state.model())) {
    const size_t slots = state.model().slotCount();
    order_.resize(slots);
    active_.assign(slots, 0);
    refreshed_.assign(slots, 0);
    countsKnown_.assign(slots, 0);
    const size_t cells = state.model().cellCount();
    cellTop_.assign(cells, 0);
    cellTopLetter_.assign(cells, 0);
    cellTopKnown_.assign(cells, 0);
    if (shared != nullptr && shared->weights && !config.learning && config.shareWeights) {
        cellWeight_ = shared->weights.get();
    } else {
        ownWeight_.reset(new std::atomic<double>[cells]);
        for (size_t i = 0; i < cells; ++i) ownWeight_[i].store(1.0, std::memory_order_relaxed);
        cellWeight_ = ownWeight_.get();
    }
    phase_.assign(slots, -1);
    regions_.resize(slots);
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
    lastConflict_ = -1;
    steps_.clear();
    refuted_.clear();
    addActive(slots);
}

template <class Mask>
void CompletionSearch<Mask>::addActive(const std::vector<uint32_t>& slots) {
    // Slots that join a question join its regions: they are found again.
    regions_.clear();
    for (uint32_t s : slots) {
        // Of equally constrained slots, the first in question: the driver
        // lists a question's slots outward from the slot it decides.
        if (!active_[s]) {
            order_.setRank(s, uint32_t(activeList_.size()));
            activeList_.push_back(s);
        }
        active_[s] = 1;
        matching_.changed(s);
        if (!state_.decided(s)) order_.update(s, keyOf(s));
    }
}

template <class Mask>
double CompletionSearch<Mask>::keyOf(uint32_t slot) const {
    const LetterModel& m = state_.model();
    double weight = 1;
    for (const Tie* t = m.tiesBegin(slot); t != m.tiesEnd(slot); ++t)
        if (!state_.letters(t->other).isSingle()) weight += cellWeight_[t->other].load(std::memory_order_relaxed);
    return double(state_.liveCount(slot)) / weight * (jitter_.empty() ? 1.0 : jitter_[slot]);
}

template <class Mask>
void CompletionSearch<Mask>::refreshOrder() {
    std::vector<uint32_t>& changed = state_.changedSlots();
    // A slot is listed once for each change: its key is worked out once.
    if (++refreshStamp_ == 0) {
        std::fill(refreshed_.begin(), refreshed_.end(), 0);
        refreshStamp_ = 1;
    }
    const LetterModel& m = state_.model();
    for (uint32_t s : changed) {
        // A cell's room is worked out from the counts of every slot through
        // it, so only a slot whose counts were known can have cells to clear.
        if (countsKnown_[s]) {
            countsKnown_[s] = 0;
            for (const Tie* t = m.tiesBegin(s); t != m.tiesEnd(s); ++t) cellTopKnown_[t->other] = 0;
        }
        if (!active_[s] || refreshed_[s] == refreshStamp_) continue;
        refreshed_[s] = refreshStamp_;
        matching_.changed(s);
        if (state_.decided(s)) order_.remove(s);
        else order_.update(s, keyOf(s));
    }
    changed.clear();
}

template <class Mask>
void CompletionSearch<Mask>::bumpConflict(const Conflict& conflict) {
    if (conflict.kind != Conflict::EmptySlot || conflict.cell == Conflict::NoCell) return;
    const LetterModel& m = state_.model();
    // Shared, a bump may be lost to another search's at the same moment:
    // the weights only order the slots.
    std::atomic<double>& w = cellWeight_[conflict.cell];
    w.store(w.load(std::memory_order_relaxed) + weightStep_, std::memory_order_relaxed);
    weightStep_ *= config_.weightGrowth;
    if (weightStep_ > 1e100) {
        // Only a search with weights of its own ages them (weightGrowth above 1).
        for (size_t i = 0; i < m.cellCount(); ++i) ownWeight_[i].store(ownWeight_[i].load() * 1e-100);
        weightStep_ *= 1e-100;
        for (const uint32_t s : activeList_)
            if (order_.contains(s)) order_.update(s, keyOf(s));
        return;
    }
    for (const Tie* t = m.cellBegin(conflict.cell); t != m.cellEnd(conflict.cell); ++t)
        if (order_.contains(t->other)) order_.update(t->other, keyOf(t->other));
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
    bumpConflict(conflict);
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
    if (cell != nullptr) {
        const uint32_t letter = c.letter(text, cell->feature);
        openLevel({Step::Letter, cell->other, letter, slot});
        return state_.decideLetter(cell->other, letter);
    }
    // Every cell settled and still more than one text: a slot that stays
    // on its start cell, whose letter leaves its word open.
    openLevel({Step::Text, slot, text, slot});
    return state_.decide(slot, text);
}

template <class Mask>
uint32_t CompletionSearch<Mask>::nextSlot() {
    uint32_t preferred = order_.top();
    if (lastConflict_ >= 0) {
        if (order_.contains(uint32_t(lastConflict_))) preferred = uint32_t(lastConflict_);
        else lastConflict_ = -1;
    }
    if (!regionsOn()) return preferred;
    return regions_.pick(state_, order_, active_, preferred, state_.level(), stats_);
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

template <class Mask>
void CompletionSearch<Mask>::openLevel(const Step& step) {
    state_.newLevel();
    steps_.resize(state_.level() - 1);
    steps_.push_back(step);
}

template <class Mask>
bool CompletionSearch<Mask>::onDeadEnd(const Conflict& conflict, const std::vector<Assumption>& assumptions,
                                       Completion& answer) {
    if (config_.learning) {
        bool none = false;
        // A dead end of the matching comes with its facts.
        pending_ = conflict ? learn(conflict, none) : learnFacts(none);
        if (none) {
            answer = Completion::None;
            return true;
        }
        if (groupRefuted_) {
            groupRefuted_ = false;
            refutedAt_ = groupAt(assumptions);
            answer = Completion::Refuted;
            return true;
        }
    } else {
        ++stats_.failures;
        ++conflicts_;
        bumpConflict(conflict);
        if (backtrackOnce(assumptions.size(), answer)) return true;
    }
    floor_ = std::min(floor_, state_.level());
    // A new turn starts from the root, as a restart does.
    const bool turn = config_.turns && !config_.learning && !assumptions.empty() &&
                      provingTurn(conflicts_ - runStart_) != proving_;
    if (!pending_ && (conflicts_ >= restartAt_ || turn)) {
        if (conflicts_ >= restartAt_) restartAt_ = conflicts_ + config_.restartUnit * luby(restarts_++);
        if (turn) proving_ = !proving_;
        if (config_.learning) state_.backtrackTo(floor_);
        else restartKeepingRefutations(assumptions);
    }
    if (conflicts_ >= reduceAt_) {
        reduceAt_ = conflicts_ + ReduceEvery;
        state_.nogoods().reduceIfFull(state_);
    }
    return false;
}

template <class Mask>
void CompletionSearch<Mask>::backTo(size_t level) {
    state_.backtrackTo(level);
    steps_.resize(level);
    refuted_.resize(std::min(refuted_.size(), level + 1));
    regions_.backtracked(level);
}

template <class Mask>
bool CompletionSearch<Mask>::backtrackOnce(size_t assumed, Completion& answer) {
    const size_t level = state_.level();
    if (level == 0) {
        answer = Completion::None;
        return true;
    }
    if (level <= assumed) {
        refutedAt_ = level - 1;
        answer = Completion::Refuted;
        return true;
    }
    if (regionsOn()) {
        const size_t back = regions_.turnAround(level);
        if (back != RegionFocus::npos) {
            // The rest failed under a region's filling: back to where the
            // region was split off, the rest first this time.
            backTo(back);
            regions_.refocus(state_, active_, activeList_, stats_);
            lastConflict_ = -1;
            pending_ = Conflict();
            return false;
        }
    }
    const Step step = steps_[level - 1];
    // The decision failed at once, not after a deeper one was taken back:
    // its slot is where the search meets trouble.
    const bool atOnce = refuted_.size() <= level || refuted_[level].empty();
    backTo(level - 1);
    refuted_.resize(level);
    refuted_[level - 1].push_back(step);
    if (atOnce) lastConflict_ = int64_t(step.slot);
    pending_ = step.kind == Step::Letter ? state_.excludeLetter(step.var, step.what)
                                         : state_.exclude(step.var, step.what);
    return false;
}

template <class Mask>
Literal<Mask> CompletionSearch<Mask>::opposite(const Step& step, const std::vector<Assumption>& assumptions) const {
    const Mask all = Mask::firstN(state_.model().alphabet);
    if (step.kind == Step::Letter) return {step.var, 0, all.without(Mask::single(step.what))};
    if (step.kind == Step::Text) return {SlotLiteral | step.var, step.what, Mask()};
    const Assumption& a = assumptions[step.var];
    if (a.kind == Assumption::Letter) return {a.var, 0, all.without(Mask::single(a.what))};
    if (a.kind == Assumption::Text) return {SlotLiteral | a.var, a.what, Mask()};
    if (a.kind == Assumption::Reserve) return {SlotLiteral, ReserveText, Mask()};
    if (a.kind == Assumption::NotLetter) return {a.var, 0, Mask::single(a.what)};
    return {SlotLiteral | a.var, GroupText, Mask()};
}

template <class Mask>
void CompletionSearch<Mask>::restartKeepingRefutations(const std::vector<Assumption>& assumptions) {
    const size_t level = state_.level(), floor = std::min(floor_, level);
    // The nogoods are made before the restart takes their steps back:
    // decision e refuted at level i is false with the steps of levels 1 .. i.
    kept_.clear();
    for (size_t i = floor + 1; i <= level && i < refuted_.size(); ++i)
        for (const Step& e : refuted_[i]) {
            kept_.emplace_back();
            std::vector<Literal<Mask>>& nogood = kept_.back();
            nogood.push_back(opposite(e, assumptions));
            for (size_t j = i; j >= 1; --j) nogood.push_back(opposite(steps_[j - 1], assumptions));
            // The reservations' literal turns false with no watch told, so it
            // is never one of the two watched (a question's own assumptions
            // come before it, so there is a fact after it to swap with).
            if (nogood[1].isSlot() && nogood[1].text == ReserveText) {
                if (nogood.size() > 2) std::swap(nogood[1], nogood.back());
                else kept_.pop_back();
            }
        }
    backTo(floor);
    // At the floor the first two facts of each are open, as the store
    // needs them to be: e's, and that of the step of level i > floor.
    NogoodStore<Mask>& store = state_.nogoods();
    const bool share = growable_ != nullptr && shared_->exchange != nullptr;
    for (const auto& nogood : kept_) {
        const uint32_t id = store.add(nogood, uint32_t(nogood.size()), state_);
        // The searches dividing a question hand on what each refuted, so
        // that a part given away is not refuted twice.
        if (share && !store.restsOnGroup(id) && nogood.size() <= NogoodExchange<Mask>::MaxFacts)
            shared_->exchange->publish(id_, nogood);
    }
}

template <class Mask>
Completion CompletionSearch<Mask>::run(const std::vector<Assumption>& assumptions, uint64_t budget) {
    runStart_ = conflicts_;
    proving_ = false;
    // The caller may have moved the state since the last run, and cleared
    // the list of slots that changed, by which the letter counts are kept.
    std::fill(countsKnown_.begin(), countsKnown_.end(), 0);
    std::fill(cellTopKnown_.begin(), cellTopKnown_.end(), 0);
    regions_.clear();
    for (;;) {
        if (shared_ != nullptr && shared_->stop.load(std::memory_order_relaxed)) return Completion::Stopped;
        if (budget != 0 && conflicts_ - runStart_ >= budget) return Completion::Budget;
        if (inUnit_) {
            if (shared_->division->moot(unit_)) return Completion::Stopped;
            if (growable_ != nullptr && shared_->division->wantsPart()) offerPart();
        }
        const Conflict c = pending_ ? pending_ : state_.propagate();
        pending_ = Conflict();
        Completion answer;
        if (c) {
            if (onDeadEnd(c, assumptions, answer)) return answer;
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
            const Step assumed{Step::Assumed, uint32_t(state_.level()), a.what, a.var};
            if (a.kind == Assumption::Group) {
                openLevel(assumed);
                pending_ = state_.confine(a.var, a.group);
            } else if (a.kind == Assumption::Reserve) {
                // A dead end that rests on the reservations cannot be
                // explained by the entries held alone.
                if (config_.learning) throw std::logic_error("a learning search was asked a question with reservations");
                openLevel(assumed);
                for (const Reservation& r : *a.reserved)
                    if ((pending_ = state_.reserve(r.cls, r.text, r.count))) break;
            } else if (a.kind == Assumption::NotLetter) {
                // Left with that letter alone, the cell has none: a dead end
                // on this level, which refutes the part.
                openLevel(assumed);
                pending_ = state_.excludeLetter(a.var, a.what);
            } else if (a.kind == Assumption::Text) {
                if (!state_.isLive(a.var, a.what)) {
                    refutedAt_ = state_.level();
                    return Completion::Refuted;
                }
                openLevel(assumed);
                if (!state_.decided(a.var)) pending_ = state_.decide(a.var, a.what);
            } else {
                const Mask live = state_.letters(a.var);
                if (!live.has(a.what)) {
                    refutedAt_ = state_.level();
                    return Completion::Refuted;
                }
                openLevel(assumed);
                if (!live.isSingle()) pending_ = state_.decideLetter(a.var, a.what);
            }
            continue;
        }
        refreshOrder();
        facts_.clear();
        if (!matching_.check(active_, config_.learning ? &facts_ : nullptr)) {
            if (onDeadEnd(Conflict(), assumptions, answer)) return answer;
            continue;
        }
        if (order_.empty()) return Completion::Found;
        const uint64_t nodes = shared_ != nullptr ? shared_->nodes.fetch_add(1, std::memory_order_relaxed) : stats_.nodes;
        if ((limits_.nodes != 0 && nodes >= limits_.nodes) ||
            (limits_.stop != nullptr && limits_.stop->load(std::memory_order_relaxed))) {
            stats_.limitReached = true;
            return Completion::GaveUp;
        }
        ++stats_.nodes;
        if (id_ == 0 && limits_.onProgress != nullptr && stats_.nodes % ProgressInterval == 0) {
            SearchStats all = stats_;
            if (shared_ != nullptr) all.nodes = shared_->nodes.load(std::memory_order_relaxed);
            limits_.onProgress(all);
        }
        pending_ = proving_ ? decideTightestCell() : decideSlot(nextSlot());
    }
}

template <class Mask>
bool CompletionSearch<Mask>::provingTurn(uint64_t deadEnds) const {
    for (uint64_t finding = limits_.findingTurn != 0 ? limits_.findingTurn : FindingTurn;; finding *= 2) {
        if (deadEnds < finding) return false;
        deadEnds -= finding;
        const uint64_t proving = std::max<uint64_t>(finding / 4, 1);
        if (deadEnds < proving) return true;
        deadEnds -= proving;
    }
}

template <class Mask>
Conflict CompletionSearch<Mask>::decideTightestCell() {
    const LetterModel& m = state_.model();
    const size_t a = m.alphabet;
    // A slot's counts get their room when first asked for: on a large
    // grid a question's turns reach only some of its slots.
    if (countsAt_.empty()) countsAt_.assign(m.slotCount(), NoCounts);
    const auto countsOf = [&](uint32_t slot) -> const uint32_t* {
        if (countsAt_[slot] == NoCounts) {
            countsAt_[slot] = letterCounts_.size();
            letterCounts_.resize(letterCounts_.size() + m.classes[m.classOf[slot]].featureCount() * a);
        }
        uint32_t* out = letterCounts_.data() + countsAt_[slot];
        if (!countsKnown_[slot]) {
            state_.letterCounts(slot, out);
            countsKnown_[slot] = 1;
        }
        return out;
    };
    int64_t best = -1;
    uint32_t bestLetter = 0, bestSlot = 0;
    double bestRoom = 0;
    size_t bestLive = 0;
    for (const uint32_t slot : activeList_) {
        if (state_.decided(slot)) continue;
        for (const Tie* tie = m.tiesBegin(slot); tie != m.tiesEnd(slot); ++tie) {
            const uint32_t cell = tie->other;
            const Mask live = state_.letters(cell);
            const size_t n = live.count();
            if (n <= 1) continue;
            // Each cell once, from the first of its slots in question that is open.
            bool first = true;
            for (const Tie* back = m.cellBegin(cell); back->other != slot; ++back)
                if (active_[back->other] && !state_.decided(back->other)) {
                    first = false;
                    break;
                }
            if (!first) continue;
            // Room is the product of the crossing slots' texts with the letter.
            if (!cellTopKnown_[cell]) {
                double top = -1;
                uint32_t topLetter = 0;
                live.forEach([&](size_t l) {
                    double room = 1;
                    for (const Tie* back = m.cellBegin(cell); back != m.cellEnd(cell); ++back)
                        room *= double(countsOf(back->other)[back->feature * a + l]);
                    if (room > top) {
                        top = room;
                        topLetter = uint32_t(l);
                    }
                });
                cellTop_[cell] = top;
                cellTopLetter_[cell] = topLetter;
                cellTopKnown_[cell] = 1;
            }
            const double top = cellTop_[cell] / cellWeight_[cell].load(std::memory_order_relaxed);
            const uint32_t topLetter = cellTopLetter_[cell];
            if (best < 0 || top < bestRoom || (top == bestRoom && n < bestLive)) {
                best = cell;
                bestLetter = topLetter;
                bestSlot = slot;
                bestRoom = top;
                bestLive = n;
            }
        }
    }
    // Every cell settled: a slot that stays on its start cell.
    if (best < 0) return decideSlot(nextSlot());
    ++stats_.tightCells;
    openLevel({Step::Letter, uint32_t(best), bestLetter, bestSlot});
    return state_.decideLetter(uint32_t(best), bestLetter);
}

template <class Mask>
Conflict CompletionSearch<Mask>::hold(uint32_t slot, uint32_t t) {
    if (state_.decided(slot)) return {};
    openLevel({Step::Text, slot, t, slot});
    phase_[slot] = int64_t(t);
    const Conflict c = state_.decide(slot, t);
    return c ? c : state_.propagate();
}

template <class Mask>
Completion CompletionSearch<Mask>::runIn(const std::vector<Assumption>& assumptions, std::vector<Assumption>* growable,
                                         size_t unit) {
    inUnit_ = true;
    growable_ = growable;
    unit_ = unit;
    Completion r;
    try {
        r = run(assumptions);
    } catch (...) {
        inUnit_ = false;
        growable_ = nullptr;
        throw;
    }
    inUnit_ = false;
    growable_ = nullptr;
    return r;
}

template <class Mask>
void CompletionSearch<Mask>::offerPart() {
    std::vector<Assumption>& assumptions = *growable_;
    const size_t a = assumptions.size();
    if (state_.level() <= a) return;
    if (steps_[a].kind != Step::Letter) {
        // Only a letter decision has an opposite that a part can assume:
        // another search had better cut its part.
        shared_->division->setUncuttable(id_);
        return;
    }
    shared_->division->setDepth(id_, unit_, a);
    if (!shared_->division->claim(id_, unit_, a)) return;
    const Step d = steps_[a];
    Part part;
    part.unit = unit_;
    part.assumptions = assumptions;
    // The letters already refuted there hold under the assumptions alone:
    // the other part starts with them instead of proving them again.
    if (refuted_.size() > a)
        for (const Step& e : refuted_[a])
            if (e.kind == Step::Letter) part.assumptions.push_back({Assumption::NotLetter, e.var, e.what});
    part.assumptions.push_back({Assumption::NotLetter, d.var, d.what});
    steps_[a] = {Step::Assumed, uint32_t(a), d.what, d.slot};
    assumptions.push_back({Assumption::Letter, d.var, d.what});
    shared_->division->setDepth(id_, unit_, assumptions.size());
    shared_->division->give(std::move(part));
}

template class CompletionSearch<Mask64>;
template class CompletionSearch<Mask256>;
