// What the randomized tests over generated puzzles share: their budget and
// first seed from the environment, a watch that names the puzzle when a
// search crashes, trips a sanitizer or does not return, and the shrinking
// of a failing puzzle to a small one that still fails.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "tests/differential/instance_generator.h"

using Clock = std::chrono::steady_clock;

// The environment variable as a number (any base strtoull reads), or fallback
// when it is unset or empty.
uint64_t environmentNumber(const char* name, uint64_t fallback);
// The environment variable as seconds, or fallback when it is unset or empty.
double environmentSeconds(const char* name, double fallback);

// Keeps the puzzle whose searches are running written out, so that a search
// that crashes, trips a sanitizer, does not return or grows past a memory
// bound is reported with it; otherwise such a failure would leave no trace
// of its puzzle (a search that once ran away was ended by the kernel's
// out-of-memory killer).  The report is formatted before the searches
// start, so the crash handler only writes bytes that already exist.  One
// watch at a time.
class SearchWatch {
public:
    // patience: how long one puzzle's searches may take before the process
    // is ended with the report; the same when the process's resident
    // memory passes maxResident bytes.
    explicit SearchWatch(std::chrono::seconds patience, uint64_t maxResident = uint64_t(4) << 30);
    ~SearchWatch();
    SearchWatch(const SearchWatch&) = delete;
    SearchWatch& operator=(const SearchWatch&) = delete;

    // The searches of this puzzle start.
    void begin(const std::string& vocabulary, const std::string& crossword);
    // They have returned.
    void end();

private:
    // Under AddressSanitizer only the abort is left to catch: the sanitizer
    // handles the others and reports through the death callback.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr std::array<int, 1> CrashSignals = {SIGABRT};
#else
    static constexpr std::array<int, 5> CrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
#endif

    // Runs in a dying process: writes what is there and nothing else.
    static void writeReport();
    static void onCrash(int signal);
    void watchForHangs();

    static SearchWatch* active_;         // the watch the crash handlers report from
    std::mutex mutex_;                   // guards the fields below it, up to the thread
    std::condition_variable wake_;       // ends the hang watch's wait when stopping
    std::string report_;                 // the puzzle being searched, written out
    Clock::time_point since_;            // when its searches started
    bool searching_ = false;             // a search is running
    bool stopping_ = false;              // the watch is being destroyed
    const std::chrono::seconds patience_;  // how long one puzzle's searches may take
    const uint64_t maxResident_;           // resident bytes the process may reach
    std::array<struct sigaction, CrashSignals.size()> previous_{};  // handlers to restore
    std::thread thread_;                 // watches for hangs; started last
};

// "" when every cell of Field is (blank, 0) and no word is used; else what
// is left behind.
std::string blankAndUnused();

// A smaller puzzle on which fails still holds: slots and then words are
// dropped, in ever smaller chunks, while it does, until deadline.  The
// shape is given back whole when fails does not hold on it as it stands.
PuzzleShape shrink(PuzzleShape shape, const std::function<bool(const PuzzleShape&)>& fails,
                   Clock::time_point deadline);
