// Building the letter model: group each length's words into distinct texts,
// number the covered cells, tie every slot to its cells, code the letters,
// then index the texts by (feature, letter) as bitsets.  Everything is
// linear in the puzzle except the table of letters that occur together,
// which is kept only while it stays small.
#include "solver/letter_model.h"

#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "puzzle/puzzle_model.h"
#include "solver/length_order.h"

namespace {

// The largest table of letters occurring together kept for one class, in
// 64-bit words; past it, explanations do without the table.
const size_t MaxTogetherWords = size_t(1) << 21;

// Numbers the distinct texts by first appearance, then files each position under its text with a
// counting sort. For positions 10, 11, 12 holding cat, dog, cat, texts is {cat, dog}, entryStart
// is {0, 2, 3} and entries is {10, 12, 11}. The texts are pointers into Vocabulary, so its records
// must not move or change while the class is in use.
void groupTexts(LengthClass& c, size_t first, size_t last) {
    std::unordered_map<std::string_view, uint32_t> idOf;
    idOf.reserve(last - first);
    std::vector<uint32_t> textOfEntry(last - first);
    for (size_t p = first; p < last; ++p) {
        const std::string& text = Vocabulary[p].text;
        const auto found = idOf.emplace(std::string_view(text), uint32_t(c.texts.size()));
        if (found.second) c.texts.push_back(&text);
        textOfEntry[p - first] = found.first->second;
    }
    c.texts.shrink_to_fit();
    const size_t n = c.texts.size();
    c.entryStart.assign(n + 1, 0);
    // Counting text t at t + 1 lets the running sum turn counts into starts: counts 2 and 1 go in
    // as {0, 2, 1} and come out as {0, 2, 3}.
    for (uint32_t t : textOfEntry) ++c.entryStart[t + 1];
    for (size_t t = 0; t < n; ++t) c.entryStart[t + 1] += c.entryStart[t];
    c.entries.resize(last - first);
    // One write cursor per text, without the closing offset. Positions are dealt out in rising
    // order, which keeps each text's entries ascending.
    std::vector<uint32_t> fill(c.entryStart.begin(), c.entryStart.end() - 1);
    for (size_t p = first; p < last; ++p) c.entries[fill[textOfEntry[p - first]]++] = uint32_t(p);
    c.blocks = (n + 63) / 64;
}

// An empty text counts as constant, but a slot of length zero makes no ties, so its class has no
// features and byteOf is not asked about its text.
bool isConstant(const std::string& text) {
    for (char b : text)
        if (b != text[0]) return false;
    return true;
}

// The byte a text shows at a feature, or -1 when it has none there.
int byteOf(const std::string& text, int64_t feature) {
    // The cast keeps bytes from 128 up positive, so none can be taken for the -1 that means no
    // byte.
    if (feature == ConstantFeature) return isConstant(text) ? static_cast<uint8_t>(text[0]) : -1;
    return static_cast<uint8_t>(text[size_t(feature)]);
}

// Turns per-slot or per-cell lists into one array with start offsets.
void flatten(std::vector<std::vector<Tie>>& lists, std::vector<uint32_t>& start, std::vector<Tie>& flat) {
    // Sizes 2, 0 and 3 give starts 0, 2, 2, 5: an empty list still gets its start, and the last
    // offset closes the final list.
    start.assign(lists.size() + 1, 0);
    for (size_t i = 0; i < lists.size(); ++i) start[i + 1] = start[i] + uint32_t(lists[i].size());
    flat.clear();
    flat.reserve(start.back());
    for (auto& list : lists) {
        flat.insert(flat.end(), list.begin(), list.end());
        // Swapping with an empty temporary frees the list's memory at once, where clear would keep
        // its capacity until the end.
        std::vector<Tie>().swap(list);
    }
}

}  // namespace

