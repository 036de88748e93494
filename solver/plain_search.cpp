// Depth-first chronological backtracking over Slots in file order.  Each
// slot tries the words of its length in vocabulary order; the first
// complete filling is kept.  The recursion is one level per slot.
#include "solver/plain_search.h"

#include "solver/length_order.h"
#include "solver/search.h"

uint64_t PlainSearchStepLimit = 0;
uint64_t PlainSearchSteps = 0;

bool solve(size_t index) {
    if (PlainSearchStepLimit != 0 && ++PlainSearchSteps > PlainSearchStepLimit)
        throw StepLimitReached();
    if (index == Slots.size()) return true;
    const auto range = lengthRange(Slots[index].length);
    for (size_t p = range.first; p < range.second; ++p) {
        Word& word = Vocabulary[p];
        if (word.used) continue;
        if (!fits(Slots[index], word)) continue;
        placeWord(Slots[index], word);
        word.used = true;
        if (solve(index + 1)) return true;
        removeWord(Slots[index], word);
        word.used = false;
    }
    return false;
}
