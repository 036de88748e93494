// The slot operations and the plain search on small worked puzzles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"
#include "solver/first_filling.h"
#include "solver/plain_search.h"
#include "solver/search.h"
#include "tests/support/filling_checker.h"

namespace {

const char* const SixWords = "tea\nat\ncat\nact\nape\ntie\n";
const char* const ThreeSlots = "3 3\n0 0 3 h\n0 0 3 v\n2 0 3 v\n";

std::string rows() {
    std::string out;
    for (size_t r = 0; r < Field[0].size(); ++r) {
        for (size_t c = 0; c < Field.size(); ++c) out += Field[c][r].letter;
        out += '/';
    }
    return out;
}

bool allBlankAndUnused() {
    for (const auto& column : Field)
        for (const Cell& cell : column)
            if (cell.letter != ' ' || cell.count != 0) return false;
    for (const Word& w : Vocabulary)
        if (w.used) return false;
    return true;
}

TEST(Solve, WorkedPuzzle) {
    loadPuzzleFromText(SixWords, ThreeSlots);
    ASSERT_TRUE(solve(0));
    EXPECT_EQ(rows(), "tea/i c/e t/");
    EXPECT_EQ(Field[0][0].count, 2);  // tea and tie cross there
    for (const Word& w : Vocabulary)
        EXPECT_EQ(w.used, w.text == "tea" || w.text == "tie" || w.text == "act") << w.text;
}

TEST(Solve, FailureRestoresEverything) {
    struct Case {
        const char* vocabulary;
        const char* crossword;
    };
    const Case cases[] = {
        {"tea cat tie", ThreeSlots},          // no word starts with a
        {"tea cat at", "3 3\n0 0 3 h\n0 0 2 v\n"},  // at starts no three-letter word
        {"ab", "2 1\n0 0 2 h\n0 0 2 h\n"},    // one entry cannot fill two slots
        {"ab", "2 1\n0 0 0 h\n"},             // nothing fills a slot of length 0
    };
    for (const Case& c : cases) {
        loadPuzzleFromText(c.vocabulary, c.crossword);
        EXPECT_FALSE(solve(0)) << c.crossword;
        EXPECT_TRUE(allBlankAndUnused()) << c.crossword;
    }
}

TEST(Solve, NoSlotsSucceedsAtOnce) {
    loadPuzzleFromText("", "2 1\n");
    EXPECT_TRUE(solve(0));
    EXPECT_EQ(rows(), "  /");
}

TEST(Solve, RepeatedWordFillsRepeatedSlot) {
    loadPuzzleFromText("ab ab", "2 1\n0 0 2 h\n0 0 2 h\n");
    ASSERT_TRUE(solve(0));
    EXPECT_EQ(Field[0][0].count, 2);
}

TEST(SlotOperations, RemoveKeepsCrossingLetter) {
    loadPuzzleFromText(SixWords, ThreeSlots);
    const Word tea("tea"), tie("tie");
    placeWord(Slots[0], tea);
    ASSERT_TRUE(fits(Slots[1], tie));
    EXPECT_FALSE(fits(Slots[1], Word("cat")));
    placeWord(Slots[1], tie);
    removeWord(Slots[1], tie);
    EXPECT_EQ(Field[0][0].letter, 't');
    EXPECT_EQ(Field[0][0].count, 1);
    EXPECT_EQ(Field[0][1].letter, ' ');
    EXPECT_EQ(Field[0][1].count, 0);
}

TEST(SlotOperations, StillSlotShowsLastByteOfItsWord) {
    // A direction other than h or v addresses the start cell every time: the
    // fit test sees it blank throughout, and the last byte written stays.
    loadPuzzleFromText("", "1 1\n0 0 3 H\n");
    const Word abc("abc");
    EXPECT_TRUE(fits(Slots[0], abc));
    placeWord(Slots[0], abc);
    EXPECT_EQ(Field[0][0].letter, 'c');
    EXPECT_EQ(Field[0][0].count, 3);
    EXPECT_FALSE(fits(Slots[0], abc));  // now it must be ccc
    EXPECT_TRUE(fits(Slots[0], Word("ccc")));
    removeWord(Slots[0], abc);
    EXPECT_TRUE(allBlankAndUnused());
}

// The program's search against the plain one on the worked puzzles, with
// every filling checked independently.
TEST(FindFirstFilling, AgreesWithPlainSearchOnWorkedPuzzles) {
    const std::pair<const char*, const char*> cases[] = {
        {SixWords, ThreeSlots},
        {"tea cat tie", ThreeSlots},
        {"ab ab", "2 1\n0 0 2 h\n0 0 2 h\n"},
        {"ab ba x y z", "5 1\n0 0 2 H\n0 0 2 h\n2 0 1 5\n3 0 1+\n4 0 1\x80\n"},
        {"", "2 1\n"},
    };
    for (const auto& c : cases) {
        loadPuzzleFromText(c.first, c.second);
        const bool plain = solve(0);
        const std::string plainRows = rows();
        loadPuzzleFromText(c.first, c.second);
        std::vector<size_t> filling;
        ASSERT_EQ(findFirstFilling(nullptr, &filling), plain) << c.second;
        EXPECT_EQ(rows(), plainRows) << c.second;
        if (plain) EXPECT_EQ(checkFilling(filling), "") << c.second;
        else EXPECT_TRUE(allBlankAndUnused());
    }
}

}  // namespace
