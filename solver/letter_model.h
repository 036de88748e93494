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
//
// Letters are bytes.  The bytes that occur at the features in use get dense
// codes 0 .. alphabet-1; the search keeps sets of codes in one 64-bit word
// when there are at most 64 of them and in four otherwise (letter_mask.h).
// The model is read-only once built, so several searches may share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The feature "all bytes equal; this is the byte" of a word.
constexpr int64_t ConstantFeature = -1;
// A letter's code, one byte: words are split at white space, so fewer than
// 255 byte values occur in them.  The search reads each live text's codes
// often, and half the bytes load faster.
using LetterCode = uint8_t;
// Letter code of a text that has no value for a feature.
constexpr LetterCode NoLetter = 0xff;

// The candidates of one slot length.
struct LengthClass {
    int64_t length;                         // the byte length of every text here
    std::vector<const std::string*> texts;  // distinct texts, by first occurrence in Vocabulary
    std::vector<uint32_t> entryStart;       // entries of text t: entries[entryStart[t] .. entryStart[t+1])
    std::vector<uint32_t> entries;          // Vocabulary positions, ascending within each text
    size_t blocks = 0;                      // 64-bit words in a bitset over the texts
    std::vector<int64_t> features;          // position of each feature in use, or ConstantFeature
    std::vector<LetterCode> letterOf;       // [t * features + f]: the text's letter code, or NoLetter
    std::vector<int32_t> rowOf;             // [f * alphabet + code]: row of withLetter, -1 when no text has it
    std::vector<uint64_t> withLetter;       // [row * blocks + b]: the texts with that letter at that feature
    size_t occWords = 0;                    // 64-bit words in a bitset over the blocks
    std::vector<uint64_t> rowOcc;           // [row * occWords + i]: the blocks where the row is not zero
    std::vector<uint64_t> anyLetter;        // [f * blocks + b]: texts that have some letter at f
    std::vector<uint64_t> lettersAt;        // [f * maskWords]: the codes that occur at f
    // [((fi * alphabet + code) * features + fj) * maskWords]: the codes at fj
    // among the texts with that code at fi; empty when too large to keep.
    std::vector<uint64_t> together;

    size_t textCount() const { return texts.size(); }
    size_t featureCount() const { return features.size(); }
    size_t multiplicity(size_t t) const { return entryStart[t + 1] - entryStart[t]; }
    LetterCode letter(size_t t, size_t f) const { return letterOf[t * features.size() + f]; }
    // The texts with the code at feature f, or nullptr when there are none.
    const uint64_t* row(size_t f, size_t code, size_t alphabet) const {
        const int32_t r = rowOf[f * alphabet + code];
        return r < 0 ? nullptr : &withLetter[size_t(r) * blocks];
    }
    // The blocks where row(f, code) is not zero, or nullptr when it has no texts.
    const uint64_t* rowBlocks(size_t f, size_t code, size_t alphabet) const {
        const int32_t r = rowOf[f * alphabet + code];
        return r < 0 ? nullptr : &rowOcc[size_t(r) * occWords];
    }
};

// A tie between a slot's word and a cell's letter.
struct Tie {
    uint32_t other;    // the cell (in a slot's list) or the slot (in a cell's list)
    uint32_t feature;  // index into the slot's class's features
};

struct LetterModel {
    std::vector<LengthClass> classes;  // one per slot length in use
    std::vector<uint32_t> classOf;     // each slot's class
    std::vector<uint32_t> slotTieStart;  // ties of slot s: slotTies[slotTieStart[s] .. slotTieStart[s+1])
    std::vector<Tie> slotTies;           // per slot: its cells and features, in the slot's order
    std::vector<uint32_t> cellTieStart;  // ties of cell c: cellTies[cellTieStart[c] .. cellTieStart[c+1])
    std::vector<Tie> cellTies;           // per cell: its slots, in file order
    std::vector<uint32_t> slotsOfClass;     // slots grouped by class
    std::vector<uint32_t> classSlotStart;   // slots of class c: slotsOfClass[classSlotStart[c] .. [c+1])
    std::vector<std::pair<int32_t, int32_t>> cellPlace;  // per cell: its column and row
    std::vector<uint8_t> letterByte;   // byte of each letter code
    size_t alphabet = 0;               // number of letter codes, below NoLetter
    size_t maskWords = 1;              // 64-bit words in a letter set: 1, or 4 past 64 codes

    size_t slotCount() const { return classOf.size(); }
    size_t cellCount() const { return cellTieStart.empty() ? 0 : cellTieStart.size() - 1; }
    const Tie* tiesBegin(uint32_t slot) const { return slotTies.data() + slotTieStart[slot]; }
    const Tie* tiesEnd(uint32_t slot) const { return slotTies.data() + slotTieStart[slot + 1]; }
    size_t tieCount(uint32_t slot) const { return slotTieStart[slot + 1] - slotTieStart[slot]; }
    const Tie* cellBegin(uint32_t cell) const { return cellTies.data() + cellTieStart[cell]; }
    const Tie* cellEnd(uint32_t cell) const { return cellTies.data() + cellTieStart[cell + 1]; }
};

// Whether some length's slots need more than half its entries: then the
// slots, and the parts of the grid, compete for the entries.
inline bool entriesScarce(const LetterModel& m) {
    for (size_t c = 0; c < m.classes.size(); ++c)
        if (2 * (m.classSlotStart[c + 1] - m.classSlotStart[c]) > m.classes[c].entries.size()) return true;
    return false;
}

// Builds the model of the loaded puzzle.  Pre: every slot has at least one
// word of its length.  Throws std::bad_alloc when memory runs out.
void buildLetterModel(LetterModel& model);
