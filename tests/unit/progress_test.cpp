// The status line through its own interface, with a clock, a width and a
// terminal that the test controls.  The terminal models the one line the
// status line lives on: a carriage return goes to column 0 of the cursor's
// row, EraseBelow erases from the cursor on, every other byte lands at the
// cursor and moves it on; a byte in the last column of a row, where a real
// terminal may wrap, fails the test.  Narrowing either rewraps the line
// onto more rows, as most terminal emulators and tmux do, or cuts it at the
// new edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/progress.h"

namespace {

struct FakeTerminal {
    int columns = 80;
    double now = 0;
    bool takesEraseBelow = false;
    std::string text;   // the line as written, over as many rows as it takes
    size_t cursor = 0;  // offset into text
    std::vector<std::string> writes;

    StatusLineIo io() {
        return StatusLineIo{[this] { return now; }, [this] { return columns; },
                            [this](const std::string& bytes) { take(bytes); }, takesEraseBelow};
    }

    size_t width() const { return columns > 0 ? static_cast<size_t>(columns) : 80; }

    void take(const std::string& bytes) {
        writes.push_back(bytes);
        const std::string erase = EraseBelow;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes.compare(i, erase.size(), erase) == 0) {
                ASSERT_TRUE(takesEraseBelow) << "an escape code to a terminal that does not take it";
                if (text.size() > cursor) text.resize(cursor);
                i += erase.size() - 1;
                continue;
            }
            if (bytes[i] == '\r') {
                cursor -= cursor % width();
                continue;
            }
            ASSERT_NE(cursor % width(), width() - 1) << "a byte in the last column of " << width() << ": " << bytes;
            if (text.size() <= cursor) text.resize(cursor + 1, ' ');
            text[cursor++] = bytes[i];
        }
    }

    // The terminal gets narrower or wider; the cursor keeps its place in
    // the text when the terminal rewraps it.  A terminal that cuts keeps
    // the last column's byte too, which blanks cannot reach without a wrap:
    // that is left out here, since only EraseBelow could clear it.
    void resize(int newColumns, bool rewraps) {
        columns = newColumns;
        if (!rewraps && text.size() > width() - 1) text.resize(width() - 1);
        cursor = std::min(cursor, text.size()) - std::min(cursor, text.size()) % width();
    }

    // What a person reads: every row of the line, trailing blanks invisible.
    std::string visible() const {
        const size_t end = text.find_last_not_of(' ');
        return end == std::string::npos ? "" : text.substr(0, end + 1);
    }
};

SearchStats deciding(uint64_t slot, uint64_t ruledOut, uint64_t earlierWords) {
    SearchStats stats;
    stats.slotDeciding = slot;
    stats.slotsFixed = slot > 0 ? slot - 1 : 0;
    stats.ruledOut = ruledOut;
    stats.earlierWords = earlierWords;
    return stats;
}

