// The process-wide puzzle state and the addressing of a slot's cells.
#include "puzzle/puzzle_model.h"

#include <utility>

Word::Word(std::string text, bool used) : text(std::move(text)), used(used) {}

Slot::Slot(int32_t x, int32_t y, int32_t length, char direction)
    : x(x), y(y), direction(direction), length(length) {}

Cell::Cell(char letter, int32_t count) : letter(letter), count(count) {}

// cell must not refer into this grid, because clear() frees the old cells before cell is copied.
void Grid::assign(size_t columns, size_t rows, const Cell& cell) {
    clear();
    cells_.assign(columns * rows, cell);
    // Set only after the allocation succeeds: if it throws, the grid stays empty with both
    // dimensions 0.
    columns_ = columns;
    rows_ = rows;
}

void Grid::clear() {
    // Swapping with a temporary releases the memory; the vector's own clear() would keep its
    // capacity.
    std::vector<Cell>().swap(cells_);
    columns_ = 0;
    rows_ = 0;
}

Grid Field;
std::vector<Word> Vocabulary;
std::vector<Slot> Slots;
int32_t Width = 0;
int32_t Height = 0;

bool isHorizontal(const Slot& slot) { return slot.direction == 'h'; }

bool isVertical(const Slot& slot) { return slot.direction == 'v'; }

Cell& cellAt(const Slot& slot, int32_t i) {
    // At most one of h and v is 1: a 'v' slot at x 2, y 3 with i = 4 gives Field[2][7].
    const int32_t h = isHorizontal(slot) ? 1 : 0;
    const int32_t v = isVertical(slot) ? 1 : 0;
    return Field[slot.x + i * h][slot.y + i * v];
}
