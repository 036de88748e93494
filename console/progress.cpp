// The status line is redrawn in place with a carriage return.  What the
// last line left is erased with EraseBelow where the terminal takes it, so
// that a line a narrowed terminal has wrapped onto more rows goes whole;
// elsewhere (a Windows console without escape codes, TERM=dumb) it is
// padded with blanks, which cover the row the cursor is on.  It stays one
// column short of the terminal's width: a line that reaches the last column
// makes some terminals wrap at once, and then every redraw would leave a
// broken line behind.  The clock and the width are read at each redraw,
// ten times a second, so a resize shows within a tenth of a second.
#include "console/progress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "console/signal_catch.h"
#include "console/terminal.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#else
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

// "1 slot", "156 slots".
std::string counted(uint64_t n, const char* one, const char* many) {
    return grouped(n) + ' ' + (n == 1 ? one : many);
}

// Tenths of a second below a minute, then whole seconds, with the hours
// set apart past an hour, so that the figure changes every second of a long
// run too; always cut down, so it never runs ahead of the clock.
std::string timeText(double seconds) {
    const uint64_t tenths = seconds > 0 ? static_cast<uint64_t>(seconds * 10) : 0;
    const uint64_t whole = tenths / 10;
    char text[48];
    if (whole < 60) {
        std::snprintf(text, sizeof text, "%llu.%llu s", static_cast<unsigned long long>(whole),
                      static_cast<unsigned long long>(tenths % 10));
    } else if (whole < 3600) {
        std::snprintf(text, sizeof text, "%llu min %02llu s", static_cast<unsigned long long>(whole / 60),
                      static_cast<unsigned long long>(whole % 60));
    } else {
        std::snprintf(text, sizeof text, "%llu h %02llu min %02llu s", static_cast<unsigned long long>(whole / 3600),
                      static_cast<unsigned long long>(whole / 60 % 60), static_cast<unsigned long long>(whole % 60));
    }
    return text;
}

size_t columnsForText(int columns) {
    const size_t width = columns > 0 ? static_cast<size_t>(columns) : DefaultColumns;
    return std::min(width - 1, LongestStatusLine);
}

// The fullest form that fits in limit, else the last one cut to it.  The
// last form is the clock alone, so the clock is the last thing cut.
std::string fitted(const std::vector<std::string>& forms, size_t limit) {
    for (const std::string& form : forms) {
        if (form.size() <= limit) return form;
    }
    return forms.back().substr(0, limit);
}

}  // namespace

std::string grouped(uint64_t n) {
    std::string digits = std::to_string(n);
    for (size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, ',');
    return digits;
}

// A count of slots alone would read as a share of the run done, which it is
// not: a slot may take longer than all before it.  So the line says what the
// search is doing with the slot, and how many slots are settled.
std::string statusText(const SearchStats& stats, uint64_t slots, double seconds, double minutesLeft,
                       int columns) {
    const size_t limit = columnsForText(columns);
    const std::string time = timeText(seconds);
    if (stats.slotDeciding == 0) {
        // Before any slot is settled the search looks for a filling, any at all.
        const std::string looking = time + ": looking for any filling";
        return fitted({looking + " of " + counted(slots, "slot", "slots"), looking, time}, limit);
    }
    const std::string settled = time + ": " + grouped(stats.slotsFixed) + " of " +
                                counted(slots, "slot", "slots") + " settled";
    const std::string shortSettled = time + ": " + grouped(stats.slotsFixed) + '/' + grouped(slots) + " settled";
    const std::string slot = "slot " + grouped(stats.slotDeciding);
    std::vector<std::string> forms;
    if (stats.earlierWords == 0) {
        forms.push_back(settled + ", checking " + slot);
    } else {
        const std::string out = grouped(stats.ruledOut);
        const std::string total = grouped(stats.earlierWords);
        const std::string ruled = ": " + out + " of " + total + " ruled out";
        const std::string checking = settled + ", checking that no earlier word fits " + slot + ruled;
        const std::string brief = settled + ", checking " + slot + ruled;
        if (minutesLeft >= 0) {
            const uint64_t minutes = std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(minutesLeft)));
            const std::string left = ", about " + grouped(minutes) + " min left for this slot";
            forms.push_back(checking + left);
            forms.push_back(brief + left);
        }
        forms.push_back(checking);
        forms.push_back(brief);
        forms.push_back(settled + ", " + slot + ": " + out + '/' + total + " ruled out");
    }
    forms.push_back(settled);
    forms.push_back(shortSettled);
    forms.push_back(time);
    return fitted(forms, limit);
}

