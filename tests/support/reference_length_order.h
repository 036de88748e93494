// A plain transcription of the vocabulary's length sort over texts alone,
// kept apart from the product's code, so tests can tell whether the
// program's order (and with it every listing index) is the right one.
#pragma once

#include <string>
#include <vector>

// The order the length sort leaves the given words in.
std::vector<std::string> referenceLengthOrder(std::vector<std::string> words);
