// Reading the two formats from memory.  Bad inputs and their messages are
// covered end to end, one fixture per fault, under tests/e2e/bad.
#include <gtest/gtest.h>

#include <string>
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
                     "crossword.txt:4: slot 3 (x 2, y 1, length 5, h) runs past the right edge of "
                     "a grid 6 columns wide");
    }
}

}  // namespace
