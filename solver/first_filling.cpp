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
// out many.  The first slot's candidates are all asked alone: with no slot
// fixed, a group leaves the whole grid open, and its proof takes longer
// than its words' proofs one by one.  A refuted candidate
// leaves the root for good; a completion found becomes the new S, and
// when it gives slot k the earliest live candidate, that is slot k's text.
// When no candidate comes before S[k], slot k keeps it with no search at
// all.  On several cores the groups (the first slot's single words) are
// asked together, as units in order, and divided among the searches
// (portfolio.h); each answer is exact, so the filling is the same whoever
// answers.
//
// Each question searches only the part of the grid that holds slot k: the
// open slots reachable from it through cells with more than one live
// letter.  Other parts are tied to it only by entries: when the part's
// completion takes entries that S uses elsewhere, the parts that use them
// join the question and the search goes on.
//
// On an open rectangle the questions go to a search along its lines
// instead (prefix_search.h), each candidate a question of its own, every
// core taking them in order.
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
#include <utility>

#include "puzzle/puzzle_model.h"
#include "solver/completion.h"
#include "solver/driver.h"
#include "solver/portfolio.h"
#include "solver/length_order.h"
#include "solver/letter_model.h"
#include "solver/letter_state.h"
#include "solver/search.h"

namespace {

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

}  // namespace