// The set shrinks as slots are found not needed; the count of those found
// needed tells how far the checking has got, since every slot left is
// checked in the end.
std::string explainingText(const UnfillableProgress& progress, uint64_t slots, double seconds, double budget,
                           int columns) {
    const size_t limit = columnsForText(columns);
    const std::string time = timeText(seconds);
    const std::string looking = time + ": looking for the slots that cannot be filled together";
    std::string detail, brief;
    if (progress.narrowing) {
        detail = ": " + grouped(progress.slots) + " of " + counted(slots, "slot", "slots") + " left, " +
                 grouped(progress.needed) + " of them needed";
        brief = time + ": " + grouped(progress.slots) + '/' + grouped(slots) + " slots, " + grouped(progress.needed) +
                " needed";
    } else {
        detail = ": the grid's parts one by one, " + grouped(progress.partsAsked) + " of " + grouped(progress.parts);
        brief = time + ": part " + grouped(progress.partsAsked) + '/' + grouped(progress.parts);
    }
    const double rest = std::ceil(budget - seconds);
    const std::string left = ", at most " + grouped(rest > 0 ? uint64_t(rest) : 0) + " s more";
    return fitted({looking + detail + left, looking + detail, looking, brief, time}, limit);
}

StatusLine::StatusLine(StatusLineIo io) : io_(std::move(io)) {}

void StatusLine::start(uint64_t slots) {
    started_ = io_.seconds();
    slots_ = slots;
    shown_ = 0;
    covered_ = 0;
    drawnAt_ = started_;
    drawnColumns_ = 0;
    watched_ = 0;
    watchedSince_ = started_;
    ruledOutThen_ = 0;
    estimates_.clear();
    estimatingSince_ = -1;
}

double StatusLine::minutesLeft(const SearchStats& stats, double now) const {
    if (stats.slotDeciding == 0 || stats.ruledOut <= ruledOutThen_ || stats.earlierWords <= stats.ruledOut)
        return -1;
    const double span = now - watchedSince_;
    if (!(span > 0)) return -1;
    const double rate = static_cast<double>(stats.ruledOut - ruledOutThen_) / span;
    const double minutes = static_cast<double>(stats.earlierWords - stats.ruledOut) / rate / 60;
    // Past this the figure would say nothing a person could use.
    return minutes < 1e12 ? minutes : -1;
}

// Estimates are kept at twice the ticker's rate at most, so that none of
// its counts is skipped and a search that calls far more often keeps no
// more than a few hundred.
void StatusLine::noteEstimate(double now, double minutes) {
    if (minutes < 0) {
        estimates_.clear();
        estimatingSince_ = -1;
        return;
    }
    if (estimatingSince_ < 0) estimatingSince_ = now;
    if (estimates_.empty() || now - estimates_.back().at >= RedrawSeconds / 2) estimates_.push_back({now, minutes});
    // The last estimate made by the window's start was the one in force then.
    while (estimates_.size() >= 2 && estimates_[1].at <= now - EstimateWindowSeconds) estimates_.pop_front();
}

// A rate of ruling out that has just changed, or a best known word that
// has moved and cut the total, makes the figure jump; one that has held
// within EstimateSpread for a whole window is worth showing.
double StatusLine::steadyEstimate(double now, double minutes) const {
    if (minutes < 0 || estimatingSince_ < 0 || now - estimatingSince_ < EstimateWindowSeconds) return -1;
    double low = minutes, high = minutes;
    for (const Estimate& e : estimates_) {
        low = std::min(low, e.minutes);
        high = std::max(high, e.minutes);
    }
    return high <= EstimateSpread * low ? minutes : -1;
}

void StatusLine::show(const SearchStats& stats) {
    const double now = io_.seconds();
    // The rate of ruling out is measured from the first count seen of the
    // slot, so a slot entered between two calls is not credited with work
    // done before it was seen.
    if (stats.slotDeciding != watched_) {
        watched_ = stats.slotDeciding;
        watchedSince_ = now;
        ruledOutThen_ = stats.ruledOut;
    }
    const double estimate = minutesLeft(stats, now);
    noteEstimate(now, estimate);
    const double elapsed = now - started_;
    const int columns = io_.columns();
    if (!redrawDue(now, elapsed, columns)) return;
    const double left = elapsed >= EstimateAfterSeconds ? steadyEstimate(now, estimate) : -1;
    draw(statusText(stats, slots_, elapsed, left, columns), columnsForText(columns));
}

