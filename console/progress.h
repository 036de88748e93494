// The live status line of a long search.  It appears on standard error only
// when that is a terminal and the search has run for more than a second,
// never takes more than the terminal's width less one column, and is erased
// before the answer is printed, and on Ctrl-C, SIGTERM or SIGHUP before the
// program ends, so standard output and a redirected standard error never
// see it.
//
// The line says what the search is doing, most important first, so that a
// narrow terminal keeps what matters: the time searched, which runs on and
// so shows that the program is not hung; how many slots are settled; which
// slot is being settled and how many of the words before its best known
// word are ruled out for it; and, past 30 s and once the estimates of the
// last 10 s agree, how long the slot has left at its rate of ruling out.
// After a search without a filling, while the program looks for the slots
// that cannot be filled together, the same line tells how far that look
// has got and how long its budget has left.
//
// StatusLine holds the layout and the redraw logic; what it needs from its
// surroundings (a clock, the terminal's width, somewhere to write) comes in
// through StatusLineIo, so tests can drive it.  The free functions at the
// end are the program's own line on standard error.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "solver/search_stats.h"
#include "solver/unfillable_set.h"

// Width assumed when the terminal does not tell its own.
constexpr int DefaultColumns = 80;
// No form of the line is longer than this, whatever the terminal's width.
constexpr size_t LongestStatusLine = 160;
// Seconds between two redraws, unless the terminal's width has changed.
constexpr double RedrawSeconds = 0.1;
// Seconds searched before the line may tell how long the slot has left.
constexpr double EstimateAfterSeconds = 30;
// The estimate is shown only once the estimates of this many seconds past
// have all had a figure and stayed within EstimateSpread of each other.
constexpr double EstimateWindowSeconds = 10;
// The largest ratio between two estimates of the window that still agree.
constexpr double EstimateSpread = 2;

// Erases from the cursor to the end of the screen: the rows below the
// cursor too, which hold the rest of the line once a narrowed terminal has
// wrapped it.
constexpr const char* EraseBelow = "\x1b[J";

struct StatusLineIo {
    std::function<double()> seconds;                // a clock in seconds that never goes back
    std::function<int()> columns;                   // the terminal's width; 0 or less: unknown
    std::function<void(const std::string&)> write;  // bytes to the terminal, written at once
    bool eraseBelow = false;                        // the terminal takes EraseBelow; else blanks cover
};

class StatusLine {
public:
    explicit StatusLine(StatusLineIo io);

    // A new search over `slots` slots begins now.
    void start(uint64_t slots);
    // Takes the search's counts; redraws the line once the search has run
    // for more than a second, at most every RedrawSeconds unless the width
    // has changed.
    void show(const SearchStats& stats);
    // The same while the program looks for the slots that cannot be filled
    // together, with a budget of that many seconds from start().
    void showExplaining(const UnfillableProgress& progress, double budget);
    // Erases the line if one is drawn; the cursor is left where it began.
    void clear();

    // Columns that may hold text of the line right now, for an interrupt
    // handler that erases it; changed only so that it always covers the
    // text on screen, also while a redraw is half written.
    size_t coveredColumns() const { return static_cast<size_t>(covered_); }

private:
    // Whether to redraw now, `elapsed` seconds after start() at clock
    // reading `now`: past a second, at most every RedrawSeconds unless the
    // width has changed.  Post: on true, the redraw is taken as done.
    bool redrawDue(double now, double elapsed, int columns);
    void draw(const std::string& text, size_t limit);
    // Minutes the slot being decided has left at its rate of ruling out so
    // far, or a negative number when that gives none.
    double minutesLeft(const SearchStats& stats, double now) const;
    // Adds an estimate made at now (negative: none) to the window's.
    void noteEstimate(double now, double minutes);
    // minutes, the estimate made at now, when the window's estimates
    // agree with it; else a negative number.
    double steadyEstimate(double now, double minutes) const;

    // One estimate of the slot's time left.
    struct Estimate {
        double at;       // clock reading when it was made
        double minutes;  // the minutes it gave
    };

    StatusLineIo io_;          // the clock, the width and the terminal
    double started_ = 0;       // clock reading when the search began
    uint64_t slots_ = 0;       // slots of the search
    size_t shown_ = 0;         // columns of text on screen; 0 when none
    double drawnAt_ = 0;       // clock reading at the last redraw
    int drawnColumns_ = 0;     // the terminal's width at the last redraw
    uint64_t watched_ = 0;     // the slot being decided at the last count taken
    double watchedSince_ = 0;  // clock reading when that slot was first seen
    uint64_t ruledOutThen_ = 0;  // its candidates ruled out when first seen
    std::deque<Estimate> estimates_;  // the window's estimates, from the one in force at its start
    double estimatingSince_ = -1;     // clock reading since which every estimate had a figure; negative: none now
    volatile std::sig_atomic_t covered_ = 0;  // see coveredColumns()
};

// The line's text for a terminal `columns` wide (0 or less: unknown): the
// fullest of its forms that fits in columns - 1, so that the cursor never
// reaches the last column, where a terminal may wrap.  minutesLeft below 0:
// no estimate.
std::string statusText(const SearchStats& stats, uint64_t slots, double seconds, double minutesLeft,
                       int columns);

// The line while the slots that cannot be filled together are looked for
// among `slots` slots, `seconds` into a budget of `budget` seconds.
std::string explainingText(const UnfillableProgress& progress, uint64_t slots, double seconds, double budget,
                           int columns);

// A count with its thousands set off by commas: 4,067.
std::string grouped(uint64_t n);

// The program's own line: drawn only when standard error is a terminal,
// by a thread of its own ten times a second from the latest counts, so
// that its clock runs on while the search makes no calls; while a search
// runs, Ctrl-C (and on POSIX SIGTERM and SIGHUP) erases it before the
// program ends by that signal as it would without the line.
void startProgress(uint64_t slots);
// Hook for SearchLimits::onProgress: hands in the search's counts.
void showProgress(const SearchStats& stats);
// The same for the look for the slots that cannot be filled together,
// among `slots` slots, with a budget of `budget` seconds.
void startExplainProgress(uint64_t slots, double budget);
// Hook for UnfillableLimits::onProgress.
void showExplainProgress(const UnfillableProgress& progress);
// Stops the drawing and erases the line.
void clearProgress();
// The width of the terminal standard error goes to, or DefaultColumns when
// it is not a terminal or does not tell: what a note's drawing must fit.
int errorColumns();
