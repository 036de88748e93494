// Benchmark driver: loads the puzzle in the working directory, runs one
// search and prints what the program prints on standard output up to, but
// not including, the closing prompt, so its output can be compared byte
// for byte with the program's.  "fast" runs the program's search, "plain"
// the chronological reference.  One line of search statistics goes to
// standard error.  It never waits for a key.
//
//     crossword_bench fast|plain [--threads N] [--progress] [--questions] [--explain-seconds S] [--seed N]
//
// --threads N: the searches that may race on each question ("fast"), as
// SearchLimits::threads; without it, one per hardware thread, as in the
// program.
// --progress ("fast"): a line "progress nodes=... failures=... questions=...
// slots_fixed=... nogoods=... seconds=..." on standard error at most every
// half second while the search runs, so that a run stopped from outside
// still tells how far it got.
// --questions ("fast"): a line "question slot=... candidates=... answer=...
// failures=... seconds=..." on standard error for each question the
// driver asked (slot -1: the first filling), so that a run shows where its
// time goes.
// When "fast" finds no filling and the program would look for the slots
// that cannot be filled together, it does so after the stats line, on the
// same threads and budget, and prints "explain seconds=... slots=...
// minimal=yes|no questions=... set=..." (set: the slots counted from 1), so
// that the search's seconds and the explanation's stand apart.
// --explain-seconds S: that budget in whole seconds instead of the program's.
// --seed N ("fast"): the lead search breaks near ties in its slot order by
// this seed (SearchLimits::leadSeed) instead of none.  The output stays the
// same; the dead ends and seconds show how much of a figure is luck.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "console/answer.h"
#include "console/listing.h"
#include "console/output.h"
#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"
#include "solver/first_filling.h"
#include "solver/no_filling_reason.h"
#include "solver/plain_search.h"
#include "solver/search_stats.h"
#include "solver/unfillable_set.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: crossword_bench fast|plain [--threads N] [--progress] [--questions] [--explain-seconds S] [--seed N]  (run in a "
                         "folder holding vocabulary.txt and crossword.txt)\n");
    return 2;
}

using Clock = std::chrono::steady_clock;
Clock::time_point searchStart;
Clock::time_point lastProgress;

// SearchLimits::onProgress: one line now and then, flushed at once, since
// the run may be killed at any moment.
void printProgress(const SearchStats& stats) {
    const auto now = Clock::now();
    if (now - lastProgress < std::chrono::milliseconds(500)) return;
    lastProgress = now;
    std::fprintf(stderr,
                 "progress nodes=%llu failures=%llu questions=%llu slots_fixed=%llu nogoods=%llu seconds=%.6f\n",
                 static_cast<unsigned long long>(stats.nodes), static_cast<unsigned long long>(stats.failures),
                 static_cast<unsigned long long>(stats.questions),
                 static_cast<unsigned long long>(stats.slotsFixed),
                 static_cast<unsigned long long>(stats.nogoods),
                 std::chrono::duration<double>(now - searchStart).count());
    std::fflush(stderr);
}

// SearchLimits::onQuestion: one line per question the driver asked.
void printQuestion(const QuestionRecord& q) {
    std::fprintf(stderr, "question slot=%lld candidates=%llu answer=%s failures=%llu seconds=%.6f parts=%llu steals=%llu idle=",
                 static_cast<long long>(q.slot), static_cast<unsigned long long>(q.candidates),
                 q.answer[0] == 'g' ? "gave-up" : q.answer, static_cast<unsigned long long>(q.failures), q.seconds,
                 static_cast<unsigned long long>(q.parts), static_cast<unsigned long long>(q.steals));
    for (size_t i = 0; i < q.idle.size(); ++i) std::fprintf(stderr, "%s%.3f", i == 0 ? "" : ",", q.idle[i]);
    std::fprintf(stderr, "%s\n", q.idle.empty() ? "-" : "");
}

// UnfillableLimits::onProgress: the questions the explanation asked.
uint64_t explainQuestions = 0;
void countQuestions(const UnfillableProgress& progress) { explainQuestions = progress.questions; }

