// The status line through its own interface, with a clock, a width and a
// terminal that the test controls.  The terminal is a one-line model: a
// carriage return goes to column 0, every other byte lands at the cursor
// and moves it on; a byte in the last column, where a real terminal may
// wrap, fails the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/progress.h"

namespace {

struct FakeTerminal {
    int columns = 80;
    double now = 0;
    std::string screen;           // the one line as it reads
    size_t cursor = 0;
    std::vector<std::string> writes;

    StatusLineIo io() {
        return StatusLineIo{[this] { return now; }, [this] { return columns; },
                            [this](const std::string& bytes) { take(bytes); }};
    }

    void take(const std::string& bytes) {
        writes.push_back(bytes);
        const size_t width = columns > 0 ? static_cast<size_t>(columns) : 80;
        for (char c : bytes) {
            if (c == '\r') {
                cursor = 0;
                continue;
            }
            ASSERT_LT(cursor + 1, width) << "a byte in the last column of " << width << ": " << bytes;
            if (screen.size() <= cursor) screen.resize(cursor + 1, ' ');
            screen[cursor++] = c;
        }
    }

    // The line as a person reads it: trailing blanks are invisible.
    std::string visible() const {
        const size_t end = screen.find_last_not_of(' ');
        return end == std::string::npos ? "" : screen.substr(0, end + 1);
    }
};

SearchStats statsOf(uint64_t fixed, uint64_t nodes) {
    SearchStats stats;
    stats.slotsFixed = fixed;
    stats.nodes = nodes;
    return stats;
}

TEST(StatusLine, FitsTheTerminalAndCountsInWords) {
    struct Case {
        int columns;
        uint64_t slots, fixed, nodes;
        double seconds;
        const char* line;
    };
    const Case cases[] = {
        {120, 134, 2, 40960, 2.5, "searching: 2 of 134 slots fixed, 40960 candidates tried, 2.5 s"},
        {40, 134, 2, 40960, 2.5, "2 of 134 slots fixed, 2.5 s"},
        // 27 characters need 28 columns: the last one stays free.
        {28, 134, 2, 40960, 2.5, "2 of 134 slots fixed, 2.5 s"},
        {27, 134, 2, 40960, 2.5, "2 of 134 slots fixed"},
        {120, 1, 0, 1, 1.25, "searching: 0 of 1 slot fixed, 1 candidate tried, 1.2 s"},
        {40, 1, 1, 4096, 9.99, "1 of 1 slot fixed, 9.9 s"},
        {120, 2, 1, 8192, 75, "searching: 1 of 2 slots fixed, 8192 candidates tried, 1 min 15 s"},
        {120, 150, 149, 123456789, 3725, "searching: 149 of 150 slots fixed, 123456789 candidates tried, 1 h 02 min"},
        // Unknown width: 80 columns.
        {0, 134, 2, 40960, 2.5, "searching: 2 of 134 slots fixed, 40960 candidates tried, 2.5 s"},
        {0, 150000, 149999, 18446744073709551615u, 3725,
         "149999 of 150000 slots fixed, 18446744073709551615 candidates tried, 1 h 02 min"},
        // Narrower than the words: the bare counts, then those cut.
        {20, 50000, 12345, 4096, 2, "12345/50000"},
        {8, 50000, 12345, 4096, 2, "12345/5"},
        {1, 134, 2, 4096, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FakeTerminal terminal;
        terminal.columns = c.columns;
        StatusLine line(terminal.io());
        line.start(c.slots);
        terminal.now = c.seconds;
        line.show(statsOf(c.fixed, c.nodes));
        EXPECT_EQ(terminal.visible(), c.line);
        EXPECT_EQ(terminal.cursor, 0u);
        EXPECT_EQ(line.coveredColumns(), std::string(c.line).size());
    }
}

TEST(StatusLine, AppearsOnlyAfterASecond) {
    FakeTerminal terminal;
    terminal.now = 100;
    StatusLine line(terminal.io());
    line.start(10);
    terminal.now = 101;  // exactly one second: not yet
    line.show(statsOf(3, 4096));
    line.clear();
    EXPECT_TRUE(terminal.writes.empty());
    terminal.now = 101.5;
    line.show(statsOf(3, 8192));
    EXPECT_EQ(terminal.visible(), "searching: 3 of 10 slots fixed, 8192 candidates tried, 1.5 s");
}

TEST(StatusLine, RedrawsAndErasesWithoutLeavingText) {
    FakeTerminal terminal;
    terminal.columns = 120;
    StatusLine line(terminal.io());
    line.start(134);
    terminal.now = 5;
    line.show(statsOf(100, 123456789));
    // A shorter line blanks out the rest of the longer one.
    line.show(statsOf(2, 4096));
    EXPECT_EQ(terminal.visible(), "searching: 2 of 134 slots fixed, 4096 candidates tried, 5.0 s");
    // The terminal narrows: the next line fits the new width, and its
    // blanks stop short of the new edge.
    terminal.columns = 40;
    terminal.screen.resize(39);
    line.show(statsOf(3, 8192));
    EXPECT_EQ(terminal.visible(), "3 of 134 slots fixed, 5.0 s");
    line.clear();
    EXPECT_EQ(terminal.visible(), "");
    EXPECT_EQ(terminal.cursor, 0u);
    EXPECT_EQ(line.coveredColumns(), 0u);
    // Cleared once, it writes nothing more; a new search starts afresh.
    const size_t writes = terminal.writes.size();
    line.clear();
    EXPECT_EQ(terminal.writes.size(), writes);
    line.start(1);
    terminal.now = 5.5;
    line.show(statsOf(0, 4096));
    EXPECT_EQ(terminal.writes.size(), writes);
}

}  // namespace
