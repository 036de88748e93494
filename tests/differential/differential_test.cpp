// The program's search against the plain chronological search, on seeded
// random small instances for a fixed stretch of wall time, and on a few
// fixed instances that once told the two apart or sit on a rule's edge.
//
// The listing and the size lines come from the loaded state before either
// search runs, so two runs whose answer text (the grid rows, or "not
// solushion") and used flags agree print the same whole output.  Each
// solved filling also goes through the independent checker, and each
// failure must leave the grid blank and every word unused; there, the
// slots named as the reason go through the plain search too.  The first
// disagreement ends the run: the instance is printed as C++ string literals,
// whole and then shrunk, ready to join the table of fixed instances.
//
// Environment, for local runs:
//   CROSSWORD_DIFFERENTIAL_SECONDS  wall time for the random instances (15;
//                                   CI sets 60)
//   CROSSWORD_DIFFERENTIAL_SEED     seed of the first instance; instance i
//                                   has seed SEED + i, so a printed seed
//                                   reruns its instance first (1)
// A search that crashes, trips a sanitizer, or does not return within two
// minutes (or twice the budget) is reported with its instance.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"
#include "solver/first_filling.h"
#include "solver/plain_search.h"
#include "solver/unfillable_set.h"
#include "tests/differential/instance_generator.h"
#include "tests/differential/run_support.h"
#include "tests/differential/unfillable_checker.h"
#include "tests/support/c_literal.h"
#include "tests/support/filling_checker.h"

namespace {

// What the answer stage prints after a search: the rows of Field, or the
// failure line.
std::string answerText(bool solved) {
    if (!solved) return "not solushion\n";
    std::string out;
    const size_t rows = Field.empty() ? 0 : Field[0].size();
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < Field.size(); ++c) out += Field[c][r].letter;
        out += '\n';
    }
    return out;
}

// The state a search leaves behind, beyond what is printed.
struct LeftState {
    std::string answer;           // the answer stage's text
    std::vector<bool> used;       // each Vocabulary entry's flag
    std::vector<int32_t> counts;  // each cell's cover count, column by column
};

LeftState leftState(bool solved) {
    LeftState s;
    s.answer = answerText(solved);
    for (const Word& w : Vocabulary) s.used.push_back(w.used);
    for (const auto& column : Field)
        for (const Cell& cell : column) s.counts.push_back(cell.count);
    return s;
}

enum class Verdict { Agree, Skipped, Disagree };

struct Comparison {
    Verdict verdict = Verdict::Agree;  // how the two searches came out
    bool solved = false;               // the plain search found a filling
    std::string fault;                 // for Disagree: what differs
    uint64_t regionSplits = 0;         // regions the program's search split off
    uint64_t regionTurns = 0;          // of those, the ones it turned around
    uint64_t tightCells = 0;           // its decisions at the tightest cell, in proving turns
};

// The brief backtracking's tries a slot in the rounds that cut it short,
// and the nodes the search may take there.
const uint64_t BriefTries = 4;
const uint64_t BriefTriesNodes = 200000;
// The lead's dead ends alone on a question before it is divided, in the
// rounds that divide small puzzles' questions.
const uint64_t DividedSoloBudget = 1;

