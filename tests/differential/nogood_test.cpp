// Every nogood the program's search learns, against every filling of the
// puzzle, on seeded random small puzzles for a fixed stretch of wall time.
// An unsound nogood (one that rules out a filling it had no right to) can
// hide from the differential test whenever the answer survives it; here it
// is caught directly.
//
// A nogood is learned above the search's root, and the root grows: it holds
// the slots the driver has fixed (slot 0 up to some k, with the answer's
// texts) and what follows from them.  Facts that are false at the root are
// left out of a nogood, so a nogood learned with k slots fixed is owed only
// by the fillings that give slots 0 .. k-1 the answer's texts.  The search
// does not say k, but a run stopped by a node limit learns a prefix of what
// the full run learns and reports how many slots it had fixed; runs stopped
// at node limits found by bisection give each nogood an upper bound on its
// k, which only makes the set of fillings it is held to smaller.
//
// The enumerator (tests/support/filling_enumerator.h) lists the fillings;
// it is checked here too: each filling it lists passes the independent
// checker, its first is the plain search's answer and the program's, and it
// lists none exactly when the plain search finds none.  Puzzles with more
// fillings, or a longer walk, than the enumerator is allowed, and those on
// which the program's search passes a node bound, are skipped and counted.  The first fault ends the run and prints the puzzle, whole
// and shrunk, as C++ string literals, with the nogood and the filling.
//
// Environment, for local runs:
//   CROSSWORD_NOGOOD_SECONDS  wall time for the random puzzles (10; CI sets 60)
//   CROSSWORD_NOGOOD_SEED     seed of the first puzzle; puzzle i has seed
//                             SEED + i, as in the differential test (1)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"
#include "solver/first_filling.h"
#include "solver/plain_search.h"
#include "tests/differential/instance_generator.h"
#include "tests/differential/run_support.h"
#include "tests/support/c_literal.h"
#include "tests/support/filling_checker.h"
#include "tests/support/filling_enumerator.h"

namespace {

// Bounds on the enumeration: a puzzle past them is skipped.
constexpr uint64_t MaxFillings = 3000;
constexpr uint64_t MaxSteps = 300000;
// Nodes the program's search may make before the puzzle is skipped: a few
// small puzzles take it hundreds of thousands.
constexpr uint64_t MaxNodes = 20000;
// Bounds on the runs that find when each nogood was learned, as nodes per
// node of the full run and a floor: past them the bounds stay coarser.
constexpr uint64_t ProbeNodesPerNode = 8;
constexpr uint64_t ProbeNodesFloor = 10000;
// Slot visits the plain search may make before the puzzle is skipped.
constexpr uint64_t PlainStepLimit = 2000000;

// One filling as the nogoods see it.
struct Listed {
    std::vector<size_t> entries;  // per slot: its Vocabulary position
    std::string letters;          // every cell's letter, column by column
};

// The whole observable state: letters, counts and used flags.
std::string stateOfPuzzle() {
    std::string out;
    for (const auto& column : Field)
        for (const Cell& cell : column) out += std::string(1, cell.letter) + std::to_string(cell.count) + ",";
    for (const Word& w : Vocabulary) out += w.used ? '1' : '0';
    return out;
}


std::string describe(const PlainFact& f) {
    if (f.onSlot) return "slot " + std::to_string(f.slot) + " does not hold " + escaped(f.text);
    return "cell (" + std::to_string(f.x) + ", " + std::to_string(f.y) + ") shows one of " + escaped(f.bytes);
}

std::string describe(const PlainNogood& nogood) {
    std::string out;
    for (const PlainFact& f : nogood) out += (out.empty() ? "" : " or ") + describe(f);
    return out.empty() ? "(no facts)" : out;
}

bool sameFacts(const PlainNogood& a, const PlainNogood& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].onSlot != b[i].onSlot || a[i].x != b[i].x || a[i].y != b[i].y || a[i].bytes != b[i].bytes ||
            a[i].slot != b[i].slot || a[i].text != b[i].text)
            return false;
    return true;
}

