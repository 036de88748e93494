// The process-wide puzzle state and the addressing of a slot's cells.
#include "puzzle/puzzle_model.h"

#include <utility>

Word::Word(std::string text, bool used) : text(std::move(text)), used(used) {}

Slot::Slot(int32_t x, int32_t y, int32_t length, char direction)
    : x(x), y(y), direction(direction), length(length) {}

Cell::Cell(char letter, int32_t count) : letter(letter), count(count) {}

std::vector<std::vector<Cell>> Field;
std::vector<Word> Vocabulary;
std::vector<Slot> Slots;
int32_t Width = 0;
int32_t Height = 0;

bool isHorizontal(const Slot& slot) { return slot.direction == 'h'; }

bool isVertical(const Slot& slot) { return slot.direction == 'v'; }

Cell& cellAt(const Slot& slot, int32_t i) {
    const int32_t h = isHorizontal(slot) ? 1 : 0;
    const int32_t v = isVertical(slot) ? 1 : 0;
    return Field[slot.x + i * h][slot.y + i * v];
}