// Runs both searches on one instance.  A plain search that reaches its
// step limit leaves a part-filled grid, so every search starts from a
// fresh load.
// threads: the searches the program's search races on each question;
// tries: its brief backtracking's tries a slot (0: its own).
// solo: the dead ends its lead meets on a question alone before the
// question is divided (0: its own).
// lead: the seed its lead search breaks near ties by (0: none).
// turns: the dead ends of a question's first turn of choosing slots by the
// order, before a turn of choosing the tightest cell (0: its own).
Comparison compareSearches(const std::string& vocabulary, const std::string& crossword,
                           uint64_t stepLimit, SearchWatch* watch = nullptr, size_t threads = 1,
                           uint64_t tries = 0, uint64_t solo = 0, uint64_t lead = 0, uint64_t turns = 0) {
    Comparison out;
    auto disagree = [&out](const std::string& fault) {
        out.verdict = Verdict::Disagree;
        out.fault = fault;
        return out;
    };
    try {
        loadPuzzleFromText(vocabulary, crossword);
    } catch (const PuzzleError& e) {
        return disagree(std::string("the instance does not load: ") + e.what());
    }
    if (watch != nullptr) watch->begin(vocabulary, crossword);
    PlainSearchSteps = 0;
    PlainSearchStepLimit = stepLimit;
    bool plainSolved = false;
    try {
        plainSolved = solve(0);
    } catch (const StepLimitReached&) {
        out.verdict = Verdict::Skipped;
    }
    PlainSearchStepLimit = 0;
    if (out.verdict == Verdict::Skipped) {
        if (watch != nullptr) watch->end();
        return out;
    }
    out.solved = plainSolved;
    const LeftState plain = leftState(plainSolved);
    if (!plainSolved && !blankAndUnused().empty())
        return disagree("the plain search failed but left " + blankAndUnused());

    loadPuzzleFromText(vocabulary, crossword);
    SearchStats stats;
    std::vector<size_t> filling;
    SearchLimits limits;
    limits.threads = threads;
    limits.backtrackingTries = tries;
    limits.soloBudget = solo;
    limits.leadSeed = lead;
    limits.findingTurn = turns;
    // Cut short, the brief backtracking no longer settles what it settles
    // in a moment, and the ways after it can take minutes on instances of
    // many parts that compete for every entry: those count as skipped.
    if (tries != 0) limits.nodes = BriefTriesNodes;
    const bool solved = findFirstFilling(&stats, &filling, limits);
    out.regionSplits = stats.regionSplits;
    out.regionTurns = stats.regionTurns;
    out.tightCells = stats.tightCells;
    if (watch != nullptr) watch->end();
    if (tries != 0 && stats.limitReached) {
        out.verdict = Verdict::Skipped;
        return out;
    }
    const LeftState program = leftState(solved);

    if (stats.limitReached) return disagree("the program's search gave up at a node limit it was not given");
    if (program.answer != plain.answer)
        return disagree("the program's search answered " + escaped(program.answer) +
                        ", the plain search " + escaped(plain.answer));
    for (size_t p = 0; p < plain.used.size(); ++p)
        if (program.used[p] != plain.used[p])
            return disagree("entry " + std::to_string(p) + " " + escaped(Vocabulary[p].text) +
                            " is " + (program.used[p] ? "used" : "unused") +
                            " after the program's search, " + (plain.used[p] ? "used" : "unused") +
                            " after the plain search");
    for (size_t i = 0; i < plain.counts.size(); ++i)
        if (program.counts[i] != plain.counts[i])
            return disagree("cell " + std::to_string(i / Field[0].size()) + "," +
                            std::to_string(i % Field[0].size()) + " is covered " +
                            std::to_string(program.counts[i]) + " times after the program's search, " +
                            std::to_string(plain.counts[i]) + " after the plain search");
    if (solved) {
        const std::string check = checkFilling(filling);
        if (!check.empty()) return disagree("the checker refuses the program's filling: " + check);
    } else {
        const std::string left = blankAndUnused();
        if (!left.empty()) return disagree("the program's search failed but left " + left);
        // Where there is no filling, the slots named as the reason, on the
        // same searches.
        UnfillableLimits explain;
        explain.search.threads = threads;
        explain.search.backtrackingTries = tries;
        explain.search.soloBudget = solo;
        explain.search.findingTurn = turns;
        const size_t slots = Slots.size();
        const UnfillableSet set = findUnfillableSet(explain);
        if (Slots.size() != slots || !blankAndUnused().empty())
            return disagree("looking for the slots that cannot be filled together left " +
                            (Slots.size() != slots ? std::to_string(Slots.size()) + " slots of " + std::to_string(slots)
                                                   : blankAndUnused()));
        const std::string fault = checkUnfillableSet(set, vocabulary, crossword, stepLimit);
        if (!fault.empty()) return disagree(fault);
        // The set may not depend on how many searches answer the questions.
        if (threads > 1 && set.minimal) {
            loadPuzzleFromText(vocabulary, crossword);
            explain.search.threads = 1;
            const UnfillableSet alone = findUnfillableSet(explain);
            if (alone.minimal && alone.slots != set.slots)
                return disagree("the slots that cannot be filled together differ between 1 and " +
                                std::to_string(threads) + " threads");
        }
    }
    return out;
}

