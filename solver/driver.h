// The driver's state between questions: the known completion S, the
// entries the fixed slots took, which slots hold each text of S, and the
// searches that answer its questions.  Its work is in three files: fixing
// the slots one at a time (first_filling.cpp), finding the first S
// (first_completion.cpp), and the parts of the grid with the entries they
// compete for (grid_parts.cpp).  The driver's whole method is described
// at the head of first_filling.cpp.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "solver/completion.h"
#include "solver/division.h"
#include "solver/letter_model.h"
#include "solver/letter_state.h"
#include "solver/portfolio.h"
#include "solver/prefix_search.h"
#include "solver/search_stats.h"

// How the driver's work ended: the first filling found, none exists, or a
// node limit of the caller's stopped it.
enum class Outcome { Filled, NoFilling, GaveUp };

template <class Mask>
class Driver {
public:
    Driver(const LetterModel& model, SearchStats& stats, const SearchLimits& limits, size_t threads)
        : m_(model), stats_(stats), limits_(limits), portfolio_(model, stats, limits, threads), prefix_(model) {
        const size_t n = model.slotCount();
        takenStart_.assign(model.classes.size() + 1, 0);
        for (size_t c = 0; c < model.classes.size(); ++c)
            takenStart_[c + 1] = takenStart_[c] + model.classes[c].textCount();
        taken_.assign(takenStart_.back(), 0);
        users_.resize(takenStart_.back());
        userPos_.assign(n, 0);
        classOfKey_.resize(takenStart_.back());
        for (uint32_t c = 0; c < model.classes.size(); ++c)
            std::fill(classOfKey_.begin() + long(takenStart_[c]), classOfKey_.begin() + long(takenStart_[c + 1]), c);
        seen_.assign(n, 0);
        reserveSeen_.assign(takenStart_.back(), 0);
        reserveAt_.assign(takenStart_.back(), 0);
        asked_.assign(n, 0);
    }

    // Keeps every nogood learned, to hand out in plain terms (tests only).
    void keepNogoods() { portfolio_.keepNogoods(&log_); }
    void exportNogoods(std::vector<PlainNogood>& out) const;

    // Fixes the slots in file order.  Post: on Filled, texts holds each
    // slot's text of the first filling.
    Outcome run(std::vector<uint32_t>& texts);

    void addHelpersWork() const { portfolio_.addHelpersWork(stats_); }

private:
    // A text to try first that stands for none.
    static constexpr uint32_t NoText = ~uint32_t(0);
    // A place in the per-text arrays that stands for none.
    static constexpr uint32_t NoKey = ~uint32_t(0);

    // When a question began, to tell the caller how it went.
    struct QuestionClock {
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        uint64_t failures;
    };

    // The live text of slot s that comes next after prev (-1: the first)
    // for chronological backtracking: the one whose next free entry comes
    // first after prev's, the entries of the slots before counted in
    // diveTaken_; or -1.  prev's entry is given back, the one returned taken.
    int64_t nextLive(uint32_t s, int64_t prev);

    // The first S.  Where no slot meets a dead end when each takes its
    // first live candidate in turn, that is the first filling, and finding
    // it needs no question at all; where a part of the grid (see partOf)
    // is like that, its slots never need one either.  So each part is
    // dived first: its slots, in order, each held at its first live
    // candidate, until the part is full or meets a dead end.  When some
    // part met one, the grid is searched part by part, each search trying
    // the dived texts first, so that a dived part costs it no dead end.
    // Where the parts compete for entries, each part is first given the
    // filling chronological backtracking finds over its slots alone, with
    // the entries of the parts before it taken: the texts the first
    // filling would give it if the parts after it kept theirs.  A search's
    // S would take the roomiest texts instead, the very ones the questions
    // about earlier parts then ask for, and each such clash brings the
    // parts together into a joint question.
    // Post: on Filled, S is set.
    Outcome firstCompletion();

    // Chronological backtracking over the part's slots on the lead's state,
    // for at most budget tries, the entries of diveTaken_ taken; or, for a
    // dive, each slot at its first live text with nothing taken back.
    // Post: on true the state holds the part at its filling, kept in known_
    // and diveTaken_; on false the state and diveTaken_ are as they were.
    bool walkPart(const std::vector<uint32_t>& part, uint64_t budget, bool dive);

    // The first S by search, part by part: a part's decisions then lie
    // above those of the parts before, and a dead end in it goes back
    // within it rather than through them.  The searches try the texts of
    // known_ first.
    Outcome searchFirstCompletion();

