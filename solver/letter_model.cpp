// Building the letter model: group each length's words into distinct texts,
// number the covered cells, tie every slot to its cells, then index the
// texts by (feature, letter) as bitsets.
#include "solver/letter_model.h"

#include <string_view>
#include <unordered_map>

#include "puzzle/puzzle_model.h"
#include "solver/length_order.h"

namespace {

// Slot choice scans every open slot at each decision, which stops paying
// long before this many slots; the plain walk handles such templates.
const size_t MaxModelSlots = 50000;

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
    for (uint32_t t : textOfEntry) ++c.entryStart[t + 1];
    for (size_t t = 0; t < n; ++t) c.entryStart[t + 1] += c.entryStart[t];
    c.entries.resize(last - first);
    std::vector<uint32_t> fill(c.entryStart.begin(), c.entryStart.end() - 1);
    for (size_t p = first; p < last; ++p) c.entries[fill[textOfEntry[p - first]]++] = uint32_t(p);
    c.blocks = (n + 63) / 64;
}

// The byte a text shows at a feature.  Pre: for the constant feature, the
// text is constant.
uint8_t byteOf(const std::string& text, int64_t feature) {
    return static_cast<uint8_t>(text[feature == ConstantFeature ? 0 : size_t(feature)]);
}

bool isConstant(const std::string& text) {
    for (char b : text)
        if (b != text[0]) return false;
    return true;
}

}  // namespace

bool buildLetterModel(LetterModel& model, size_t memoryLimit) {
    const size_t slotCount = Slots.size();
    if (slotCount > MaxModelSlots) return false;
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

    // Cells and ties, in file order, so a cell's first tie is its first slot.
    std::unordered_map<uint64_t, uint32_t> cellOf;
    std::vector<std::unordered_map<int64_t, uint32_t>> featureOf(model.classes.size());
    model.slotTies.resize(slotCount);
    size_t tieCount = 0;
    const auto cellId = [&](int64_t x, int64_t y) {
        const uint64_t key = (uint64_t(x) << 32) | uint64_t(y);
        const auto found = cellOf.emplace(key, uint32_t(model.cellTies.size()));
        if (found.second) model.cellTies.emplace_back();
        return found.first->second;
    };
    const auto tie = [&](size_t k, uint32_t cell, int64_t feature) {
        LengthClass& c = model.classes[model.classOf[k]];
        auto& features = featureOf[model.classOf[k]];
        const auto found = features.emplace(feature, uint32_t(c.features.size()));
        if (found.second) c.features.push_back(feature);
        model.slotTies[k].push_back({cell, found.first->second});
        model.cellTies[cell].push_back({uint32_t(k), found.first->second});
        ++tieCount;
    };
    for (size_t k = 0; k < slotCount; ++k) {
        const Slot& s = Slots[k];
        if (s.length == 0) continue;
        if (isHorizontal(s) || isVertical(s)) {
            for (int64_t i = 0; i < s.length; ++i)
                tie(k, cellId(s.x + (isHorizontal(s) ? i : 0), s.y + (isVertical(s) ? i : 0)), i);
        } else {
            const uint32_t cell = cellId(s.x, s.y);
            const bool first = model.cellTies[cell].empty();
            tie(k, cell, first ? s.length - 1 : ConstantFeature);
        }
    }

    // Letters of every text at every feature in use, and the alphabet.
    bool seen[256] = {};
    size_t bytes = 0;
    for (LengthClass& c : model.classes) {
        const size_t n = c.textCount();
        bytes += c.features.size() * n;
        if (bytes > memoryLimit) return false;
        c.letterOf.resize(c.features.size() * n);
        for (size_t f = 0; f < c.features.size(); ++f)
            for (size_t t = 0; t < n; ++t) {
                const int64_t feature = c.features[f];
                if (feature == ConstantFeature && !isConstant(*c.texts[t])) {
                    c.letterOf[t * c.features.size() + f] = NoLetter;
                    continue;
                }
                const uint8_t b = byteOf(*c.texts[t], feature);
                seen[b] = true;
                c.letterOf[t * c.features.size() + f] = b;  // a byte for now; coded below
            }
    }
    uint8_t code[256];
    for (int b = 0; b < 256; ++b)
        if (seen[b]) {
            code[b] = uint8_t(model.letterByte.size());
            model.letterByte.push_back(uint8_t(b));
        }
    model.alphabet = model.letterByte.size();
    if (model.alphabet > 64) return false;

    // What the bitsets and the search state will take, before taking it.
    const size_t a = model.alphabet;
    for (size_t k = 0; k < slotCount; ++k) bytes += model.classes[model.classOf[k]].blocks * 8 * 3;
    for (const LengthClass& c : model.classes) bytes += c.features.size() * (a + 1) * c.blocks * 8;
    bytes += tieCount * a * 4 * 2;
    if (bytes > memoryLimit) return false;

    for (LengthClass& c : model.classes) {
        const size_t n = c.textCount();
        c.withLetter.assign(c.features.size() * a * c.blocks, 0);
        c.anyLetter.assign(c.features.size() * c.blocks, 0);
        for (size_t f = 0; f < c.features.size(); ++f)
            for (size_t t = 0; t < n; ++t) {
                uint8_t& letter = c.letterOf[t * c.features.size() + f];
                // A stored byte 0xff is a real byte unless the text had no letter here.
                if (c.features[f] == ConstantFeature && !isConstant(*c.texts[t])) continue;
                letter = code[letter];
                c.withLetter[(f * a + letter) * c.blocks + t / 64] |= uint64_t(1) << (t % 64);
                c.anyLetter[f * c.blocks + t / 64] |= uint64_t(1) << (t % 64);
            }
    }
    return true;
}
