// The length order: ties are part of the contract, so these tests pin the
// exact order, not only that lengths ascend.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "puzzle/puzzle_model.h"
#include "solver/length_order.h"
#include "tests/support/reference_length_order.h"

namespace {

// Replaces the contents of the global Vocabulary, which sortByLength() reorders in place. The
// tests share it, so each one calls this before sorting, or it would start from the words of the
// test before.
void setVocabulary(const std::vector<std::string>& words) {
    Vocabulary.clear();
    for (const std::string& w : words) Vocabulary.emplace_back(w);
}

std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const Word& w : Vocabulary) out.push_back(w.text);
    return out;
}

TEST(SortByLength, SixWordsAndTheirRuns) {
    setVocabulary({"tea", "at", "cat", "act", "ape", "tie"});
    sortByLength();
    EXPECT_EQ(texts(), (std::vector<std::string>{"at", "tea", "cat", "act", "ape", "tie"}));
    // Ranges are half-open index pairs into the sorted Vocabulary: the five words of length 3 sit
    // at 1 to 5, after "at".
    EXPECT_EQ(lengthRange(3), std::make_pair(size_t(1), size_t(6)));
    EXPECT_EQ(lengthRange(2), std::make_pair(size_t(0), size_t(1)));
    // A length no word has gives an empty range where such words would go: past the end for 4, at
    // the front for 0.
    EXPECT_EQ(lengthRange(4), std::make_pair(size_t(6), size_t(6)));
    EXPECT_EQ(lengthRange(0), std::make_pair(size_t(0), size_t(0)));
    EXPECT_EQ(lengthRange(2000000000), std::make_pair(size_t(6), size_t(6)));
}

TEST(SortByLength, SeventeenWordsReverseTheTies) {
    std::vector<std::string> words;
    // 'a' to 'p' gives 16 words of length 2; "q" makes 17, one more than the largest count for
    // which the next test expects ties in file order.
    for (char c = 'a'; c <= 'p'; ++c) words.push_back(std::string(2, c));
    words.push_back("q");
    setVocabulary(words);
    sortByLength();
    std::vector<std::string> expected{"q"};
    for (char c = 'p'; c >= 'a'; --c) expected.push_back(std::string(2, c));
    EXPECT_EQ(texts(), expected);
}

TEST(SortByLength, SixteenOrFewerKeepFileOrderOfTies) {
    std::mt19937 random(7);
    for (int n = 0; n <= 16; ++n) {
        std::vector<std::string> words;
        // Each word repeats a letter of its own, so words of equal length stay distinguishable and
        // a swapped tie shows.
        for (int i = 0; i < n; ++i)
            words.push_back(std::string(1 + random() % 3, char('a' + i)));
        setVocabulary(words);
        sortByLength();
        // Sorted only after setVocabulary() took the words, so sortByLength() gets them in the
        // order drawn.
        std::stable_sort(words.begin(), words.end(),
                         [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        EXPECT_EQ(texts(), words) << n << " words";
    }
}

TEST(SortByLength, MatchesReferenceOnRandomVocabularies) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        // 17 to 416 words, starting just above the sizes the previous test covers.
        const int n = 17 + random() % 400;
        const int lengths = 1 + random() % 8;
        std::vector<std::string> words;
        // Each word is unique, so the comparison sees where every one went.
        for (int i = 0; i < n; ++i) words.push_back(std::to_string(i) + std::string(random() % lengths, '.'));
        const std::vector<std::string> expected = referenceLengthOrder(words);
        setVocabulary(words);
        sortByLength();
        ASSERT_EQ(texts(), expected) << "round " << round;
        // The longest word possible has 10 characters, three digits and seven dots, so lengths 11
        // to 13 must give empty ranges.
        for (int64_t len = 0; len < 14; ++len) {
            const auto range = lengthRange(len);
            for (size_t i = 0; i < Vocabulary.size(); ++i)
                EXPECT_EQ(int64_t(Vocabulary[i].text.size()) == len, i >= range.first && i < range.second);
        }
    }
}

TEST(SortByLength, EmptyVocabularyStaysEmpty) {
    setVocabulary({});
    sortByLength();
    EXPECT_TRUE(Vocabulary.empty());
    EXPECT_EQ(lengthRange(3), std::make_pair(size_t(0), size_t(0)));
}

}  // namespace
