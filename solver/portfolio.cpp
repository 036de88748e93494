// Sharing the cores: the lead's solo budget, the helpers' threads and
// states, the hand-over of tasks under one lock, and the lead taking over a
// completion that another search found.
#include "solver/portfolio.h"

#include <algorithm>

namespace {

// The memory the helpers' states and searches may take together.
const size_t HelperMemory = size_t(192) << 20;

// Conflicts the lead spends on a question alone before the helpers join.
const uint64_t DefaultSoloBudget = 300;

// Helpers from which on one of them races the units of a question whole,
// the earliest open one first, with a search that learns, instead of
// dividing them with the others: measured on the inputs over 2 s on one
// core, the race paid on 8 cores (sum 0.23 of one core's against 0.30
// dividing only) and not on 4 or 2 (0.42 against 0.37; 0.77 against 0.64).
// Going on to the next unit once the first is settled, rather than sitting
// out the rest of the question, took a tenth to a sixth off the sums on 8
// and 15 cores.
const size_t RacingFrom = 7;

// Whether the question leaves entries to slots outside it.
bool hasReservations(const std::vector<Assumption>& assumptions) {
    for (const Assumption& a : assumptions)
        if (a.kind == Assumption::Reserve) return true;
    return false;
}

// The helpers' ways of going about a question, helper `index` of
// `helpers`: with enough of them, the first learns from its dead ends,
// ageing them; the others take them back as the lead does and share its
// weights of where dead ends were met; restart schedules, saved phases,
// each with a seed of its own for the order's near ties.
SearchConfig helperConfig(size_t index, size_t helpers) {
    static const uint64_t units[] = {64, 512, 128, 1024, 256, 2048};
    SearchConfig c;
    c.seed = 0x5eed0000ULL + index;
    c.restartUnit = units[index % (sizeof units / sizeof units[0])];
    c.phases = index % 3 != 2;
    c.regions = false;
    c.turns = false;
    c.learning = index == 1 && helpers >= RacingFrom;
    if (c.learning) c.weightGrowth = 1.05;
    return c;
}

}  // namespace

template <class Mask>
Portfolio<Mask>::Portfolio(const LetterModel& model, SearchStats& stats, const SearchLimits& limits, size_t threads)
    : m_(model), limits_(limits), threads_(std::max<size_t>(threads, 1)),
      soloBudget_(limits.soloBudget != 0 ? limits.soloBudget : DefaultSoloBudget), alone_(threads_ == 1) {
    shared_.exchange = threads_ > 1 ? &exchange_ : nullptr;
    shared_.weights.reset(new std::atomic<double>[model.cellCount()]);
    for (size_t i = 0; i < model.cellCount(); ++i) shared_.weights[i].store(1.0, std::memory_order_relaxed);
    workers_.emplace_back(new Worker());
    Worker& lead = *workers_[0];
    lead.state.reset(new LetterState<Mask>(model, false));
    lead.state->nogoods().shareBudget(threads_);
    // The regions and the proving turns are for one core, where no other
    // search shares a question.
    SearchConfig config;
    config.regions = threads_ == 1;
    config.turns = threads_ == 1;
    config.seed = limits.leadSeed;
    lead.search.reset(new CompletionSearch<Mask>(*lead.state, stats, limits, config, &shared_, 0));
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
    // Every helper has a state of its own, about the size of the lead's,
    // which grows as it searches: as many as the memory for them allows.
    const size_t each = 2 * workers_[0]->state->bytes() + (size_t(1) << 20);
    const size_t helpers = std::min(threads_ - 1, HelperMemory / each);
    if (helpers == 0) alone_ = true;
    for (size_t i = 1; i <= helpers; ++i) workers_.emplace_back(new Worker());
    for (size_t i = 1; i <= helpers; ++i) workers_[i]->thread = std::thread([this, i] { helperLoop(i); });
}

template <class Mask>
void Portfolio<Mask>::preferKnown(CompletionSearch<Mask>& search, const std::vector<uint32_t>& slots,
                                  const std::vector<uint32_t>* known) const {
    if (known == nullptr) return;
    for (const uint32_t s : slots)
        if ((*known)[s] < m_.classes[m_.classOf[s]].textCount()) search.preferText(s, (*known)[s]);
}

