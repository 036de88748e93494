// The existence search at the heart of the fast search: does the state have
// a completion of the slots in question?  The answer must be exact, so the
// search is complete; its order is its own, since only the answer counts,
// never which completion it finds.  The decisions live on the state's
// levels, never on the call stack.  A question's assumptions take the first
// levels, one each, the way an incremental SAT solver takes them.
//
// Decisions are letters: to try a text in a slot, the search decides its
// cells' letters one at a time, the cell with the fewest live letters
// first, until the slot is settled, so that a dead end blames letters and
// not whole words.  The slot decided next is the open one in question with
// the fewest live texts per unit of weight, a slot weighing 1 plus the
// weights of its open cells, and a cell's weight growing each time the
// crossing there is where a dead end shows (weighted degree); so hard
// regions are met first and revisited after a failure.  The text tried is
// the one the slot held last (its saved phase), or else the one that
// leaves its crossing slots the most texts.  Restarts on a Luby schedule
// of dead ends cut heavy tails; what was learned stays.
//
// That order finds completions fast, since the saved texts lead back to
// the last one, but some proofs that no completion exists take it many
// times as long as another order: deciding the open cell whose best
// letter leaves its crossing slots the fewest texts (per unit of the
// cell's weight), toward that letter.  No question tells in advance which
// it is, so a question with assumptions takes turns: 4,000 dead ends by
// the slot order, then 1,000 by the tightest cell, then twice each, and
// so on, each turn from the root as after a restart, with the refutations
// kept.  A question that ends within its first turn never changes order.
// Only a search alone on its question takes turns: where several divide
// it, a part that holds a completion would wait out the turns, and
// measured on 2 and 4 cores that lost more than the proofs won.
//
// Two ways to go on from a dead end:
//   - with learning, it is analysed into a nogood (conflict_analysis.h)
//     and the search backjumps to where the nogood first says something.
//     A nogood learned under the assumptions names those it rests on, so
//     it holds for every later question.
//   - without, the search takes back its latest decision and makes its
//     opposite hold (two-way branching), explaining nothing, so a dead end
//     costs no more than its propagation.  The slot of a decision that
//     failed at once is decided next (last-conflict reasoning), which takes
//     the search back to the decisions that matter.  At a restart each
//     decision refuted so far becomes a nogood with the decisions and
//     assumptions it was refuted under, so that the restart loses no proof.
//     Once the open slots fall apart into regions that share no open cell,
//     it finishes one region before the others, and turns them around when
//     the rest fails under the region's filling (region_focus.h).
// On one processor the search goes without learning: measured core for
// core, a dead end with learning costs several times as much, and the
// nogoods it learns seldom pay that back (bench/README.md).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "solver/conflict_analysis.h"
#include "solver/entry_matching.h"
#include "solver/explanation.h"
#include "solver/letter_state.h"
#include "solver/nogood_exchange.h"
#include "solver/region_focus.h"
#include "solver/search_stats.h"
#include "solver/slot_order.h"

enum class Completion {
    Found,    // every slot in question holds a text, and every assumption holds
    Refuted,  // no completion meets all the assumptions
    None,     // no completion exists at all
    GaveUp,   // the node limit was reached, or the caller stopped it
    Stopped,  // another search answered first
    Budget,   // the conflicts the caller allowed are spent
};

// How one search goes about its questions.  Searches racing on the same
// question differ in these, so that their heavy tails fall apart.
struct SearchConfig {
    uint64_t seed = 0;           // 0: none; else it shuffles the slot order's near ties
    uint64_t restartUnit = 128;  // dead ends per unit of the Luby restart schedule
    double weightGrowth = 1.0;   // above 1, recent dead ends weigh more than old ones
    bool phases = true;          // a slot first retries the text it held last
    bool learning = false;       // dead ends are analysed into nogoods, else taken back one by one
    bool shareWeights = true;    // without learning: the cells' weights are the ones the searches share
    bool regions = true;         // without learning: the open slots' regions, one finished at a time
    bool turns = true;           // without learning: a question with assumptions takes proving turns
};

