// An independent check of a filling, written from the rules of the puzzle
// rather than from the search's code: run it on every solved test case.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// filling[k] is the Vocabulary position of the word in slot k.  Checks
// against the loaded Vocabulary, Slots and the Field left by the search:
// every slot holds a word of its length, no entry fills two slots, the used
// flags mark exactly the entries in use, every cell shows the letter its
// words agree on with the right cover count, and uncovered cells are blank.
// Returns "" when all holds, else what is wrong.
std::string checkFilling(const std::vector<size_t>& filling);