template <class Mask>
bool Portfolio<Mask>::joinQuestion(size_t index, const Task& task) {
    Worker& w = *workers_[index];
    const SearchConfig config = helperConfig(index, workers_.size() - 1);
    if (!w.state) {
        w.state.reset(new LetterState<Mask>(m_, config.learning));
        w.state->nogoods().shareBudget(threads_);
        w.search.reset(new CompletionSearch<Mask>(*w.state, w.stats, limits_, config, &shared_, uint32_t(index)));
    }
    // A learning search explains an entry taken by the entries held, which
    // reservations would make unsound: it sits such a question out.
    if (config.learning && hasReservations(*task.assumptions)) return false;
    w.state->backtrackTo(0);
    if (replay(w)) return false;  // cannot happen: S completes the root
    return true;
}

template <class Mask>
void Portfolio<Mask>::enterUnit(Worker& w, const std::vector<Assumption>& assumptions) {
    w.state->backtrackTo(0);
    if (!keepsGroupNogoods(w, assumptions)) w.state->nogoods().dropGroupNogoods();
}

template <class Mask>
const std::vector<uint32_t>* Portfolio<Mask>::completionOf(Worker& w, const Task& task, Completion r) {
    if (r != Completion::Found) return nullptr;
    w.texts.clear();
    for (const uint32_t s : *task.slots) w.texts.push_back(w.state->textOf(s));
    return &w.texts;
}

template <class Mask>
void Portfolio<Mask>::startPart(Worker& w, const Task& task) {
    w.state->backtrackTo(0);
    w.search->setActive(*task.slots);
    preferKnown(*w.search, *task.slots, task.known);
}

template <class Mask>
Completion Portfolio<Mask>::extendWork(size_t index, const Task& task) {
    Worker& w = *workers_[index];
    if (!w.extending) {
        // It searched a part of the question, or sat it out: it starts
        // afresh on all of the question's slots.
        if (!joinQuestion(index, task)) return Completion::Stopped;
        enterUnit(w, *task.assumptions);
        w.search->setActive(questionSlots_);
    } else {
        // The lead's root may have grown during the question, and the
        // slots added were chosen by it; the lead may have added some alone.
        if (w.replayed < changes_.size() && replay(w)) return Completion::None;  // cannot happen
        w.search->keepLevels();
        w.search->addActive(questionSlots_);
    }
    w.extending = true;
    return w.search->run(*task.assumptions);
}

template <class Mask>
void Portfolio<Mask>::divideWork(size_t index, const Task& task) {
    Worker& w = *workers_[index];
    w.extending = false;
    if (!joinQuestion(index, task)) return;
    const std::vector<std::vector<Assumption>>& units = *task.units;
    if (w.search->learning()) {
        // The unlike search races the earliest open unit whole, the one
        // every answer waits for, and then the next.
        for (size_t u = division_.firstOpen(); u < units.size(); u = division_.firstOpen()) {
            enterUnit(w, units[u]);
            startPart(w, task);
            const Completion r = w.search->runUnit(units[u], u);
            if (r == Completion::Stopped && shared_.stop.load(std::memory_order_relaxed)) return;
            division_.settleWhole(index, u, r, w.search->refutedAt(), completionOf(w, task, r));
        }
        return;
    }
    Part part;
    size_t unit = ~size_t(0);
    while (division_.take(index, part)) {
        if (part.unit != unit) enterUnit(w, units[part.unit]);
        unit = part.unit;
        startPart(w, task);
        const Completion r = w.search->runPart(part.assumptions, part.unit);
        division_.settle(index, part.unit, r, w.search->refutedAt(), completionOf(w, task, r));
    }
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
            if (task.kind == TaskKind::Divide) divideWork(index, task);
            else r = extendWork(index, task);
        } catch (...) {
            failure = std::current_exception();
            if (task.kind == TaskKind::Divide) division_.abort(index);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure && !failure_) failure_ = failure;
        if (task.kind != TaskKind::Divide && (failure || (winner_ < 0 && r != Completion::Stopped))) {
            winner_ = int64_t(index);
            result_ = r;
            refutedAt_ = workers_[index]->search->refutedAt();
            shared_.stop.store(true, std::memory_order_relaxed);
        }
        if (--running_ == 0) done_.notify_all();
    }
}