void StatusLine::showExplaining(const UnfillableProgress& progress, double budget) {
    const double now = io_.seconds();
    const double elapsed = now - started_;
    const int columns = io_.columns();
    if (!redrawDue(now, elapsed, columns)) return;
    draw(explainingText(progress, slots_, elapsed, budget, columns), columnsForText(columns));
}

bool StatusLine::redrawDue(double now, double elapsed, int columns) {
    if (!(elapsed > 1.0)) return false;
    if (shown_ != 0 && columns == drawnColumns_ && now - drawnAt_ < RedrawSeconds) return false;
    drawnAt_ = now;
    drawnColumns_ = columns;
    return true;
}

void StatusLine::clear() {
    if (shown_ == 0) return;
    draw("", columnsForText(io_.columns()));
}

// With blanks, they cover what the last line left, but never past the
// edge: after the terminal has narrowed, that text has wrapped already and
// blanks beyond the edge would only wrap too.
void StatusLine::draw(const std::string& text, size_t limit) {
    if (text.empty() && shown_ == 0) return;
    std::string line = "\r" + text;
    if (io_.eraseBelow) {
        line += EraseBelow;
    } else {
        const size_t cover = std::min(shown_, limit);
        if (text.size() < cover) line.append(cover - text.size(), ' ');
    }
    line += '\r';
    covered_ = static_cast<std::sig_atomic_t>(std::max(shown_, text.size()));
    io_.write(line);
    shown_ = text.size();
    covered_ = static_cast<std::sig_atomic_t>(shown_);
}

// ------------------------------------------------- the program's own line

namespace {

double clockSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int terminalColumns() {
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    // Text wraps at the buffer's width; the window may show less of it.
    return std::min<int>(info.dwSize.X, info.srWindow.Right - info.srWindow.Left + 1);
#else
    struct winsize size;
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
#endif
}

void writeToError(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

std::mutex lineMutex;  // guards the ticker's state below and every call on programLine

// The line of the search under way; set before the handlers are installed.
std::unique_ptr<StatusLine> programLine;
bool onTerminal = false;
// Whether the line erases with EraseBelow; read by the handlers too.
bool eraseBelow = false;

// What the interrupt handler writes: set up before it is installed.
char blanks[LongestStatusLine];

void writeRaw(const char* data, size_t size) {
#ifdef _WIN32
    _write(2, data, static_cast<unsigned>(size));
#else
    const ssize_t written = write(STDERR_FILENO, data, size);
    (void)written;  // nothing to be done about a failed write in a handler
#endif
}

// Only async-signal-safe calls: the line's width is one sig_atomic_t read.
void eraseForInterrupt() {
    const size_t columns = programLine->coveredColumns();
    if (columns == 0) return;
    if (eraseBelow) {
        writeRaw("\r", 1);
        writeRaw(EraseBelow, std::strlen(EraseBelow));
        return;
    }
    writeRaw("\r", 1);
    writeRaw(blanks, columns);
    writeRaw("\r", 1);
}

#ifdef _WIN32

// Runs on a thread of its own; returning FALSE hands the event on to the
// default handler, which ends the program.  The lock is taken and kept, so
// that nothing draws the line again between the erase and the end.
BOOL WINAPI onControlEvent(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        lineMutex.lock();
        eraseForInterrupt();
    }
    return FALSE;
}

bool installed = false;
// The console's output mode before the line turned on escape codes.
DWORD previousMode = 0;
bool modeChanged = false;

void catchInterrupt() { installed = SetConsoleCtrlHandler(onControlEvent, TRUE) != 0; }

void releaseInterrupt() {
    if (installed) SetConsoleCtrlHandler(onControlEvent, FALSE);
    installed = false;
}

// A console since Windows 10 takes escape codes once asked to; an older one
// refuses, and the line pads with blanks.
bool startEraseBelow() {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode;
    if (!GetConsoleMode(error, &mode)) return false;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
    if (!SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
    previousMode = mode;
    modeChanged = true;
    return true;
}

void endEraseBelow() {
    if (modeChanged) SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), previousMode);
    modeChanged = false;
}

// The console's handler runs on a thread of its own, whatever draws.
void steerToTicker() {}
void unsteer() {}

#else

SignalCatch lineCatch;  // SIGINT, SIGTERM and SIGHUP while the line may show

