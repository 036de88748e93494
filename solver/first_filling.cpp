// The driver of the fast search.  Chronological backtracking keeps, for
// slot 0, the first candidate in vocabulary order after which the other
// slots still have a completion; then the same for slot 1 under that
// choice, and so on.  So the first filling is fixed one slot at a time by
// exact existence questions, and any complete method may answer them.
//
// The slots fixed so far are the searches' root, so every nogood learned
// holds for the rest of the run and each question starts from all that
// earlier questions learned.  The driver keeps a known completion S of the
// root.  For slot k, the live candidates that come before S[k] are put to
// questions: the first alone, as assumptions on its letters, so that what
// its refutation learns rules out every candidate with the same letters;
// then groups that double after each refutation, so that one proof rules
// out many.  A refuted candidate leaves the root for good; a completion
// found becomes the new S, and when it gives slot k the earliest live
// candidate, that is slot k's text.  When no candidate comes before S[k],
// slot k keeps it with no search at all.  The questions are raced by
// several searches (portfolio.h); each answer is exact, so the filling is
// the same whoever answers.
//
// Each question searches only the part of the grid that holds slot k: the
// open slots reachable from it through cells with more than one live
// letter.  Other parts are tied to it only by entries: when the part's
// completion takes entries that S uses elsewhere, the parts that use them
// join the question and the search goes on.
//
// Among equal texts the earliest unused entry is what chronological
// backtracking takes first, so a candidate's place in the order is the
// position of its text's first entry not used by an earlier slot.
#include "solver/first_filling.h"

#if defined(__linux__)
#include <sched.h>
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_map>

#include "puzzle/puzzle_model.h"
#include "solver/completion.h"
#include "solver/portfolio.h"
#include "solver/length_order.h"
#include "solver/letter_model.h"
#include "solver/letter_state.h"
#include "solver/search.h"

namespace {

enum class Outcome { Filled, NoFilling, GaveUp };

// A text to try first that stands for none.
const uint32_t NoText = ~uint32_t(0);
// A place in the per-text arrays that stands for none.
const uint32_t NoKey = ~uint32_t(0);
// How many times a part's own backtracking may run out of budget, each
// time at the cost of all of it, before the remaining parts go straight
// to their dives.
const size_t MaxFailedParts = 8;

// The brief chronological backtracking before the first question may try
// this many texts over the puzzle's distinct texts (a try costs more the
// more texts its propagation narrows): a few milliseconds.
const uint64_t BacktrackingWork = uint64_t(1) << 22;

// Writes the decided texts into Field through the shared slot operations,
// each slot taking its text's first unused entry, in slot order.
void writeFilling(const LetterModel& model, const std::vector<uint32_t>& texts, std::vector<size_t>* filling) {
    std::vector<std::vector<uint32_t>> taken(model.classes.size());
    for (size_t c = 0; c < model.classes.size(); ++c) taken[c].assign(model.classes[c].textCount(), 0);
    if (filling != nullptr) filling->resize(Slots.size());
    for (size_t k = 0; k < Slots.size(); ++k) {
        const LengthClass& c = model.classes[model.classOf[k]];
        const uint32_t t = texts[k];
        const size_t p = c.entries[c.entryStart[t] + taken[model.classOf[k]][t]++];
        placeWord(Slots[k], Vocabulary[p]);
        Vocabulary[p].used = true;
        if (filling != nullptr) (*filling)[k] = p;
    }
}

// The processors this process may run on: all the hardware threads unless
// an affinity mask (taskset, a job's CPU set) allows fewer.
size_t usableThreads() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return size_t(CPU_COUNT(&set));
#elif defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return size_t(__builtin_popcountll(uint64_t(process)));
#endif
    return std::max<size_t>(1, std::thread::hardware_concurrency());
}

// More slots of some length than entries of that length: no filling.
bool tooFewEntries(const LetterModel& model) {
    for (size_t c = 0; c < model.classes.size(); ++c)
        if (model.classSlotStart[c + 1] - model.classSlotStart[c] > model.classes[c].entries.size()) return true;
    return false;
}

