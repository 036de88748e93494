// Each question keeps only some slots of the loaded puzzle in Slots and
// asks the plain search for slot 0 on; the grid's cells outside them are
// simply left blank, as the rules for a set alone have it.
#include "tests/differential/unfillable_checker.h"

#include <cstddef>
#include <vector>

#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"
#include "solver/plain_search.h"

namespace {

enum class Plain { Filled, NoFilling, Unknown };

// The plain search's answer for the slots of the set but the one at `skip`
// (none when skip is the set's size).
Plain plainAnswer(const UnfillableSet& set, size_t skip, const std::string& vocabulary, const std::string& crossword,
                  uint64_t stepLimit) {
    loadPuzzleFromText(vocabulary, crossword);
    std::vector<Slot> kept;
    for (size_t i = 0; i < set.slots.size(); ++i)
        if (i != skip) kept.push_back(Slots[set.slots[i]]);
    Slots = kept;
    PlainSearchSteps = 0;
    PlainSearchStepLimit = stepLimit;
    Plain answer = Plain::Unknown;
    try {
        answer = solve(0) ? Plain::Filled : Plain::NoFilling;
    } catch (const StepLimitReached&) {
    }
    PlainSearchStepLimit = 0;
    return answer;
}

}  // namespace

std::string checkUnfillableSet(const UnfillableSet& set, const std::string& vocabulary, const std::string& crossword,
                               uint64_t stepLimit) {
    loadPuzzleFromText(vocabulary, crossword);
    const size_t n = set.slots.size();
    if (n == 0) return "the set of slots that cannot be filled together is empty";
    for (size_t i = 0; i < n; ++i) {
        if (set.slots[i] >= Slots.size()) return "the set names slot " + std::to_string(set.slots[i] + 1) + " of " + std::to_string(Slots.size());
        if (i > 0 && set.slots[i] <= set.slots[i - 1]) return "the set's slots are not ascending";
    }
    std::string named;
    for (const size_t s : set.slots) named += " " + std::to_string(s + 1);
    if (plainAnswer(set, n, vocabulary, crossword, stepLimit) == Plain::Filled)
        return "the plain search fills the slots said not to be fillable together:" + named;
    if (!set.minimal) return "";
    for (size_t i = 0; i < n; ++i)
        if (plainAnswer(set, i, vocabulary, crossword, stepLimit) == Plain::NoFilling)
            return "the set" + named + " is called minimal, but without slot " + std::to_string(set.slots[i] + 1) +
                   " the plain search still finds no filling";
    return "";
}
