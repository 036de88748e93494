// Why a puzzle has no filling, when that can be told cheaply after the
// search has answered that it has none: the vocabulary is empty; a slot's
// length has no word; a length has more slots than entries; or a slot is
// left with no word once the letters that hold before any search (each
// cell's letters that every slot through it can still show) are known:
// none fits them, or those that do are taken by slots they force.
// Worked out afresh from the puzzle and the letter model, apart from the
// search, so that it costs nothing on a run that finds a filling.
#pragma once

#include <cstddef>
#include <cstdint>

struct NoFillingReason {
    enum Kind {
        None,             // nothing cheap explains it; the search's own work does
        EmptyVocabulary,  // no words at all
        NoWordOfLength,   // no word has the slot's length
        TooFewWords,      // the slot is one more of its length than there are entries
        NoWordLeft,       // no word is left for the slot once the letters that hold before any search are known
    };
    Kind kind = None;      // the reason
    size_t slot = 0;       // the slot it is about, counted from 0 in file order
    uint64_t ofLength = 0;  // TooFewWords: the slot's place among the slots of its length, from 1
    uint64_t words = 0;     // TooFewWords: the entries of that length
};

// The first reason that applies, in the order above, about the first slot
// in file order it applies to.
// Pre: the puzzle is loaded, Field blank, no word used.  May throw
// std::bad_alloc.
NoFillingReason findNoFillingReason();