// A smaller puzzle that still tells the two searches apart.
PuzzleShape shrinkDisagreement(const PuzzleShape& shape, uint64_t stepLimit, Clock::time_point deadline,
                               SearchWatch* watch, size_t threads, uint64_t tries, uint64_t solo, uint64_t lead,
                               uint64_t turns) {
    return shrink(shape, [&](const PuzzleShape& s) {
        return compareSearches(plainVocabularyText(s), plainCrosswordText(s), stepLimit, watch, threads, tries, solo,
                               lead, turns).verdict ==
               Verdict::Disagree;
    }, deadline);
}

// The thread counts the randomized instances take in turn.
const std::array<size_t, 3> ThreadCounts = {1, 2, 4};

// Outcomes of one profile's instances.
struct Tally {
    uint64_t compared = 0;  // both searches ran and agreed
    uint64_t solved = 0;    // of those, with a filling
    uint64_t skipped = 0;   // the plain search reached its step limit
    uint64_t splits = 0;    // regions the program's search split off, over those compared
    uint64_t turns = 0;     // of those, the ones it turned around
};

TEST(Differential, ProgramSearchAgreesWithPlainSearchOnRandomInstances) {
    const double seconds = environmentSeconds("CROSSWORD_DIFFERENTIAL_SECONDS", 15);
    const uint64_t baseSeed = environmentNumber("CROSSWORD_DIFFERENTIAL_SEED", 1);
    if (!(seconds > 0)) GTEST_SKIP() << "CROSSWORD_DIFFERENTIAL_SECONDS is not above 0";
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    SearchWatch watch(std::chrono::seconds(std::max<int64_t>(120, static_cast<int64_t>(2 * seconds))));

    std::map<std::string, Tally> tallies;
    Tally total;
    uint64_t instances = 0;
    bool failed = false;
    while (!failed && Clock::now() < deadline) {
        const Instance instance = generateInstance(baseSeed + instances);
        // One search, two racing, and several: the answer may not depend on
        // how many searches race or which of them answers first.
        const size_t threads = ThreadCounts[instances % ThreadCounts.size()];
        // Every other round of them, the brief backtracking before the first
        // question gives up at once, as it does on large puzzles, so that the
        // first S comes from the parts' own backtracking, dives or search.
        const uint64_t tries = (instances / ThreadCounts.size()) % 2 == 1 ? BriefTries : 0;
        // And every other pair of those rounds, a question is divided among
        // the searches after its first dead end, so that small puzzles have
        // their questions cut into parts as long ones do.
        const uint64_t solo = (instances / (2 * ThreadCounts.size())) % 2 == 1 ? DividedSoloBudget : 0;
        // And every other twelve instances (each setting above once over),
        // the lead search breaks its near ties by a seed: the benchmarks'
        // seeds may change the way to the filling, never the filling.
        const uint64_t lead = (instances / (4 * ThreadCounts.size())) % 2 == 1 ? instance.seed : 0;
        // And every other twenty-four, a question's turns are one dead end
        // long at first, so that small puzzles on one thread also choose the
        // tightest cell.
        const uint64_t turns = (instances / (8 * ThreadCounts.size())) % 2 == 1 ? 1 : 0;
        ++instances;
        const Comparison c = compareSearches(instance.vocabularyText, instance.crosswordText, instance.stepLimit, &watch,
                                             threads, tries, solo, lead, turns);
        Tally& tally = tallies[instance.profile];
        if (c.verdict == Verdict::Skipped) {
            ++tally.skipped;
            ++total.skipped;
            continue;
        }
        if (c.verdict == Verdict::Disagree) {
            std::ostringstream report;
            report << "instance with seed " << instance.seed << " (profile " << instance.profile << ", "
                   << threads << (threads == 1 ? " thread" : " threads")
                   << (tries != 0 ? ", " + std::to_string(tries) + " backtracking tries a slot" : std::string())
                   << (solo != 0 ? ", divided after " + std::to_string(solo) + " dead end" : std::string())
                   << (lead != 0 ? ", lead seed " + std::to_string(lead) : std::string())
                   << (turns != 0 ? ", turns from the first dead end" : std::string()) << "): "
                   << c.fault << "\n  vocabulary " << escaped(instance.vocabularyText)
                   << "\n  crossword " << escaped(instance.crosswordText);
            const PuzzleShape small = shrinkDisagreement(instance.shape, instance.stepLimit,
                                                         Clock::now() + std::chrono::seconds(30), &watch, threads, tries,
                                                         solo, lead, turns);
            const std::string v = plainVocabularyText(small), x = plainCrosswordText(small);
            if (v != instance.vocabularyText || x != instance.crosswordText) {
                const Comparison again =
                    compareSearches(v, x, instance.stepLimit, &watch, threads, tries, solo, lead, turns);
                report << "\nshrunk to: " << again.fault << "\n  vocabulary " << escaped(v)
                       << "\n  crossword " << escaped(x);
            }
            ADD_FAILURE() << report.str();
            failed = true;
            continue;
        }
        ++tally.compared;
        ++total.compared;
        tally.splits += c.regionSplits;
        tally.turns += c.regionTurns;
        total.splits += c.regionSplits;
        total.turns += c.regionTurns;
        tally.solved += c.solved;
        total.solved += c.solved;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::ostringstream summary;
    summary << "differential: " << total.compared << " instances compared in " << static_cast<int64_t>(elapsed)
            << " s (" << total.solved << " solved, " << total.compared - total.solved << " not solved), "
            << total.skipped << " skipped at the plain search's step limit; seeds " << baseSeed << ".." << baseSeed + instances - 1
            << "; by profile (compared/solved/skipped):";
    for (const std::string& name : profileNames()) {
        const Tally& t = tallies[name];
        summary << " " << name << " " << t.compared << "/" << t.solved << "/" << t.skipped;
    }
    summary << "; regions split/turned: " << tallies["joined"].splits << "/" << tallies["joined"].turns
            << " on joined, " << total.splits << "/" << total.turns << " in all";
    std::cout << summary.str() << std::endl;
    RecordProperty("summary", summary.str());
    if (!failed) {
        // The regions' splits and turns are in the summary; the test after
        // this one makes sure some split.
        EXPECT_GT(total.compared, 0u) << "no instance was compared";
    }
}

// Blocks joined by one row fall apart once it is decided: the one search
// splits them into regions, and its answer must still be the plain
// search's.  The random rounds above reach the first joined instances that
// split only on a fast machine, so these are taken in a fixed order, one
// search each, until some split.  The brief backtracking before the first
// question is cut short, as on large puzzles: it would fill most of them
// before any search ran.
TEST(Differential, JoinedBlocksSplitIntoRegionsAndAgree) {
    SearchWatch watch(std::chrono::seconds(120));
    uint64_t joined = 0, splits = 0;
    for (uint64_t seed = 1; splits == 0 && joined < 400 && seed < 200000; ++seed) {
        const Instance instance = generateInstance(seed);
        if (instance.profile != "joined") continue;
        const Comparison c = compareSearches(instance.vocabularyText, instance.crosswordText, instance.stepLimit, &watch, 1,
                                             BriefTries);
        if (c.verdict == Verdict::Skipped) continue;
        ++joined;
        ASSERT_NE(c.verdict, Verdict::Disagree)
            << "instance with seed " << seed << ": " << c.fault << "\n  vocabulary " << escaped(instance.vocabularyText)
            << "\n  crossword " << escaped(instance.crosswordText);
        splits += c.regionSplits;
    }
    std::cout << "joined: " << joined << " instances compared, " << splits << " regions split" << std::endl;
    EXPECT_GT(splits, 0u) << "no joined instance split into regions";
}

// A question that has met many dead ends takes turns at choosing the
// tightest cell, which small puzzles never reach with the search's own turn
// lengths.  With turns one dead end long from the start, the first 200
// instances that the plain search settles are compared with it, on one
// thread (several searches on a question take no turns).
TEST(Differential, ProvingTurnsChooseTheTightestCellAndAgree) {
    SearchWatch watch(std::chrono::seconds(120));
    uint64_t compared = 0, tight = 0;
    for (uint64_t seed = 1; compared < 200 && seed < 20000; ++seed) {
        const Instance instance = generateInstance(seed);
        if (instance.profile == "scarce") continue;
        const Comparison c = compareSearches(instance.vocabularyText, instance.crosswordText, instance.stepLimit,
                                             &watch, 1, 0, 0, 0, 1);
        if (c.verdict == Verdict::Skipped) continue;
        ++compared;
        ASSERT_NE(c.verdict, Verdict::Disagree)
            << "instance with seed " << seed << ": " << c.fault << "\n  vocabulary "
            << escaped(instance.vocabularyText) << "\n  crossword " << escaped(instance.crosswordText);
        tight += c.tightCells;
    }
    std::cout << compared << " instances compared, " << tight << " tightest-cell decisions" << std::endl;
    EXPECT_GT(tight, 0u) << "no instance took a proving turn";
}

// Small instances on the edges of the rules the two searches must share,
// each with the answer the plain search gives.
TEST(Differential, FixedInstances) {
    struct Case {
        const char* what;
        std::string vocabulary;
        std::string crossword;
        std::string answer;
    };
    const Case cases[] = {
        {"a staying slot written first leaves its word's last byte for a crossing slot",
         "ab ba", "2 1\n0 0 2 H\n0 0 2 h\n", "ba\n"},
        {"a staying slot on a lettered cell takes only a word of that one byte",
         "ab aa bb", "2 1\n0 0 2 h\n0 0 2 x\n", "ab\n"},
        {"no word repeats the lettered cell's byte", "ab ba", "2 1\n0 0 2 h\n0 0 2 5\n",
         "not solushion\n"},
        {"two staying slots on one cell: the second repeats the first's last byte",
         "abc ccc bbb", "1 1\n0 0 3 H\n0 0 3 V\n", "c\n"},
        {"a staying slot may be longer than the grid", "abcde", "1 1\n0 0 5 *\n", "e\n"},
        {"seventeen words: the sort reverses the two-letter ones",
         "aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp q", "2 1\n0 0 2 h\n", "pp\n"},
        {"of two equal entries the earlier one is used", "g g", "2 1\n1 0 1 h\n", " g\n"},
        {"the next slot takes the next word in order, not a later copy of the first one's",
         "g l g", "2 1\n0 0 1 \200\n1 0 1 h\n", "gl\n"},
        {"a repeated slot takes both copies of a repeated word", "ab ab", "2 1\n0 0 2 h\n0 0 2 h\n",
         "ab\n"},
        {"a repeated slot with one entry has no filling", "ab ba", "2 1\n0 0 2 h\n0 0 2 h\n",
         "not solushion\n"},
        {"a zero-length slot far outside the grid is never filled", "a", "1 1\n0 0 1 h\n-7 9 0 v\n",
         "not solushion\n"},
        {"a length with no words, after slots that can be filled", "ab ba", "2 2\n0 0 2 h\n0 0 2 v\n0 1 3 x\n",
         "not solushion\n"},
        {"a grid of no rows and no slots is solved with no rows", "ab", "3 0\n", ""},
        {"NUL and high bytes are ordinary letters", std::string("a\0\xff \xff\xff\xff b\0b", 11),
         "3 3\n0 0 3 h\n2 0 3 v\n", std::string("a\0\xff\n  \xff\n  \xff\n", 12)},
        {"a staying slot on a lettered cell whose length has no one-byte word, the cell already "
         "down to one letter",
         "abc ab", "3 1\n0 0 3 h\n0 0 2 x\n", "not solushion\n"},
        {"slot order decides: the first slot, a column, takes the first word",
         "abc abd dbc dxx", "3 3\n0 0 3 v\n0 0 3 h\n2 0 3 v\n", "abd\nb b\nc c\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Comparison result = compareSearches(c.vocabulary, c.crossword, 1000000);
        ASSERT_EQ(result.verdict == Verdict::Disagree ? result.fault : "", "");
        ASSERT_NE(result.verdict, Verdict::Skipped);
        loadPuzzleFromText(c.vocabulary, c.crossword);
        EXPECT_EQ(answerText(findFirstFilling()), c.answer);
    }
}

// Instances on which the program's search once failed to return or
// crashed, each run in a child process so that such a failure ends this
// test alone, after half a minute at most, instead of the whole suite.  The
// bound only guards against a search that never returns: each instance
// takes the plain search a few thousand slot visits.
TEST(Differential, InstancesThatOnceStoppedTheSearch) {
    struct Case {
        const char* what;
        std::string vocabulary;
        std::string crossword;
    };
    const Case cases[] = {
        // Once, after ten slots were fixed, slot 10's known completion text
        // had no entry left, no candidate was live, and the driver asked
        // about the text past the last one without end (a heap overflow in
        // the assumptions under AddressSanitizer).
        {"three rings that share no cell and trade entries, with two slots on one cell each",
         "rgg\nrgr\nrrg\nrrg\ngggg\ngrg\nrgg\ng\nggg\nrrg\nggg\nggg\nggr\nrrr\n",
         "11 3\n0 0 3 h\n4 0 3 h\n8 0 3 h\n0 2 3 h\n4 2 3 h\n8 2 3 h\n0 0 3 v\n4 0 3 v\n8 0 3 v\n2 0 3 v\n"
         "6 0 3 v\n10 0 3 v\n3 2 1 x\n2 2 4 -\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
            // A search that runs away may also grow without bound.  (The
            // sanitizers reserve far more address space than that.)
            const rlimit limit{rlim_t(2) << 30, rlim_t(2) << 30};
            setrlimit(RLIMIT_AS, &limit);
#endif
            try {
                const Comparison result = compareSearches(c.vocabulary, c.crossword, 1000000);
                if (result.verdict == Verdict::Disagree) std::fprintf(stderr, "%s\n", result.fault.c_str());
                std::fflush(nullptr);
                std::_Exit(result.verdict == Verdict::Agree ? 0 : 1);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "the searches threw %s\n", e.what());
                std::fflush(nullptr);
                std::_Exit(2);
            }
        }
        int status = 0;
        bool ended = false;
        for (int tenths = 0; tenths < 300 && !ended; ++tenths) {
            ended = waitpid(child, &status, WNOHANG) == child;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        EXPECT_TRUE(ended) << "the searches did not return within 30 s on:\n  vocabulary "
                           << escaped(c.vocabulary) << "\n  crossword " << escaped(c.crossword);
        if (ended) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "the searches disagree or crash (status " << status << ") on:\n  vocabulary "
                << escaped(c.vocabulary) << "\n  crossword " << escaped(c.crossword);
        }
    }
}

// The same instance searched again and again by several racing searches:
// which search answers a question first varies from run to run, the answer
// may not, and it must be the one search's.  The instances are the first
// generated ones on which one search meets 500 dead ends or more, so that
// helpers join questions (only past the lead's solo budget), each run eight
// times at 2, 4 and 8 threads, half of them with every question divided
// among the searches from its first dead end on.  (Helpers once answered over a root that lacked letters
// the lead's root had settled, where the driver had cut the question into
// parts, and a later question then found no filling.)
TEST(Differential, SeveralThreadsGiveTheOneThreadAnswerEveryRun) {
    const double seconds = std::min(10.0, environmentSeconds("CROSSWORD_DIFFERENTIAL_SECONDS", 15));
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    SearchWatch watch(std::chrono::seconds(120));
    size_t repeated = 0;
    // Past the budget the scan goes on until it has one instance, so that a
    // slow build (the sanitizers) still checks something.
    for (uint64_t seed = 1; repeated < 4 && (Clock::now() < deadline || repeated == 0) && seed < 20000; ++seed) {
        const Instance instance = generateInstance(seed);
        // Many parts with as many entries as slots can take the search
        // minutes with no plain search to bound them (bench/README.md); the
        // random instances above check them at several thread counts.
        if (instance.profile == "scarce") continue;
        auto run = [&](size_t threads, SearchStats& stats, uint64_t solo) {
            loadPuzzleFromText(instance.vocabularyText, instance.crosswordText);
            SearchLimits limits;
            limits.threads = threads;
            limits.soloBudget = solo;
            std::vector<size_t> filling;
            watch.begin(instance.vocabularyText, instance.crosswordText);
            const bool solved = findFirstFilling(&stats, &filling, limits);
            watch.end();
            return answerText(solved);
        };
        // Chosen by the one search's work, which does not vary from run to run.
        SearchStats alone;
        const std::string answer = run(1, alone, 0);
        if (alone.failures < 500) continue;
        ++repeated;
        for (int again = 0; again < 8; ++again) {
            SearchStats stats;
            const size_t threads = size_t(2) << (again % 3);
            // Half the runs divide every question after its first dead end.
            const uint64_t solo = again % 2 == 1 ? DividedSoloBudget : 0;
            ASSERT_EQ(run(threads, stats, solo), answer)
                << "run " << again + 1 << " with " << threads << " threads"
                << (solo != 0 ? " divided at once" : "") << " differs from the one-thread answer on "
                << "the instance with seed " << seed << "\n  vocabulary " << escaped(instance.vocabularyText)
                << "\n  crossword " << escaped(instance.crosswordText);
        }
    }
    std::cout << "repeated " << repeated << " instances" << std::endl;
    EXPECT_GT(repeated, 0u) << "no generated instance made the racing searches work";
}

}  // namespace
