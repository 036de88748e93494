// The records the whole program shares (words, slots, cells), the grid
// `Field` and the process-wide puzzle state that loading fills, the search
// changes in place and the console prints.  Also the one rule by which a
// slot addresses its cells, which every slot operation goes through.
#pragma once

#include <cstddef>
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

// The grid cap (MaxGridCells) is priced at this size a cell.
static_assert(sizeof(Cell) <= 8, "a cell must stay cheap");

// The blank marks an empty cell everywhere.
constexpr char Blank = ' ';

// The grid's storage: every cell in one allocation, column after column, so
// a cell costs its own bytes and nothing more (a vector per column cost a
// one-row grid about 56 bytes a cell).  Indexed as a sequence of columns:
// grid[c][r] is the cell in column c and row r, size() the column count,
// grid[c].size() the row count.
class Grid {
public:
    // One column's cells, which lie next to each other.  T is Cell or const Cell.
    template <typename T>
    class Column {
    public:
        // The rows cells from cells on.
        Column(T* cells, size_t rows) : cells_(cells), rows_(rows) {}
        // The cell in the given row.  Pre: row < size().
        T& operator[](size_t row) const { return cells_[row]; }
        // The number of rows.
        size_t size() const { return rows_; }
        // The first cell, for range-for over the column.
        T* begin() const { return cells_; }
        // Past the last cell.
        T* end() const { return cells_ + rows_; }

    private:
        T* cells_;     // the column's first cell
        size_t rows_;  // cells in the column
    };

    // Walks the columns in order, for range-for over the grid.  Columns are
    // told apart by index, since with no rows they all start at one address.
    template <typename T>
    class ColumnIterator {
    public:
        // At the given column of the grid whose first cell is cells.
        ColumnIterator(T* cells, size_t rows, size_t column)
            : cells_(cells), rows_(rows), column_(column) {}
        // The current column.
        Column<T> operator*() const { return Column<T>(cells_ + column_ * rows_, rows_); }
        // On to the next column.
        ColumnIterator& operator++() {
            ++column_;
            return *this;
        }
        // Whether the two stand at different columns.
        bool operator!=(const ColumnIterator& other) const { return column_ != other.column_; }

    private:
        T* cells_;       // the grid's first cell
        size_t rows_;    // cells in each column
        size_t column_;  // index of the current column
    };

    // Replaces the grid with columns x rows blank cells.  The old cells are
    // freed first, so a reload never holds two grids at once.
    void assign(size_t columns, size_t rows, const Cell& cell);
    // Frees every cell: no columns afterwards.
    void clear();

    // The number of columns.
    size_t size() const { return columns_; }
    // Whether the grid has no columns.
    bool empty() const { return columns_ == 0; }
    // One column.  Pre: column < size().
    Column<Cell> operator[](size_t column) { return {cells_.data() + column * rows_, rows_}; }
    // One column, read only.  Pre: column < size().
    Column<const Cell> operator[](size_t column) const {
        return {cells_.data() + column * rows_, rows_};
    }
    // The first column, for range-for over the grid.
    ColumnIterator<Cell> begin() { return {cells_.data(), rows_, 0}; }
    // Past the last column.
    ColumnIterator<Cell> end() { return {cells_.data(), rows_, columns_}; }
    // The first column, read only.
    ColumnIterator<const Cell> begin() const { return {cells_.data(), rows_, 0}; }
    // Past the last column, read only.
    ColumnIterator<const Cell> end() const { return {cells_.data(), rows_, columns_}; }

private:
    std::vector<Cell> cells_;  // column 0's cells, then column 1's, and so on
    size_t columns_ = 0;       // number of columns
    size_t rows_ = 0;          // number of cells in each column
};

// The grid: Field[column][row].  Built once by loading; only cell contents
// change afterwards.
extern Grid Field;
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
