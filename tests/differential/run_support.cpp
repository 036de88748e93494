// The watch keeps one thread that wakes every second to look for a search
// that has run too long or grown too big; crash signals and AddressSanitizer's death
// callback write the report that begin() prepared.
#include "tests/differential/run_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "puzzle/puzzle_model.h"
#include "tests/support/c_literal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

// UndefinedBehaviorSanitizer ends the process with an abort, not a plain
// exit, so that the watch's abort handler names the puzzle.  Only read by
// builds with that sanitizer.
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1:print_stacktrace=1"; }

// Base 0 lets the prefix choose the base: "0x10" gives 16, "010" gives 8 and "10" gives 10. Text
// that does not start with a number gives 0, not fallback.
uint64_t environmentNumber(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::strtoull(text, nullptr, 0);
}

// Fractions are read too, so "0.5" is half a second; text that does not start with a number gives
// 0, not fallback.
double environmentSeconds(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::strtod(text, nullptr);
}

// Signal handlers and the death callback get no object pointer, so they reach the watch through
// this.
SearchWatch* SearchWatch::active_ = nullptr;

SearchWatch::SearchWatch(std::chrono::seconds patience, uint64_t maxResident)
    : patience_(patience), maxResident_(maxResident) {
    // Set before any handler is installed, so that a crash from then on finds the watch.
    active_ = this;
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer catches bad accesses itself and then calls this.
    __sanitizer_set_death_callback(&SearchWatch::writeReport);
#endif
    for (size_t i = 0; i < CrashSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = &SearchWatch::onCrash;
        // The first delivery puts the default action back, so a second fault of the same kind
        // inside the handler ends the process instead of looping.
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(CrashSignals[i], &action, &previous_[i]);
    }
    // The thread reads the other fields at once, so it starts when they are all set up.
    thread_ = std::thread([this] { watchForHangs(); });
}

SearchWatch::~SearchWatch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Changed under the mutex: otherwise the thread could test stopping_, miss the
        // notification and sleep out its full second before join() returns.
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(nullptr);
#endif
    for (size_t i = 0; i < CrashSignals.size(); ++i) sigaction(CrashSignals[i], &previous_[i], nullptr);
    active_ = nullptr;
}

void SearchWatch::begin(const std::string& vocabulary, const std::string& crossword) {
    std::lock_guard<std::mutex> lock(mutex_);
    report_ = "while searching this instance:\n  vocabulary " + escaped(vocabulary) + "\n  crossword " +
              escaped(crossword) + "\n";
    since_ = Clock::now();
    // Set after the report is in place, because writeReport() tests this flag without the mutex.
    searching_ = true;
}

void SearchWatch::end() {
    std::lock_guard<std::mutex> lock(mutex_);
    searching_ = false;
}

// Takes no lock, since the interrupted thread may itself hold the mutex and would then wait
// forever. A crash outside begin() and end() writes nothing.
void SearchWatch::writeReport() {
    const SearchWatch* watch = active_;
    if (watch == nullptr || !watch->searching_) return;
    const std::string& r = watch->report_;
    for (size_t done = 0; done < r.size();) {
        // write() may take only part of the bytes, so the loop goes on from where it stopped and
        // gives up on an error.
        const ssize_t n = ::write(2, r.data() + done, r.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

void SearchWatch::onCrash(int signal) {
    writeReport();
    // The signal is blocked while its own handler runs, so the raised one takes effect on return,
    // and the process still dies of the original signal.
    std::raise(signal);  // the handler was reset: the default action ends the process
}

namespace {

// The process's resident memory in bytes, or 0 where it cannot be read.
uint64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    // statm counts in pages: 1000 resident pages of 4096 bytes make 4096000 bytes.
    return resident * uint64_t(sysconf(_SC_PAGESIZE));
}

}  // namespace

// Holds the mutex except while waiting, so begin() and end() never change the fields in the middle
// of a check.
void SearchWatch::watchForHangs() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (searching_ && Clock::now() - since_ > patience_) {
            std::cerr << "a search has not returned after " << patience_.count() << " s\n" << report_
                      << std::flush;
            // Ends the process without running destructors or exit handlers, as the search is
            // still running in another thread.
            std::_Exit(1);
        }
        // An unreadable size also comes back as 0, which never exceeds the bound, so only the time
        // limit is left then.
        const uint64_t resident = searching_ ? residentBytes() : 0;
        if (resident > maxResident_) {
            std::cerr << "a search has grown the process to " << (resident >> 20) << " MB\n" << report_
                      << std::flush;
            std::_Exit(1);
        }
        // Waiting releases the mutex; an early wake merely repeats the checks.
        wake_.wait_for(lock, std::chrono::seconds(1));
    }
}

PuzzleShape shrink(PuzzleShape shape, const std::function<bool(const PuzzleShape&)>& fails,
                   Clock::time_point deadline) {
    if (!fails(shape)) return shape;  // the fault needs the loose layout: keep it whole
    bool changed = true;
    // Another round follows whenever something was dropped, since losing words can make further
    // slots removable, and the reverse.
    while (changed && Clock::now() < deadline) {
        changed = false;
        for (int list = 0; list < 2; ++list) {
            const size_t size = list == 0 ? shape.slots.size() : shape.words.size();
            // With 10 slots the chunks are 5, 2 and 1. The max keeps the chunk at 1 for a list of
            // one entry or none.
            for (size_t chunk = std::max<size_t>(size / 2, 1); chunk >= 1; chunk /= 2) {
                for (size_t at = 0; Clock::now() < deadline;) {
                    PuzzleShape trial = shape;
                    if (list == 0) {
                        if (at >= trial.slots.size()) break;
                        trial.slots.erase(trial.slots.begin() + at,
                                          trial.slots.begin() + std::min(at + chunk, trial.slots.size()));
                    } else {
                        if (at >= trial.words.size()) break;
                        trial.words.erase(trial.words.begin() + at,
                                          trial.words.begin() + std::min(at + chunk, trial.words.size()));
                    }
                    if (fails(trial)) {
                        // Only failing trials are kept, so stopping at the deadline still returns
                        // a failing shape. The position stays put, because the entries after the
                        // gap have moved down into it.
                        shape = trial;
                        changed = true;
                    } else {
                        at += chunk;
                    }
                }
                if (chunk == 1) break;
            }
        }
    }
    return shape;
}

// Stops at the first leftover, cells before words, with indices counted from 0. A blank cell whose
// count is not 0 is reported as well.
std::string blankAndUnused() {
    for (size_t c = 0; c < Field.size(); ++c)
        for (size_t r = 0; r < Field[c].size(); ++r)
            if (Field[c][r].letter != Blank || Field[c][r].count != 0)
                return "cell " + std::to_string(c) + "," + std::to_string(r) + " is not blank";
    for (size_t p = 0; p < Vocabulary.size(); ++p)
        if (Vocabulary[p].used) return "entry " + std::to_string(p) + " is still used";
    return "";
}
