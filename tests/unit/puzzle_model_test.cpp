// Cell addressing and the blank grid.
#include <gtest/gtest.h>

#include <string>

#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"

namespace {

TEST(CellAt, StepsAlongRowDownColumnOrNowhere) {
    // The grid is 6 wide and 5 high with no slots of its own; the slot under test is built by hand
    // below.
    loadPuzzleFromText("", "6 5\n");
    struct Case {
        char direction;
        // For each step i, the column and then the row, the order in which Field is indexed.
        int expected[3][2];
    };
    // Capital H and V do not count as directions, so every step stays on the start cell.
    const Case cases[] = {
        {'h', {{2, 1}, {3, 1}, {4, 1}}},
        {'v', {{2, 1}, {2, 2}, {2, 3}}},
        {'H', {{2, 1}, {2, 1}, {2, 1}}},
        {'V', {{2, 1}, {2, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        const Slot slot(2, 1, 3, c.direction);
        // Addresses are compared because blank cells all hold the same contents.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(&cellAt(slot, i), &Field[c.expected[i][0]][c.expected[i][1]])
                << c.direction << " i=" << i;
    }
}

TEST(Field, NewGridIsBlankColumnsOfRows) {
    // With no rows every column is empty but still counted.
    for (const size_t rows : {2u, 0u}) {
        loadPuzzleFromText("", "3 " + std::to_string(rows) + "\n");
        // Stops the test on a wrong size, so Field[0] below exists.
        ASSERT_EQ(Field.size(), 3u);
        size_t columns = 0;
        for (const auto& column : Field) {
            ++columns;
            ASSERT_EQ(column.size(), rows);
            for (const Cell& cell : column) {
                EXPECT_EQ(cell.letter, ' ');
                EXPECT_EQ(cell.count, 0);
            }
        }
        EXPECT_EQ(columns, 3u);
        EXPECT_EQ(Field[0].size(), rows);
    }
}

}  // namespace
