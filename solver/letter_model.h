// The letter model of a loaded puzzle: the fixed facts that the fast search
// reasons over.  Each slot's candidates are the distinct texts of its
// length; each covered grid cell will show one letter, and every slot that
// covers it ties one feature of its word to that letter.
//
// A feature is the byte at a position, or for a slot that stays on its start
// cell (direction neither 'h' nor 'v') one of two derived bytes.  The letter
// a cell shows is written by the first slot in file order that covers it:
// a staying slot writes all its bytes there, so when it comes first the cell
// keeps its word's last byte, and when it comes later every byte of its word
// must equal the cell's letter, which is its word's "constant" byte (none
// when the word's bytes differ).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The feature "all bytes equal; this is the byte" of a word.
constexpr int64_t ConstantFeature = -1;
// Letter code of a word that has no value for a feature.
constexpr uint8_t NoLetter = 0xff;

// The candidates of one slot length.
struct LengthClass {
    int64_t length;                   // the byte length of every text here
    std::vector<const std::string*> texts;  // distinct texts, by first occurrence in Vocabulary
    std::vector<uint32_t> entryStart;  // entries of text t: entries[entryStart[t] .. entryStart[t+1])
    std::vector<uint32_t> entries;     // Vocabulary positions, ascending within each text
    size_t blocks;                     // 64-bit words in a bitset over the texts
    std::vector<int64_t> features;     // position of each feature in use, or ConstantFeature
    std::vector<uint8_t> letterOf;     // [t * features + feature]: the text's letter code or NoLetter
    std::vector<uint64_t> withLetter;  // [(feature * alphabet + letter) * blocks + b]: texts with it
    std::vector<uint64_t> anyLetter;   // [feature * blocks + b]: texts that have some letter there

    size_t textCount() const { return texts.size(); }
    size_t multiplicity(size_t t) const { return entryStart[t + 1] - entryStart[t]; }
};

// A tie between a slot's word and a cell's letter.
struct Tie {
    uint32_t other;    // the cell (in a slot's list) or the slot (in a cell's list)
    uint32_t feature;  // index into the slot's class's features
};

struct LetterModel {
    std::vector<LengthClass> classes;        // one per slot length in use
    std::vector<uint32_t> classOf;           // each slot's class
    std::vector<std::vector<Tie>> slotTies;  // per slot: its cells and features
    std::vector<std::vector<Tie>> cellTies;  // per cell: its slots, in file order
    std::vector<uint8_t> letterByte;         // byte of each letter code
    size_t alphabet = 0;                     // number of letter codes, at most 64
};

// Builds the model of the loaded puzzle, or returns false when the puzzle is
// beyond it: more than 64 distinct letters, too many slots for its slot
// choice, or more memory than memoryLimit bytes.  Pre: every slot has at
// least one word of its length.
bool buildLetterModel(LetterModel& model, size_t memoryLimit);
