// The driver of the fast search.  Chronological backtracking keeps, for
// slot 0, the first candidate in vocabulary order after which the other
// slots still have a completion; then the same for slot 1 under that
// choice, and so on.  So the first filling is fixed one slot at a time by
// exact existence questions, and any complete method may answer them.
//
// The driver keeps a known completion S of the slots decided so far.  For
// slot k the answer is S[k] or a live candidate before it.  Candidates
// before S[k] are put to the question in growing groups ("does some
// completion give slot k one of these?"): a group without one is ruled out
// for slot k at once; a completion found moves S[k] earlier.  When none is
// left before S[k], slot k keeps it.
//
// Among equal texts the earliest unused entry is what chronological
// backtracking takes first, so a candidate's place in the order is the
// position of its text's first entry not used by an earlier slot.
#include "solver/first_filling.h"

#include <algorithm>

#include "puzzle/puzzle_model.h"
#include "solver/chronological.h"
#include "solver/completion.h"
#include "solver/length_order.h"
#include "solver/letter_model.h"
#include "solver/letter_state.h"
#include "solver/search.h"

namespace {

// The letter model may take this much memory before the plain walk is used.
const size_t ModelMemoryLimit = size_t(4) << 30;

enum class Outcome { Filled, NoFilling, GaveUp };

// Per class and text: how many of its entries earlier slots have taken.
std::vector<std::vector<uint32_t>> noneTaken(const LetterModel& model) {
    std::vector<std::vector<uint32_t>> taken(model.classes.size());
    for (size_t c = 0; c < model.classes.size(); ++c) taken[c].assign(model.classes[c].textCount(), 0);
    return taken;
}

// Writes the decided texts into Field through the shared slot operations,
// each slot taking its text's first unused entry, in slot order.
void writeFilling(const LetterModel& model, const std::vector<uint32_t>& texts,
                  std::vector<size_t>* filling) {
    std::vector<std::vector<uint32_t>> taken = noneTaken(model);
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

Outcome decideSlots(const LetterModel& model, std::vector<uint32_t>& known, SearchStats& stats,
                    const SearchLimits& limits) {
    LetterState state(model);
    ++stats.questions;
    switch (findCompletion(state, known, stats, limits)) {
        case Completion::None: return Outcome::NoFilling;
        case Completion::GaveUp: return Outcome::GaveUp;
        case Completion::Found: break;
    }
    if (!state.propagate()) return Outcome::NoFilling;  // cannot happen: a completion exists

    std::vector<std::vector<uint32_t>> taken = noneTaken(model);
    std::vector<uint32_t> candidates, found;
    std::vector<uint64_t> group;
    for (uint32_t k = 0; k < Slots.size(); ++k) {
        const uint32_t cls = model.classOf[k];
        const LengthClass& c = model.classes[cls];
        const auto place = [&](uint32_t t) { return c.entries[c.entryStart[t] + taken[cls][t]]; };

        // Live candidates that come before the known completion's text.
        candidates.clear();
        if (!state.decided(k)) {
            const uint32_t limit = place(known[k]);
            for (uint32_t t = state.nextLive(k, 0); t < c.textCount(); t = state.nextLive(k, t + 1))
                if (place(t) < limit) candidates.push_back(t);
            std::sort(candidates.begin(), candidates.end(),
                      [&](uint32_t a, uint32_t b) { return place(a) < place(b); });
        }

        size_t ruledOut = 0, width = 1;
        while (ruledOut < candidates.size()) {
            const size_t end = std::min(candidates.size(), ruledOut + width);
            group.assign(c.blocks, 0);
            for (size_t i = ruledOut; i < end; ++i)
                group[candidates[i] / 64] |= uint64_t(1) << (candidates[i] % 64);
            const size_t mark = state.mark();
            ++stats.questions;
            Completion answer = Completion::None;
            if (state.restrict(k, group)) answer = findCompletion(state, found, stats, limits);
            state.backtrack(mark);
            if (answer == Completion::GaveUp) return Outcome::GaveUp;
            if (answer == Completion::Found) {
                known = found;
                const auto at = std::find(candidates.begin() + ruledOut, candidates.begin() + end, known[k]);
                candidates.erase(at, candidates.end());
                continue;
            }
            for (size_t i = ruledOut; i < end; ++i)
                if (!state.remove(k, candidates[i])) return Outcome::NoFilling;  // cannot happen
            if (!state.propagate()) return Outcome::NoFilling;                  // cannot happen
            ruledOut = end;
            width *= 2;
        }

        if (!state.decided(k) && !state.assign(k, known[k])) return Outcome::NoFilling;
        if (!state.propagate()) return Outcome::NoFilling;  // cannot happen
        state.settle();  // slots 0 .. k are final: their changes need no undo
        ++taken[cls][known[k]];
        ++stats.slotsFixed;
    }
    return Outcome::Filled;
}

}  // namespace

bool findFirstFilling(SearchStats* stats, std::vector<size_t>* filling,
                      const SearchLimits& limits) {
    SearchStats local;
    SearchStats& s = stats != nullptr ? *stats : local;
    if (filling != nullptr) filling->clear();
    for (const Slot& slot : Slots) {
        const auto range = lengthRange(slot.length);
        if (range.first == range.second) return false;  // a slot no word can fill
    }
    LetterModel model;
    if (!buildLetterModel(model, ModelMemoryLimit)) return solveChronological(s, filling, limits);
    s.usedModel = true;
    std::vector<uint32_t> texts;
    if (decideSlots(model, texts, s, limits) != Outcome::Filled) return false;
    writeFilling(model, texts, filling);
    return true;
}
