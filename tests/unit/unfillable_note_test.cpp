// The note that names the slots that cannot be filled together, and the
// look for them when it is stopped before it starts.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "console/progress.h"
#include "console/unfillable_note.h"
#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"
#include "solver/unfillable_set.h"

namespace {

// A crossword.txt of `count` one-cell slots in a row of a grid `width` wide
// and `height` high, with one vertical slot down the first column.
std::string row(int count, int width, int height) {
    std::string text = std::to_string(width) + " " + std::to_string(height) + "\n0 0 " + std::to_string(height) + " v\n";
    for (int i = 0; i < count; ++i) text += std::to_string(i) + " 0 1 h\n";
    return text;
}

UnfillableSet setOf(std::vector<size_t> slots, bool minimal) {
    UnfillableSet set;
    set.slots = std::move(slots);
    set.minimal = minimal;
    return set;
}

}  // namespace

TEST(UnfillableNote, NamesTheSlotsAndDrawsWhereTheyLie) {
    struct Case {
        std::string crossword;
        UnfillableSet set;
        int columns;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // One slot alone, drawn in its one column.
        {row(0, 3, 2), setOf({0}, true), 80,
         {"note: the 1st slot (x 0, y 0, length 2, v) cannot be filled, even with every other slot left out",
          "note: it lies in column 0 and rows 0 to 1 of the grid (# marks its cells):", "#", "#"}},
        // Not known to be minimal; the rectangle is offset from the grid's corner.
        {"5 4\n2 1 3 h\n3 1 3 v\n", setOf({0, 1}, false), 80,
         {"note: these 2 slots cannot be filled together, though some of them may not be needed: "
          "the 1st (x 2, y 1, length 3, h), the 2nd (x 3, y 1, length 3, v)",
          "note: they lie in columns 2 to 4 and rows 1 to 3 of the grid (# marks their cells):", "###", ".#.", ".#."}},
        // A rectangle as wide as the terminal is drawn; one column wider is not.
        {"3 1\n0 0 3 h\n0 0 1 v\n", setOf({0, 1}, true), 3,
         {"note: these 2 slots cannot be filled together: the 1st (x 0, y 0, length 3, h), "
          "the 2nd (x 0, y 0, length 1, v)",
          "note: they lie in columns 0 to 2 and row 0 of the grid (# marks their cells):", "###"}},
        {"3 1\n0 0 3 h\n0 0 1 v\n", setOf({0, 1}, true), 2,
         {"note: these 2 slots cannot be filled together: the 1st (x 0, y 0, length 3, h), "
          "the 2nd (x 0, y 0, length 1, v)",
          "note: they lie in columns 0 to 2 and row 0 of the grid, too wide to draw in 2 columns"}},
        // Too tall to draw.
        {row(0, 1, 101), setOf({0}, true), 80,
         {"note: the 1st slot (x 0, y 0, length 101, v) cannot be filled, even with every other slot left out",
          "note: it lies in column 0 and rows 0 to 100 of the grid, too tall to draw in 100 rows"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        loadPuzzleFromText("a", c.crossword);
        EXPECT_EQ(unfillableNote(c.set, c.columns), c.lines);
    }
}

TEST(UnfillableNote, ListsTwentySlotsThenCountsTheRest) {
    loadPuzzleFromText("a", row(22, 22, 1));
    std::vector<size_t> all;
    for (size_t s = 0; s < 23; ++s) all.push_back(s);
    const std::string head = unfillableNote(setOf(all, true), 80).front();
    EXPECT_EQ(head.substr(0, 69), "note: these 23 slots cannot be filled together: the 1st (x 0, y 0, le");
    EXPECT_NE(head.find(", the 20th (x 18, y 0, length 1, h), and 3 more"), std::string::npos) << head;
    EXPECT_EQ(head.find("21st"), std::string::npos) << head;
}

TEST(UnfillableNote, StatusLineSaysWhatTheLookIsDoing) {
    UnfillableProgress parts;
    parts.parts = 5;
    parts.partsAsked = 2;
    UnfillableProgress narrowing;
    narrowing.narrowing = true;
    narrowing.slots = 31;
    narrowing.needed = 12;
    EXPECT_EQ(explainingText(narrowing, 38, 3.25, 10, 120),
              "3.2 s: looking for the slots that cannot be filled together: 31 of 38 slots left, 12 of them needed, "
              "at most 7 s more");
    EXPECT_EQ(explainingText(narrowing, 38, 3.25, 10, 80), "3.2 s: looking for the slots that cannot be filled together");
    EXPECT_EQ(explainingText(narrowing, 38, 3.25, 10, 40), "3.2 s: 31/38 slots, 12 needed");
    EXPECT_EQ(explainingText(parts, 38, 12.5, 10, 160),
              "12.5 s: looking for the slots that cannot be filled together: the grid's parts one by one, 2 of 5, "
              "at most 0 s more");
}

TEST(UnfillableSet, StoppedAtOnceItNamesEverySlotAndDoesNotCallThemMinimal) {
    // Both slots start on one cell, so they need the same word, which is there once.
    loadPuzzleFromText("ab ba", "2 2\n0 0 2 h\n0 0 2 v\n");
    std::atomic<bool> stop{true};
    UnfillableLimits limits;
    limits.stop = &stop;
    const UnfillableSet stopped = findUnfillableSet(limits);
    EXPECT_EQ(stopped.slots, (std::vector<size_t>{0, 1}));
    EXPECT_FALSE(stopped.minimal);
    const UnfillableSet whole = findUnfillableSet();
    EXPECT_EQ(whole.slots, (std::vector<size_t>{0, 1}));
    EXPECT_TRUE(whole.minimal);
    EXPECT_EQ(Slots.size(), 2u);
}
