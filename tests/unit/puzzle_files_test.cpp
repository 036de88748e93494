// Reading the two formats from memory.  Bad inputs and their messages are
// covered end to end, one fixture per fault, under tests/e2e/bad.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"

namespace {

std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const Word& w : Vocabulary) out.push_back(w.text);
    return out;
}

std::string slots() {
    std::string out;
    for (const Slot& s : Slots)
        out += std::to_string(s.x) + "," + std::to_string(s.y) + "," + std::to_string(s.length) +
               "," + s.direction + ";";
    return out;
}

TEST(LoadVocabulary, WordsAreWhitespaceSeparatedBytes) {
    struct Case {
        std::string file;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"tea at\ncat\n", {"at", "tea", "cat"}},
        {"tea at\ncat", {"at", "tea", "cat"}},  // no final line end
        {"it's Tea its tea", {"Tea", "its", "tea", "it's"}},
        {" \t\r\n\v\f", {}},
        {"", {}},
        {"a\r\nb\x1a" "c\r\n", {"a", "b\x1a" "c"}},
        {std::string("x\0y z", 5), {"z", std::string("x\0y", 3)}},
        {"\x80\xff Q", {"Q", "\x80\xff"}},
    };
    for (const Case& c : cases) {
        loadPuzzleFromText(c.file, "1 1\n");
        EXPECT_EQ(texts(), c.words) << c.file;
        for (const Word& w : Vocabulary) EXPECT_FALSE(w.used);
    }
}

TEST(LoadTemplate, FieldsAndRecords) {
    struct Case {
        std::string file;
        int width, height;
        std::string slots;
    };
    const Case cases[] = {
        {"3 3\n0 0 3 h\n0 0 3 v\n2 0 3 v\n", 3, 3, "0,0,3,h;0,0,3,v;2,0,3,v;"},
        {"4 2", 4, 2, ""},
        {"3 3\n0 0 3 h\n1 1 2", 3, 3, "0,0,3,h;"},       // trailing incomplete record
        {"3 4\n1 1\n3 v", 3, 4, "1,1,3,v;"},              // record over two lines, no line end
        {"3 3\n0 0 3h", 3, 3, "0,0,3,h;"},                // letter right after the length
        {"+5 011\n+3 010 2 h\n-0 -0 1 v", 5, 11, "3,10,2,h;0,0,1,v;"},
        {"3 1\n0 0 1 5\n0 0 1 -\n0 0 1\x80\n", 3, 1, "0,0,1,5;0,0,1,-;0,0,1,\x80;"},
        {"2 1\n7 -9 0 h\n", 2, 1, "7,-9,0,h;"},            // length 0 addresses no cell
        {"3 0\n", 3, 0, ""},
    };
    for (const Case& c : cases) {
        loadPuzzleFromText("", c.file);
        EXPECT_EQ(Width, c.width) << c.file;
        EXPECT_EQ(Height, c.height) << c.file;
        EXPECT_EQ(slots(), c.slots) << c.file;
        EXPECT_EQ(Field.size(), size_t(c.width));
    }
}

TEST(LoadTemplate, CellCapIsCheckedBeforeAllocating) {
    EXPECT_THROW(loadPuzzleFromText("", "11 10\n", 100), PuzzleError);
    EXPECT_NO_THROW(loadPuzzleFromText("", "10 10\n", 100));
    EXPECT_THROW(loadPuzzleFromText("", "101 0\n", 100), PuzzleError);
}

TEST(LoadTemplate, MessageNamesFileLineSlotAndFault) {
    try {
        loadPuzzleFromText("", "6 3\n0 0 6 h\n0 0 3 v\n2 1 5 h\n");
        FAIL() << "accepted a slot past the right edge";
    } catch (const PuzzleError& e) {
        EXPECT_STREQ(e.what(),
                     "crossword.txt:4: the 3rd slot (x 2, y 1, length 5, h) runs past the right edge of "
                     "a grid 6 columns wide");
    }
}

// The message of a template that loading refuses, or "" when it loads.
std::string refusal(const std::string& vocabulary, const std::string& crossword) {
    try {
        loadPuzzleFromText(vocabulary, crossword);
    } catch (const PuzzleError& e) {
        return e.what();
    }
    return "";
}

// Shapes of field and line the end-to-end fixtures do not spell out.
TEST(LoadTemplate, MessagesPointAtTheField) {
    struct Case {
        std::string crossword;
        std::string message;
    };
    const Case cases[] = {
        // a run of several fields: the whole run, the last two fields named
        {"3 3\n0 0 3h0x 1\n",
         "crossword.txt:2: \"3h0x\" is the 2nd slot's x 0 run together with the 2nd slot's y \"x\", "
         "which is not a number"},
        {"3 3\n0 0 3h99999999999\n",
         "crossword.txt:2: \"3h99999999999\" is the 1st slot's direction h run together with the 2nd "
         "slot's x \"99999999999\", which is outside the range of 32-bit integers"},
        // a byte-order mark is not a field the width is glued to
        {"\xEF\xBB\xBF" "0 3\n", "crossword.txt:1: the grid width 0 is below 1"},
        // CR LF ends one line, a lone CR one, also as the last byte before a field
        {"3 3\r\n\r\n0 0 3 h\r\n2 0 9 v\n", "crossword.txt:4: the 2nd slot (x 2, y 0, length 9, v) runs "
                                           "past the bottom of a grid 3 rows high"},
        {"3 3\r\r\n\n\r2 0 9 v", "crossword.txt:5: the 1st slot (x 2, y 0, length 9, v) runs past the "
                                  "bottom of a grid 3 rows high"},
        {"1 1\n0 0 2 v\n", "crossword.txt:2: the 1st slot (x 0, y 0, length 2, v) runs past the bottom of "
                           "a grid 1 row high"},
        {"4 1\n0 0 5 h\n", "crossword.txt:2: the 1st slot (x 0, y 0, length 5, h) runs past the right "
                           "edge of a grid 4 columns wide"},
        // glued but not at fault: the record reads as it always did
        {"3 1\n0 0 3h0 0 1 v\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal("", c.crossword), c.message) << c.crossword;
}

TEST(LoadTemplate, SlotsAreCountedFromOneInOrdinals) {
    const std::pair<int, const char*> cases[] = {
        {1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},   {11, "11th"},
        {12, "12th"},   {13, "13th"},   {21, "21st"},   {22, "22nd"}, {23, "23rd"},
        {101, "101st"}, {111, "111th"}, {112, "112th"},
    };
    for (const auto& c : cases) {
        std::string crossword = "1 1\n";
        for (int k = 1; k < c.first; ++k) crossword += "0 0 1 h\n";
        crossword += "0 0 -1 h\n";
        EXPECT_EQ(refusal("", crossword), "crossword.txt:" + std::to_string(c.first + 1) + ": the " +
                                              c.second + " slot (x 0, y 0, length -1, h) has a negative length");
    }
}

}  // namespace
