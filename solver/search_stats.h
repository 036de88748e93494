// What a search reports of its own work, for benchmarks and the progress
// line, and the bounds a caller may put on it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SearchStats {
    uint64_t nodes = 0;       // decisions made: a word tried in a slot
    uint64_t failures = 0;    // dead ends met (a slot with no word left)
    uint64_t questions = 0;   // completion questions asked by the driver
    uint64_t slotsFixed = 0;  // slots whose final word is known
    uint64_t slotDeciding = 0;  // the slot the driver is deciding, from 1; 0 before the first
    uint64_t earlierWords = 0;  // its candidates before its best known word, ruled out or not
    uint64_t ruledOut = 0;      // of those, the ones ruled out for it so far
    uint64_t nogoods = 0;     // nogoods learned from dead ends
    uint64_t nogoodFacts = 0;  // facts in them, summed
    uint64_t nogoodUses = 0;   // facts that learned nogoods made hold, and dead ends they found
    uint64_t regionSplits = 0;  // regions of open slots split off inside the search
    uint64_t regionTurns = 0;   // of those, the ones whose rest went first after failing
    uint64_t tightCells = 0;    // decisions a proving turn took at the tightest cell
    bool limitReached = false;  // the search gave up at SearchLimits::nodes or was stopped from outside
};

// One fact of a learned nogood, in the puzzle's own terms: "the cell at
// (x, y) shows one of these bytes", or "slot `slot` does not hold `text`".
struct PlainFact {
    bool onSlot = false;  // a slot's text rather than a cell's letter
    int32_t x = 0;        // the cell's column
    int32_t y = 0;        // the cell's row
    std::string bytes;    // the letters the cell may show
    size_t slot = 0;      // the slot
    std::string text;     // the text it must not hold
};
// At least one fact of a nogood holds in every filling.
using PlainNogood = std::vector<PlainFact>;

// One question of the driver, as it was answered (benchmarks only).
struct QuestionRecord {
    int64_t slot = -1;          // the slot being decided, or -1 for the first filling
    uint64_t candidates = 0;    // the candidates it asks about together
    const char* answer = "";    // "found", "refuted", "none" or "gave up"
    uint64_t failures = 0;      // dead ends met while answering it, by all the searches
    double seconds = 0;         // the time it took
    uint64_t parts = 0;         // parts searched when it was divided among the searches, else 0
    uint64_t steals = 0;        // of those, the ones a busy search gave away
    std::vector<double> idle;   // per search: seconds it waited for a part
};

// Bounds on a search, for callers that must not wait (the fuzzer, tests).
struct SearchLimits {
    uint64_t nodes = 0;  // give up after this many nodes; 0: no bound
    // When set, the search gives up as at the node limit once it reads
    // true here: a caller with a deadline, or one that was interrupted.
    const std::atomic<bool>* stop = nullptr;
    // Called every ProgressInterval nodes, for a caller that shows progress.
    void (*onProgress)(const SearchStats&) = nullptr;
    // Searches that may race on each question; 0: one per processor the
    // process may run on.
    size_t threads = 0;
    // Called once a question is answered, for a caller that studies them.
    void (*onQuestion)(const QuestionRecord&) = nullptr;
    // When set, receives every nogood the search learned (tests only).
    std::vector<PlainNogood>* nogoods = nullptr;
    // Texts a slot the brief chronological backtracking before the first
    // question may try; 0: the search's own measure.  Tests set it low, so
    // that small puzzles take the ways large ones do.
    uint64_t backtrackingTries = 0;
    // Dead ends the lead search meets on a question alone before the other
    // searches join it; 0: the search's own measure.  Tests set it low, so
    // that small puzzles are divided among the searches as large ones are.
    uint64_t soloBudget = 0;
    // Dead ends of a question's first turn of choosing slots by the order,
    // before the first turn of choosing the tightest cell; 0: the search's
    // own measure.  Tests set it low, so that small puzzles take both ways.
    uint64_t findingTurn = 0;
    // Shuffles the lead search's near ties in its slot order; 0: none.  The
    // filling cannot change, only the way to it: a benchmark runs a few
    // seeds to tell a better search from a lucky one.
    uint64_t leadSeed = 0;
};

// Nodes between two calls of SearchLimits::onProgress.
constexpr uint64_t ProgressInterval = 4096;

// Calls the progress hook when the node count has just crossed an interval.
inline void reportProgress(const SearchStats& stats, const SearchLimits& limits) {
    if (limits.onProgress != nullptr && stats.nodes % ProgressInterval == 0) limits.onProgress(stats);
}