template <class Mask>
class Driver {
public:
    Driver(const LetterModel& model, SearchStats& stats, const SearchLimits& limits, size_t threads)
        : m_(model), stats_(stats), limits_(limits), portfolio_(model, stats, limits, threads) {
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
    void exportNogoods(std::vector<PlainNogood>& out) const {
        for (const auto& nogood : log_) {
            PlainNogood plain;
            for (const Literal<Mask>& l : nogood) {
                PlainFact f;
                if (l.isSlot()) {
                    f.onSlot = true;
                    f.slot = l.slot();
                    f.text = *classOf(l.slot()).texts[l.text];
                } else {
                    f.x = m_.cellPlace[l.cell()].first;
                    f.y = m_.cellPlace[l.cell()].second;
                    l.letters.forEach([&](size_t code) { f.bytes += char(m_.letterByte[code]); });
                }
                plain.push_back(f);
            }
            out.push_back(plain);
        }
    }

    Outcome run(std::vector<uint32_t>& texts) {
        const size_t n = m_.slotCount();
        known_.resize(n);
        const Outcome first = firstCompletion();
        if (first != Outcome::Filled) return first;
        for (uint32_t s = 0; s < n; ++s) addUser(s);

        for (uint32_t k = 0; k < n; ++k) {
            uint32_t answer = 0;
            const Outcome o = decide(k, answer);
            if (o != Outcome::Filled) return o;
            if (portfolio_.fix(k, answer)) return Outcome::NoFilling;  // cannot happen: S completes it
            // A slot fixed other than the first S had it: what the parts'
            // own walks proved past it no longer holds.
            if (!proven_.empty() && answer != firstS_[k]) proven_.clear();
            ++taken_[at(k, answer)];
            dropUser(k);
            ++stats_.slotsFixed;
        }
        texts.resize(n);
        for (uint32_t s = 0; s < n; ++s) texts[s] = state().textOf(s);
        return Outcome::Filled;
    }

    void addHelpersWork() const { portfolio_.addHelpersWork(stats_); }

private:
    // When a question began, to tell the caller how it went.
    struct QuestionClock {
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        uint64_t failures;
    };

    // The live text of slot s that comes next after prev (-1: the first)
    // for chronological backtracking: the one whose next free entry comes
    // first after prev's, the entries of the slots before counted in
    // diveTaken_; or -1.  prev's entry is given back, the one returned taken.
    int64_t nextLive(uint32_t s, int64_t prev) {
        const LetterState<Mask>& st = state();
        const LengthClass& c = classOf(s);
        uint32_t after = 0;
        if (prev >= 0) {
            const size_t key = at(s, uint32_t(prev));
            --diveTaken_[key];
            after = c.entries[c.entryStart[prev] + diveTaken_[key]];
        }
        int64_t best = -1;
        if (st.decided(s)) {
            if (prev < 0) best = st.textOf(s);
        } else {
            const size_t count = c.textCount();
            uint32_t bestPlace = 0;
            for (uint32_t t = st.nextLive(s, 0); t < count; t = st.nextLive(s, t + 1)) {
                const uint32_t used = diveTaken_[at(s, t)];
                if (!st.isLive(s, t) || used >= c.multiplicity(t)) continue;
                const uint32_t p = c.entries[c.entryStart[t] + used];
                if ((prev < 0 || p > after) && (best < 0 || p < bestPlace)) {
                    best = t;
                    bestPlace = p;
                }
            }
        }
        if (best >= 0) ++diveTaken_[at(s, uint32_t(best))];
        return best;
    }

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
    Outcome firstCompletion() {
        const size_t n = m_.slotCount();
        // A dead end at the root itself: no filling.  Otherwise the root's
        // consequences must stand before the dives, or undoing a dive would
        // take them back with it.
        if (portfolio_.propagateRoot()) return Outcome::NoFilling;
        // Chronological backtracking itself, briefly: where it settles the
        // grid within a few tries a slot, its filling is the first.
        diveTaken_ = taken_;
        slotsInOrder_.resize(n);
        for (uint32_t s = 0; s < n; ++s) slotsInOrder_[s] = s;
        uint64_t tried = 0;
        const uint64_t budget = limits_.backtrackingTries != 0
                                    ? limits_.backtrackingTries
                                    : std::max<uint64_t>(256, BacktrackingWork / std::max<uint64_t>(1, takenStart_.back()));
        const bool settled = portfolio_.backtracking(slotsInOrder_, budget, [&](uint32_t s, int64_t prev) {
            ++tried;
            return nextLive(s, prev);
        });
        stats_.nodes += tried;
        if (settled) {
            for (uint32_t s = 0; s < n; ++s) known_[s] = portfolio_.answer().textOf(s);
            portfolio_.endQuestion();
            return Outcome::Filled;
        }
        std::vector<uint32_t> part;
        std::vector<char> reached(n, 0);
        bool open = false;  // some part's dive met a dead end
        diveTaken_ = taken_;
        current_.assign(n, NoKey);
        const bool competing = entriesScarce();
        if (competing) proven_.assign(n, 0);
        size_t failedParts = 0;  // parts whose backtracking ran out of budget
        bool allHeld = true;     // every part so far holds its slots
        int64_t heldMax = -1;    // the last slot those hold
        // The first slot held at the root: the driver counts its entry when
        // it fixes it, a part's own walk never does.
        uint32_t firstAtRoot = uint32_t(n);
        for (uint32_t s = 0; s < n && firstAtRoot == n; ++s)
            if (heldAtRoot(s)) firstAtRoot = s;
        for (uint32_t s = 0; s < n; ++s) {
            // A dive may hold slots of parts not yet dived (through entries).
            if (reached[s] || heldAtRoot(s)) continue;
            part.clear();
            partOf(s, part);
            for (const uint32_t p : part) reached[p] = 1;
            std::sort(part.begin(), part.end());
            if (competing && part.size() < n && failedParts < MaxFailedParts) {
                // Its slots in a row, after every slot the parts before
                // hold and before any the root holds: the walk then rejected
                // each candidate before S[k] given exactly the slots the
                // driver will have fixed, in the order it takes them.
                const bool alone = allHeld && heldMax < int64_t(part.front()) && part.back() < firstAtRoot &&
                                   part.back() - part.front() + 1 == part.size();
                if (walkPart(part, budget * part.size(), false)) {
                    if (alone)
                        for (const uint32_t p : part) proven_[p] = 1;
                    heldMax = std::max<int64_t>(heldMax, part.back());
                    continue;
                }
                ++failedParts;
            }
            if (walkPart(part, part.size(), true)) {
                heldMax = std::max<int64_t>(heldMax, part.back());
            } else {
                allHeld = false;
                for (const uint32_t p : part) known_[p] = NoText;
                open = true;
            }
        }
        if (!open) {
            for (uint32_t s = 0; s < n; ++s) known_[s] = portfolio_.answer().textOf(s);
            portfolio_.endQuestion();
            if (!proven_.empty()) firstS_ = known_;
            return Outcome::Filled;
        }
        proven_.clear();
        portfolio_.endQuestion();
        return searchFirstCompletion();
    }

    // Whether some length's slots need more than half its entries, so that
    // a part's S decides which texts the other parts may still take.
    bool entriesScarce() const {
        for (size_t c = 0; c < m_.classes.size(); ++c)
            if (2 * (m_.classSlotStart[c + 1] - m_.classSlotStart[c]) > m_.classes[c].entries.size()) return true;
        return false;
    }

    // Chronological backtracking over the part's slots on the lead's state,
    // for at most budget tries, the entries of diveTaken_ taken; or, for a
    // dive, each slot at its first live text with nothing taken back.
    // Post: on true the state holds the part at its filling, kept in known_
    // and diveTaken_; on false the state and diveTaken_ are as they were.
    bool walkPart(const std::vector<uint32_t>& part, uint64_t budget, bool dive) {
        const bool settled = portfolio_.backtracking(part, budget, [&](uint32_t slot, int64_t prev) -> int64_t {
            if (dive) {
                if (prev >= 0) return -1;
                if (!state().decided(slot)) ++stats_.nodes;
            } else {
                ++stats_.nodes;
                if (prev >= 0) current_[slot] = NoKey;
            }
            const int64_t t = nextLive(slot, prev);
            if (t >= 0) current_[slot] = uint32_t(at(slot, uint32_t(t)));
            return t;
        });
        for (const uint32_t p : part) {
            if (settled) known_[p] = state().textOf(p);
            else if (current_[p] != NoKey) --diveTaken_[current_[p]];
            current_[p] = NoKey;
        }
        return settled;
    }

    // The first S by search, part by part: a part's decisions then lie
    // above those of the parts before, and a dead end in it goes back
    // within it rather than through them.  The searches try the texts of
    // known_ first.
    Outcome searchFirstCompletion() {
        const size_t n = m_.slotCount();
        ++stats_.questions;
        const QuestionClock clock = startQuestion();
        std::vector<uint32_t> part;
        std::vector<char> reached(n, 0);
        const std::vector<Assumption> none;
        Completion r = Completion::Found;
        bool first = true;
        for (uint32_t s = 0; s < n && r == Completion::Found; ++s) {
            if (reached[s] || state().decided(s)) continue;
            part.clear();
            partOf(s, part);
            for (const uint32_t p : part) reached[p] = 1;
            r = first ? portfolio_.ask(part, none, &known_) : portfolio_.extend(part);
            first = false;
        }
        if (first) r = portfolio_.ask(part, none, &known_);
        return settleFirst(clock, r);
    }

    // After the first question's answer r.  Post: on Filled, S is set.
    Outcome settleFirst(const QuestionClock& clock, Completion r) {
        endRecord(clock, -1, 0, r);
        switch (r) {
            case Completion::Found: break;
            case Completion::GaveUp: return Outcome::GaveUp;
            default: return Outcome::NoFilling;
        }
        for (uint32_t s = 0; s < m_.slotCount(); ++s) known_[s] = portfolio_.answer().textOf(s);
        portfolio_.endQuestion();
        return Outcome::Filled;
    }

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
    void partOf(uint32_t slot, std::vector<uint32_t>& part) {
        if (++stamp_ == 0) {
            std::fill(seen_.begin(), seen_.end(), 0);
            stamp_ = 1;
        }
        const size_t first = part.size();
        part.push_back(slot);
        seen_[slot] = stamp_;
        for (size_t i = first; i < part.size(); ++i)
            for (const Tie* tie = m_.tiesBegin(part[i]); tie != m_.tiesEnd(part[i]); ++tie) {
                if (state().rootLetters(tie->other).isSingle()) continue;
                for (const Tie* back = m_.cellBegin(tie->other); back != m_.cellEnd(tie->other); ++back)
                    if (seen_[back->other] != stamp_ && !heldAtRoot(back->other)) {
                        seen_[back->other] = stamp_;
                        part.push_back(back->other);
                    }
            }
    }

    // After the question's slots all hold texts: the slots outside it that
    // keep their texts of S, but whose texts now lack an entry.  Empty when
    // the question's texts with S's for every other open slot are a
    // filling: the question's part shares with the rest only cells the root
    // has settled, so only entries can clash.
    void clashes(const std::vector<uint32_t>& question, std::vector<uint32_t>& outside) {
        outside.clear();
        // Per text: the question's slots that take it now, and those that
        // had it in S.
        counts_.clear();
        for (uint32_t s : question) {
            ++counts_[at(s, portfolio_.answer().textOf(s))].first;
            ++counts_[at(s, known_[s])].second;
        }
        std::vector<size_t> short_;
        for (const auto& c : counts_) {
            const size_t key = c.first;
            const uint64_t uses = taken_[key] + c.second.first + users_[key].size() - c.second.second;
            if (uses > multiplicity(key)) short_.push_back(key);
        }
        if (short_.empty()) return;
        for (const size_t key : short_)
            for (const uint32_t s : users_[key])
                if (!portfolio_.active(s) && !heldAtRoot(s)) outside.push_back(s);
    }

    // Tells the caller how a question went, when it asks.
    QuestionClock startQuestion() {
        if (limits_.onQuestion != nullptr) portfolio_.takeDivisionCounts();
        return {std::chrono::steady_clock::now(), stats_.failures + portfolio_.helpersFailures()};
    }
    void endRecord(const QuestionClock& clock, int64_t slot, uint64_t candidates, Completion r) {
        if (limits_.onQuestion == nullptr) return;
        QuestionRecord q;
        q.slot = slot;
        q.candidates = candidates;
        q.answer = r == Completion::Found ? "found" : r == Completion::Refuted ? "refuted" : r == Completion::GaveUp ? "gave up" : "none";
        q.failures = stats_.failures + portfolio_.helpersFailures() - clock.failures;
        q.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - clock.start).count();
        const DivisionCounts d = portfolio_.takeDivisionCounts();
        q.parts = d.parts;
        q.steals = d.steals;
        q.idle = d.idle;
        limits_.onQuestion(q);
    }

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
    bool heldAtRoot(uint32_t slot) const {
        return state().decided(slot) && state().holdEvent(slot) < state().rootEnd();
    }

