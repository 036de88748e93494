// The slot operations.  They run over the word's bytes, not the slot's
// length; the two are equal for every candidate a slot is offered.
#include "solver/search.h"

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
