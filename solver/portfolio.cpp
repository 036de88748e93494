// Racing the searches: the lead's solo budget, the helpers' threads, the
// hand-over of tasks and answers under one lock.
#include "solver/portfolio.h"

#include <algorithm>

namespace {

// Conflicts the lead spends on a question alone before the helpers join.
const uint64_t SoloBudget = 300;

// Whether the question leaves entries to slots outside it.
bool hasReservations(const std::vector<Assumption>& assumptions) {
    for (const Assumption& a : assumptions)
        if (a.kind == Assumption::Reserve) return true;
    return false;
}

// The helpers' ways of going about a question: the first learns from its
// dead ends, the others take them back as the lead does; restart
// schedules, ageing of dead ends, saved phases, each with a seed of its own
// for the order's near ties.
SearchConfig helperConfig(size_t index) {
    static const uint64_t units[] = {64, 512, 128, 1024, 256, 2048};
    static const double growths[] = {1.05, 1.0, 1.02, 1.1};
    SearchConfig c;
    c.seed = 0x5eed0000ULL + index;
    c.restartUnit = units[index % (sizeof units / sizeof units[0])];
    c.weightGrowth = growths[(index / 2) % (sizeof growths / sizeof growths[0])];
    c.phases = index % 3 != 2;
    c.learning = index == 1;
    return c;
}

}  // namespace

template <class Mask>
Portfolio<Mask>::Portfolio(const LetterModel& model, SearchStats& stats, const SearchLimits& limits, size_t threads)
    : m_(model), limits_(limits), threads_(std::max<size_t>(threads, 1)) {
    shared_.exchange = threads_ > 1 ? &exchange_ : nullptr;
    workers_.emplace_back(new Worker());
    Worker& lead = *workers_[0];
    lead.state.reset(new LetterState<Mask>(model, false));
    lead.state->nogoods().shareBudget(threads_);
    lead.search.reset(new CompletionSearch<Mask>(*lead.state, stats, limits, SearchConfig(), &shared_, 0));
}

template <class Mask>
Portfolio<Mask>::~Portfolio() {
    if (!helpersOn_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = Task();
        ++generation_;
    }
    wake_.notify_all();
    for (size_t i = 1; i < workers_.size(); ++i) workers_[i]->thread.join();
}

template <class Mask>
Conflict Portfolio<Mask>::apply(Worker& w, const RootChange& change) {
    LetterState<Mask>& state = *w.state;
    state.backtrackTo(0);
    Conflict c;
    NogoodStore<Mask>& store = state.nogoods();
    if (change.kind == RootChange::Fix) {
        if (!state.decided(change.var)) c = state.decide(change.var, change.text);
    } else if (change.kind == RootChange::Refute) {
        const uint32_t id = store.add({{SlotLiteral | change.var, change.text, Mask()}}, 1, state);
        c = store.assertFirst(state, id);
    } else if (!state.letters(change.var).without(change.letters).empty()) {
        const uint32_t id = store.add({{change.var, 0, change.letters}}, 1, state);
        c = store.assertFirst(state, id);
    }
    if (!c) c = state.propagate();
    state.settleRoot();
    return c;
}

template <class Mask>
Conflict Portfolio<Mask>::fix(uint32_t slot, uint32_t t) {
    changes_.push_back({RootChange::Fix, slot, t, Mask()});
    workers_[0]->replayed = changes_.size();
    return apply(*workers_[0], changes_.back());
}

template <class Mask>
Conflict Portfolio<Mask>::refute(uint32_t slot, uint32_t t) {
    changes_.push_back({RootChange::Refute, slot, t, Mask()});
    workers_[0]->replayed = changes_.size();
    return apply(*workers_[0], changes_.back());
}

template <class Mask>
void Portfolio<Mask>::logRootLetters() {
    // Only helpers read the log; the first call after they start logs the
    // whole root.
    if (!helpersOn_) return;
    const LetterState<Mask>& lead = *workers_[0]->state;
    const auto& events = lead.events();
    const size_t end = lead.rootEnd();
    if (inLog_.empty()) inLog_.assign(m_.cellPlace.size(), 0);
    const size_t first = changes_.size();
    for (; logged_ < end; ++logged_) {
        const Event<Mask>& e = events[logged_];
        if (e.kind != EventKind::Narrow || inLog_[e.var]) continue;
        inLog_[e.var] = 1;
        changes_.push_back({RootChange::Letters, e.var, 0, Mask()});
    }
    for (size_t i = first; i < changes_.size(); ++i) {
        changes_[i].letters = lead.rootLetters(changes_[i].var);
        inLog_[changes_[i].var] = 0;
    }
    workers_[0]->replayed = changes_.size();
}