    // What the question "slot k holds w" assumes: the letters of w at k's
    // cells that the root leaves open, or, for a slot whose letter does not
    // settle its word, the text itself.
    void assumptionsFor(uint32_t k, uint32_t w, std::vector<Assumption>& out) const {
        out.clear();
        const LengthClass& c = classOf(k);
        if (int64_t(m_.tieCount(k)) != c.length) {
            out.push_back({Assumption::Text, k, w});
            return;
        }
        for (const Tie* tie = m_.tiesBegin(k); tie != m_.tiesEnd(k); ++tie)
            if (!state().letters(tie->other).isSingle())
                out.push_back({Assumption::Letter, tie->other, c.letter(w, tie->feature)});
    }

    // The live candidates of slot k that chronological backtracking meets
    // before S[k], in that order.
    void candidatesBefore(uint32_t k, std::vector<uint32_t>& out) const {
        out.clear();
        const size_t n = classOf(k).textCount();
        const uint32_t limit = place(k, known_[k]);
        for (uint32_t t = state().nextLive(k, 0); t < n; t = state().nextLive(k, t + 1))
            if (state().isLive(k, t) && place(k, t) < limit) out.push_back(t);
        std::sort(out.begin(), out.end(), [&](uint32_t a, uint32_t b) { return place(k, a) < place(k, b); });
    }