// The steps depend on their order: ties need each slot's class, letter codes need the features
// that the ties brought into use, and the bitsets need the codes. Vocabulary must already be in
// length order, since lengthRange searches it by halving.
void buildLetterModel(LetterModel& model) {
    const size_t slotCount = Slots.size();
    model = LetterModel();

    // Classes, one per length in use.
    std::unordered_map<int64_t, uint32_t> classOfLength;
    model.classOf.resize(slotCount);
    for (size_t k = 0; k < slotCount; ++k) {
        const int64_t length = Slots[k].length;
        auto found = classOfLength.find(length);
        if (found == classOfLength.end()) {
            found = classOfLength.emplace(length, uint32_t(model.classes.size())).first;
            model.classes.emplace_back();
            LengthClass& c = model.classes.back();
            c.length = length;
            const auto range = lengthRange(length);
            groupTexts(c, range.first, range.second);
        }
        model.classOf[k] = found->second;
    }
    model.classSlotStart.assign(model.classes.size() + 1, 0);
    for (size_t k = 0; k < slotCount; ++k) ++model.classSlotStart[model.classOf[k] + 1];
    for (size_t c = 0; c < model.classes.size(); ++c) model.classSlotStart[c + 1] += model.classSlotStart[c];
    model.slotsOfClass.resize(slotCount);
    {
        std::vector<uint32_t> fill(model.classSlotStart.begin(), model.classSlotStart.end() - 1);
        for (size_t k = 0; k < slotCount; ++k) model.slotsOfClass[fill[model.classOf[k]]++] = uint32_t(k);
    }

    // Cells and ties, in file order, so a cell's first tie is its first slot.
    std::unordered_map<uint64_t, uint32_t> cellOf;
    std::vector<std::unordered_map<int64_t, uint32_t>> featureOf(model.classes.size());
    std::vector<std::vector<Tie>> slotTies(slotCount), cellTies;
    const auto cellId = [&](int64_t x, int64_t y) {
        // Going through uint32_t first stops a negative y from flooding the half that holds x with
        // sign bits: (1, -1) becomes 0x00000001ffffffff.
        const uint64_t key = (uint64_t(uint32_t(x)) << 32) | uint64_t(uint32_t(y));
        const auto found = cellOf.emplace(key, uint32_t(cellTies.size()));
        if (found.second) {
            cellTies.emplace_back();
            model.cellPlace.emplace_back(int32_t(x), int32_t(y));
        }
        return found.first->second;
    };
    // Records a tie from both sides and gives the feature an index when its class first uses it.
    // Slots of one class share these indices, so two slots of equal length read the same rows for
    // the same position.
    const auto tie = [&](size_t k, uint32_t cell, int64_t feature) {
        LengthClass& c = model.classes[model.classOf[k]];
        auto& features = featureOf[model.classOf[k]];
        const auto found = features.emplace(feature, uint32_t(c.features.size()));
        if (found.second) c.features.push_back(feature);
        slotTies[k].push_back({cell, found.first->second});
        cellTies[cell].push_back({uint32_t(k), found.first->second});
    };
    for (size_t k = 0; k < slotCount; ++k) {
        const Slot& s = Slots[k];
        // The slot keeps an empty tie list, so the offsets still line up with slot numbers.
        if (s.length == 0) continue;
        if (isHorizontal(s) || isVertical(s)) {
            for (int64_t i = 0; i < s.length; ++i)
                tie(k, cellId(s.x + (isHorizontal(s) ? i : 0), s.y + (isVertical(s) ? i : 0)), i);
        } else {
            const uint32_t cell = cellId(s.x, s.y);
            // Must be read before tie appends this slot to the cell's list.
            const bool first = cellTies[cell].empty();
            tie(k, cell, first ? s.length - 1 : ConstantFeature);
        }
    }
    flatten(slotTies, model.slotTieStart, model.slotTies);
    flatten(cellTies, model.cellTieStart, model.cellTies);

    // Letter codes: the bytes that occur at some feature in use.
    bool seen[256] = {};
    for (LengthClass& c : model.classes)
        for (const int64_t feature : c.features)
            for (const std::string* text : c.texts) {
                const int b = byteOf(*text, feature);
                if (b >= 0) seen[b] = true;
            }
    // Entries for unseen bytes stay unset; the loops below look up only bytes met through the same
    // features and texts that filled seen.
    LetterCode code[256];
    for (int b = 0; b < 256; ++b)
        if (seen[b]) {
            code[b] = LetterCode(model.letterByte.size());
            model.letterByte.push_back(uint8_t(b));
        }
    const size_t a = model.alphabet = model.letterByte.size();
    // White space never occurs in a word, so at most 250 bytes do.
    if (a >= NoLetter) throw std::logic_error("more letter codes than a byte holds");
    const size_t words = model.maskWords = a <= 64 ? 1 : 4;

    for (LengthClass& c : model.classes) {
        const size_t n = c.textCount(), features = c.featureCount();
        c.letterOf.resize(features * n);
        c.rowOf.assign(features * a, -1);
        c.anyLetter.assign(features * c.blocks, 0);
        c.lettersAt.assign(features * words, 0);
        for (size_t t = 0; t < n; ++t)
            for (size_t f = 0; f < features; ++f) {
                const int b = byteOf(*c.texts[t], c.features[f]);
                const LetterCode l = b < 0 ? NoLetter : code[b];
                c.letterOf[t * features + f] = l;
                if (l == NoLetter) continue;
                c.anyLetter[f * c.blocks + t / 64] |= uint64_t(1) << (t % 64);
                c.lettersAt[f * words + l / 64] |= uint64_t(1) << (l % 64);
            }
        // Rows go only to pairs of feature and letter that occur, so withLetter spends no blocks
        // on absent ones; rowOf keeps -1 for those.
        int32_t rows = 0;
        for (size_t f = 0; f < features; ++f)
            for (size_t l = 0; l < a; ++l)
                if ((c.lettersAt[f * words + l / 64] >> (l % 64)) & 1) c.rowOf[f * a + l] = rows++;
        c.withLetter.assign(size_t(rows) * c.blocks, 0);
        for (size_t t = 0; t < n; ++t)
            for (size_t f = 0; f < features; ++f) {
                const LetterCode l = c.letterOf[t * features + f];
                if (l == NoLetter) continue;
                c.withLetter[size_t(c.rowOf[f * a + l]) * c.blocks + t / 64] |= uint64_t(1) << (t % 64);
            }
        // A second level over the blocks: 100 blocks need 2 words, and one test can then skip up
        // to 64 zero blocks.
        c.occWords = (c.blocks + 63) / 64;
        c.rowOcc.assign(size_t(rows) * c.occWords, 0);
        for (size_t r = 0; r < size_t(rows); ++r)
            for (size_t b = 0; b < c.blocks; ++b)
                if (c.withLetter[r * c.blocks + b] != 0) c.rowOcc[r * c.occWords + b / 64] |= uint64_t(1) << (b % 64);
        // With 100 features, 26 codes and one word this is 260000 and the table is kept; with 70
        // codes and four words it is 2800000, over the limit of 2097152, and together stays empty.
        const size_t togetherWords = features * a * features * words;
        if (features > 1 && togetherWords <= MaxTogetherWords) {
            c.together.assign(togetherWords, 0);
            for (size_t t = 0; t < n; ++t)
                for (size_t fi = 0; fi < features; ++fi) {
                    const LetterCode li = c.letterOf[t * features + fi];
                    if (li == NoLetter) continue;
                    uint64_t* row = &c.together[(fi * a + li) * features * words];
                    for (size_t fj = 0; fj < features; ++fj) {
                        // When fj equals fi, the entry gathers just li itself.
                        const LetterCode lj = c.letterOf[t * features + fj];
                        if (lj != NoLetter) row[fj * words + lj / 64] |= uint64_t(1) << (lj % 64);
                    }
                }
        }
    }
}
