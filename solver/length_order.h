// The search order of the vocabulary: ascending text length, with the ties
// left exactly as this sort leaves them, and the lookup of the run of words
// of one length.  The order among equal lengths decides the listing's
// indices and which filling is found first, so the sort is written out
// step by step rather than taken from a library whose tie order may differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "puzzle/puzzle_model.h"

// True exactly when a's text has fewer bytes than b's: the only comparison
// the sort and the lookup use.
bool shorterThan(const Word& a, const Word& b);

// Puts Vocabulary into length order.  Post: lengths ascend; for 16 words or
// fewer equal lengths keep file order.
void sortByLength();

// The maximal run [first, last) of Vocabulary whose words have the given
// length; empty (first == last) when none has.  Pre: Vocabulary is sorted.
std::pair<size_t, size_t> lengthRange(int64_t length);

// The sort's helpers, on positions of Vocabulary.
const Word& medianOfThree(const Word& a, const Word& b, const Word& c);
size_t partitionAround(size_t first, size_t last, const Word& pivot);
void insertBackward(size_t p, Word v);
void insertionPass(size_t first, size_t last);