class Division;

// What searches racing on one question, or dividing it, share.
template <class Mask>
struct RaceShared {
    std::atomic<bool> stop{false};          // some search has answered: the others stop
    std::atomic<uint64_t> nodes{0};         // decisions of all the searches
    NogoodExchange<Mask>* exchange = nullptr;  // short nogoods, handed on
    Division* division = nullptr;           // the parts of a divided question
    // Per cell: the weight of the dead ends met at its crossing, which the
    // searches that take back their decisions build up together, so that
    // a search that joins a question knows where the others met trouble.
    std::unique_ptr<std::atomic<double>[]> weights;
};

// Entries of a text that slots outside a question need.
struct Reservation {
    uint32_t cls;    // the length class
    uint32_t text;   // the text in it
    uint64_t count;  // its entries kept from the question's slots
};

// What a question takes as given: a cell shows a letter, a slot holds a
// text, a slot holds one of a group of texts, the question's slots leave
// entries to the slots outside it, or a cell does not show a letter (a
// part of a divided question: the branch a search gave away).
struct Assumption {
    enum Kind : uint8_t { Letter, Text, Group, Reserve, NotLetter };
    Kind kind;                        // which of the five
    uint32_t var;                     // the cell, or the slot (Reserve: none)
    uint32_t what;                    // the letter code, or the text
    const uint64_t* group = nullptr;  // Group: the texts, a bitset over the slot's class
    const std::vector<Reservation>* reserved = nullptr;  // Reserve: the entries kept
};

template <class Mask>
class CompletionSearch {
public:
    // shared: null for a search on its own.  id: this search's number among
    // those sharing; search 0 alone reports progress.
    CompletionSearch(LetterState<Mask>& state, SearchStats& stats, const SearchLimits& limits,
                     const SearchConfig& config = SearchConfig(), RaceShared<Mask>* shared = nullptr,
                     uint32_t id = 0);

    // The slots the next run decides; the others are left open.
    void setActive(const std::vector<uint32_t>& slots);
    void addActive(const std::vector<uint32_t>& slots);
    // Restarts go back no lower than the present level, so that the slots
    // decided so far (other parts of the grid) stay as they are, unless a
    // dead end takes the search below it.
    void keepLevels() { floor_ = state_.level(); }
    bool active(uint32_t slot) const { return active_[slot] != 0; }
    // Decides the slot to text t on a level of its own, as the search
    // would, and propagates: a completion found by another search taken
    // over.  Pre: t is live in the slot.  A slot that holds a text already
    // keeps it.
    Conflict hold(uint32_t slot, uint32_t t);
    // Makes t the text the slot tries first when next decided.
    void preferText(uint32_t slot, uint32_t t) { phase_[slot] = int64_t(t); }
    bool learning() const { return config_.learning; }

    // Searches for values of the active slots that meet the assumptions,
    // for at most budget more dead ends when budget is not 0.
    // Post: on Found the state holds the completion, the assumptions on
    // levels 1 .. n; otherwise the state is at some level with what it
    // learned, for the caller to backtrack, or to run again.
    Completion run(const std::vector<Assumption>& assumptions, uint64_t budget = 0);
    // The same for a part of a unit of a divided question (shared
    // division): while a worker waits for a part, the search gives away the
    // untried branch of its shallowest decision and takes that decision as
    // one more assumption, appended to `assumptions`; it stops (Stopped)
    // once the unit is moot.
    Completion runPart(std::vector<Assumption>& assumptions, size_t unit) {
        return runIn(assumptions, &assumptions, unit);
    }
    // The same for a unit raced whole beside its parts: nothing is given
    // away, and it stops (Stopped) once the unit is moot.
    Completion runUnit(const std::vector<Assumption>& assumptions, size_t unit) {
        return runIn(assumptions, nullptr, unit);
    }
    // After run answered Refuted: the first assumption that cannot hold
    // with those before it (the group's, when its texts all failed).
    size_t refutedAt() const { return refutedAt_; }

private:
    // A decision on the search's levels, kept so that taking it back can
    // make its opposite hold, and a restart can name it in a nogood.
    struct Step {
        enum Kind : uint8_t { Letter, Text, Assumed };
        Kind kind;      // a cell's letter, a slot's text, or a question's assumption
        uint32_t var;   // Letter: the cell; Text: the slot; Assumed: the assumption's index
        uint32_t what;  // the letter or the text
        uint32_t slot;  // the slot being decided
    };

