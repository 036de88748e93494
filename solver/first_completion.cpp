// The first S, before any question about a slot: chronological
// backtracking itself, briefly; then each part of the grid dived into, or
// walked by backtracking over its own slots where the parts compete for
// entries; and, for the parts that meet a dead end, a search part by part.
#include <algorithm>
#include <limits>
#include <vector>

#include "solver/driver.h"

namespace {

// How many times a part's own backtracking may run out of budget, each
// time at the cost of all of it, before the remaining parts go straight
// to their dives.
const size_t MaxFailedParts = 8;

// The brief chronological backtracking before the first question may try
// this many texts over the puzzle's distinct texts (a try costs more the
// more texts its propagation narrows): a few milliseconds.
const uint64_t BacktrackingWork = uint64_t(1) << 22;

}  // namespace

template <class Mask>
int64_t Driver<Mask>::nextLive(uint32_t s, int64_t prev) {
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

template <class Mask>
Outcome Driver<Mask>::firstCompletion() {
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
    // Where some length's slots need more than half its entries, a part's
    // S decides which texts the other parts may still take.
    const bool competing = entriesScarce(m_);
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

template <class Mask>
bool Driver<Mask>::walkPart(const std::vector<uint32_t>& part, uint64_t budget, bool dive) {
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

template <class Mask>
Outcome Driver<Mask>::searchFirstCompletion() {
    const size_t n = m_.slotCount();
    ++stats_.questions;
    if (prefix_.applies() && !state().decided(0)) return firstAlongLines();
    const QuestionClock clock = startQuestion();
    std::vector<uint32_t> part;
    std::vector<char> reached(n, 0);
    const std::vector<Assumption> none;
    // On an open rectangle (here one whose slot 0 the root holds) the lead
    // looks for S alone, as on one core: the questions after it take every
    // core along the lines, and a divided search for any filling there
    // took up to 200 times the lead's time (the open 6 x 6 cut on 2 cores:
    // 0.1 s to 8 s against 0.02 s).
    const uint64_t solo = prefix_.applies() ? ~uint64_t(0) : 0;
    Completion r = Completion::Found;
    bool first = true;
    for (uint32_t s = 0; s < n && r == Completion::Found; ++s) {
        if (reached[s] || state().decided(s)) continue;
        part.clear();
        partOf(s, part);
        for (const uint32_t p : part) reached[p] = 1;
        r = first ? portfolio_.ask(part, none, &known_, solo) : portfolio_.extend(part);
        first = false;
    }
    if (first) r = portfolio_.ask(part, none, &known_, solo);
    return settleFirst(clock, r);
}

template <class Mask>
Outcome Driver<Mask>::firstAlongLines() {
    // Slot 0's word in the first filling is the first of its candidates
    // with a completion, and the search along the lines asks them one by
    // one at a step's cost.  Asked from the start, they give S and slot 0
    // at once; a first S by the letter search would only be followed by
    // questions that refute the same words (on the open 6 x 6, that S took
    // a sixth of the time on one core and, being one search, most of it on
    // eight).
    std::vector<uint32_t> candidates;
    candidatesUpTo(0, std::numeric_limits<uint32_t>::max(), candidates);
    size_t first = 0;
    const Outcome o = askAlongLines(0, -1, candidates, Completion::None, first);
    if (o != Outcome::Filled) return o;
    if (first == candidates.size()) return Outcome::NoFilling;
    for (uint32_t s = 0; s < m_.slotCount(); ++s) known_[s] = prefixTexts_[s];
    return Outcome::Filled;
}

template <class Mask>
Outcome Driver<Mask>::settleFirst(const QuestionClock& clock, Completion r) {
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

template int64_t Driver<Mask64>::nextLive(uint32_t, int64_t);
template Outcome Driver<Mask64>::firstCompletion();
template bool Driver<Mask64>::walkPart(const std::vector<uint32_t>&, uint64_t, bool);
template Outcome Driver<Mask64>::searchFirstCompletion();
template Outcome Driver<Mask64>::firstAlongLines();
template Outcome Driver<Mask64>::settleFirst(const Driver<Mask64>::QuestionClock&, Completion);
template int64_t Driver<Mask256>::nextLive(uint32_t, int64_t);
template Outcome Driver<Mask256>::firstCompletion();
template bool Driver<Mask256>::walkPart(const std::vector<uint32_t>&, uint64_t, bool);
template Outcome Driver<Mask256>::searchFirstCompletion();
template Outcome Driver<Mask256>::firstAlongLines();
template Outcome Driver<Mask256>::settleFirst(const Driver<Mask256>::QuestionClock&, Completion);