enum class Verdict {
    Sound,           // every nogood holds where it is owed
    NothingLearned,  // the search learned no nogood
    Skipped,         // too many fillings, or too long a walk or search
    Fault,           // a nogood, the enumerator or the search is wrong
};

struct Outcome {
    Verdict verdict = Verdict::Sound;  // how the puzzle came out
    std::string fault;                 // for Fault: what is wrong
    uint64_t fillings = 0;             // fillings listed
    uint64_t nogoods = 0;              // nogoods learned
    uint64_t pairs = 0;                // (nogood, filling) pairs checked
};

// What a run of the program's search, bounded by a node limit, learned.
struct Run {
    bool solved = false;               // it found a filling
    bool gaveUp = false;               // it stopped at the node limit
    uint64_t nodes = 0;                // nodes it made
    uint64_t slotsFixed = 0;           // slots it had fixed when it ended
    std::vector<size_t> filling;       // its filling, when solved
    std::vector<PlainNogood> nogoods;  // every nogood it learned, in order
};

Run runSearch(const std::string& vocabulary, const std::string& crossword, uint64_t nodeLimit) {
    loadPuzzleFromText(vocabulary, crossword);
    Run run;
    SearchStats stats;
    SearchLimits limits;
    limits.nodes = nodeLimit;
    limits.nogoods = &run.nogoods;
    run.solved = findFirstFilling(&stats, &run.filling, limits);
    run.gaveUp = stats.limitReached;
    run.nodes = stats.nodes;
    run.slotsFixed = stats.slotsFixed;
    return run;
}

// Per nogood of the full run: at most how many slots were fixed when it was
// learned.  Runs stopped at node limits N report slotsFixed(N), which grows
// with N; bisection finds the largest N for each value it takes, and a
// nogood learned by then was learned with at most that many fixed.
std::string fixedBounds(const std::string& vocabulary, const std::string& crossword, const Run& full,
                        std::vector<uint64_t>& bound) {
    bound.assign(full.nogoods.size(), full.slotsFixed);
    if (!full.solved || full.nodes == 0) {
        // Unsolved: every nogood comes from the first search, before any
        // slot is fixed.  Solved with no node: no limit can cut the run.
        if (!full.solved) std::fill(bound.begin(), bound.end(), 0);
        return "";
    }
    std::string fault;
    struct Probe {
        uint64_t limit;  // the node limit
        uint64_t fixed;  // slots fixed when it stopped
        size_t learned;  // nogoods learned by then
    };
    std::vector<Probe> probes;
    auto probe = [&](uint64_t limit) {
        const Run r = runSearch(vocabulary, crossword, limit);
        if (fault.empty() && r.nogoods.size() > full.nogoods.size())
            fault = "a run stopped at " + std::to_string(limit) + " nodes learned more than the full run";
        for (size_t i = 0; fault.empty() && i < r.nogoods.size(); ++i)
            if (!sameFacts(r.nogoods[i], full.nogoods[i]))
                fault = "nogood " + std::to_string(i) + " of a run stopped at " + std::to_string(limit) +
                        " nodes is not the full run's: " + describe(r.nogoods[i]) + " against " +
                        describe(full.nogoods[i]);
        probes.push_back({limit, r.gaveUp ? r.slotsFixed : full.slotsFixed, r.nogoods.size()});
        return probes.back().fixed;
    };
    // Splits [lo, hi] until each stretch has one value at both ends, the
    // widest stretches first, so that a bound on the runs leaves every
    // nogood a bound (a looser one: only ever too high).
    struct Stretch {
        uint64_t lo, hi, fixedLo, fixedHi;  // node limits, and slots fixed at each
    };
    std::deque<Stretch> open;
    // A limit of all the nodes the full run made does not stop it.
    const uint64_t last = full.nodes;
    probes.push_back({last, full.slotsFixed, full.nogoods.size()});
    const uint64_t first = probe(1);
    open.push_back({1, last, first, full.slotsFixed});
    uint64_t spent = 1;
    const uint64_t budget = ProbeNodesFloor + ProbeNodesPerNode * last;
    while (!open.empty() && fault.empty() && spent < budget) {
        const Stretch s = open.front();
        open.pop_front();
        if (s.fixedLo == s.fixedHi || s.hi - s.lo <= 1) continue;
        const uint64_t mid = s.lo + (s.hi - s.lo) / 2;
        const uint64_t f = probe(mid);
        spent += mid;
        open.push_back({s.lo, mid, s.fixedLo, f});
        open.push_back({mid, s.hi, f, s.fixedHi});
    }
    // A probe that learned more than the full run is a fault already; its
    // extra nogoods have no bound to take.
    for (const Probe& p : probes)
        for (size_t i = 0; i < std::min(p.learned, bound.size()); ++i) bound[i] = std::min<uint64_t>(bound[i], p.fixed);
    return fault;
}