TEST(StatusLine, KeepsWhatMattersMostAtEveryWidth) {
    struct Case {
        int columns;
        SearchStats stats;
        uint64_t slots;
        double seconds, minutesLeft;
        const char* line;
    };
    const SearchStats first = deciding(0, 0, 0);
    const SearchStats slot12 = deciding(12, 2310, 4067);
    const Case cases[] = {
        // Before any slot is decided.
        {120, first, 156, 73.5, -1, "looking for any filling of 156 slots, 1 min 13 s"},
        {40, first, 156, 73.5, -1, "looking for any filling, 1 min 13 s"},
        {20, first, 156, 73.5, -1, "looking"},
        {120, first, 1, 2.5, -1, "looking for any filling of 1 slot, 2.5 s"},
        // A slot being decided: the estimate goes first, then the words,
        // the time, the counts; the slot's place stays.
        {120, slot12, 156, 290, 3.4,
         "slot 12 of 156: ruled out 2,310 of 4,067 earlier words, 4 min 50 s, about 3 min left for this slot"},
        {120, slot12, 156, 290, -1, "slot 12 of 156: ruled out 2,310 of 4,067 earlier words, 4 min 50 s"},
        {80, slot12, 156, 290, 3.4, "slot 12 of 156: ruled out 2,310 of 4,067 earlier words, 4 min 50 s"},
        {60, slot12, 156, 290, 3.4, "slot 12 of 156: ruled out 2,310 of 4,067, 4 min 50 s"},
        // 40 characters need 41 columns: the last one stays free.
        {41, slot12, 156, 290, 3.4, "slot 12 of 156: ruled out 2,310 of 4,067"},
        {40, slot12, 156, 290, 3.4, "slot 12 of 156: ruled out 2,310/4,067"},
        {20, slot12, 156, 290, 3.4, "slot 12 of 156"},
        {20, deciding(1234, 5, 9), 150000, 3, -1, "slot 1,234/150,000"},
        {12, deciding(1234, 5, 9), 150000, 3, -1, "1,234/150,0"},
        {1, slot12, 156, 290, -1, ""},
        // Unknown width: 80 columns.
        {0, slot12, 156, 290, 3.4, "slot 12 of 156: ruled out 2,310 of 4,067 earlier words, 4 min 50 s"},
        // One word; none left before the best known word; long runs.
        {120, deciding(3, 0, 1), 3, 1.25, -1, "slot 3 of 3: ruled out 0 of 1 earlier word, 1.2 s"},
        {120, deciding(3, 0, 0), 3, 9.99, -1, "slot 3 of 3, 9.9 s"},
        {120, deciding(149, 1234567, 9876543), 150, 3725, 0.2,
         "slot 149 of 150: ruled out 1,234,567 of 9,876,543 earlier words, 1 h 02 min, about 1 min left for this slot"},
        {120, deciding(2, 1, 3), 2, 31, 12345.6,
         "slot 2 of 2: ruled out 1 of 3 earlier words, 31.0 s, about 12,346 min left for this slot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(statusText(c.stats, c.slots, c.seconds, c.minutesLeft, c.columns), c.line);
        const size_t limit = (c.columns > 0 ? static_cast<size_t>(c.columns) : 80) - 1;
        EXPECT_LE(statusText(c.stats, c.slots, c.seconds, c.minutesLeft, c.columns).size(), limit);
    }
    EXPECT_EQ(grouped(0), "0");
    EXPECT_EQ(grouped(999), "999");
    EXPECT_EQ(grouped(1000), "1,000");
    EXPECT_EQ(grouped(18446744073709551615u), "18,446,744,073,709,551,615");
}

TEST(StatusLine, AppearsAfterASecondAndRedrawsTenTimesASecond) {
    FakeTerminal terminal;
    terminal.now = 100;
    StatusLine line(terminal.io());
    line.start(10);
    terminal.now = 101;  // exactly one second: not yet
    line.show(deciding(3, 1, 5));
    line.clear();
    EXPECT_TRUE(terminal.writes.empty());
    terminal.now = 101.5;
    line.show(deciding(3, 1, 5));
    EXPECT_EQ(terminal.visible(), "slot 3 of 10: ruled out 1 of 5 earlier words, 1.5 s");
    // Counts taken within RedrawSeconds are not drawn, unless the width changed.
    terminal.now = 101.55;
    line.show(deciding(3, 2, 5));
    EXPECT_EQ(terminal.writes.size(), 1u);
    terminal.resize(30, false);
    line.show(deciding(3, 2, 5));
    EXPECT_EQ(terminal.visible(), "slot 3 of 10: ruled out 2/5");
    terminal.now = 101.7;
    line.show(deciding(4, 0, 7));
    EXPECT_EQ(terminal.visible(), "slot 4 of 10: ruled out 0/7");
}

// The estimate: none before 30 s, none until the slot has ruled something
// out since it was first seen, and the rate is the slot's own.
TEST(StatusLine, EstimatesTheSlotsTimeLeftFromItsOwnRate) {
    FakeTerminal terminal;
    terminal.columns = 120;
    StatusLine line(terminal.io());
    line.start(156);
    const auto at = [&](double seconds, const SearchStats& stats) {
        terminal.now = seconds;
        line.show(stats);
        return terminal.visible();
    };
    at(2, deciding(0, 0, 0));
    // Slot 12 is first seen with 500 already out: that is not its rate.
    EXPECT_EQ(at(10, deciding(12, 500, 4067)), "slot 12 of 156: ruled out 500 of 4,067 earlier words, 10.0 s");
    EXPECT_EQ(at(20, deciding(12, 800, 4067)), "slot 12 of 156: ruled out 800 of 4,067 earlier words, 20.0 s");
    // 1,000 in 30 s since it was seen; 2,567 left: 77 s.
    EXPECT_EQ(at(40, deciding(12, 1500, 4067)),
              "slot 12 of 156: ruled out 1,500 of 4,067 earlier words, 40.0 s, about 1 min left for this slot");
    // A better word cuts the total; the line shows the new one.  1,500 in
    // 50 s, 300 left: 10 s.
    EXPECT_EQ(at(60, deciding(12, 2000, 2300)),
              "slot 12 of 156: ruled out 2,000 of 2,300 earlier words, 1 min 00 s, about 1 min left for this slot");
    // Nothing left before the best known word: no estimate.
    EXPECT_EQ(at(61, deciding(12, 2300, 2300)), "slot 12 of 156: ruled out 2,300 of 2,300 earlier words, 1 min 01 s");
    // The next slot has no rate until it rules something out.
    EXPECT_EQ(at(70, deciding(13, 0, 60000)), "slot 13 of 156: ruled out 0 of 60,000 earlier words, 1 min 10 s");
    // 100 in 60 s: 59,900 left at 100 a minute.
    EXPECT_EQ(at(130, deciding(13, 100, 60000)),
              "slot 13 of 156: ruled out 100 of 60,000 earlier words, 2 min 10 s, about 599 min left for this slot");
}

// Redraws leave nothing of a longer line behind, also after the terminal
// has narrowed, and the erase leaves the cursor where the line began: with
// blanks on a terminal that cuts, with EraseBelow on one that rewraps.
TEST(StatusLine, RedrawsAndErasesWithoutLeavingText) {
    for (const bool rewraps : {false, true}) {
        SCOPED_TRACE(rewraps ? "rewrapping terminal, EraseBelow" : "cutting terminal, blanks");
        FakeTerminal terminal;
        terminal.columns = 120;
        terminal.takesEraseBelow = rewraps;
        StatusLine line(terminal.io());
        line.start(150000);
        terminal.now = 5;
        line.show(deciding(149999, 1234567, 9876543));
        // A shorter line covers the rest of the longer one.
        terminal.now = 6;
        line.show(deciding(2, 0, 40));
        EXPECT_EQ(terminal.visible(), "slot 2 of 150,000: ruled out 0 of 40 earlier words, 6.0 s");
        terminal.now = 7;
        line.show(deciding(149999, 1234567, 9876543));
        EXPECT_EQ(terminal.visible(),
                  "slot 149,999 of 150,000: ruled out 1,234,567 of 9,876,543 earlier words, 7.0 s");
        // The terminal narrows: the next line fits the new width, and what
        // the old one left goes, on every row it now takes.
        terminal.resize(40, rewraps);
        line.show(deciding(150000, 3, 8));
        EXPECT_EQ(terminal.visible(), "slot 150,000 of 150,000: ruled out 3/8");
        terminal.resize(20, rewraps);
        line.clear();
        EXPECT_EQ(terminal.visible(), "");
        EXPECT_EQ(terminal.cursor, 0u);
        EXPECT_EQ(line.coveredColumns(), 0u);
        // Cleared once, it writes nothing more; a new search starts afresh.
        const size_t writes = terminal.writes.size();
        line.clear();
        EXPECT_EQ(terminal.writes.size(), writes);
        line.start(1);
        terminal.now = 7.5;
        line.show(deciding(1, 0, 0));
        EXPECT_EQ(terminal.writes.size(), writes);
    }
}

}  // namespace
