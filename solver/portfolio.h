// The searches that answer each question.  The lead search runs on the
// calling thread and answers most questions alone, within a short budget
// of dead ends.  A question that outlasts it is divided (division.h): a
// helper search per further usable processor joins, each with a state of
// its own, and takes parts of the question that busy searches give away,
// so that every core searches a share of the one proof.  The driver may
// ask several groups of candidates at once, as units in order; a unit's
// completion answers the question once every unit before it is refuted.
// From eight cores on, one helper, whose search learns from its dead ends
// (SearchConfig), races the first unit whole instead, since an unlike
// search sometimes finds a completion far sooner.  The question for any
// filling at all is asked part of the grid by part: once its first part is
// answered, the lead holds the completion and the next parts are added to
// it (extend), a question that every helper races from its own state.
// Every answer is exact, so which search answers never changes the filling.
//
// Between questions only the lead's state moves: the driver fixes slots
// and rules out candidates at its root.  Those root changes are logged, and
// a helper replays what it missed when it next takes part.  Short nogoods
// go from search to search (nogood_exchange.h), and the searches that take
// back their decisions share the weights of where they met dead ends.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "solver/completion.h"
#include "solver/division.h"
#include "solver/letter_state.h"
#include "solver/nogood_exchange.h"
#include "solver/search_stats.h"

template <class Mask>
class Portfolio {
public:
    // threads: how many searches may race, at least 1.
    Portfolio(const LetterModel& model, SearchStats& stats, const SearchLimits& limits, size_t threads);
    ~Portfolio();
    Portfolio(const Portfolio&) = delete;
    Portfolio& operator=(const Portfolio&) = delete;

    // The lead's state, at the root between questions: what the driver reads.
    const LetterState<Mask>& root() const { return *workers_[0]->state; }
    // Fixes the slot to text t at the root.  Pre: between questions.
    Conflict fix(uint32_t slot, uint32_t t);
    // Rules text t out of the slot at the root, for good.  Pre: between questions.
    Conflict refute(uint32_t slot, uint32_t t);

