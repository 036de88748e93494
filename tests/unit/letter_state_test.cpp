// The letter state's propagation against its own promise, checked from the
// outside: after propagate() finds no dead end, every text an open slot
// still holds shows a live letter at each of its cells, and every live
// letter of a cell is shown there by some text each of its open slots
// holds.  Random letter decisions and exclusions, with backtracking, on
// open grids whose lengths span several blocks of 64 words, the words in
// alphabetical order (where the words with one first letter fill a few
// runs of blocks) and shuffled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "puzzle/puzzle_files.h"
#include "solver/letter_mask.h"
#include "solver/letter_model.h"
#include "solver/letter_state.h"

namespace {

// An open grid of width × height with `count` random words of both its
// lengths over `letters` letters.
void loadOpenGrid(std::mt19937_64& rng, int width, int height, int letters, int count, bool sorted) {
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) {
        const int length = i % 2 == 0 ? width : height;
        std::string w;
        for (int k = 0; k < length; ++k) w += char('a' + rng() % uint64_t(letters));
        words.push_back(w);
    }
    if (sorted) std::sort(words.begin(), words.end());
    else std::shuffle(words.begin(), words.end(), rng);
    std::string vocabulary, crossword = std::to_string(width) + " " + std::to_string(height) + "\n";
    for (const std::string& w : words) vocabulary += w + "\n";
    for (int y = 0; y < height; ++y) crossword += "0 " + std::to_string(y) + " " + std::to_string(width) + " h\n";
    for (int x = 0; x < width; ++x) crossword += std::to_string(x) + " 0 " + std::to_string(height) + " v\n";
    loadPuzzleFromText(vocabulary, crossword);
}

// Checks both directions of arc consistency over every open slot; returns
// the first breach found, or an empty string.
std::string breach(const LetterModel& m, const LetterState<Mask64>& state) {
    for (uint32_t s = 0; s < m.slotCount(); ++s) {
        if (state.decided(s)) continue;
        const LengthClass& c = m.classes[m.classOf[s]];
        for (const Tie* tie = m.tiesBegin(s); tie != m.tiesEnd(s); ++tie) {
            const Mask64 live = state.letters(tie->other);
            Mask64 shown;
            for (uint32_t t = 0; t < c.textCount(); ++t) {
                if (!state.mayHold(s, t)) continue;
                const LetterCode l = c.letter(t, tie->feature);
                if (!live.has(l))
                    return "slot " + std::to_string(s) + " holds " + *c.texts[t] + ", whose letter at cell " +
                           std::to_string(tie->other) + " is gone";
                shown.set(l);
            }
            if (!live.within(shown))
                return "cell " + std::to_string(tie->other) + " keeps a letter no text of slot " + std::to_string(s) +
                       " shows";
        }
    }
    return "";
}

TEST(LetterState, PropagationLeavesEveryOpenSlotArcConsistent) {
    struct Case {
        int width, height, letters, count;
        bool sorted;
    };
    const Case cases[] = {
        {4, 4, 8, 900, true},    {4, 4, 8, 900, false},  {5, 4, 12, 1500, true},
        {5, 5, 20, 2000, true},  {5, 5, 20, 2000, false}, {3, 6, 6, 400, true},
    };
    for (const Case& k : cases) {
        for (uint64_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height) + " over " +
                         std::to_string(k.letters) + " letters, " + (k.sorted ? "sorted" : "shuffled") + ", seed " +
                         std::to_string(seed));
            std::mt19937_64 rng(seed);
            loadOpenGrid(rng, k.width, k.height, k.letters, k.count, k.sorted);
            LetterModel model;
            buildLetterModel(model);
            LetterState<Mask64> state(model, false);
            ASSERT_FALSE(state.propagate());
            ASSERT_EQ(breach(model, state), "");
            size_t deadEnds = 0;
            for (int step = 0; step < 400; ++step) {
                std::vector<uint32_t> open;
                for (uint32_t cell = 0; cell < model.cellCount(); ++cell)
                    if (state.letters(cell).count() > 1) open.push_back(cell);
                if (open.empty()) {
                    state.backtrackTo(state.level() == 0 ? 0 : rng() % state.level());
                    continue;
                }
                const uint32_t cell = open[rng() % open.size()];
                std::vector<uint32_t> letters;
                state.letters(cell).forEach([&](size_t l) { letters.push_back(uint32_t(l)); });
                const uint32_t letter = letters[rng() % letters.size()];
                state.newLevel();
                Conflict c = rng() % 2 == 0 ? state.decideLetter(cell, letter) : state.excludeLetter(cell, letter);
                if (!c) c = state.propagate();
                if (c) {
                    ++deadEnds;
                    state.backtrackTo(rng() % state.level());
                }
                ASSERT_EQ(breach(model, state), "") << "after step " << step;
            }
            EXPECT_GT(deadEnds, 0u) << "no step met a dead end: the walk tests little";
        }
    }
}

}  // namespace
