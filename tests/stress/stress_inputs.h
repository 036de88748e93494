// Generated input files for the stress cases and the huge-input
// benchmarks: big enough to find quadratic steps, deep recursion and
// size arithmetic that only fails at scale, and made at run time rather
// than committed.  Every generator is deterministic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// count distinct words, one per line: word i is i written in base 26 with
// the letters a..z (five letters at least), padded with '.' to a length
// drawn from 5 to 14 by a generator seeded with seed.
std::string distinctWords(size_t count, uint32_t seed);

// count one-letter words, one per line, running through a..z.
std::string oneLetterWords(size_t count);

// A grid 1000 columns wide and as many rows as the slots need, with one
// slot of length 1 on each cell in reading order; the direction letters
// run through 'h', 'v' and 'x', which all address just that cell.
std::string oneCellTemplate(size_t slots);