    // Asks whether the active slots have values that meet the assumptions;
    // known, when given, holds each slot's text to try first (none where it
    // is past the slot's texts).  solo: the dead ends the lead spends alone
    // before the helpers join, 0 for its usual budget.
    Completion ask(const std::vector<uint32_t>& active, const std::vector<Assumption>& assumptions,
                   const std::vector<uint32_t>* known, uint64_t solo = 0);
    // Whether questions are divided among several searches.
    bool divides() const { return !alone_; }
    // How many searches may run at once.
    size_t searches() const { return alone_ ? 1 : threads_; }
    // The dead ends the lead spends on a question alone before the helpers join.
    uint64_t soloBudget() const { return soloBudget_; }
    // Asks the units' questions over the active slots, as one question
    // answered by the first unit that has a completion once every unit
    // before it has none.  Returns Found with that completion, per active
    // slot, in completion; Refuted when every unit is refuted; else what
    // ended it.  outcome: how each unit came out (the later ones are left
    // open once one has a completion).  solo: the dead ends the lead may
    // spend on the first unit alone before the helpers join, 0 for its
    // usual budget; units that are each cheap to answer but many want a
    // small one, or the lead answers them one question at a time.
    // Pre: no unit has reservations.
    Completion askUnits(const std::vector<uint32_t>& active, const std::vector<std::vector<Assumption>>& units,
                        const std::vector<uint32_t>* known, std::vector<UnitAnswer>& outcome,
                        std::vector<uint32_t>& completion, uint64_t solo = 0);
    // Brings the lead's root to its fixpoint: what the letters and entries
    // imply before any decision.  Pre: between questions.
    Conflict propagateRoot();
    // Chronological backtracking over the slots in order, on the lead's
    // state: each slot takes the texts next offers in turn (next(slot,
    // prev): the one after prev, or the first for prev -1; -1 when none is
    // left, prev given back; for a slot that holds a text already, that
    // text, then -1), one level each, until every slot holds one or more
    // than budget texts were tried.  A next that offers one text a slot is
    // a dive, with no backtracking.  Pre: between questions, the
    // root at its fixpoint.  Post: on true the lead's state holds every slot, for answer() until
    // endQuestion(); on false it is back where it was, and what next was
    // not given back is left to the caller.
    bool backtracking(const std::vector<uint32_t>& slots, uint64_t budget,
                      const std::function<int64_t(uint32_t, int64_t)>& next);
    // Adds slots to the question last asked and goes on: the lead from the
    // completion found so far, the others from theirs or afresh.  Pre: the
    // last question had no assumptions and was found; the lead's state holds
    // its completion, as after every such question.
    Completion extend(const std::vector<uint32_t>& more);
    bool active(uint32_t slot) const { return workers_[0]->search->active(slot); }
    // The state that answered the last ask or extend; after one with no
    // assumptions that was found, the lead's.
    const LetterState<Mask>& answer() const { return *workers_[size_t(winner_)]->state; }
    // After a Refuted: the first assumption that could not hold.
    size_t refutedAt() const { return refutedAt_; }
    // Dead ends the helpers met so far.  Pre: between questions.
    uint64_t helpersFailures() const;
    // What the divided questions cost since the last call, added up; the
    // count is zeroed.
    DivisionCounts takeDivisionCounts();
    // Brings the lead back to the root.
    void endQuestion() { workers_[0]->state->backtrackTo(0); }
    // Adds the helpers' work to the caller's counts.
    void addHelpersWork(SearchStats& stats) const;
    // The weight of the dead ends the searches met at the cell's crossing,
    // for a caller that looks where a question's proof had its trouble.
    double cellWeight(size_t cell) const { return shared_.weights[cell].load(std::memory_order_relaxed); }
    // Keeps every nogood the lead learns (tests only).
    void keepNogoods(std::vector<std::vector<Literal<Mask>>>* log) { workers_[0]->state->nogoods().log = log; }

private:
    struct Worker {
        SearchStats stats;                                  // a helper's own counts
        std::unique_ptr<LetterState<Mask>> state;           // its state, made when it first takes part
        std::unique_ptr<CompletionSearch<Mask>> search;     // its search over that state
        size_t replayed = 0;                                // root changes applied so far
        std::thread thread;                                 // a helper's thread
        // The last question it took part in, for the nogoods that rest on
        // its group or its reservations.
        int64_t groupSlot = -1;                             // the slot its group confined, or -1
        std::vector<uint64_t> group;                        // that group's texts
        bool reserved = false;                              // it had reservations
        bool extending = false;                             // it raced the question so far, so may go on from its state
        std::vector<uint32_t> texts;                        // scratch: a completion found, per slot of the question
    };
    // A root change, for helpers to replay: the driver's fixes and
    // refutations, and the letters the lead's root has settled, so that
    // every search answers a question over the same root (the driver cuts
    // questions into parts at the lead's settled cells).
    struct RootChange {
        enum Kind : uint8_t { Fix, Refute, Letters };
        Kind kind;      // what changes
        uint32_t var;   // Fix, Refute: the slot; Letters: the cell
        uint32_t text;  // Fix, Refute: the text
        Mask letters;   // Letters: the cell's letters at the lead's root
    };
    enum class TaskKind { Extend, Divide, Quit };
    struct Task {
        TaskKind kind = TaskKind::Quit;
        const std::vector<uint32_t>* slots = nullptr;           // Divide: the question's; Extend: the ones added
        const std::vector<Assumption>* assumptions = nullptr;  // the question's assumptions
        const std::vector<uint32_t>* known = nullptr;          // S's texts, tried first, or null
        const std::vector<std::vector<Assumption>>* units = nullptr;  // Divide: the question's units, in order
    };