// Whether some fact of the nogood holds in the filling.  Pre: its facts
// name slots and cells of the puzzle.
bool holds(const PlainNogood& nogood, const Listed& filling) {
    const size_t rows = Field.empty() ? 0 : Field[0].size();
    for (const PlainFact& f : nogood) {
        if (f.onSlot) {
            if (Vocabulary[filling.entries[f.slot]].text != f.text) return true;
        } else if (f.bytes.find(filling.letters[size_t(f.x) * rows + size_t(f.y)]) != std::string::npos) {
            return true;
        }
    }
    return false;
}

Outcome checkNogoods(const std::string& vocabulary, const std::string& crossword, SearchWatch* watch) {
    Outcome out;
    auto fault = [&out](const std::string& what) {
        out.verdict = Verdict::Fault;
        out.fault = what;
        return out;
    };
    try {
        loadPuzzleFromText(vocabulary, crossword);
    } catch (const PuzzleError& e) {
        return fault(std::string("the instance does not load: ") + e.what());
    }
    if (watch != nullptr) watch->begin(vocabulary, crossword);
    struct EndWatch {
        SearchWatch* watch;  // the watch to tell, or nullptr
        ~EndWatch() {
            if (watch != nullptr) watch->end();
        }
    } endWatch{watch};

    // Nothing to check when the search learned nothing: the enumeration,
    // the dearest step, is left out.
    const Run full = runSearch(vocabulary, crossword, MaxNodes);
    out.nogoods = full.nogoods.size();
    if (full.gaveUp) {
        out.verdict = Verdict::Skipped;
        return out;
    }
    if (full.nogoods.empty()) {
        out.verdict = Verdict::NothingLearned;
        return out;
    }

    loadPuzzleFromText(vocabulary, crossword);
    std::vector<Listed> listed;
    std::string firstState, enumeratorFault;
    const Enumeration e = enumerateFillings(MaxFillings, MaxSteps, [&](const std::vector<size_t>& filling) {
        if (listed.empty()) firstState = stateOfPuzzle();
        if (enumeratorFault.empty()) {
            const std::string check = checkFilling(filling);
            if (!check.empty())
                enumeratorFault = "the checker refuses filling " + std::to_string(listed.size()) +
                                  " of the enumerator: " + check;
        }
        Listed l{filling, ""};
        for (const auto& column : Field)
            for (const Cell& cell : column) l.letters += cell.letter;
        listed.push_back(std::move(l));
    });
    if (!enumeratorFault.empty()) return fault(enumeratorFault);
    if (!blankAndUnused().empty()) return fault("the enumerator left letters or used flags behind");
    if (!e.complete) {
        out.verdict = Verdict::Skipped;
        return out;
    }
    out.fillings = listed.size();

    // The plain search must stop at the enumerator's first filling.  It
    // tries equal entries that the enumerator skips, so its walk can be far
    // longer.
    PlainSearchSteps = 0;
    PlainSearchStepLimit = PlainStepLimit;
    bool plainSolved = false;
    try {
        plainSolved = solve(0);
    } catch (const StepLimitReached&) {
        PlainSearchStepLimit = 0;
        out.verdict = Verdict::Skipped;
        return out;
    }
    PlainSearchStepLimit = 0;
    if (plainSolved != !listed.empty())
        return fault(std::string("the plain search ") + (plainSolved ? "finds a filling" : "finds none") +
                     ", the enumerator lists " + std::to_string(listed.size()));
    if (plainSolved && stateOfPuzzle() != firstState)
        return fault("the enumerator's first filling is not the plain search's");

    if (full.solved != !listed.empty())
        return fault(std::string("the program's search ") + (full.solved ? "finds a filling" : "finds none") +
                     ", the enumerator lists " + std::to_string(listed.size()));
    if (full.solved && full.filling != listed[0].entries)
        return fault("the program's filling is not the enumerator's first");
    const size_t rows = Field.empty() ? 0 : Field[0].size();
    for (const PlainNogood& g : full.nogoods)
        for (const PlainFact& f : g)
            if (f.onSlot ? f.slot >= Slots.size()
                         : f.x < 0 || f.y < 0 || size_t(f.x) >= Field.size() || size_t(f.y) >= rows)
                return fault("a nogood names a slot or cell that does not exist: " + describe(g));

    std::vector<uint64_t> bound;
    const std::string boundFault = fixedBounds(vocabulary, crossword, full, bound);
    if (!boundFault.empty()) return fault(boundFault);

    for (const Listed& filling : listed) {
        // The slots from 0 on whose texts this filling shares with the answer.
        size_t agree = 0;
        while (agree < Slots.size() &&
               Vocabulary[filling.entries[agree]].text == Vocabulary[listed[0].entries[agree]].text)
            ++agree;
        for (size_t i = 0; i < full.nogoods.size(); ++i) {
            if (bound[i] > agree) continue;
            ++out.pairs;
            if (holds(full.nogoods[i], filling)) continue;
            std::string texts;
            for (size_t k = 0; k < Slots.size(); ++k)
                texts += (k == 0 ? "" : " ") + escaped(Vocabulary[filling.entries[k]].text);
            return fault("nogood " + std::to_string(i) + " (learned with at most " + std::to_string(bound[i]) +
                         " slots fixed) fails in a filling that shares the answer's first " +
                         std::to_string(agree) + " slots: " + describe(full.nogoods[i]) +
                         "\n  the filling, slot by slot: " + texts);
        }
    }
    return out;
}

