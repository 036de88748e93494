// Seeded random small puzzles for comparing the program's search with the
// plain one.  Each seed picks a profile (how the grid and its slots are
// made, how large and how rich the vocabulary is, over how many letters:
// from two up to every byte but whitespace, and how many parts that share
// no cell), then a handful of mutations that stress the rules the two
// searches must agree on: shuffled slot orders, repeated slots, slots that
// stay on their start cell, zero-length slots, repeated words, lengths that
// no word has, and loose file layouts.  The same seed always gives the same
// instance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A small deterministic generator (splitmix64), so an instance's seed names
// it on every platform, whatever the standard library's distributions do.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    // Uniform in [0, n); n > 0.
    uint64_t below(uint64_t n) { return next() % n; }
    // Uniform in [low, high].
    int32_t between(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(below(static_cast<uint64_t>(high - low) + 1));
    }
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }

private:
    uint64_t state_;  // the whole state: advanced by a constant, then mixed
};

// One slot record as it is written to crossword.txt.
struct SlotRecord {
    int32_t x;        // column of the first cell
    int32_t y;        // row of the first cell
    int32_t length;   // number of cells; 0 addresses none
    char direction;   // 'h', 'v', or any other non-whitespace byte (stays put)
};

// A puzzle in structured form, before it is written out as two files.
struct PuzzleShape {
    int32_t width = 1;                // grid columns, at least 1
    int32_t height = 1;               // grid rows, at least 0
    std::vector<SlotRecord> slots;    // in file order
    std::vector<std::string> words;   // in file order; never hold whitespace
};

// A generated instance: its structure, its two files, and how far the plain
// search may go on it before the instance is skipped.
struct Instance {
    uint64_t seed = 0;             // what generateInstance was given
    std::string profile;           // name of the profile that made it
    PuzzleShape shape;             // the puzzle the two files hold
    std::string vocabularyText;    // vocabulary.txt
    std::string crosswordText;     // crossword.txt
    uint64_t stepLimit = 0;        // slot visits the plain search is allowed
};

// The profiles' names, in a fixed order, for per-profile counts.
const std::vector<std::string>& profileNames();

Instance generateInstance(uint64_t seed);

// The two files of a shape in the plainest layout: one record per line,
// one word per line.
std::string plainVocabularyText(const PuzzleShape& shape);
std::string plainCrosswordText(const PuzzleShape& shape);