    // The entries that the open slots outside the question take in S, per
    // text, into reserved_.  Returns whether there are any.
    bool reserveFor(const std::vector<uint32_t>& question) {
        reserved_.clear();
        if (++reserveStamp_ == 0) {
            std::fill(reserveSeen_.begin(), reserveSeen_.end(), 0);
            std::fill(asked_.begin(), asked_.end(), 0);
            reserveStamp_ = 1;
        }
        for (const uint32_t s : question) asked_[s] = reserveStamp_;
        for (uint32_t s = fixed_; s < m_.slotCount(); ++s) {
            // A slot that holds its text at the root has its entry already.
            if (asked_[s] == reserveStamp_ || state().decided(s)) continue;
            const size_t key = at(s, known_[s]);
            if (reserveSeen_[key] != reserveStamp_) {
                reserveSeen_[key] = reserveStamp_;
                reserveAt_[key] = uint32_t(reserved_.size());
                reserved_.push_back({m_.classOf[s], known_[s], 0});
            }
            ++reserved_[reserveAt_[key]].count;
        }
        return !reserved_.empty();
    }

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
    Completion askOverParts(std::vector<uint32_t>& question, std::vector<Assumption>& assumptions) {
        const size_t own = assumptions.size();
        for (;;) {
            assumptions.resize(own);
            if (reserveFor(question)) assumptions.push_back({Assumption::Reserve, 0, 0, nullptr, &reserved_});
            Completion r = portfolio_.ask(question, assumptions, &known_);
            if (r == Completion::Refuted && assumptions.size() > own && portfolio_.refutedAt() >= own) {
                assumptions.resize(own);
                portfolio_.endQuestion();
                r = portfolio_.ask(question, assumptions, &known_);
            }
            if (r != Completion::Found) return r;
            clashes(question, outside_);
            if (outside_.empty()) return r;
            // A part reached from one of its slots is not walked again from another.
            const size_t before = question.size();
            for (const uint32_t s : outside_)
                if (std::find(question.begin() + long(before), question.end(), s) == question.end()) partOf(s, question);
            portfolio_.endQuestion();
        }
    }

