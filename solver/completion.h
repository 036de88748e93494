// The existence search at the heart of the fast search: does the state have
// a completion of the slots in question?  The answer must be exact, so the
// search is complete; its order is its own, since only the answer counts,
// never which completion it finds.
//
// It is conflict-driven: a dead end is analysed into a nogood
// (conflict_analysis.h), the search backjumps to where the nogood first
// says something and goes on from there.  The decisions live on the
// state's levels, never on the call stack.  A question's assumptions take
// the first levels, one each, the way an incremental SAT solver takes
// them, so a nogood learned under them names the assumed facts it rests
// on and holds for every later question.
//
// Decisions are letters: to try a text in a slot, the search decides its
// cells' letters one at a time, the cell with the fewest live letters
// first, until the slot is settled.  A dead end then
// blames the letters it rests on, not the whole word, so the nogood rules
// out every text with those letters.
//
// The slot decided next is the open one in question with the fewest live
// texts per unit of weight, a slot's weight growing each time it is a dead
// end; so hard regions are met first and revisited after a failure.  The text tried is the one the slot held last
// (its saved phase), or else the one that leaves its crossing slots the
// most texts.  Restarts on a Luby schedule of conflicts cut heavy tails;
// what was learned stays.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/conflict_analysis.h"
#include "solver/entry_matching.h"
#include "solver/explanation.h"
#include "solver/letter_state.h"
#include "solver/nogood_exchange.h"
#include "solver/search_stats.h"
#include "solver/slot_order.h"

enum class Completion {
    Found,    // every slot in question holds a text, and every assumption holds
    Refuted,  // no completion meets all the assumptions
    None,     // no completion exists at all
    GaveUp,   // the node limit was reached
    Stopped,  // another search answered first
    Budget,   // the conflicts the caller allowed are spent
};

// How one search goes about its questions.  Searches racing on the same
// question differ in these, so that their heavy tails fall apart.
struct SearchConfig {
    uint64_t seed = 0;           // 0: none; else it shuffles the slot order's near ties
    uint64_t restartUnit = 128;  // conflicts per unit of the Luby restart schedule
    double weightGrowth = 1.0;   // above 1, recent dead ends weigh more than old ones
    bool phases = true;          // a slot first retries the text it held last
};

// What searches racing on one question share.
template <class Mask>
struct RaceShared {
    std::atomic<bool> stop{false};          // some search has answered: the others stop
    std::atomic<uint64_t> nodes{0};         // decisions of all the searches
    NogoodExchange<Mask>* exchange = nullptr;  // short nogoods, handed on
};

// What a question takes as given: a cell shows a letter, a slot holds a
// text, or a slot holds one of a group of texts.
struct Assumption {
    enum Kind : uint8_t { Letter, Text, Group };
    Kind kind;                        // which of the three
    uint32_t var;                     // the cell, or the slot
    uint32_t what;                    // the letter code, or the text
    const uint64_t* group = nullptr;  // Group: the texts, a bitset over the slot's class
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
    // nogood takes the search below it.
    void keepLevels() { floor_ = state_.level(); }
    bool active(uint32_t slot) const { return active_[slot] != 0; }
    // Makes t the text the slot tries first when next decided.
    void preferText(uint32_t slot, uint32_t t) { phase_[slot] = int64_t(t); }

    // Searches for values of the active slots that meet the assumptions,
    // for at most budget more conflicts when budget is not 0.
    // Post: on Found the state holds the completion, the assumptions on
    // levels 1 .. n; otherwise the state is at some level with what it
    // learned, for the caller to backtrack, or to run again.
    Completion run(const std::vector<Assumption>& assumptions, uint64_t budget = 0);
    // After run answered Refuted: the first assumption that cannot hold
    // with those before it (the group's, when its texts all failed).
    size_t refutedAt() const { return refutedAt_; }

private:
    // Brings the order up to date with the slots the state says changed.
    void refreshOrder();
    double keyOf(uint32_t slot) const {
        return double(state_.liveCount(slot)) / weight_[slot] * (jitter_.empty() ? 1.0 : jitter_[slot]);
    }
    void bumpSlot(uint32_t slot);
    // Learns from a dead end; returns the level it left the state at, and a
    // conflict when asserting the nogood found one at once.
    Conflict learn(const Conflict& conflict, bool& none);
    // The same from the dead end's facts, in facts_.
    Conflict learnFacts(bool& none);
    // Decides the next letter of the slot toward its preferred text.
    Conflict decideSlot(uint32_t slot);
    uint64_t luby(uint64_t i) const;
    // Takes in the nogoods other searches published.  Pre: level 0.
    Conflict importShared();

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
    std::vector<double> weight_;     // per slot: 1 + the dead ends it was, aged by weightGrowth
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
    // A dead end met but not yet learned from when a run returned Stopped or
    // Budget: a run that goes on with the question starts from it.
    Conflict pending_;
};