    // The first S of an open rectangle whose slot 0 is open: its words in
    // order along the lines, on every core, the first with a completion
    // being slot 0's.  Post: on Filled, S is set and every word of slot 0
    // before S[0] is ruled out at the root.
    Outcome firstAlongLines();

    // After the first question's answer r.  Post: on Filled, S is set.
    Outcome settleFirst(const QuestionClock& clock, Completion r);

    const LetterState<Mask>& state() const { return portfolio_.root(); }
    size_t at(uint32_t slot, uint32_t t) const { return takenStart_[m_.classOf[slot]] + t; }
    size_t multiplicity(size_t key) const {
        const uint32_t c = classOfKey_[key];
        return m_.classes[c].multiplicity(key - takenStart_[c]);
    }
    const LengthClass& classOf(uint32_t slot) const { return m_.classes[m_.classOf[slot]]; }

    // Where the text's next entry stands in the vocabulary for slot k.
    uint32_t place(uint32_t k, uint32_t t) const {
        const LengthClass& c = classOf(k);
        return c.entries[c.entryStart[t] + taken_[at(k, t)]];
    }

    // The slots open at the root reachable from the slot through cells with
    // more than one live letter at the root, appended to part.  Other slots
    // share with them only cells whose letter the root has settled.
    void partOf(uint32_t slot, std::vector<uint32_t>& part);

    // After the question's slots all hold texts: the slots outside it that
    // keep their texts of S, but whose texts now lack an entry.  Empty when
    // the question's texts with S's for every other open slot are a
    // filling: the question's part shares with the rest only cells the root
    // has settled, so only entries can clash.
    void clashes(const std::vector<uint32_t>& question, std::vector<uint32_t>& outside);

    // Tells the caller how a question went, when it asks.
    QuestionClock startQuestion() {
        if (limits_.onQuestion != nullptr) portfolio_.takeDivisionCounts();
        return {std::chrono::steady_clock::now(), stats_.failures + portfolio_.helpersFailures()};
    }
    void endRecord(const QuestionClock& clock, int64_t slot, uint64_t candidates, Completion r);

    bool isPrefix(uint32_t slot) const { return slot < fixed_; }
    // The users of a text: the slots past the fixed ones that have it in S.
    void addUser(uint32_t s) {
        std::vector<uint32_t>& list = users_[at(s, known_[s])];
        userPos_[s] = uint32_t(list.size());
        list.push_back(s);
    }
    void dropUser(uint32_t s) {
        std::vector<uint32_t>& list = users_[at(s, known_[s])];
        const uint32_t last = list.back();
        list[userPos_[s]] = last;
        userPos_[last] = userPos_[s];
        list.pop_back();
    }
    // S gives slot s text t instead, the users kept.
    void moveS(uint32_t s, uint32_t t) {
        dropUser(s);
        known_[s] = t;
        addUser(s);
    }
    bool heldAtRoot(uint32_t slot) const {
        return state().decided(slot) && state().holdEvent(slot) < state().rootEnd();
    }

    // What the question "slot k holds w" assumes: the letters of w at k's
    // cells that the root leaves open, or, for a slot whose letter does not
    // settle its word, the text itself.
    void assumptionsFor(uint32_t k, uint32_t w, std::vector<Assumption>& out) const;

    // Slot k's candidates, in order, asked along the lines (the question
    // listed under slot `listed`, its answer `none` when no candidate has a
    // completion).  Post: on Filled, first is the first candidate with a
    // completion, held in prefixTexts_, or candidates.size(); those before
    // it are ruled out for slot k at the root.  Pre: prefix_ applies.
    Outcome askAlongLines(uint32_t k, int64_t listed, const std::vector<uint32_t>& candidates, Completion none,
                          size_t& first);

    // The live candidates of slot k that chronological backtracking meets
    // before S[k], in that order.
    void candidatesBefore(uint32_t k, std::vector<uint32_t>& out) const { candidatesUpTo(k, place(k, known_[k]), out); }
    // The same before the entry at place limit of the vocabulary.
    void candidatesUpTo(uint32_t k, uint32_t limit, std::vector<uint32_t>& out) const;

    // The entries that the open slots outside the question take in S, per
    // text, into reserved_.  Returns whether there are any.
    bool reserveFor(const std::vector<uint32_t>& question);

    // Asks the question over its part and answers it for the whole grid.
    // The other parts keep their texts of S, so the question's slots may
    // take only the entries those leave: the entries they need are
    // reserved, an assumption after the question's own, and a completion
    // found so is one of the whole grid.  When the reservations cannot all
    // stand, the question is asked without them: a refutation then is the
    // answer, and a completion shows which parts compete for its entries.
    // Those join the question, free to change, and it is asked again with
    // the reservations of the parts left out; so each round joins a part,
    // and only a failure of the question's own assumptions refutes them.
    // Post: on Found, the question's slots (grown as needed) with S for the
    // others are a filling of the root.
    Completion askOverParts(std::vector<uint32_t>& question, std::vector<Assumption>& assumptions);

