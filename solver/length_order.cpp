// A quicksort by text length with no depth limit: median-of-three pivots,
// a Hoare partition that swaps equal records from both ends, recursion on
// the smaller side, then one insertion pass whose inner loop relies on the
// first 16 positions holding the smallest record.  Records move whole; the
// moves carry both fields, which is all a copy would.
#include "solver/length_order.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const size_t Threshold = 16;

// The quick phase: leaves [first, last) cut into runs of at most Threshold
// records, each run's records no longer than any record of a later run.
void quickPhase(size_t first, size_t last) {
    while (last - first > Threshold) {
        const Word pivot = medianOfThree(Vocabulary[first], Vocabulary[first + (last - first) / 2],
                                         Vocabulary[last - 1]);
        const size_t cut = partitionAround(first, last, pivot);
        if (last - cut <= cut - first) {
            quickPhase(cut, last);
            last = cut;
        } else {
            quickPhase(first, cut);
            first = cut;
        }
    }
}

}  // namespace

bool shorterThan(const Word& a, const Word& b) { return a.text.size() < b.text.size(); }

const Word& medianOfThree(const Word& a, const Word& b, const Word& c) {
    if (shorterThan(a, b)) {
        if (shorterThan(b, c)) return b;
        if (shorterThan(a, c)) return c;
        return a;
    }
    if (shorterThan(a, c)) return a;
    if (shorterThan(b, c)) return c;
    return b;
}

// Pre: pivot's length is that of some record in [first, last), which keeps
// both unguarded scans inside the range.
size_t partitionAround(size_t first, size_t last, const Word& pivot) {
    std::vector<Word>& w = Vocabulary;
    while (true) {
        while (shorterThan(w[first], pivot)) ++first;
        --last;
        while (shorterThan(pivot, w[last])) --last;
        if (!(first < last)) return first;
        std::swap(w[first], w[last]);
        ++first;
    }
}

// Pre: some record at or below p - 1 is not longer than v.
void insertBackward(size_t p, Word v) {
    std::vector<Word>& w = Vocabulary;
    size_t q = p;
    while (shorterThan(v, w[q - 1])) {
        w[q] = std::move(w[q - 1]);
        --q;
    }
    w[q] = std::move(v);
}

void insertionPass(size_t first, size_t last) {
    if (first == last) return;
    std::vector<Word>& w = Vocabulary;
    for (size_t m = first + 1; m < last; ++m) {
        Word v = std::move(w[m]);
        if (shorterThan(v, w[first])) {
            std::move_backward(w.begin() + first, w.begin() + m, w.begin() + m + 1);
            w[first] = std::move(v);
        } else {
            insertBackward(m, std::move(v));
        }
    }
}

void sortByLength() {
    const size_t first = 0;
    const size_t last = Vocabulary.size();
    if (last - first <= Threshold) {
        insertionPass(first, last);
        return;
    }
    quickPhase(first, last);
    insertionPass(first, first + Threshold);
    for (size_t p = first + Threshold; p < last; ++p) insertBackward(p, std::move(Vocabulary[p]));
}

std::pair<size_t, size_t> lengthRange(int64_t length) {
    // Halving search on lengths alone; no key word is built, so a huge
    // length costs nothing.
    const auto below = [](const Word& w, int64_t n) { return int64_t(w.text.size()) < n; };
    const auto above = [](int64_t n, const Word& w) { return n < int64_t(w.text.size()); };
    const auto begin = Vocabulary.begin();
    const auto first = std::lower_bound(begin, Vocabulary.end(), length, below);
    const auto last = std::upper_bound(first, Vocabulary.end(), length, above);
    return {size_t(first - begin), size_t(last - begin)};
}