    // One round of decide() on several searches: the candidates, in
    // order, cut into units that double in size from width on, asked as one
    // question (Portfolio::askUnits).  Every unit refuted is ruled out for
    // slot k for good; a completion found becomes S.  Post: width is the
    // size of the first unit not refuted; refuted tells whether any was.
    // Pre: the question has no reservations.
    Outcome decideInUnits(uint32_t k, const std::vector<uint32_t>& question, const std::vector<uint32_t>& candidates,
                          size_t& width, bool& refuted) {
        units_.clear();
        unitStart_.clear();
        unitGroups_.clear();
        for (size_t at = 0, size = width; at < candidates.size(); at += size, size *= 2) {
            size = std::min(size, candidates.size() - at);
            unitStart_.push_back(at);
            units_.emplace_back();
            if (size == 1) {
                assumptionsFor(k, candidates[at], units_.back());
                continue;
            }
            unitGroups_.emplace_back(classOf(k).blocks, 0);
            std::vector<uint64_t>& group = unitGroups_.back();
            for (size_t i = at; i < at + size; ++i) group[candidates[i] / 64] |= uint64_t(1) << (candidates[i] % 64);
        }
        unitStart_.push_back(candidates.size());
        // The groups' storage is final now: the assumptions may point into it.
        for (size_t u = 0, g = 0; u < units_.size(); ++u)
            if (unitStart_[u + 1] - unitStart_[u] > 1) units_[u].assign(1, {Assumption::Group, k, 0, unitGroups_[g++].data()});
        const QuestionClock clock = startQuestion();
        const Completion r = portfolio_.askUnits(question, units_, &known_, outcome_, completion_);
        endRecord(clock, k, candidates.size(), r);
        if (r == Completion::GaveUp) return Outcome::GaveUp;
        if (r != Completion::Found && r != Completion::Refuted) return Outcome::NoFilling;  // cannot happen: S completes the root
        portfolio_.endQuestion();
        refuted = false;
        width = 2 * (unitStart_.back() - unitStart_[unitStart_.size() - 2]);
        bool first = true;
        for (size_t u = 0; u < units_.size(); ++u) {
            if (outcome_[u] != UnitAnswer::Refuted) {
                if (first) width = unitStart_[u + 1] - unitStart_[u];
                first = false;
                continue;
            }
            // No completion has any of them in slot k: that holds for good.
            refuted = true;
            for (size_t i = unitStart_[u]; i < unitStart_[u + 1]; ++i)
                if (portfolio_.refute(k, candidates[i])) return Outcome::NoFilling;  // cannot happen: S[k] is live
        }
        if (r == Completion::Found)
            for (size_t i = 0; i < question.size(); ++i) {
                const uint32_t s = question[i];
                dropUser(s);
                known_[s] = completion_[i];
                addUser(s);
            }
        return Outcome::Filled;
    }

