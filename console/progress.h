// The live status line of a long search.  It appears on standard error only
// when that is a terminal and the search has run for more than a second,
// never takes more than the terminal's width less one column, and is erased
// before the answer is printed, and on Ctrl-C before the program ends, so
// standard output and a redirected standard error never see it.
//
// StatusLine holds the layout and the redraw logic; what it needs from its
// surroundings (a clock, the terminal's width, somewhere to write) comes in
// through StatusLineIo, so tests can drive it.  The free functions at the
// end are the program's own line on standard error.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "solver/search_stats.h"

// Width assumed when the terminal does not tell its own.
constexpr int DefaultColumns = 80;
// No form of the line is longer than this, whatever the terminal's width.
constexpr size_t LongestStatusLine = 160;

struct StatusLineIo {
    std::function<double()> seconds;                // a clock in seconds that never goes back
    std::function<int()> columns;                   // the terminal's width; 0 or less: unknown
    std::function<void(const std::string&)> write;  // bytes to the terminal, written at once
};

class StatusLine {
public:
    explicit StatusLine(StatusLineIo io);

    // A new search over `slots` slots begins now.
    void start(uint64_t slots);
    // Redraws the line, once the search has run for more than a second.
    void show(const SearchStats& stats);
    // Erases the line if one is drawn; the cursor is left where it began.
    void clear();

    // Columns that may hold text of the line right now, for an interrupt
    // handler that erases it; changed only so that it always covers the
    // text on screen, also while a redraw is half written.
    size_t coveredColumns() const { return static_cast<size_t>(covered_); }

private:
    void draw(const std::string& text, size_t limit);
    size_t limit() const;

    StatusLineIo io_;
    double started_ = 0;   // clock reading when the search began
    uint64_t slots_ = 0;   // slots of the search
    size_t shown_ = 0;     // columns of text on screen; 0 when none
    volatile std::sig_atomic_t covered_ = 0;
};

// The line's text for a terminal `columns` wide (0 or less: unknown): the
// fullest of its forms that fits in columns - 1, so that the cursor never
// reaches the last column, where a terminal may wrap.
std::string statusText(const SearchStats& stats, uint64_t slots, double seconds, int columns);

// The program's own line: drawn only when standard error is a terminal;
// while a search runs, Ctrl-C erases it before the program ends as it would
// without the line.
void startProgress(uint64_t slots);
// Hook for SearchLimits::onProgress.
void showProgress(const SearchStats& stats);
void clearProgress();