template <class Mask>
Conflict Portfolio<Mask>::replay(Worker& w) {
    w.state->backtrackTo(0);
    for (; w.replayed < changes_.size(); ++w.replayed) {
        const Conflict c = apply(w, changes_[w.replayed]);
        if (c) return c;
    }
    return {};
}

template <class Mask>
void Portfolio<Mask>::startHelpers() {
    helpersOn_ = true;
    logRootLetters();
    // Every worker exists before any thread starts, so none reads the list
    // while it grows.
    for (size_t i = 1; i < threads_; ++i) workers_.emplace_back(new Worker());
    for (size_t i = 1; i < threads_; ++i) workers_[i]->thread = std::thread([this, i] { helperLoop(i); });
}

template <class Mask>
void Portfolio<Mask>::preferKnown(CompletionSearch<Mask>& search, const std::vector<uint32_t>& slots,
                                  const std::vector<uint32_t>* known) const {
    if (known == nullptr) return;
    for (const uint32_t s : slots)
        if ((*known)[s] < m_.classes[m_.classOf[s]].textCount()) search.preferText(s, (*known)[s]);
}

template <class Mask>
Completion Portfolio<Mask>::work(size_t index, const Task& task) {
    Worker& w = *workers_[index];
    const SearchConfig config = helperConfig(index);
    if (!w.state) {
        w.state.reset(new LetterState<Mask>(m_, config.learning));
        w.state->nogoods().shareBudget(threads_);
        w.search.reset(new CompletionSearch<Mask>(*w.state, w.stats, limits_, config, &shared_, uint32_t(index)));
    }
    // A learning search explains an entry taken by the entries held, which
    // reservations would make unsound: it sits such a question out.
    if (config.learning && hasReservations(*task.assumptions)) return Completion::Stopped;
    if (task.kind == TaskKind::Ask) {
        w.state->backtrackTo(0);
        if (!task.keepGroupNogoods) w.state->nogoods().dropGroupNogoods();
        if (replay(w)) return Completion::None;  // cannot happen: S completes the root
        w.search->setActive(*task.slots);
        preferKnown(*w.search, *task.slots, task.known);
    } else {
        // The lead's root may have grown during the question, and the
        // slots added were chosen by it.
        if (w.replayed < changes_.size() && replay(w)) return Completion::None;  // cannot happen
        w.search->keepLevels();
        w.search->addActive(*task.slots);
    }
    return w.search->run(*task.assumptions);
}

template <class Mask>
void Portfolio<Mask>::helperLoop(size_t index) {
    uint64_t seen = 0;
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            task = task_;
        }
        if (task.kind == TaskKind::Quit) return;
        Completion r = Completion::Stopped;
        std::exception_ptr failure;
        try {
            r = work(index, task);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure && !failure_) failure_ = failure;
        if (failure || (winner_ < 0 && r != Completion::Stopped)) {
            winner_ = int64_t(index);
            result_ = r;
            shared_.stop.store(true, std::memory_order_relaxed);
        }
        if (--running_ == 0) done_.notify_all();
    }
}

template <class Mask>
Completion Portfolio<Mask>::race(const Task& task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = task;
        winner_ = -1;
        running_ = workers_.size() - 1;
        shared_.stop.store(false, std::memory_order_relaxed);
        ++generation_;
    }
    wake_.notify_all();
    Completion r = Completion::Stopped;
    std::exception_ptr failure;
    try {
        r = workers_[0]->search->run(*task.assumptions);
    } catch (...) {
        failure = std::current_exception();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (failure && !failure_) failure_ = failure;
    if (failure || (winner_ < 0 && r != Completion::Stopped)) {
        winner_ = 0;
        result_ = r;
        shared_.stop.store(true, std::memory_order_relaxed);
    }
    done_.wait(lock, [&] { return running_ == 0; });
    if (failure_) std::rethrow_exception(failure_);
    return result_;
}