    Conflict apply(Worker& w, const RootChange& change);
    // Whether the nogoods that rest on the group or the reservations of the
    // last question the worker took part in hold for a question with these
    // assumptions: its group confines the same slot to fewer of the same
    // texts, and neither has reservations, whose counts no literal names.
    // Remembers this question's.
    bool keepsGroupNogoods(Worker& w, const std::vector<Assumption>& assumptions);
    // Readies the worker's state and search for the question: at its root,
    // the nogoods that no longer hold dropped, the root brought up to the
    // lead's.  Makes them first.  Returns false when the worker sits the
    // question out.
    bool joinQuestion(size_t index, const Task& task);
    // Sets the worker's search on the question's slots, S's texts first.
    void startPart(Worker& w, const Task& task);
    // Readies the worker for parts of a unit with these assumptions: the
    // nogoods that rest on another group dropped.  Post: at its root.
    void enterUnit(Worker& w, const std::vector<Assumption>& assumptions);
    // After the worker's part answered r: its completion, per slot of the
    // question, or null when r is not Found.
    const std::vector<uint32_t>* completionOf(Worker& w, const Task& task, Completion r);
    // The lead's part of every question: it takes the question's slots and
    // its first unit and answers alone within its budget (solo dead ends,
    // or the usual budget when 0).  Returns Budget when the helpers are to
    // join, started.
    Completion startQuestion(const std::vector<uint32_t>& active, const std::vector<Assumption>& first,
                             const std::vector<uint32_t>* known, uint64_t solo = 0);
    // Logs the cells the lead's root has narrowed since the last call, once
    // the helpers run.
    void logRootLetters();
    // Brings a helper's root up to the log.  Pre: none.  Post: at level 0.
    Conflict replay(Worker& w);
    void startHelpers();
    void helperLoop(size_t index);
    // A helper's race on an extended question: from where it stopped when it
    // raced the question so far, else afresh over all its slots.
    Completion extendWork(size_t index, const Task& task);
    // Has the search try each slot's text of known first, where it names one.
    void preferKnown(CompletionSearch<Mask>& search, const std::vector<uint32_t>& slots,
                     const std::vector<uint32_t>* known) const;
    // Runs the task on every search; returns the first answer.
    Completion race(const Task& task);
    // Divides the question's units among the searches, the lead going on
    // with the first; returns the question's answer.
    Completion divide(const Task& task);
    // A helper's share of a divided question: parts until it is settled,
    // or for the racing search the whole question.
    void divideWork(size_t index, const Task& task);
    // Makes the lead's state hold the completion that answered the question
    // last asked, as decisions of its own, so that the driver reads it from
    // the lead and extend() goes on from it.  Pre: answered Found.
    Completion takeOver();
    // Hands the task to the helpers and wakes them.
    void post(const Task& task);
    // Waits for the helpers to finish the task; rethrows what one threw.
    void waitForHelpers();

    const LetterModel& m_;                 // the fixed facts
    const SearchLimits& limits_;           // node bound and progress hook
    const size_t threads_;                 // searches that may race
    const uint64_t soloBudget_;            // dead ends the lead spends on a question alone
    bool alone_;                           // no helper may join: one processor, or no memory for another state
    RaceShared<Mask> shared_;              // stop flag, node count, exchange
    NogoodExchange<Mask> exchange_;        // short nogoods between the searches
    std::vector<std::unique_ptr<Worker>> workers_;  // the lead, then the helpers
    std::vector<RootChange> changes_;      // every root change, in order
    size_t logged_ = 0;                    // the lead's root events logRootLetters has seen
    std::vector<uint8_t> inLog_;           // per cell: scratch of logRootLetters
    const std::vector<Assumption>* assumptions_ = nullptr;  // the question's, for extend
    bool helpersOn_ = false;               // the helpers' threads run
    size_t refutedAt_ = 0;                 // after a Refuted: the first assumption that could not hold
    Division division_;                    // the parts of the question being divided
    DivisionCounts dividedCounts_;         // what divided questions cost since takeDivisionCounts
    std::vector<uint32_t> questionSlots_;  // the slots of the question last asked, with those added since
    std::vector<uint32_t> adopted_;        // scratch of extend: the completion the lead takes over
    std::vector<std::vector<Assumption>> one_;  // an asked question as its one unit
    std::vector<size_t> own_;              // scratch of divide: each unit's assumptions

    std::mutex mutex_;                     // guards what follows
    std::condition_variable wake_;         // a new task for the helpers
    std::condition_variable done_;         // a helper finished its task
    Task task_;                            // the helpers' current task
    uint64_t generation_ = 0;              // counts tasks; a helper runs each once
    size_t running_ = 0;                   // helpers still on the current task
    int64_t winner_ = 0;                   // the search that answered, -1 while none has
    Completion result_ = Completion::None;  // its answer
    std::exception_ptr failure_;           // what a helper threw, rethrown by the lead
};