template <class Mask>
void Portfolio<Mask>::post(const Task& task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = task;
        winner_ = -1;
        running_ = workers_.size() - 1;
        shared_.stop.store(false, std::memory_order_relaxed);
        ++generation_;
    }
    wake_.notify_all();
}

template <class Mask>
void Portfolio<Mask>::waitForHelpers() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return running_ == 0; });
    if (failure_) std::rethrow_exception(failure_);
}

template <class Mask>
Completion Portfolio<Mask>::race(const Task& task) {
    post(task);
    Completion r = Completion::Stopped;
    std::exception_ptr failure;
    try {
        r = workers_[0]->search->run(*task.assumptions);
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure && !failure_) failure_ = failure;
        if (failure || (winner_ < 0 && r != Completion::Stopped)) {
            winner_ = 0;
            result_ = r;
            refutedAt_ = workers_[0]->search->refutedAt();
            shared_.stop.store(true, std::memory_order_relaxed);
        }
    }
    waitForHelpers();
    return result_;
}

template <class Mask>
Completion Portfolio<Mask>::divide(const Task& task) {
    const std::vector<std::vector<Assumption>>& units = *task.units;
    own_.clear();
    for (const auto& u : units) own_.push_back(u.size());
    division_.begin(own_, workers_.size(), &shared_.stop);
    for (size_t u = 1; u < units.size(); ++u) division_.queue(u, units[u]);
    shared_.division = &division_;
    post(task);
    Worker& lead = *workers_[0];
    try {
        // The lead goes on with the first unit where its budget ended.
        Part part;
        part.assumptions = units[0];
        Completion r = lead.search->runPart(part.assumptions, 0);
        division_.settle(0, 0, r, lead.search->refutedAt(), completionOf(lead, task, r));
        size_t unit = 0;
        while (division_.take(0, part)) {
            if (part.unit != unit) enterUnit(lead, units[part.unit]);
            unit = part.unit;
            startPart(lead, task);
            r = lead.search->runPart(part.assumptions, part.unit);
            division_.settle(0, part.unit, r, lead.search->refutedAt(), completionOf(lead, task, r));
        }
    } catch (...) {
        division_.abort(0);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
    }
    waitForHelpers();
    shared_.division = nullptr;
    const DivisionCounts& c = division_.counts();
    dividedCounts_.parts += c.parts;
    dividedCounts_.steals += c.steals;
    if (dividedCounts_.idle.size() < c.idle.size()) dividedCounts_.idle.resize(c.idle.size(), 0.0);
    for (size_t i = 0; i < c.idle.size(); ++i) dividedCounts_.idle[i] += c.idle[i];
    winner_ = int64_t(division_.winner());
    refutedAt_ = division_.refutedAt();
    return division_.answer();
}

template <class Mask>
Completion Portfolio<Mask>::startQuestion(const std::vector<uint32_t>& active, const std::vector<Assumption>& first,
                                          const std::vector<uint32_t>* known, uint64_t solo) {
    questionSlots_ = active;
    Worker& lead = *workers_[0];
    if (!keepsGroupNogoods(lead, first)) lead.state->nogoods().dropGroupNogoods();
    lead.search->setActive(active);
    preferKnown(*lead.search, active, known);
    winner_ = 0;
    // The helpers are idle between questions: the last one's stop is over.
    shared_.stop.store(false, std::memory_order_relaxed);
    const Completion r = lead.search->run(first, alone_ ? 0 : solo != 0 ? solo : soloBudget_);
    refutedAt_ = lead.search->refutedAt();
    if (r == Completion::Budget) {
        if (!helpersOn_) startHelpers();
        logRootLetters();
    }
    return r;
}

template <class Mask>
Completion Portfolio<Mask>::ask(const std::vector<uint32_t>& active, const std::vector<Assumption>& assumptions,
                                const std::vector<uint32_t>* known, uint64_t solo) {
    assumptions_ = &assumptions;
    const Completion r = startQuestion(active, assumptions, known, solo);
    if (r != Completion::Budget) return r;
    one_.assign(1, assumptions);
    Task task;
    task.kind = TaskKind::Divide;
    task.slots = &active;
    task.assumptions = &assumptions;
    task.units = &one_;
    task.known = known;
    const Completion divided = divide(task);
    // A completion of the question for any filling is extended by the
    // lead, over the next parts, from the completion as decisions of its own.
    if (divided == Completion::Found && assumptions.empty()) return takeOver();
    return divided;
}

