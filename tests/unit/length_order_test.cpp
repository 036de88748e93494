// The length order: ties are part of the contract, so these tests pin the
// exact order, not only that lengths ascend.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "puzzle/puzzle_model.h"
#include "solver/length_order.h"

namespace {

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
    EXPECT_EQ(lengthRange(3), std::make_pair(size_t(1), size_t(6)));
    EXPECT_EQ(lengthRange(2), std::make_pair(size_t(0), size_t(1)));
    EXPECT_EQ(lengthRange(4), std::make_pair(size_t(6), size_t(6)));
    EXPECT_EQ(lengthRange(0), std::make_pair(size_t(0), size_t(0)));
    EXPECT_EQ(lengthRange(2000000000), std::make_pair(size_t(6), size_t(6)));
}

TEST(SortByLength, SeventeenWordsReverseTheTies) {
    std::vector<std::string> words;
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
        for (int i = 0; i < n; ++i)
            words.push_back(std::string(1 + random() % 3, char('a' + i)));
        setVocabulary(words);
        sortByLength();
        std::stable_sort(words.begin(), words.end(),
                         [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        EXPECT_EQ(texts(), words) << n << " words";
    }
}

// A plain transcription of the same quicksort over lengths alone, kept
// apart from the product's code: recursion on both sides is equivalent to
// the product's loop on the larger side.
void referenceSort(std::vector<std::string>& v, size_t first, size_t last) {
    const auto len = [&](size_t i) { return v[i].size(); };
    while (last - first > 16) {
        const size_t a = len(first), b = len(first + (last - first) / 2), c = len(last - 1);
        const size_t pivot = a < b ? (b < c ? b : a < c ? c : a) : (a < c ? a : b < c ? c : b);
        size_t lo = first, hi = last;
        while (true) {
            while (len(lo) < pivot) ++lo;
            --hi;
            while (pivot < len(hi)) --hi;
            if (!(lo < hi)) break;
            std::swap(v[lo], v[hi]);
            ++lo;
        }
        referenceSort(v, lo, last);
        last = lo;
    }
}

void referenceFinish(std::vector<std::string>& v) {
    // Insertion with equal lengths staying put is stable, and the quick
    // phase leaves runs in place, so a stable insertion over everything
    // gives the same order as the two-stage finish.
    for (size_t m = 1; m < v.size(); ++m) {
        std::string x = v[m];
        size_t q = m;
        while (q > 0 && x.size() < v[q - 1].size()) {
            v[q] = v[q - 1];
            --q;
        }
        v[q] = x;
    }
}

TEST(SortByLength, MatchesReferenceOnRandomVocabularies) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        const int n = 17 + random() % 400;
        const int lengths = 1 + random() % 8;
        std::vector<std::string> words;
        // Each word is unique, so the comparison sees where every one went.
        for (int i = 0; i < n; ++i) words.push_back(std::to_string(i) + std::string(random() % lengths, '.'));
        std::vector<std::string> expected = words;
        referenceSort(expected, 0, expected.size());
        referenceFinish(expected);
        setVocabulary(words);
        sortByLength();
        ASSERT_EQ(texts(), expected) << "round " << round;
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
