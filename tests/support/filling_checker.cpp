// The check walks each slot's cells with its own stepping rule: 'h' moves
// right, 'v' moves down, any other letter stays on the start cell.  A cell
// shows the letter written by the first slot, in file order, that covers
// it; a slot that stays on its cell writes every byte there, so when it is
// that first slot the cell keeps its word's last byte, and otherwise its
// word must repeat the cell's letter.
#include "tests/support/filling_checker.h"

#include <cstdint>
#include <map>
#include <vector>

#include "puzzle/puzzle_model.h"

std::string checkFilling(const std::vector<size_t>& filling) {
    if (filling.size() != Slots.size()) return "filling has " + std::to_string(filling.size()) + " slots, puzzle " + std::to_string(Slots.size());
    std::vector<char> inUse(Vocabulary.size(), 0);
    std::map<std::pair<size_t, size_t>, int64_t> cover;      // (column, row) -> words covering
    std::map<std::pair<size_t, size_t>, size_t> firstSlot;   // (column, row) -> first covering slot
    for (size_t k = 0; k < Slots.size(); ++k) {
        const Slot& s = Slots[k];
        const size_t p = filling[k];
        const std::string where = "slot " + std::to_string(k);
        if (p >= Vocabulary.size()) return where + ": no such word";
        const std::string& w = Vocabulary[p].text;
        if (int64_t(w.size()) != s.length) return where + ": word " + w + " has the wrong length";
        if (inUse[p]) return where + ": entry " + std::to_string(p) + " already fills another slot";
        inUse[p] = 1;
        const bool across = s.direction == 'h', down = s.direction == 'v';
        if (!across && !down) {
            if (s.length == 0) continue;
            const std::pair<size_t, size_t> c(s.x, s.y);
            cover[c] += s.length;
            if (!firstSlot.count(c)) firstSlot[c] = k;
            continue;
        }
        for (int64_t i = 0; i < s.length; ++i) {
            const std::pair<size_t, size_t> c(s.x + (across ? i : 0), s.y + (down ? i : 0));
            cover[c] += 1;
            if (!firstSlot.count(c)) firstSlot[c] = k;
        }
    }
    for (size_t p = 0; p < Vocabulary.size(); ++p)
        if (Vocabulary[p].used != bool(inUse[p])) return "used flag of entry " + std::to_string(p) + " is wrong";

    // The letter each cell must show: set by its first slot.
    std::map<std::pair<size_t, size_t>, char> letter;
    for (const auto& [c, k] : firstSlot) {
        const Slot& s = Slots[k];
        const std::string& w = Vocabulary[filling[k]].text;
        const bool across = s.direction == 'h', down = s.direction == 'v';
        if (!across && !down) {
            letter[c] = w.back();
        } else {
            const size_t i = across ? c.first - s.x : c.second - s.y;
            letter[c] = w[i];
        }
    }
    for (size_t k = 0; k < Slots.size(); ++k) {
        const Slot& s = Slots[k];
        const std::string& w = Vocabulary[filling[k]].text;
        const bool across = s.direction == 'h', down = s.direction == 'v';
        for (int64_t i = 0; i < s.length; ++i) {
            const std::pair<size_t, size_t> c(s.x + (across ? i : 0), s.y + (down ? i : 0));
            if (!across && !down && firstSlot[c] == k) break;  // it set the letter itself
            if (w[i] != letter[c])
                return "slot " + std::to_string(k) + ": byte " + std::to_string(i) + " of " + w + " disagrees with its cell";
        }
    }
    for (size_t x = 0; x < Field.size(); ++x)
        for (size_t y = 0; y < Field[x].size(); ++y) {
            const Cell& cell = Field[x][y];
            const auto c = std::make_pair(x, y);
            const auto found = cover.find(c);
            const int64_t n = found == cover.end() ? 0 : found->second;
            if (cell.count != n) return "cell " + std::to_string(x) + "," + std::to_string(y) + " has the wrong count";
            const char expected = n == 0 ? ' ' : letter[c];
            if (cell.letter != expected) return "cell " + std::to_string(x) + "," + std::to_string(y) + " shows the wrong letter";
        }
    return "";
}
