// The nogoods that racing searches hand each other.  Every nogood a search
// learns holds for the rest of the run (it names the assumed facts it rests
// on), so any of them may go to the others; only short ones are worth it.
// A search publishes as it learns and collects at its restarts, under one
// lock held for a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "solver/nogood_store.h"

template <class Mask>
class NogoodExchange {
public:
    // Nogoods with at most this many facts are shared.
    static constexpr size_t MaxFacts = 8;
    // Facts kept for collection, an eighth of the stores' budget; past
    // this, publishing stops.
    static constexpr size_t MaxKept = NogoodStore<Mask>::BudgetLiterals / 8;

    void publish(uint32_t from, const std::vector<Literal<Mask>>& facts) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (kept_ + facts.size() > MaxKept) return;
        kept_ += facts.size();
        pool_.push_back({from, facts});
    }
    // Appends what others published since cursor, and moves cursor on.
    void collect(uint32_t self, size_t& cursor, std::vector<std::vector<Literal<Mask>>>& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (; cursor < pool_.size(); ++cursor)
            if (pool_[cursor].from != self) out.push_back(pool_[cursor].facts);
    }

private:
    struct Entry {
        uint32_t from;                     // the search that learned it
        std::vector<Literal<Mask>> facts;  // the nogood
    };
    std::mutex mutex_;          // guards pool_
    std::vector<Entry> pool_;   // every nogood published, oldest first
    size_t kept_ = 0;           // their facts
};