// The default action comes back and the signal is raised again; it is
// blocked while the handler runs, so it ends the program once the handler
// returns, and the parent sees a death by that signal as without the line.
// The other caught signals are blocked too, so the line is erased once.
extern "C" void onInterrupt(int number) {
    eraseForInterrupt();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// The signals that end the program while the line may show.
void catchInterrupt() { lineCatch.install(onInterrupt, {SIGINT, SIGTERM, SIGHUP}); }

void releaseInterrupt() { lineCatch.release(); }

sigset_t maskBefore;  // the calling thread's signal mask before steerToTicker()
bool steered = false;  // whether steerToTicker() blocked the line's signals

// A handler that runs on a thread other than the ticker would erase the
// line while the ticker goes on drawing, and the ticker's next redraw,
// between the erase and the program's end, would stay on screen.  So once
// the ticker runs, the calling thread blocks the line's signals, and so do
// the search's threads it starts, which take its mask: a signal sent to the
// program reaches the ticker alone, and the handler interrupts the only
// thread that draws.  A redraw it cuts short is covered by coveredColumns().
// Pre: the ticker runs, started with the mask the caller had.
void steerToTicker() {
    sigset_t lineSignals;
    sigemptyset(&lineSignals);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&lineSignals, number);
    steered = pthread_sigmask(SIG_BLOCK, &lineSignals, &maskBefore) == 0;
}

// Post: the calling thread's mask as before steerToTicker(); a signal
// that came meanwhile is taken now, by the action then in place.
void unsteer() {
    if (steered) pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
    steered = false;
}

// Every terminal emulator in use takes the code; a terminal that declares
// itself dumb (an editor's shell buffer) or names no type gets blanks.
bool startEraseBelow() {
    const char* type = std::getenv("TERM");
    return type != nullptr && *type != '\0' && std::strcmp(type, "dumb") != 0;
}

void endEraseBelow() {}

#endif

}  // namespace

// The line is drawn by a thread of its own, from the latest counts the
// search handed in: the search calls in only every few thousand nodes, and
// stretches of its work (learning, a helper's race) make no nodes of the
// lead's for seconds, during which a line drawn only on its calls would
// show a stopped clock.
namespace {

std::condition_variable lineWake;  // ends the ticker's wait early, to stop
SearchStats latestStats;           // the counts last handed in
bool explaining = false;           // the line is the look for the slots that cannot be filled together
UnfillableProgress latestExplaining;  // what that look last handed in
double explainBudget = 0;          // its budget in seconds
bool stopTicker = false;           // set when the line is to go
std::thread ticker;                // redraws every TickSeconds; not joinable when it could not start
// Seconds between two redraws of the ticker.
const double TickSeconds = 0.1;

void tick() {
    std::unique_lock<std::mutex> lock(lineMutex);
    while (!stopTicker) {
        if (explaining) programLine->showExplaining(latestExplaining, explainBudget);
        else programLine->show(latestStats);
        lineWake.wait_for(lock, std::chrono::duration<double>(TickSeconds));
    }
}

}  // namespace

namespace {

void beginLine(uint64_t slots, bool explain, double budget) {
    onTerminal = isTerminal(StandardStream::Error);
    if (!onTerminal) return;
    explaining = explain;
    explainBudget = budget;
    latestExplaining = UnfillableProgress();
    eraseBelow = startEraseBelow();
    programLine.reset(new StatusLine(StatusLineIo{clockSeconds, terminalColumns, writeToError, eraseBelow}));
    programLine->start(slots);
    std::memset(blanks, ' ', sizeof blanks);
    catchInterrupt();
    latestStats = SearchStats();
    stopTicker = false;
    try {
        ticker = std::thread(tick);
        steerToTicker();
    } catch (const std::system_error&) {
        // No thread to spare: the line is drawn on the search's calls alone.
    }
}

}  // namespace

void startProgress(uint64_t slots) { beginLine(slots, false, 0); }

void startExplainProgress(uint64_t slots, double budget) { beginLine(slots, true, budget); }

void showExplainProgress(const UnfillableProgress& progress) {
    if (!onTerminal) return;
    std::lock_guard<std::mutex> lock(lineMutex);
    latestExplaining = progress;
    if (!ticker.joinable()) programLine->showExplaining(progress, explainBudget);
}

int errorColumns() {
    const int columns = isTerminal(StandardStream::Error) ? terminalColumns() : 0;
    return columns > 0 ? columns : DefaultColumns;
}

void showProgress(const SearchStats& stats) {
    if (!onTerminal) return;
    std::lock_guard<std::mutex> lock(lineMutex);
    latestStats = stats;
    if (!ticker.joinable()) programLine->show(stats);
}

void clearProgress() {
    if (!onTerminal) return;
    {
        std::lock_guard<std::mutex> lock(lineMutex);
        stopTicker = true;
    }
    lineWake.notify_all();
    if (ticker.joinable()) ticker.join();
    programLine->clear();
    releaseInterrupt();
    unsteer();
    endEraseBelow();
}
