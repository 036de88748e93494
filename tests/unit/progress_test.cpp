// The status line through its own interface, with a clock, a width and a
// terminal that the test controls.  The terminal models the one line the
// status line lives on: a carriage return goes to column 0 of the cursor's
// row, EraseBelow erases from the cursor on, every other byte lands at the
// cursor and moves it on; a byte in the last column of a row, where a real
// terminal may wrap, fails the test.  Narrowing either rewraps the line
// onto more rows, as most terminal emulators and tmux do, or cuts it at the
// new edge.
#include <gtest/gtest.h>

#include <functional>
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
    const SearchStats far = deciding(149999, 1234567, 9876543);
    const Case cases[] = {
        // Before any slot is settled.
        {120, first, 156, 73.5, -1, "1 min 13 s: looking for any filling of 156 slots"},
        {40, first, 156, 73.5, -1, "1 min 13 s: looking for any filling"},
        {20, first, 156, 73.5, -1, "1 min 13 s"},
        {120, first, 1, 2.5, -1, "2.5 s: looking for any filling of 1 slot"},
        // A slot being settled: the estimate goes first, then the words of
        // the phase, the counts of the slot, the slots settled; the clock
        // stays to the last and is cut only when nothing else is left.
        {160, slot12, 156, 290, 3.4,
         "4 min 50 s: 11 of 156 slots settled, checking that no earlier word fits slot 12: 2,310 of 4,067 "
         "ruled out, about 3 min left for this slot"},
        {120, slot12, 156, 290, 3.4,
         "4 min 50 s: 11 of 156 slots settled, checking slot 12: 2,310 of 4,067 ruled out, about 3 min left "
         "for this slot"},
        {120, slot12, 156, 290, -1,
         "4 min 50 s: 11 of 156 slots settled, checking that no earlier word fits slot 12: 2,310 of 4,067 "
         "ruled out"},
        // 79 characters need 80 columns: the last one stays free.
        {80, slot12, 156, 290, 3.4, "4 min 50 s: 11 of 156 slots settled, checking slot 12: 2,310 of 4,067 ruled out"},
        {79, slot12, 156, 290, 3.4, "4 min 50 s: 11 of 156 slots settled, slot 12: 2,310/4,067 ruled out"},
        {40, slot12, 156, 290, 3.4, "4 min 50 s: 11 of 156 slots settled"},
        {30, slot12, 156, 290, 3.4, "4 min 50 s: 11/156 settled"},
        {20, slot12, 156, 290, 3.4, "4 min 50 s"},
        {6, slot12, 156, 290, 3.4, "4 min"},
        {1, slot12, 156, 290, -1, ""},
        // Unknown width: 80 columns.
        {0, slot12, 156, 290, 3.4, "4 min 50 s: 11 of 156 slots settled, checking slot 12: 2,310 of 4,067 ruled out"},
        // No word left before the best known one; one slot; long runs.
        {120, deciding(3, 0, 0), 3, 9.99, -1, "9.9 s: 2 of 3 slots settled, checking slot 3"},
        {120, deciding(1, 0, 1), 1, 1.25, -1,
         "1.2 s: 0 of 1 slot settled, checking that no earlier word fits slot 1: 0 of 1 ruled out"},
        {120, far, 150000, 3725, 0.2,
         "1 h 02 min 05 s: 149,998 of 150,000 slots settled, checking slot 149,999: 1,234,567 of 9,876,543 "
         "ruled out"},
        {45, far, 150000, 3725, 0.2, "1 h 02 min 05 s: 149,998/150,000 settled"},
        {40, far, 150000, 3725, 0.2, "1 h 02 min 05 s"},
        {160, deciding(2, 1, 3), 2, 31, 12345.6,
         "31.0 s: 1 of 2 slots settled, checking that no earlier word fits slot 2: 1 of 3 ruled out, about "
         "12,346 min left for this slot"},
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
    EXPECT_EQ(terminal.visible(), "1.5 s: 2 of 10 slots settled, checking slot 3: 1 of 5 ruled out");
    // Counts taken within RedrawSeconds are not drawn, unless the width changed.
    terminal.now = 101.55;
    line.show(deciding(3, 2, 5));
    EXPECT_EQ(terminal.writes.size(), 1u);
    terminal.resize(60, false);
    line.show(deciding(3, 2, 5));
    EXPECT_EQ(terminal.visible(), "1.5 s: 2 of 10 slots settled, slot 3: 2/5 ruled out");
    terminal.now = 101.7;
    line.show(deciding(4, 0, 7));
    EXPECT_EQ(terminal.visible(), "1.7 s: 3 of 10 slots settled, slot 4: 0/7 ruled out");
}

