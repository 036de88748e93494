// The status line is redrawn in place with a carriage return and padded
// with blanks to erase what the last one left; no terminal control codes,
// so a plain Windows console shows it too.  The search calls in every few
// thousand nodes; the clock is read only then.
#include "console/progress.h"

#include <chrono>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point started;  // when the current search began
size_t shownWidth = 0;      // width of the line on screen; 0 when none
bool terminal = false;      // whether standard error is a terminal

void draw(const std::string& text) {
    std::string line = "\r" + text;
    if (text.size() < shownWidth) line.append(shownWidth - text.size(), ' ');
    line += "\r";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    shownWidth = text.size();
}

}  // namespace

void startProgress() {
    started = Clock::now();
    shownWidth = 0;
    terminal = isatty(fileno(stderr)) != 0;
}

void showProgress(const SearchStats& stats) {
    if (!terminal) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (seconds < 1.0) return;
    char text[160];
    std::snprintf(text, sizeof text, "searching: %llu slots fixed, %llu candidates tried, %.1f s",
                  static_cast<unsigned long long>(stats.slotsFixed),
                  static_cast<unsigned long long>(stats.nodes), seconds);
    draw(text);
}

void clearProgress() {
    if (shownWidth == 0) return;
    draw("");
    shownWidth = 0;
}