template <class Mask>
Completion Portfolio<Mask>::askUnits(const std::vector<uint32_t>& active,
                                     const std::vector<std::vector<Assumption>>& units,
                                     const std::vector<uint32_t>* known, std::vector<UnitAnswer>& outcome,
                                     std::vector<uint32_t>& completion, uint64_t solo) {
    assumptions_ = &units[0];
    outcome.assign(units.size(), UnitAnswer::Open);
    const Completion r = startQuestion(active, units[0], known, solo);
    if (r != Completion::Budget) {
        if (r == Completion::Refuted) outcome[0] = UnitAnswer::Refuted;
        if (r == Completion::Found) {
            outcome[0] = UnitAnswer::Found;
            completion.clear();
            for (const uint32_t s : active) completion.push_back(answer().textOf(s));
        }
        return r;
    }
    Task task;
    task.kind = TaskKind::Divide;
    task.slots = &active;
    task.assumptions = &units[0];
    task.units = &units;
    task.known = known;
    const Completion divided = divide(task);
    outcome = division_.units();
    if (divided == Completion::Found) completion = division_.completion();
    return divided;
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
bool Portfolio<Mask>::keepsGroupNogoods(Worker& w, const std::vector<Assumption>& assumptions) {
    const Assumption* group = nullptr;
    for (const Assumption& a : assumptions)
        if (a.kind == Assumption::Group) group = &a;
    bool within = false;
    if (group != nullptr && int64_t(group->var) == w.groupSlot) {
        within = true;
        for (size_t b = 0; b < w.group.size() && within; ++b) within = (group->group[b] & ~w.group[b]) == 0;
    }
    if (group == nullptr) {
        w.groupSlot = -1;
    } else {
        w.groupSlot = int64_t(group->var);
        w.group.assign(group->group, group->group + m_.classes[m_.classOf[group->var]].blocks);
    }
    // A question with reservations keeps nothing of the one before, nor
    // does the one after it: what was learned under them rests on counts
    // no literal names.
    const bool reserving = hasReservations(assumptions);
    const bool keep = within && !reserving && !w.reserved;
    w.reserved = reserving;
    return keep;
}

template <class Mask>
Completion Portfolio<Mask>::takeOver() {
    Worker& lead = *workers_[0];
    adopted_.clear();
    for (const uint32_t s : questionSlots_) adopted_.push_back(answer().textOf(s));
    lead.state->backtrackTo(0);
    lead.search->setActive(questionSlots_);
    winner_ = 0;
    for (size_t i = 0; i < questionSlots_.size(); ++i)
        if (lead.search->hold(questionSlots_[i], adopted_[i])) {
            // A nogood of the lead's own rules out the completion's way on
            // to the other parts: the lead looks for another.
            lead.state->backtrackTo(0);
            lead.search->setActive(questionSlots_);
            const Completion r = lead.search->run(*assumptions_);
            refutedAt_ = lead.search->refutedAt();
            return r;
        }
    return Completion::Found;
}

template <class Mask>
Completion Portfolio<Mask>::extend(const std::vector<uint32_t>& more) {
    Worker& lead = *workers_[0];
    lead.search->keepLevels();
    lead.search->addActive(more);
    questionSlots_.insert(questionSlots_.end(), more.begin(), more.end());
    winner_ = 0;
    shared_.stop.store(false, std::memory_order_relaxed);
    const Completion r = lead.search->run(*assumptions_, alone_ ? 0 : soloBudget_);
    refutedAt_ = lead.search->refutedAt();
    if (r != Completion::Budget) return r;
    if (!helpersOn_) startHelpers();
    logRootLetters();
    Task task;
    task.kind = TaskKind::Extend;
    task.slots = &more;
    task.assumptions = assumptions_;
    const Completion raced = race(task);
    return raced == Completion::Found && winner_ != 0 ? takeOver() : raced;
}

template <class Mask>
uint64_t Portfolio<Mask>::helpersFailures() const {
    uint64_t n = 0;
    for (size_t i = 1; i < workers_.size(); ++i) n += workers_[i]->stats.failures;
    return n;
}

template <class Mask>
DivisionCounts Portfolio<Mask>::takeDivisionCounts() {
    DivisionCounts c = dividedCounts_;
    dividedCounts_ = DivisionCounts();
    return c;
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
