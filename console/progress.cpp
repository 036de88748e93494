// The status line is redrawn in place with a carriage return and padded
// with blanks to erase what the last one left; no terminal control codes,
// so a plain Windows console shows it too.  It stays one column short of
// the terminal's width: a line that reaches the last column makes some
// terminals wrap at once, and then every redraw would leave a broken line
// behind.  The search calls in every few thousand nodes; the clock and the
// width are read only then.
#include "console/progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

std::string counted(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// Tenths of a second below a minute, then whole seconds, then minutes;
// always cut down, so the figure never runs ahead of the clock.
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
        std::snprintf(text, sizeof text, "%llu h %02llu min", static_cast<unsigned long long>(whole / 3600),
                      static_cast<unsigned long long>(whole / 60 % 60));
    }
    return text;
}

size_t columnsForText(int columns) {
    const size_t width = columns > 0 ? static_cast<size_t>(columns) : DefaultColumns;
    return std::min(width - 1, LongestStatusLine);
}

}  // namespace

std::string statusText(const SearchStats& stats, uint64_t slots, double seconds, int columns) {
    const size_t limit = columnsForText(columns);
    const std::string fixed = std::to_string(stats.slotsFixed) + " of " + counted(slots, "slot", "slots") + " fixed";
    const std::string tried = counted(stats.nodes, "candidate", "candidates") + " tried";
    const std::string time = timeText(seconds);
    // Fullest first; the count of fixed slots goes last.
    const std::string forms[] = {
        "searching: " + fixed + ", " + tried + ", " + time,
        fixed + ", " + tried + ", " + time,
        fixed + ", " + time,
        fixed,
        std::to_string(stats.slotsFixed) + '/' + std::to_string(slots),
    };
    for (const std::string& form : forms) {
        if (form.size() <= limit) return form;
    }
    return forms[4].substr(0, limit);
}

StatusLine::StatusLine(StatusLineIo io) : io_(std::move(io)) {}

void StatusLine::start(uint64_t slots) {
    started_ = io_.seconds();
    slots_ = slots;
    shown_ = 0;
    covered_ = 0;
}

void StatusLine::show(const SearchStats& stats) {
    const double elapsed = io_.seconds() - started_;
    if (!(elapsed > 1.0)) return;
    const int columns = io_.columns();
    draw(statusText(stats, slots_, elapsed, columns), columnsForText(columns));
}

void StatusLine::clear() {
    if (shown_ == 0) return;
    draw("", columnsForText(io_.columns()));
}

// Blanks cover what the last line left, but never past the edge: after the
// terminal has narrowed, that text has wrapped already and blanks beyond the
// edge would only wrap too.
void StatusLine::draw(const std::string& text, size_t limit) {
    if (text.empty() && shown_ == 0) return;
    std::string line = "\r" + text;
    const size_t cover = std::min(shown_, limit);
    if (text.size() < cover) line.append(cover - text.size(), ' ');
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

StatusLine programLine(StatusLineIo{clockSeconds, terminalColumns, writeToError});
bool onTerminal = false;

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
    const size_t columns = programLine.coveredColumns();
    if (columns == 0) return;
    writeRaw("\r", 1);
    writeRaw(blanks, columns);
    writeRaw("\r", 1);
}

#ifdef _WIN32

// Runs on a thread of its own; returning FALSE hands the event on to the
// default handler, which ends the program.
BOOL WINAPI onControlEvent(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) eraseForInterrupt();
    return FALSE;
}

bool installed = false;

void catchInterrupt() { installed = SetConsoleCtrlHandler(onControlEvent, TRUE) != 0; }

void releaseInterrupt() {
    if (installed) SetConsoleCtrlHandler(onControlEvent, FALSE);
    installed = false;
}

#else

struct sigaction previousAction;
bool installed = false;

// The default action comes back and the signal is raised again; it is
// blocked while the handler runs, so it ends the program once the handler
// returns, and the parent sees a death by SIGINT as without the line.
extern "C" void onInterrupt(int number) {
    eraseForInterrupt();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void catchInterrupt() {
    struct sigaction current;
    // A program started with SIGINT ignored (in the background, under
    // nohup) keeps ignoring it.
    if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    installed = sigaction(SIGINT, &action, &previousAction) == 0;
}

void releaseInterrupt() {
    if (installed) sigaction(SIGINT, &previousAction, nullptr);
    installed = false;
}

#endif

}  // namespace

void startProgress(uint64_t slots) {
#ifdef _WIN32
    onTerminal = _isatty(_fileno(stderr)) != 0;
#else
    onTerminal = isatty(fileno(stderr)) != 0;
#endif
    if (!onTerminal) return;
    programLine.start(slots);
    std::memset(blanks, ' ', sizeof blanks);
    catchInterrupt();
}

void showProgress(const SearchStats& stats) {
    if (onTerminal) programLine.show(stats);
}

void clearProgress() {
    if (!onTerminal) return;
    programLine.clear();
    releaseInterrupt();
}
