// The records the whole program shares (words, slots, cells), the grid
// `Field` and the process-wide puzzle state that loading fills, the search
// changes in place and the console prints.  Also the one rule by which a
// slot addresses its cells, which every slot operation goes through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One vocabulary entry.
struct Word {
    std::string text;  // the word exactly as read; never holds whitespace
    bool used;         // true while the word stands in some slot of Field

    explicit Word(std::string text, bool used = false);
};

// One entry of the grid template.  The constructor takes its arguments in
// the order of crossword.txt; the record holds them in declaration order.
struct Slot {
    int32_t x;       // column of the first cell: the first index into Field
    int32_t y;       // row of the first cell: the second index into Field
    char direction;  // 'h' runs along a row, 'v' down a column; others stay put
    int32_t length;  // number of cells in the run

    Slot(int32_t x, int32_t y, int32_t length, char direction);
};

// One grid cell.  count is 0 exactly when letter is the blank, because words
// never hold whitespace; the search tells an empty cell by its letter.
struct Cell {
    char letter;    // the blank while no placed word covers the cell
    int32_t count;  // how many placed words cover the cell

    Cell(char letter, int32_t count);
};

// The blank marks an empty cell everywhere.
constexpr char Blank = ' ';

// The grid: Field[column][row].  Built once by loading; only cell contents
// change afterwards.
extern std::vector<std::vector<Cell>> Field;
// Every word of vocabulary.txt, in search order once loading has sorted it.
extern std::vector<Word> Vocabulary;
// Every slot of crossword.txt, in file order: the order the search fills.
extern std::vector<Slot> Slots;
// Number of columns of Field, as read.
extern int32_t Width;
// Number of cells in each column of Field, as read.
extern int32_t Height;

bool isHorizontal(const Slot& slot);
bool isVertical(const Slot& slot);

// The i-th cell of the slot.  A direction other than 'h' or 'v' steps
// neither way, so such a slot addresses its start cell for every i.
// Pre: 0 <= i < slot.length and the slot lies inside Field.
Cell& cellAt(const Slot& slot, int32_t i);