// A positive decimal count, or 0 when text is not one.
unsigned long parseCount(const char* text) {
    if (*text < '1' || *text > '9') return 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return *end == '\0' && value <= 4096 ? value : 0;
}

// After "not solushion" with no cheap reason: the program's look for the
// slots that cannot be filled together, on its budget unless one is
// given, in one line.
void explain(double searchSeconds, unsigned long threads, double budget) {
    try {
        if (findNoFillingReason().kind != NoFillingReason::None) return;
        UnfillableLimits limits;
        limits.seconds = budgetAfter(searchSeconds);
        if (budget > 0) limits.seconds = budget;
        limits.search.threads = threads;
        limits.onProgress = countQuestions;
        const auto start = Clock::now();
        const UnfillableSet set = findUnfillableSet(limits);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::string numbers;
        for (const size_t s : set.slots) numbers += (numbers.empty() ? "" : ",") + std::to_string(s + 1);
        std::fprintf(stderr, "explain seconds=%.6f slots=%zu minimal=%s questions=%llu set=%s\n", seconds,
                     set.slots.size(), set.minimal ? "yes" : "no", static_cast<unsigned long long>(explainQuestions),
                     numbers.c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "out of memory while looking for the slots that cannot be filled together\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const bool plain = std::strcmp(argv[1], "plain") == 0;
    if (!plain && std::strcmp(argv[1], "fast") != 0) return usage();
    unsigned long threads = 0;  // SearchLimits' default: one per hardware thread
    bool progress = false, questions = false;
    double explainSeconds = 0;  // the budget of the explanation; 0: the program's
    unsigned long seed = 0;     // the lead search's tie-breaking seed; 0: none
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = parseCount(argv[++i]);
            if (threads == 0) return usage();
        } else if (std::strcmp(argv[i], "--explain-seconds") == 0 && i + 1 < argc) {
            explainSeconds = parseCount(argv[++i]);
            if (explainSeconds == 0) return usage();
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = parseCount(argv[++i]);
            if (seed == 0) return usage();
        } else if (std::strcmp(argv[i], "--progress") == 0) {
            progress = true;
        } else if (std::strcmp(argv[i], "--questions") == 0) {
            questions = true;
        } else {
            return usage();
        }
    }

    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    try {
        loadPuzzle();
    } catch (const PuzzleError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "the puzzle is too large to load into memory\n");
        return 1;
    }
    printListing();
    printSizes();
    // The listing is out before the clock starts, so seconds is the search.
    flushOutput();

    SearchStats stats;
    bool found;
    const auto start = Clock::now();
    searchStart = lastProgress = start;
    if (plain) {
        // A limit that is never reached makes solve count its slot visits.
        PlainSearchStepLimit = std::numeric_limits<uint64_t>::max();
        PlainSearchSteps = 0;
        found = solve(0);
        stats.nodes = PlainSearchSteps;
    } else {
        SearchLimits limits;
        if (progress) limits.onProgress = printProgress;
        if (questions) limits.onQuestion = printQuestion;
        limits.threads = threads;
        limits.leadSeed = seed;
        found = findFirstFilling(&stats, nullptr, limits);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    printResult(found);
    flushOutput();
    std::fprintf(stderr,
                 "stats nodes=%llu failures=%llu questions=%llu slots_fixed=%llu nogoods=%llu "
                 "nogood_facts=%llu limit=%d seconds=%.6f regions=%llu turns=%llu\n",
                 static_cast<unsigned long long>(stats.nodes),
                 static_cast<unsigned long long>(stats.failures),
                 static_cast<unsigned long long>(stats.questions),
                 static_cast<unsigned long long>(stats.slotsFixed),
                 static_cast<unsigned long long>(stats.nogoods),
                 static_cast<unsigned long long>(stats.nogoodFacts),
                 stats.limitReached ? 1 : 0, seconds, static_cast<unsigned long long>(stats.regionSplits),
                 static_cast<unsigned long long>(stats.regionTurns));
    std::fflush(stderr);
    if (!plain && !found && !Slots.empty()) explain(seconds, threads, explainSeconds);
    return 0;
}