    // Brings the order up to date with the slots the state says changed.
    void refreshOrder();
    double keyOf(uint32_t slot) const;
    // A dead end showed at the conflict's crossing: its cell weighs more.
    void bumpConflict(const Conflict& conflict);
    // Opens a level for the step.  Post: steps_ has one step per level.
    void openLevel(const Step& step);
    // Goes on from a dead end; returns true when the run is over, with its
    // answer in `answer`.
    bool onDeadEnd(const Conflict& conflict, const std::vector<Assumption>& assumptions, Completion& answer);
    // With learning: learns from a dead end; returns the conflict that
    // asserting the nogood found at once, if any.
    Conflict learn(const Conflict& conflict, bool& none);
    // The same from the dead end's facts, in facts_.
    Conflict learnFacts(bool& none);
    // Without learning: takes back the latest decision and makes its
    // opposite hold one level lower.  Returns true when no decision is
    // left to take back, with the answer: the assumptions fail, or nothing
    // does.
    bool backtrackOnce(size_t assumed, Completion& answer);
    // Without learning, at a restart: each decision refuted above the floor
    // becomes a nogood with the decisions and assumptions it was refuted
    // under, and the state goes back to the floor.
    void restartKeepingRefutations(const std::vector<Assumption>& assumptions);
    // The literal that is false exactly when the step's decision holds.
    Literal<Mask> opposite(const Step& step, const std::vector<Assumption>& assumptions) const;
    // Decides the next letter of the slot toward its preferred text.
    Conflict decideSlot(uint32_t slot);
    // The slot to decide next: the last conflict's while it stays open,
    // else the most constrained.  Pre: some active slot is open.
    uint32_t nextSlot();
    // In a proving turn: decides the open cell in question whose best
    // letter leaves its crossing slots the fewest texts, per unit of the
    // cell's weight, toward that letter.  Pre: some active slot is open.
    Conflict decideTightestCell();
    // Whether a question that has met `deadEnds` dead ends in this run is
    // in a proving turn.
    bool provingTurn(uint64_t deadEnds) const;
    uint64_t luby(uint64_t i) const;
    // Takes in the nogoods other searches published.  Pre: level 0.
    Conflict importShared();
    // run within unit `unit` of the shared division, stopping once it is
    // moot; with growable, a part of it that gives parts away (runPart).
    Completion runIn(const std::vector<Assumption>& assumptions, std::vector<Assumption>* growable, size_t unit);
    // Whether the search keeps to regions: it searches alone (on several
    // cores the questions are divided, and the regions in the lead's first
    // dead ends measured slower), takes back its decisions one
    // by one and owns its levels (a part of a divided question turns
    // decisions into assumptions, which the regions' levels cannot follow),
    // and the entries are not scarce: where the regions compete for them,
    // the rest most often fails for the entries the region took, and
    // turning around only proves that again (measured on the scarce
    // instances of the differential test's profile).
    bool regionsOn() const { return regionsAllowed_ && !inUnit_; }
    // Takes the search back to the level: the state, the decisions and
    // refutations above it, and the regions split off above it.
    void backTo(size_t level);
    // Gives the untried branch of the decision just above the assumptions
    // to the division, when a worker waits for one, and makes the decision
    // an assumption.  Pre: a part is being searched (growable_).
    // Post: the part and the one given partition what the part was.
    void offerPart();

