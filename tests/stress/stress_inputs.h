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

// A lattice of crossing three-letter slots: the grid blocks the cells whose
// column and row sum to 3 modulo 4, so every other cell lies in a run of
// three across and a run of three down, except near the edges, where runs
// are cut short and left out.  The slots are the runs of three, across row
// by row and then down column by column, cut off after `slots` of them; the
// grid is 1000 columns wide and as tall as that many slots need.
std::string latticeTemplate(size_t slots);

// Words that fill latticeTemplate(slots): a cell stands at the same place
// in its slot across as in its slot down, (column + row) modulo 4, so the
// one text "abc", once per slot, fills the whole lattice.  Three words more
// come first, each of which fits a slot on its own but needs a second
// entry of itself in the slot it crosses there, so that every early
// candidate has to be refuted.
std::string latticeWords(size_t slots);