    // How much larger slot k's next group of candidates is than the last:
    // the first slot's are asked one at a time, with nothing fixed yet.
    static size_t growthOf(uint32_t k) { return k == 0 ? 1 : 2; }

    // One round of decide() on several searches: the candidates, in
    // order, cut into units that double in size from width on (the first
    // slot's stay that size), asked as one question (Portfolio::askUnits,
    // with solo as the lead's budget alone).  Every unit refuted is ruled
    // out for slot k for good; a completion found becomes S.  Post: width
    // is the size of the first unit not refuted; refuted tells whether any
    // was.  Pre: the question has no reservations.
    Outcome decideInUnits(uint32_t k, const std::vector<uint32_t>& question, const std::vector<uint32_t>& candidates,
                          size_t& width, bool& refuted, uint64_t solo);

    // Decides slot k.  The candidates before S[k] are put to questions in
    // groups that double in size after each refutation: the first alone,
    // on its letters, so that what its refutation learns holds for good;
    // later ones as groups, so that one proof rules out many.
    Outcome decide(uint32_t k, uint32_t& answer);

    const LetterModel& m_;             // the fixed facts
    SearchStats& stats_;               // counts for the caller
    const SearchLimits& limits_;       // the caller's hooks
    Portfolio<Mask> portfolio_;        // the searches that answer the questions
    PrefixSearch prefix_;              // answers them instead on an open rectangle
    std::vector<uint32_t> prefixTexts_;  // the completion prefix_ found, per slot
    std::vector<std::vector<Assumption>> prefixQuestions_;  // the candidates prefix_ is asked about at once
    std::vector<uint32_t> known_;      // S: a completion of the root, per slot
    std::vector<size_t> takenStart_;   // first text of each class in taken_ and users_
    std::vector<uint32_t> taken_;      // per class and text: entries the fixed slots took
    std::vector<std::vector<uint32_t>> users_;  // per class and text: slots past the fixed ones with it in S
    std::vector<uint32_t> userPos_;    // per slot: its place in its text's users_
    std::vector<uint32_t> seen_;       // per slot: stamp_ when reached by partOf
    uint32_t stamp_ = 0;               // the current walk of partOf
    uint32_t fixed_ = 0;               // slots before this are fixed
    std::vector<uint32_t> classOfKey_;  // per class and text: the class
    std::vector<std::vector<Literal<Mask>>> log_;  // every nogood learned, when kept
    std::vector<uint64_t> group_;      // the texts of the current question's group
    std::vector<Reservation> reserved_;  // the entries the current question leaves to the other parts
    std::vector<uint32_t> reserveSeen_;  // per class and text: reserveStamp_ when in reserved_
    std::vector<uint32_t> reserveAt_;  // per class and text: its place in reserved_
    std::vector<uint32_t> asked_;      // per slot: reserveStamp_ when in the question
    uint32_t reserveStamp_ = 0;        // the current reserveFor
    std::vector<uint32_t> outside_;    // scratch of askOverParts
    std::vector<uint32_t> diveTaken_;  // taken_ with the entries of the slots dived so far
    std::vector<uint32_t> slotsInOrder_;  // 0, 1, ..., for the brief backtracking
    std::vector<uint32_t> current_;    // per slot: the text whose entry walkPart holds for it, or NoKey
    // Per slot: 1 when its part's own walk rejected every candidate before
    // S[k] with the slots before k as the first S has them; empty once a
    // slot is fixed otherwise, or when the first S came from a search.
    std::vector<uint8_t> proven_;
    std::vector<uint32_t> firstS_;     // the first S, while proven_ is in use
    std::vector<std::vector<Assumption>> units_;  // decideInUnits: the units' assumptions
    std::vector<size_t> unitStart_;    // decideInUnits: where each unit's candidates start, and the end
    std::vector<std::vector<uint64_t>> unitGroups_;  // decideInUnits: the texts of each unit of several
    std::vector<UnitAnswer> outcome_;  // decideInUnits: how each unit came out
    std::vector<uint32_t> completion_;  // decideInUnits: the completion found, per slot of the question
    // Scratch of clashes(): per class and text, the question's slots that
    // take it and those that had it in S.
    std::unordered_map<size_t, std::pair<uint64_t, uint64_t>> counts_;
};