    // Decides slot k.  The candidates before S[k] are put to questions in
    // groups that double in size after each refutation: the first alone,
    // on its letters, so that what its refutation learns holds for good;
    // later ones as groups, so that one proof rules out many.
    Outcome decide(uint32_t k, uint32_t& answer) {
        fixed_ = k;
        stats_.slotDeciding = k + 1;
        stats_.ruledOut = stats_.earlierWords = 0;
        if (!proven_.empty() && proven_[k] && known_[k] == firstS_[k]) {
            answer = known_[k];
            return Outcome::Filled;
        }
        bool refuted = false;  // whether the last question ruled candidates out
        std::vector<uint32_t> question, candidates;
        std::vector<Assumption> assumptions;
        size_t width = 1;
        for (;;) {
            if (state().decided(k)) {
                answer = state().textOf(k);
                return Outcome::Filled;
            }
            candidatesBefore(k, candidates);
            // A refutation keeps S[k]: what it and its learning took is ruled
            // out.  A completion moves S[k] earlier, which cuts the total.
            if (refuted) stats_.ruledOut = stats_.earlierWords - candidates.size();
            stats_.earlierWords = stats_.ruledOut + candidates.size();
            if (candidates.empty()) {
                answer = known_[k];
                return Outcome::Filled;
            }
            const size_t size = std::min(width, candidates.size());
            ++stats_.questions;
            question.clear();
            partOf(k, question);
            if (portfolio_.divides() && !reserveFor(question)) {
                // Several searches: the groups that one search would ask
                // about one after another are asked together, as units in
                // order, so that the cores share them and a completion
                // found for one group waits only for the groups before it.
                const Outcome o = decideInUnits(k, question, candidates, width, refuted);
                if (o != Outcome::Filled) return o;
                continue;
            }
            if (size == 1) {
                assumptionsFor(k, candidates[0], assumptions);
            } else {
                group_.assign(classOf(k).blocks, 0);
                for (size_t i = 0; i < size; ++i) group_[candidates[i] / 64] |= uint64_t(1) << (candidates[i] % 64);
                assumptions.assign(1, {Assumption::Group, k, 0, group_.data()});
            }
            const QuestionClock clock = startQuestion();
            const Completion r = askOverParts(question, assumptions);
            endRecord(clock, k, size, r);
            if (r == Completion::GaveUp) return Outcome::GaveUp;
            refuted = r == Completion::Refuted;
            if (r == Completion::Refuted) {
                // No completion has any of them in slot k: that holds for good.
                portfolio_.endQuestion();
                for (size_t i = 0; i < size; ++i)
                    if (portfolio_.refute(k, candidates[i])) return Outcome::NoFilling;  // cannot happen: S[k] is live
                width *= 2;
                continue;
            }
            if (r != Completion::Found) return Outcome::NoFilling;  // cannot happen: S completes the root
            for (uint32_t s : question) {
                dropUser(s);
                known_[s] = portfolio_.answer().textOf(s);
                addUser(s);
            }
            portfolio_.endQuestion();
            // The first of them has a completion: it is slot k's.
            if (known_[k] == candidates[0]) {
                answer = known_[k];
                return Outcome::Filled;
            }
        }
    }

