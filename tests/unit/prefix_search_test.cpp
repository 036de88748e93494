// The search along the lines of an open rectangle: which grids it takes,
// and its answers over random states of random open grids against every
// filling the enumerator lists, each completion it finds checked on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"
#include "solver/letter_mask.h"
#include "solver/letter_model.h"
#include "solver/letter_state.h"
#include "solver/prefix_search.h"
#include "tests/support/filling_enumerator.h"

namespace {

const char* const Words = "tar ate ear eat rat art tea are era ret tae at ta";
const char* const OpenThree = "3 3\n0 0 3 h\n0 1 3 h\n0 2 3 h\n0 0 3 v\n1 0 3 v\n2 0 3 v\n";

TEST(PrefixSearch, TakesOnlyOpenRectangles) {
    const std::pair<const char*, bool> cases[] = {
        {OpenThree, true},
        {"3 3\n2 0 3 v\n0 2 3 h\n1 0 3 v\n0 0 3 h\n0 0 3 v\n0 1 3 h\n", true},  // any order
        {"5 4\n1 1 3 h\n1 2 3 h\n1 1 2 v\n2 1 2 v\n3 1 2 v\n", true},          // not square, off the corner
        {"3 3\n0 0 3 h\n0 1 3 h\n0 2 3 h\n0 0 3 v\n1 0 3 v\n", false},         // a column left open
        {"3 3\n0 0 3 h\n0 1 3 h\n0 2 3 h\n0 0 3 v\n1 0 3 v\n2 0 3 v\n2 0 3 v\n", false},  // a slot twice
        {"3 3\n0 0 3 h\n0 1 2 h\n0 2 3 h\n0 0 3 v\n1 0 3 v\n2 0 2 v\n", false},  // a block
        {"3 3\n0 0 3 h\n0 1 3 h\n0 2 3 h\n0 0 3 v\n1 0 3 v\n2 0 3 x\n", false},  // a slot that stays on its cell
        {"3 1\n0 0 3 h\n", false},
    };
    for (const auto& c : cases) {
        loadPuzzleFromText(Words, c.first);
        LetterModel model;
        buildLetterModel(model);
        EXPECT_EQ(PrefixSearch(model).applies(), c.second) << c.first;
    }
}

// An open grid of width × height, its slots in a random order, with
// `count` random words of both lengths over `letters` letters (repeats
// among them when the letters are few).
void loadShuffledOpenGrid(std::mt19937_64& rng, int width, int height, int letters, int count) {
    std::string vocabulary;
    for (int i = 0; i < count; ++i) {
        const int length = i % 2 == 0 ? width : height;
        for (int k = 0; k < length; ++k) vocabulary += char('a' + rng() % uint64_t(letters));
        vocabulary += '\n';
    }
    std::vector<std::string> slots;
    for (int y = 0; y < height; ++y) slots.push_back("0 " + std::to_string(y) + " " + std::to_string(width) + " h\n");
    for (int x = 0; x < width; ++x) slots.push_back(std::to_string(x) + " 0 " + std::to_string(height) + " v\n");
    std::shuffle(slots.begin(), slots.end(), rng);
    std::string crossword = std::to_string(width) + " " + std::to_string(height) + "\n";
    for (const std::string& s : slots) crossword += s;
    loadPuzzleFromText(vocabulary, crossword);
}

// Whether the filling the grid holds now shows at every cell a letter the
// state leaves there.
bool agrees(const LetterModel& model, const LetterState<Mask64>& state) {
    for (uint32_t cell = 0; cell < model.cellCount(); ++cell) {
        const auto place = model.cellPlace[cell];
        const uint8_t byte = uint8_t(Field[size_t(place.first)][size_t(place.second)].letter);
        const auto code = std::find(model.letterByte.begin(), model.letterByte.end(), byte);
        if (code == model.letterByte.end() || !state.letters(cell).has(size_t(code - model.letterByte.begin())))
            return false;
    }
    return true;
}

// What is wrong with the texts as a completion of the state, or "".
std::string fault(const LetterModel& model, const LetterState<Mask64>& state, const std::vector<uint32_t>& texts) {
    std::map<std::pair<uint32_t, uint32_t>, size_t> uses;
    for (uint32_t s = 0; s < model.slotCount(); ++s) {
        const LengthClass& c = model.classes[model.classOf[s]];
        if (texts[s] >= c.textCount()) return "slot " + std::to_string(s) + " has no text";
        if (++uses[{model.classOf[s], texts[s]}] > c.multiplicity(texts[s]))
            return *c.texts[texts[s]] + " is used more often than listed";
        for (const Tie* tie = model.tiesBegin(s); tie != model.tiesEnd(s); ++tie)
            if (!state.letters(tie->other).has(c.letter(texts[s], tie->feature)))
                return "slot " + std::to_string(s) + " shows a letter its cell does not allow";
    }
    for (uint32_t cell = 0; cell < model.cellCount(); ++cell) {
        const Tie* a = model.cellBegin(cell);
        const Tie* b = a + 1;
        const LengthClass& ca = model.classes[model.classOf[a->other]];
        const LengthClass& cb = model.classes[model.classOf[b->other]];
        if (ca.letter(texts[a->other], a->feature) != cb.letter(texts[b->other], b->feature))
            return "the slots crossing at cell " + std::to_string(cell) + " disagree";
    }
    return "";
}

// Over random open grids, at the root and after random letter decisions:
// a completion exactly when the enumerator lists a filling with the
// letters the state leaves, and every completion sound.
TEST(PrefixSearch, AnswersAsEveryFillingTells) {
    struct Case {
        int width, height, letters, count;
    };
    // Over two letters with few entries, many of the refutations rest on
    // entries, which propagation leaves to the search.
    const Case cases[] = {{2, 2, 3, 8},  {2, 2, 2, 5}, {3, 3, 3, 30}, {3, 3, 2, 12}, {3, 2, 3, 20},
                          {2, 3, 2, 8},  {2, 4, 3, 24}, {4, 3, 4, 50}, {1, 3, 2, 6}};
    size_t found = 0, refuted = 0;
    for (const Case& k : cases) {
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height) + ", seed " + std::to_string(seed));
            std::mt19937_64 rng(seed);
            loadShuffledOpenGrid(rng, k.width, k.height, k.letters, k.count);
            LetterModel model;
            buildLetterModel(model);
            PrefixSearch prefix(model);
            ASSERT_TRUE(prefix.applies());
            LetterState<Mask64> state(model, false);
            if (state.propagate()) continue;
            for (int step = 0; step < 8; ++step) {
                size_t any = 0;
                const Enumeration e = enumerateFillings(~uint64_t(0), 5000000, [&](const std::vector<size_t>&) {
                    if (agrees(model, state)) ++any;
                });
                ASSERT_TRUE(e.complete);
                std::vector<uint32_t> texts;
                SearchStats stats;
                const Completion r = prefix.ask(state, texts, stats, SearchLimits());
                ASSERT_EQ(r, any != 0 ? Completion::Found : Completion::Refuted) << "step " << step;
                if (r == Completion::Found) {
                    ++found;
                    EXPECT_EQ(fault(model, state, texts), "") << "step " << step;
                } else {
                    ++refuted;
                }
                // A letter of some open cell, decided: the next question is narrower.
                std::vector<uint32_t> open;
                for (uint32_t cell = 0; cell < model.cellCount(); ++cell)
                    if (state.letters(cell).count() > 1) open.push_back(cell);
                if (open.empty()) break;
                const uint32_t cell = open[rng() % open.size()];
                std::vector<uint32_t> letters;
                state.letters(cell).forEach([&](size_t l) { letters.push_back(uint32_t(l)); });
                state.newLevel();
                if (state.decideLetter(cell, letters[rng() % letters.size()]) || state.propagate()) break;
            }
        }
    }
    // Both answers came up often enough to mean something.
    EXPECT_GT(found, 100u);
    EXPECT_GT(refuted, 10u);
}

}  // namespace