template <class Mask>
Completion Portfolio<Mask>::ask(const std::vector<uint32_t>& active, const std::vector<Assumption>& assumptions,
                                const std::vector<uint32_t>* known) {
    assumptions_ = &assumptions;
    logRootLetters();
    Worker& lead = *workers_[0];
    // A question about fewer texts of the group just asked (after a
    // completion gave the slot a later one) keeps what was learned under it.
    // A question with reservations keeps nothing of the one before, nor
    // does the one after it: what was learned under them rests on counts
    // no literal names.
    const bool reserving = hasReservations(assumptions);
    const bool keep = sameGroupOrFewer(assumptions) && !reserving && !reserved_;
    reserved_ = reserving;
    if (!keep) lead.state->nogoods().dropGroupNogoods();
    lead.search->setActive(active);
    preferKnown(*lead.search, active, known);
    winner_ = 0;
    if (!helpersOn_) {
        const Completion r = lead.search->run(assumptions, threads_ > 1 ? SoloBudget : 0);
        if (r != Completion::Budget) return r;
        startHelpers();
    }
    Task task;
    task.kind = TaskKind::Ask;
    task.slots = &active;
    task.assumptions = &assumptions;
    task.known = known;
    task.keepGroupNogoods = keep;
    return race(task);
}

template <class Mask>
Conflict Portfolio<Mask>::propagateRoot() {
    LetterState<Mask>& state = *workers_[0]->state;
    const Conflict c = state.propagate();
    state.settleRoot();
    return c;
}

template <class Mask>
bool Portfolio<Mask>::backtracking(const std::vector<uint32_t>& slots, uint64_t budget,
                                   const std::function<int64_t(uint32_t, int64_t)>& next) {
    LetterState<Mask>& state = *workers_[0]->state;
    const size_t start = state.level();
    winner_ = 0;
    // Per slot in order: the text it tries, or -1 while it has none; and
    // whether it held it before its level (set by the slots before).
    std::vector<int64_t> tried(slots.size(), -1);
    std::vector<char> given(slots.size(), 0);
    std::vector<size_t> levelOf(slots.size(), 0);
    uint64_t spent = 0;
    size_t i = 0;
    bool back = false;  // slot i is to try its next text
    while (i < slots.size()) {
        const uint32_t slot = slots[i];
        if (!back) {
            levelOf[i] = state.level();
            given[i] = state.decided(slot);
            tried[i] = -1;
        } else {
            state.backtrackTo(levelOf[i]);
        }
        const int64_t t = ++spent > budget ? -1 : next(slot, tried[i]);
        tried[i] = t;
        Conflict c;
        if (t >= 0 && !given[i]) {
            state.newLevel();
            c = state.decide(slot, uint32_t(t));
            if (!c) c = state.propagate();
        }
        if (t < 0) {
            if (spent > budget || i == 0) {
                state.backtrackTo(start);
                return false;
            }
            --i;
            back = true;
            continue;
        }
        if (c) {
            back = true;
            continue;
        }
        back = false;
        ++i;
    }
    return true;
}

template <class Mask>
bool Portfolio<Mask>::sameGroupOrFewer(const std::vector<Assumption>& assumptions) {
    const Assumption* group = nullptr;
    for (const Assumption& a : assumptions)
        if (a.kind == Assumption::Group) group = &a;
    bool within = false;
    if (group != nullptr && int64_t(group->var) == groupSlot_) {
        within = true;
        for (size_t b = 0; b < group_.size() && within; ++b) within = (group->group[b] & ~group_[b]) == 0;
    }
    if (group == nullptr) {
        groupSlot_ = -1;
    } else {
        groupSlot_ = int64_t(group->var);
        group_.assign(group->group, group->group + m_.classes[m_.classOf[group->var]].blocks);
    }
    return within;
}

template <class Mask>
Completion Portfolio<Mask>::extend(const std::vector<uint32_t>& more) {
    workers_[0]->search->keepLevels();
    workers_[0]->search->addActive(more);
    if (!helpersOn_) {
        winner_ = 0;
        return workers_[0]->search->run(*assumptions_);
    }
    logRootLetters();
    Task task;
    task.kind = TaskKind::Extend;
    task.slots = &more;
    task.assumptions = assumptions_;
    return race(task);
}

template <class Mask>
void Portfolio<Mask>::addHelpersWork(SearchStats& stats) const {
    for (size_t i = 1; i < workers_.size(); ++i) {
        const SearchStats& h = workers_[i]->stats;
        stats.nodes += h.nodes;
        stats.failures += h.failures;
        stats.nogoods += h.nogoods;
        stats.nogoodFacts += h.nogoodFacts;
        stats.nogoodUses += h.nogoodUses;
        stats.limitReached = stats.limitReached || h.limitReached;
    }
}

template class Portfolio<Mask64>;
template class Portfolio<Mask256>;