    const LetterModel& m_;             // the fixed facts
    SearchStats& stats_;               // counts for the caller
    const SearchLimits& limits_;       // the caller's hooks
    Portfolio<Mask> portfolio_;        // the searches that answer the questions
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

template <class Mask>
Outcome decideSlots(const LetterModel& model, std::vector<uint32_t>& texts, SearchStats& stats,
                    const SearchLimits& limits) {
    const size_t threads = limits.threads != 0 ? limits.threads : usableThreads();
    Driver<Mask> driver(model, stats, limits, threads);
    if (limits.nogoods != nullptr) driver.keepNogoods();
    const Outcome o = driver.run(texts);
    driver.addHelpersWork();
    if (limits.nogoods != nullptr) driver.exportNogoods(*limits.nogoods);
    return o;
}

}  // namespace

bool findFirstFilling(SearchStats* stats, std::vector<size_t>* filling, const SearchLimits& limits) {
    SearchStats local;
    SearchStats& s = stats != nullptr ? *stats : local;
    if (filling != nullptr) filling->clear();
    for (const Slot& slot : Slots) {
        const auto range = lengthRange(slot.length);
        if (range.first == range.second) return false;  // a slot no word can fill
    }
    LetterModel model;
    buildLetterModel(model);
    if (tooFewEntries(model)) return false;
    std::vector<uint32_t> texts;
    const Outcome o = model.maskWords == 1 ? decideSlots<Mask64>(model, texts, s, limits)
                                           : decideSlots<Mask256>(model, texts, s, limits);
    if (o != Outcome::Filled) return false;
    writeFilling(model, texts, filling);
    return true;
}