    LetterState<Mask>& state_;       // the state searched
    SearchStats& stats_;             // counts for the caller
    const SearchLimits& limits_;     // node bound and progress hook
    const SearchConfig config_;      // how this search goes about it
    RaceShared<Mask>* shared_;       // what racing searches share, or null
    const uint32_t id_;              // this search's number among them
    size_t cursor_ = 0;              // nogoods of the exchange taken in so far
    std::vector<std::vector<Literal<Mask>>> imported_;  // scratch for importShared
    std::vector<double> jitter_;     // per slot: a factor near 1 on its order key, or empty
    ConflictAnalysis<Mask> analysis_;  // derives nogoods
    SlotOrder order_;                // active open slots, most constrained first
    EntryMatching<Mask> matching_;   // distinct entries for the active open slots
    std::vector<char> active_;       // per slot: in question
    std::vector<uint32_t> activeList_;  // the slots in question
    std::vector<uint32_t> refreshed_;  // per slot: refreshStamp_ when its key was last worked out
    uint32_t refreshStamp_ = 0;      // the current refreshOrder
    std::unique_ptr<std::atomic<double>[]> ownWeight_;  // per cell: 1 + the dead ends at its crossing, aged by weightGrowth, unless shared
    std::atomic<double>* cellWeight_;  // those weights, or the ones the searches share
    double weightStep_ = 1.0;        // what the next dead end adds
    std::vector<int64_t> phase_;     // per slot: the text it held last, or -1
    std::vector<Literal<Mask>> facts_, learned_;  // scratch for conflict analysis
    std::vector<uint32_t> nogoodsSeen_;  // the nogoods that took part in a conflict
    bool groupRefuted_ = false;      // a dead end showed the question's group has no completion
    size_t refutedAt_ = 0;           // the assumption the last Refuted failed at
    uint64_t conflicts_ = 0;         // dead ends met over the whole run
    uint64_t restartAt_ = 0;         // conflicts_ at which the next restart is due
    uint64_t restarts_ = 0;          // restarts so far
    uint64_t reduceAt_ = 0;          // conflicts_ at which the store is next checked
    size_t floor_ = 0;               // the level restarts go back to
    // A dead end met but not yet gone on from when a run returned Stopped or
    // Budget: a run that goes on with the question starts from it.
    Conflict pending_;
    std::vector<Step> steps_;        // per level above the root: the decision that opened it
    // Without learning, per level: the decisions refuted there, whose
    // opposites hold from that level on.
    std::vector<std::vector<Step>> refuted_;
    int64_t lastConflict_ = -1;      // without learning: the slot of the latest decision that failed at once, or -1
    bool proving_ = false;           // in a proving turn: decisions take the tightest cell
    uint64_t runStart_ = 0;          // conflicts_ when the run began
    std::vector<uint32_t> letterCounts_;  // per slot, feature and letter: its live texts with the letter there
    std::vector<size_t> countsAt_;   // per slot: where its counts start in letterCounts_, or NoCounts
    static constexpr size_t NoCounts = ~size_t(0);
    std::vector<char> countsKnown_;  // per slot: its counts are those of its live texts now
    // Per cell, the proving turns' room of its best letter, kept while no
    // slot through the cell changes: between two decisions most of a large
    // grid does not, and working the rooms out is most of a turn's cost.
    std::vector<double> cellTop_;          // per cell: the largest product of crossing counts over its letters
    std::vector<uint32_t> cellTopLetter_;  // per cell: the first letter with that product
    std::vector<char> cellTopKnown_;       // per cell: both are those of its slots' live texts now
    RegionFocus regions_;            // without learning: the regions of the open slots, one finished at a time
    const bool regionsAllowed_;      // config_.regions, no learning, and no length short of entries
    std::vector<std::vector<Literal<Mask>>> kept_;  // scratch of restartKeepingRefutations
    std::vector<Assumption>* growable_ = nullptr;  // the part being searched by runPart, or null
    size_t unit_ = 0;                // the unit of that part, or of the unit raced whole
    bool inUnit_ = false;            // run searches a unit of a divided question, or a part of one
};