// The estimate of the slot's time left comes from its own rate of ruling
// out since it was first seen, and shows only past 30 s and once the
// estimates of the last 10 s have all had a figure within a factor of 2 of
// each other.  The counts come every eighth of a second, as the program's
// ticker hands them in ten times a second, in steps the clock keeps exact.
TEST(StatusLine, ShowsAnEstimateOnlyOnceTheLast10SecondsAgree) {
    FakeTerminal terminal;
    terminal.columns = 160;
    StatusLine line(terminal.io());
    line.start(156);
    // The line at tick i, i / 8 seconds in, with the counts given.
    const auto at = [&](int tick, const SearchStats& stats) {
        terminal.now = tick / 8.0;
        line.show(stats);
        return terminal.visible();
    };
    // Feeds ticks from to to (inclusive) the counts counts(tick); returns
    // the seconds of the first line with an estimate other than wanted,
    // or -1 when every line was as wanted.
    const auto firstOtherThan = [&](bool wanted, int from, int to, const std::function<SearchStats(int)>& counts) {
        for (int i = from; i <= to; ++i) {
            if ((at(i, counts(i)).find("min left") != std::string::npos) != wanted) return i / 8.0;
        }
        return -1.0;
    };
    EXPECT_EQ(firstOtherThan(false, 1, 15, [](int) { return deciding(0, 0, 0); }), -1);

    // Slot 12 is first seen 2 s in with 500 already out, which is not its
    // rate; then it rules out one word a tick, 8 a second, of 100,000.
    const auto slot12 = [](uint64_t total) {
        return [total](int i) { return deciding(12, 500 + uint64_t(i - 16), total); };
    };
    EXPECT_EQ(firstOtherThan(false, 16, 239, slot12(100000)), -1);
    // 30 s in: 99,276 left at 480 a minute.
    EXPECT_EQ(at(240, slot12(100000)(240)),
              "30.0 s: 11 of 156 slots settled, checking that no earlier word fits slot 12: 724 of 100,000 "
              "ruled out, about 207 min left for this slot");
    EXPECT_EQ(firstOtherThan(true, 241, 319, slot12(100000)), -1);

    // 40 s in, a better word cuts the total to the 3,000 words not yet
    // ruled out: the estimate falls from 200 min to 6 and is gone until the
    // window holds none from before the fall.
    const uint64_t cut = 500 + (320 - 16) + 3000;
    EXPECT_EQ(firstOtherThan(false, 320, 396, slot12(cut)), -1);
    EXPECT_EQ(at(404, slot12(cut)(404)),
              "50.5 s: 11 of 156 slots settled, checking that no earlier word fits slot 12: 888 of 3,804 "
              "ruled out, about 6 min left for this slot");

    // Slot 13 is seen 60 s in with none out, and rules out one a tick:
    // estimates from 60.125 s on, shown from 70.125 s on.
    const auto slot13 = [](int i) { return deciding(13, uint64_t(i - 480), 60000); };
    EXPECT_EQ(firstOtherThan(false, 480, 559, slot13), -1);
    EXPECT_EQ(at(564, slot13(564)),
              "1 min 10 s: 12 of 156 slots settled, checking that no earlier word fits slot 13: 84 of 60,000 "
              "ruled out, about 125 min left for this slot");

    // Slot 14 rules out words in groups four times as large every 4 s:
    // its estimates never stay within a factor of 2 for 10 s.
    EXPECT_EQ(firstOtherThan(false, 640, 960,
                             [](int i) {
                                 uint64_t out = 1;
                                 for (int k = 0; k < (i - 640) / 32; ++k) out *= 4;
                                 return deciding(14, out, 1000000000);
                             }),
              -1);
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
        line.show(deciding(2, 0, 0));
        EXPECT_EQ(terminal.visible(), "6.0 s: 1 of 150,000 slots settled, checking slot 2");
        terminal.now = 7;
        line.show(deciding(149999, 1234567, 9876543));
        EXPECT_EQ(terminal.visible(),
                  "7.0 s: 149,998 of 150,000 slots settled, checking slot 149,999: 1,234,567 of 9,876,543 "
                  "ruled out");
        // The terminal narrows: the next line fits the new width, and what
        // the old one left goes, on every row it now takes.
        terminal.resize(40, rewraps);
        line.show(deciding(150000, 3, 8));
        EXPECT_EQ(terminal.visible(), "7.0 s: 149,999 of 150,000 slots settled");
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
