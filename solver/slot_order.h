// The open slots of a question ordered by how constrained they are: fewest
// live texts per unit of weight first, the lower rank on a tie.  A binary
// heap with each slot's position, so that a slot whose count or weight
// changed moves in O(log n), and the search never scans all open slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SlotOrder {
public:
    void resize(size_t slots) {
        pos_.assign(slots, -1);
        key_.assign(slots, 0.0);
        rank_.resize(slots);
        for (size_t s = 0; s < slots; ++s) rank_[s] = uint32_t(s);
        heap_.clear();
    }
    // Of equal keys, the lower rank comes first; a slot's rank is its
    // number until set.
    void setRank(uint32_t s, uint32_t rank) { rank_[s] = rank; }
    void clear() {
        for (uint32_t s : heap_) pos_[s] = -1;
        heap_.clear();
    }
    bool empty() const { return heap_.empty(); }
    size_t size() const { return heap_.size(); }
    bool contains(uint32_t s) const { return pos_[s] >= 0; }
    uint32_t top() const { return heap_[0]; }

    // Puts the slot in with the key, or moves it to the key.
    void update(uint32_t s, double key) {
        if (pos_[s] < 0) {
            key_[s] = key;
            pos_[s] = int64_t(heap_.size());
            heap_.push_back(s);
            up(size_t(pos_[s]));
            return;
        }
        const double old = key_[s];
        key_[s] = key;
        if (key < old) up(size_t(pos_[s]));
        else if (key > old) down(size_t(pos_[s]));
    }
    void remove(uint32_t s) {
        if (pos_[s] < 0) return;
        const size_t i = size_t(pos_[s]);
        const uint32_t last = heap_.back();
        heap_.pop_back();
        pos_[s] = -1;
        if (last == s) return;
        heap_[i] = last;
        pos_[last] = int64_t(i);
        up(i);
        down(size_t(pos_[last]));
    }

    // Whether slot a comes before slot b.  Pre: both are in.
    bool before(uint32_t a, uint32_t b) const {
        return key_[a] < key_[b] || (key_[a] == key_[b] && rank_[a] < rank_[b]);
    }

private:
    void up(size_t i) {
        const uint32_t s = heap_[i];
        while (i > 0) {
            const size_t parent = (i - 1) / 2;
            if (!before(s, heap_[parent])) break;
            heap_[i] = heap_[parent];
            pos_[heap_[i]] = int64_t(i);
            i = parent;
        }
        heap_[i] = s;
        pos_[s] = int64_t(i);
    }
    void down(size_t i) {
        const uint32_t s = heap_[i];
        const size_t n = heap_.size();
        while (true) {
            size_t child = 2 * i + 1;
            if (child >= n) break;
            if (child + 1 < n && before(heap_[child + 1], heap_[child])) ++child;
            if (!before(heap_[child], s)) break;
            heap_[i] = heap_[child];
            pos_[heap_[i]] = int64_t(i);
            i = child;
        }
        heap_[i] = s;
        pos_[s] = int64_t(i);
    }

    std::vector<uint32_t> heap_;  // the slots, a binary heap on (key, slot)
    std::vector<int64_t> pos_;    // per slot: its place in heap_, or -1
    std::vector<double> key_;     // per slot in the heap: its key
    std::vector<uint32_t> rank_;  // per slot: what breaks a tie of keys
};
