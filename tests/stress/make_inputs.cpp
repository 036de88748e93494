// Writes one generated case into a folder, ready for the program to run
// in, so the huge-input benchmarks time the program itself:
//
//   stress_inputs words COUNT DIR      COUNT distinct words, a 1 x 1 grid, no slots
//   stress_inputs one-cell COUNT DIR   COUNT one-cell slots and COUNT one-letter words
//   stress_inputs lattice COUNT DIR    COUNT crossing slots of a lattice and words that fill it
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/stress/stress_inputs.h"
#include "tests/support/text_file.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s words|one-cell|lattice COUNT DIR\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const size_t count = std::strtoull(argv[2], nullptr, 10);
    const std::string dir = argv[3];
    std::string vocabulary, crossword;
    if (kind == "words") {
        vocabulary = distinctWords(count, 1);
        crossword = "1 1\n";
    } else if (kind == "one-cell") {
        vocabulary = oneLetterWords(count);
        crossword = oneCellTemplate(count);
    } else if (kind == "lattice") {
        vocabulary = latticeWords(count);
        crossword = latticeTemplate(count);
    } else {
        std::fprintf(stderr, "%s: unknown case %s\n", argv[0], kind.c_str());
        return 2;
    }
    if (!writeTextFile(dir + "/vocabulary.txt", vocabulary) || !writeTextFile(dir + "/crossword.txt", crossword)) {
        std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], dir.c_str());
        return 1;
    }
    return 0;
}