template <class Mask>
Outcome Driver<Mask>::run(std::vector<uint32_t>& texts) {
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

template <class Mask>
Outcome Driver<Mask>::decideInUnits(uint32_t k, const std::vector<uint32_t>& question, const std::vector<uint32_t>& candidates,
                      size_t& width, bool& refuted, uint64_t solo) {
    units_.clear();
    unitStart_.clear();
    unitGroups_.clear();
    for (size_t at = 0, size = width; at < candidates.size(); at += size, size *= growthOf(k)) {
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
    const Completion r = portfolio_.askUnits(question, units_, &known_, outcome_, completion_, solo);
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
        for (size_t i = 0; i < question.size(); ++i) moveS(question[i], completion_[i]);
    return Outcome::Filled;
}

template <class Mask>
Outcome Driver<Mask>::decide(uint32_t k, uint32_t& answer) {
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
    // Several cores, first slot: the lead's dead ends on its questions so far.
    // Its words are asked one a unit, each cheap, so the lead answers them
    // alone only while they add up to one question's solo budget; after
    // that every question starts the helpers at its first dead end.
    uint64_t soloSpent = 0;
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
        // On an open rectangle, a question over every open slot goes to the
        // search along the lines.
        if (prefix_.applies() && question.size() == state().openSlots()) {
            size_t first = 0;
            const Outcome o = askAlongLines(k, k, candidates, Completion::Refuted, first);
            if (o != Outcome::Filled) return o;
            refuted = first > 0;
            if (first == candidates.size()) continue;
            for (uint32_t s : question) moveS(s, prefixTexts_[s]);
            answer = known_[k];
            return Outcome::Filled;
        }
        if (portfolio_.divides() && !reserveFor(question)) {
            // Several searches: the groups that one search would ask
            // about one after another are asked together, as units in
            // order, so that the cores share them and a completion
            // found for one group waits only for the groups before it.
            uint64_t solo = 0;
            if (k == 0) solo = soloSpent < portfolio_.soloBudget() ? portfolio_.soloBudget() - soloSpent : 1;
            const uint64_t before = stats_.failures;
            const Outcome o = decideInUnits(k, question, candidates, width, refuted, solo);
            soloSpent += stats_.failures - before;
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
            width *= growthOf(k);
            continue;
        }
        if (r != Completion::Found) return Outcome::NoFilling;  // cannot happen: S completes the root
        for (uint32_t s : question) moveS(s, portfolio_.answer().textOf(s));
        portfolio_.endQuestion();
        // The first of them has a completion: it is slot k's.
        if (known_[k] == candidates[0]) {
            answer = known_[k];
            return Outcome::Filled;
        }
    }
}

template <class Mask>
void Driver<Mask>::exportNogoods(std::vector<PlainNogood>& out) const {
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

template <class Mask>
void Driver<Mask>::assumptionsFor(uint32_t k, uint32_t w, std::vector<Assumption>& out) const {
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

template <class Mask>
Outcome Driver<Mask>::askAlongLines(uint32_t k, int64_t listed, const std::vector<uint32_t>& candidates,
                                    Completion none, size_t& first) {
    // Along the lines every candidate is a question of its own, taken in
    // order (on several cores from one counter): its letters narrow the
    // cells from the start, where a group is checked only when its slot's
    // text comes whole.
    const size_t batch = candidates.size();
    prefixQuestions_.resize(batch);
    for (size_t i = 0; i < batch; ++i) assumptionsFor(k, candidates[i], prefixQuestions_[i]);
    const QuestionClock clock = startQuestion();
    bool gaveUp = false;
    first = prefix_.askInOrder(state(), prefixQuestions_, portfolio_.searches(), prefixTexts_, stats_, limits_, gaveUp);
    endRecord(clock, listed, batch, gaveUp ? Completion::GaveUp : first < batch ? Completion::Found : none);
    if (gaveUp) return Outcome::GaveUp;
    for (size_t i = 0; i < first; ++i)
        if (portfolio_.refute(k, candidates[i])) return Outcome::NoFilling;  // cannot happen: a later word is live
    return Outcome::Filled;
}

template <class Mask>
void Driver<Mask>::candidatesUpTo(uint32_t k, uint32_t limit, std::vector<uint32_t>& out) const {
    out.clear();
    const size_t n = classOf(k).textCount();
    for (uint32_t t = state().nextLive(k, 0); t < n; t = state().nextLive(k, t + 1))
        if (state().isLive(k, t) && place(k, t) < limit) out.push_back(t);
    std::sort(out.begin(), out.end(), [&](uint32_t a, uint32_t b) { return place(k, a) < place(k, b); });
}

// The first S of an open rectangle asks along the lines too.
template Outcome Driver<Mask64>::askAlongLines(uint32_t, int64_t, const std::vector<uint32_t>&, Completion, size_t&);
template Outcome Driver<Mask256>::askAlongLines(uint32_t, int64_t, const std::vector<uint32_t>&, Completion, size_t&);
template void Driver<Mask64>::candidatesUpTo(uint32_t, uint32_t, std::vector<uint32_t>&) const;
template void Driver<Mask256>::candidatesUpTo(uint32_t, uint32_t, std::vector<uint32_t>&) const;

template <class Mask>
void Driver<Mask>::endRecord(const QuestionClock& clock, int64_t slot, uint64_t candidates, Completion r) {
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

namespace {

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

// Texts a slot has no hint for: past every class's texts.
constexpr uint32_t NoHint = ~uint32_t(0);

// Whether the puzzle of the model has a filling: one question over every
// slot, with no assumptions, on the program's searches.  The hints, when
// given, pick the texts tried first, and take back the filling found or,
// without one, where the dead ends were met.  slots: each model slot's place in crossword.txt.
template <class Mask>
Existence anyCompletion(const LetterModel& model, SearchStats& stats, const SearchLimits& limits,
                        const std::vector<size_t>& slots, FillingHints* hints) {
    const size_t threads = limits.threads != 0 ? limits.threads : usableThreads();
    Portfolio<Mask> portfolio(model, stats, limits, threads);
    const size_t n = model.slotCount();
    std::vector<uint32_t> known(n, NoHint);
    if (hints != nullptr) {
        if (hints->texts.size() <= slots.back()) hints->texts.resize(slots.back() + 1, nullptr);
        for (size_t k = 0; k < n; ++k) {
            const std::string* text = slots[k] < hints->texts.size() ? hints->texts[slots[k]] : nullptr;
            if (text == nullptr) continue;
            // A class's texts stand in vocabulary order, as their first entries do.
            const auto& texts = model.classes[model.classOf[k]].texts;
            const auto at = std::lower_bound(texts.begin(), texts.end(), text, std::less<const std::string*>());
            if (at != texts.end() && *at == text) known[k] = uint32_t(at - texts.begin());
        }
    }
    Completion r = Completion::None;
    if (!portfolio.propagateRoot()) {
        std::vector<uint32_t> all(n);
        for (uint32_t k = 0; k < n; ++k) all[k] = k;
        r = portfolio.ask(all, {}, &known);
    }
    portfolio.addHelpersWork(stats);
    if (hints != nullptr && r != Completion::Found) {
        hints->weights.clear();
        for (size_t c = 0; c < model.cellCount(); ++c) {
            const auto& place = model.cellPlace[c];
            hints->weights[uint64_t(uint32_t(place.first)) << 32 | uint32_t(place.second)] = portfolio.cellWeight(c);
        }
    }
    if (hints != nullptr) {
        if (r == Completion::Found)
            for (size_t k = 0; k < n; ++k)
                hints->texts[slots[k]] = model.classes[model.classOf[k]].texts[portfolio.answer().textOf(uint32_t(k))];
    }
    switch (r) {
        case Completion::Found: return Existence::Fillable;
        case Completion::Refuted:
        case Completion::None: return Existence::Unfillable;
        default: return Existence::Unknown;
    }
}

// Stands some of the slots in for Slots while it lives, in their order, and
// puts the whole list back when it goes, also when a search throws.
class SlotsLeftOut {
public:
    explicit SlotsLeftOut(const std::vector<size_t>& kept) {
        std::vector<Slot> subset;
        subset.reserve(kept.size());
        for (const size_t k : kept) subset.push_back(Slots[k]);
        whole_ = std::move(Slots);
        Slots = std::move(subset);
    }
    ~SlotsLeftOut() { Slots = std::move(whole_); }
    SlotsLeftOut(const SlotsLeftOut&) = delete;
    SlotsLeftOut& operator=(const SlotsLeftOut&) = delete;

private:
    std::vector<Slot> whole_;  // every slot of crossword.txt, for the way back
};

}  // namespace

Existence anyFilling(const std::vector<size_t>& slots, SearchStats* stats, const SearchLimits& limits,
                     FillingHints* hints) {
    SearchStats local;
    SearchStats& s = stats != nullptr ? *stats : local;
    if (slots.empty()) return Existence::Fillable;
    const SlotsLeftOut subset(slots);
    for (const Slot& slot : Slots) {
        const auto range = lengthRange(slot.length);
        if (range.first == range.second) return Existence::Unfillable;
    }
    LetterModel model;
    buildLetterModel(model);
    if (tooFewEntries(model)) return Existence::Unfillable;
    const Existence e = model.maskWords == 1 ? anyCompletion<Mask64>(model, s, limits, slots, hints)
                                             : anyCompletion<Mask256>(model, s, limits, slots, hints);
    if (e == Existence::Unknown) s.limitReached = true;
    return e;
}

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
