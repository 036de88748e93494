// Benchmark driver: loads the puzzle in the working directory, runs one
// search and prints what the program prints on standard output up to, but
// not including, the closing prompt, so its output can be compared byte
// for byte with the program's.  "fast" runs the program's search, "plain"
// the chronological reference.  One line of search statistics goes to
// standard error.  It never waits for a key.
#include <chrono>
#include <cstdio>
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
#include "solver/plain_search.h"
#include "solver/search_stats.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: crossword_bench fast|plain  (run in a folder holding "
                         "vocabulary.txt and crossword.txt)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return usage();
    const bool plain = std::strcmp(argv[1], "plain") == 0;
    if (!plain && std::strcmp(argv[1], "fast") != 0) return usage();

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
    const auto start = std::chrono::steady_clock::now();
    if (plain) {
        // A limit that is never reached makes solve count its slot visits.
        PlainSearchStepLimit = std::numeric_limits<uint64_t>::max();
        PlainSearchSteps = 0;
        found = solve(0);
        stats.nodes = PlainSearchSteps;
    } else {
        found = findFirstFilling(&stats);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printResult(found);
    flushOutput();
    std::fprintf(stderr,
                 "stats nodes=%llu failures=%llu questions=%llu slots_fixed=%llu nogoods=%llu "
                 "nogood_facts=%llu limit=%d seconds=%.6f\n",
                 static_cast<unsigned long long>(stats.nodes),
                 static_cast<unsigned long long>(stats.failures),
                 static_cast<unsigned long long>(stats.questions),
                 static_cast<unsigned long long>(stats.slotsFixed),
                 static_cast<unsigned long long>(stats.nogoods),
                 static_cast<unsigned long long>(stats.nogoodFacts),
                 stats.limitReached ? 1 : 0, seconds);
    return 0;
}