TEST(Nogoods, EveryLearnedNogoodHoldsInEveryFillingItIsOwedBy) {
    const double seconds = environmentSeconds("CROSSWORD_NOGOOD_SECONDS", 10);
    const uint64_t baseSeed = environmentNumber("CROSSWORD_NOGOOD_SEED", 1);
    if (!(seconds > 0)) GTEST_SKIP() << "CROSSWORD_NOGOOD_SECONDS is not above 0";
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    SearchWatch watch(std::chrono::seconds(std::max<int64_t>(120, static_cast<int64_t>(2 * seconds))));

    uint64_t instances = 0, checked = 0, skipped = 0, learnedNothing = 0, withFillings = 0, fillings = 0, nogoods = 0, pairs = 0;
    bool failed = false;
    while (!failed && Clock::now() < deadline) {
        const Instance instance = generateInstance(baseSeed + instances);
        ++instances;
        const Outcome o = checkNogoods(instance.vocabularyText, instance.crosswordText, &watch);
        if (o.verdict == Verdict::Skipped || o.verdict == Verdict::NothingLearned) {
            ++(o.verdict == Verdict::Skipped ? skipped : learnedNothing);
            continue;
        }
        if (o.verdict == Verdict::Fault) {
            std::ostringstream report;
            report << "instance with seed " << instance.seed << " (profile " << instance.profile << "): " << o.fault
                   << "\n  vocabulary " << escaped(instance.vocabularyText) << "\n  crossword "
                   << escaped(instance.crosswordText);
            const PuzzleShape small = shrink(
                instance.shape,
                [&](const PuzzleShape& s) {
                    return checkNogoods(plainVocabularyText(s), plainCrosswordText(s), &watch).verdict ==
                           Verdict::Fault;
                },
                Clock::now() + std::chrono::seconds(30));
            const std::string v = plainVocabularyText(small), x = plainCrosswordText(small);
            if (v != instance.vocabularyText || x != instance.crosswordText) {
                const Outcome again = checkNogoods(v, x, &watch);
                report << "\nshrunk to: " << again.fault << "\n  vocabulary " << escaped(v) << "\n  crossword "
                       << escaped(x);
            }
            ADD_FAILURE() << report.str();
            failed = true;
            continue;
        }
        ++checked;
        withFillings += o.fillings > 0;
        fillings += o.fillings;
        nogoods += o.nogoods;
        pairs += o.pairs;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::ostringstream summary;
    summary << "nogoods: " << checked << " instances checked in " << static_cast<int64_t>(elapsed) << " s ("
            << withFillings << " with fillings, " << fillings << " fillings, " << nogoods << " nogoods, " << pairs
            << " nogood-filling pairs), " << learnedNothing << " with no nogood learned, " << skipped
            << " skipped for too many fillings or too long a search; seeds " << baseSeed
            << ".." << baseSeed + instances - 1;
    std::cout << summary.str() << std::endl;
    RecordProperty("summary", summary.str());
    if (!failed) {
        EXPECT_GT(pairs, 0u) << "no nogood was checked against a filling";
    }
}

// The enumerator on the rules' edges, with counts worked out by hand.
TEST(Enumerator, ListsEachAssignmentOfTextsOnce) {
    struct Case {
        const char* what;
        std::string vocabulary;
        std::string crossword;
        uint64_t fillings;
    };
    const Case cases[] = {
        {"two one-cell slots, two words: either way round", "a b", "2 1\n0 0 1 h\n1 0 1 v\n", 2},
        {"equal entries are one text: listed once", "a a a", "3 1\n0 0 1 h\n1 0 1 h\n2 0 1 h\n", 1},
        {"a repeated slot takes both copies of a word", "ab ab", "2 1\n0 0 2 h\n0 0 2 h\n", 1},
        {"a repeated slot with no second entry of a text: none", "ab ba", "2 1\n0 0 2 h\n0 0 2 h\n", 0},
        {"a staying slot first leaves its last byte for the crossing slot", "ab ba", "2 1\n0 0 2 H\n0 0 2 h\n",
         2},
        {"a staying slot after a crossing one repeats the cell's letter", "ab aa ba", "2 1\n0 0 2 h\n0 0 2 x\n",
         1},
        {"the worked three-slot puzzle", "tea at cat act ape tie", "3 3\n0 0 3 h\n0 0 3 v\n2 0 3 v\n", 4},
        {"a zero-length slot is never filled", "a", "1 1\n0 0 1 h\n0 0 0 h\n", 0},
        {"no slots: one empty filling", "a", "1 1\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadPuzzleFromText(c.vocabulary, c.crossword);
        uint64_t seen = 0;
        const Enumeration e = enumerateFillings(100, 100000, [&](const std::vector<size_t>& filling) {
            ++seen;
            EXPECT_EQ(checkFilling(filling), "");
        });
        EXPECT_TRUE(e.complete);
        EXPECT_EQ(e.fillings, c.fillings);
        EXPECT_EQ(seen, c.fillings);
        EXPECT_EQ(blankAndUnused(), "");
    }
    // A bound on the fillings stops the walk and says so.
    loadPuzzleFromText("a b", "2 1\n0 0 1 h\n1 0 1 h\n");
    const Enumeration e = enumerateFillings(1, 100000, [](const std::vector<size_t>&) {});
    EXPECT_FALSE(e.complete);
    EXPECT_EQ(e.fillings, 1u);
    EXPECT_EQ(blankAndUnused(), "");
}

}  // namespace
