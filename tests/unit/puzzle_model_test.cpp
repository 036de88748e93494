// Cell addressing and the blank grid.
#include <gtest/gtest.h>

#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"

namespace {

TEST(CellAt, StepsAlongRowDownColumnOrNowhere) {
    loadPuzzleFromText("", "6 5\n");
    struct Case {
        char direction;
        int expected[3][2];
    };
    const Case cases[] = {
        {'h', {{2, 1}, {3, 1}, {4, 1}}},
        {'v', {{2, 1}, {2, 2}, {2, 3}}},
        {'H', {{2, 1}, {2, 1}, {2, 1}}},
        {'V', {{2, 1}, {2, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        const Slot slot(2, 1, 3, c.direction);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(&cellAt(slot, i), &Field[c.expected[i][0]][c.expected[i][1]])
                << c.direction << " i=" << i;
    }
}

TEST(Field, NewGridIsBlankColumnsOfRows) {
    loadPuzzleFromText("", "3 2\n");
    ASSERT_EQ(Field.size(), 3u);
    for (const auto& column : Field) {
        ASSERT_EQ(column.size(), 2u);
        for (const Cell& cell : column) {
            EXPECT_EQ(cell.letter, ' ');
            EXPECT_EQ(cell.count, 0);
        }
    }
}

}  // namespace
