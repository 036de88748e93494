// The quick phase recurses on both sides, which yields the same order as a
// loop on the larger side; the finish is one stable insertion pass, which
// yields the same order as the two-stage finish, since the quick phase
// leaves runs in place.
#include "tests/support/reference_length_order.h"

#include <cstddef>
#include <utility>

namespace {

void quickPhase(std::vector<std::string>& v, size_t first, size_t last) {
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
        quickPhase(v, lo, last);
        last = lo;
    }
}

void insertionFinish(std::vector<std::string>& v) {
    for (size_t m = 1; m < v.size(); ++m) {
        std::string x = std::move(v[m]);
        size_t q = m;
        while (q > 0 && x.size() < v[q - 1].size()) {
            v[q] = std::move(v[q - 1]);
            --q;
        }
        v[q] = std::move(x);
    }
}

}  // namespace

std::vector<std::string> referenceLengthOrder(std::vector<std::string> words) {
    quickPhase(words, 0, words.size());
    insertionFinish(words);
    return words;
}
