// Every filling of a small loaded puzzle, for tests that must judge a claim
// about all fillings at once (a learned nogood, a "no filling" answer).
// The enumerator walks the slots in file order with each slot's words in
// vocabulary order and writes the grid only through the slot operations,
// so a filling here is exactly what chronological backtracking accepts:
// slots that stay on their start cell, repeated slots and repeated words
// included.  Entries with equal texts are interchangeable, so of two unused
// entries of one text only the earlier is tried: each assignment of texts
// to slots is listed once, with the entries the plain search would take,
// and the first one listed is the plain search's answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// How an enumeration ended.
struct Enumeration {
    uint64_t fillings = 0;  // fillings listed
    bool complete = false;  // every filling was listed: no bound was reached
};

// Calls visit with each filling (filling[k] is the Vocabulary position of
// slot k's word) while Field and the used flags hold it, in the order the
// plain search meets them.  Stops once maxFillings have been listed and
// another is found, or after maxSteps candidates have been tried in a slot
// (the cost of a walk: each is one fit test).
// Pre: puzzle loaded, Field blank, no word used.  Post: the same.
Enumeration enumerateFillings(uint64_t maxFillings, uint64_t maxSteps,
                              const std::function<void(const std::vector<size_t>&)>& visit);
