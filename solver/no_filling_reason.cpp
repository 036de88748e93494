// The checks run from the cheapest up; the last one builds the letter
// model and propagates it at the root, as the search's own first step does,
// without asking any question.
#include "solver/no_filling_reason.h"

#include <unordered_map>

#include "puzzle/puzzle_model.h"
#include "solver/length_order.h"
#include "solver/letter_model.h"
#include "solver/letter_state.h"

namespace {

// The slot propagation at the root leaves with no word, if any: one with
// no live text, or one whose last live text has no entry left once the
// slots forced to it took theirs (the slot whose hold failed is the
// latest to hold the text).
template <class Mask>
bool emptySlotAtRoot(const LetterModel& model, size_t& slot) {
    LetterState<Mask> state(model);
    const Conflict conflict = state.propagate();
    if (conflict.kind == Conflict::EmptySlot) {
        slot = conflict.a;
        return true;
    }
    if (conflict.kind == Conflict::TooFewEntries) {
        const int64_t hold = state.lastHold(conflict.a, conflict.b);
        if (hold < 0) return false;
        slot = state.events()[size_t(hold)].var;
        return true;
    }
    return false;
}

}  // namespace

NoFillingReason findNoFillingReason() {
    NoFillingReason reason;
    if (Slots.empty()) return reason;
    if (Vocabulary.empty()) {
        reason.kind = NoFillingReason::EmptyVocabulary;
        return reason;
    }
    for (size_t k = 0; k < Slots.size(); ++k) {
        const auto range = lengthRange(Slots[k].length);
        if (range.first == range.second) {
            reason.kind = NoFillingReason::NoWordOfLength;
            reason.slot = k;
            return reason;
        }
    }
    // The slots take entries in file order, so the first to find none left
    // is the one past the entries of its length.
    std::unordered_map<int32_t, uint64_t> seen;
    for (size_t k = 0; k < Slots.size(); ++k) {
        const auto range = lengthRange(Slots[k].length);
        const uint64_t place = ++seen[Slots[k].length];
        if (place > range.second - range.first) {
            reason.kind = NoFillingReason::TooFewWords;
            reason.slot = k;
            reason.ofLength = place;
            reason.words = range.second - range.first;
            return reason;
        }
    }
    LetterModel model;
    buildLetterModel(model);
    const bool empty = model.maskWords == 1 ? emptySlotAtRoot<Mask64>(model, reason.slot)
                                            : emptySlotAtRoot<Mask256>(model, reason.slot);
    if (empty) reason.kind = NoFillingReason::NoWordLeft;
    return reason;
}
