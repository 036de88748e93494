// Depth-first chronological backtracking over Slots in file order.  Each
// slot tries the words of its length in vocabulary order; the first
// complete filling is kept.  The recursion is one level per slot.
#include "solver/search.h"

#include "solver/length_order.h"

// The three operations run over the word's bytes, not the slot's length;
// the two are equal for every candidate the lookup yields.
bool fits(Slot slot, const Word& word) {
    const int32_t n = static_cast<int32_t>(word.text.size());
    for (int32_t i = 0; i < n; ++i) {
        const Cell& cell = cellAt(slot, i);
        if (cell.letter != Blank && cell.letter != word.text[i]) return false;
    }
    return true;
}

void placeWord(Slot slot, const Word& word) {
    const int32_t n = static_cast<int32_t>(word.text.size());
    for (int32_t i = 0; i < n; ++i) {
        Cell& cell = cellAt(slot, i);
        cell.letter = word.text[i];
        ++cell.count;
    }
}

void removeWord(Slot slot, const Word& word) {
    const int32_t n = static_cast<int32_t>(word.text.size());
    for (int32_t i = 0; i < n; ++i) {
        Cell& cell = cellAt(slot, i);
        if (--cell.count == 0) cell.letter = Blank;
    }
}

bool solve(size_t index) {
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
