// The search along the lines of an open rectangle: which grids it takes,
// and its answers over random states of random open grids against every
// filling the enumerator lists, with and without the driver's assumptions,
// each completion it finds checked on its own.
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

// The letter code of each cell in the filling the grid holds now.
std::vector<uint32_t> cellCodes(const LetterModel& model) {
    std::vector<uint32_t> codes;
    for (uint32_t cell = 0; cell < model.cellCount(); ++cell) {
        const auto place = model.cellPlace[cell];
        const uint8_t byte = uint8_t(Field[size_t(place.first)][size_t(place.second)].letter);
        codes.push_back(uint32_t(std::find(model.letterByte.begin(), model.letterByte.end(), byte) -
                                 model.letterByte.begin()));
    }
    return codes;
}

// What is wrong with the texts as a completion of the state under the
// assumptions (letters and groups), or "".
std::string fault(const LetterModel& model, const LetterState<Mask64>& state, const std::vector<Assumption>& assumed,
                  const std::vector<uint32_t>& texts) {
    std::map<std::pair<uint32_t, uint32_t>, size_t> uses;
    for (uint32_t s = 0; s < model.slotCount(); ++s) {
        const LengthClass& c = model.classes[model.classOf[s]];
        if (texts[s] >= c.textCount()) return "slot " + std::to_string(s) + " has no text";
        if (++uses[{model.classOf[s], texts[s]}] > c.multiplicity(texts[s]))
            return *c.texts[texts[s]] + " is used more often than listed";
        for (const Tie* tie = model.tiesBegin(s); tie != model.tiesEnd(s); ++tie) {
            const LetterCode l = c.letter(texts[s], tie->feature);
            if (!state.letters(tie->other).has(l))
                return "slot " + std::to_string(s) + " shows a letter its cell does not allow";
            for (const Assumption& a : assumed)
                if (a.kind == Assumption::Letter && a.var == tie->other && a.what != l)
                    return "slot " + std::to_string(s) + " shows another letter than assumed";
        }
        for (const Assumption& a : assumed)
            if (a.kind == Assumption::Group && a.var == s && !((a.group[texts[s] / 64] >> (texts[s] % 64)) & 1))
                return "slot " + std::to_string(s) + " holds a text outside its group";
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

// One filling the enumerator listed: each cell's letter, each slot's text.
struct Listed {
    std::vector<uint32_t> codes;
    std::vector<std::string> texts;
};

// Over random open grids, at the root and after random letter decisions,
// with no assumption, a cell's letter, or a group of a slot's texts:
// a completion exactly when the enumerator lists a filling that agrees,
// and every completion sound; asked at once, a cell's letters come out as
// asked one by one.
TEST(PrefixSearch, AnswersAsEveryFillingTells) {
    struct Case {
        int width, height, letters, count;
    };
    // Over two letters with few entries, many of the refutations rest on
    // entries, which propagation leaves to the search; past 32 letters the
    // search goes without its table of the letters ahead.
    const Case cases[] = {{2, 2, 3, 8},  {2, 2, 2, 5},  {3, 3, 3, 30}, {3, 3, 2, 12}, {3, 2, 3, 20},
                          {2, 3, 2, 8},  {2, 4, 3, 24}, {4, 3, 4, 50}, {1, 3, 2, 6},  {2, 2, 36, 100}};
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
            std::vector<Listed> all;
            const Enumeration e = enumerateFillings(~uint64_t(0), 5000000, [&](const std::vector<size_t>& filling) {
                Listed l{cellCodes(model), {}};
                for (const size_t p : filling) l.texts.push_back(Vocabulary[p].text);
                all.push_back(l);
            });
            ASSERT_TRUE(e.complete);
            LetterState<Mask64> state(model, false);
            if (state.propagate()) continue;
            for (int step = 0; step < 8; ++step) {
                std::vector<uint32_t> open;
                for (uint32_t cell = 0; cell < model.cellCount(); ++cell)
                    if (state.letters(cell).count() > 1) open.push_back(cell);
                const auto agrees = [&](const Listed& l) {
                    for (uint32_t cell = 0; cell < model.cellCount(); ++cell)
                        if (!state.letters(cell).has(l.codes[cell])) return false;
                    return true;
                };
                // No assumption; a letter of an open cell; a group of half of
                // a slot's texts.
                std::vector<std::vector<Assumption>> questions(1);
                std::vector<uint64_t> group;
                if (!open.empty()) {
                    const uint32_t cell = open[rng() % open.size()];
                    std::vector<uint32_t> letters;
                    state.letters(cell).forEach([&](size_t l) { letters.push_back(uint32_t(l)); });
                    questions.push_back({{Assumption::Letter, cell, letters[rng() % letters.size()]}});
                    const uint32_t slot = uint32_t(rng() % model.slotCount());
                    const LengthClass& c = model.classes[model.classOf[slot]];
                    group.assign(c.blocks, 0);
                    for (uint32_t t = 0; t < c.textCount(); ++t)
                        if (rng() % 2 == 0) group[t / 64] |= uint64_t(1) << (t % 64);
                    questions.push_back({{Assumption::Group, slot, 0, group.data()}});
                }
                // Each letter of an open cell, asked at once on three threads.
                std::vector<std::vector<Assumption>> inOrder;
                if (!open.empty()) {
                    const uint32_t cell = open[rng() % open.size()];
                    state.letters(cell).forEach(
                        [&](size_t l) { inOrder.push_back({{Assumption::Letter, cell, uint32_t(l)}}); });
                }
                size_t firstFound = inOrder.size();
                for (const std::vector<Assumption>& assumed : questions) {
                    bool any = false;
                    for (const Listed& l : all) {
                        if (!agrees(l)) continue;
                        bool meets = true;
                        for (const Assumption& a : assumed) {
                            if (a.kind == Assumption::Letter) meets = meets && l.codes[a.var] == a.what;
                            if (a.kind != Assumption::Group) continue;
                            const LengthClass& c = model.classes[model.classOf[a.var]];
                            bool in = false;
                            for (uint32_t t = 0; t < c.textCount(); ++t)
                                if (*c.texts[t] == l.texts[a.var] && ((a.group[t / 64] >> (t % 64)) & 1)) in = true;
                            meets = meets && in;
                        }
                        any = any || meets;
                    }
                    std::vector<uint32_t> texts;
                    SearchStats stats;
                    const Completion r = prefix.ask(state, assumed, texts, stats, SearchLimits());
                    ASSERT_EQ(r, any ? Completion::Found : Completion::Refuted)
                        << "step " << step << ", " << assumed.size() << " assumption(s)";
                    if (r == Completion::Found) {
                        ++found;
                        EXPECT_EQ(fault(model, state, assumed, texts), "") << "step " << step;
                    } else {
                        ++refuted;
                    }
                }
                for (size_t i = 0; i < inOrder.size() && firstFound == inOrder.size(); ++i) {
                    std::vector<uint32_t> texts;
                    SearchStats stats;
                    if (prefix.ask(state, inOrder[i], texts, stats, SearchLimits()) == Completion::Found) {
                        firstFound = i;
                    }
                }
                if (!inOrder.empty()) {
                    std::vector<uint32_t> texts;
                    SearchStats stats;
                    bool gaveUp = true;
                    const size_t first = prefix.askInOrder(state, inOrder, 3, texts, stats, SearchLimits(), gaveUp);
                    EXPECT_FALSE(gaveUp);
                    ASSERT_EQ(first, firstFound) << "step " << step;
                    if (first < inOrder.size()) {
                        EXPECT_EQ(fault(model, state, inOrder[first], texts), "");
                    }
                }
                // A letter of some open cell, decided: the next questions are narrower.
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
    EXPECT_GT(refuted, 100u);
}

}  // namespace
