// Chronological backtracking without recursion.  The unused words of each
// length run form a circular doubly linked list in vocabulary order with
// its own header node.  Taking a word unlinks it; backtracking relinks it.
// Because relinks come in exact reverse order of unlinks, a relinked node's
// own links are still right, so the walk resumes at its successor.
#include "solver/chronological.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "puzzle/puzzle_model.h"
#include "solver/length_order.h"
#include "solver/search.h"

bool solveChronological(SearchStats& stats, std::vector<size_t>* filling,
                        const SearchLimits& limits) {
    const size_t slotCount = Slots.size();
    const uint32_t words = static_cast<uint32_t>(Vocabulary.size());

    // Nodes 0 .. words-1 are words; one header per distinct run follows.
    std::vector<uint32_t> next(words), prev(words);
    std::vector<uint32_t> header(slotCount);  // each slot's run header
    std::unordered_map<size_t, uint32_t> headerOfRun;
    for (size_t k = 0; k < slotCount; ++k) {
        const auto range = lengthRange(Slots[k].length);
        auto found = headerOfRun.find(range.first);
        if (found == headerOfRun.end()) {
            const uint32_t h = static_cast<uint32_t>(next.size());
            next.push_back(h);
            prev.push_back(h);
            for (size_t p = range.first; p < range.second; ++p) {  // append p before h
                const uint32_t q = static_cast<uint32_t>(p);
                prev[q] = prev[h];
                next[q] = h;
                next[prev[h]] = q;
                prev[h] = q;
            }
            found = headerOfRun.emplace(range.first, h).first;
        }
        header[k] = found->second;
    }

    // candidate[k]: for k below depth, the word slot k holds; at depth, the
    // next word to try there.
    std::vector<uint32_t> candidate(slotCount + 1);
    size_t depth = 0;
    if (slotCount > 0) candidate[0] = next[header[0]];
    while (depth < slotCount) {
        const Slot& slot = Slots[depth];
        uint32_t p = candidate[depth];
        while (p != header[depth] && !fits(slot, Vocabulary[p])) p = next[p];
        if (p == header[depth]) {
            ++stats.failures;
            if (depth == 0) return false;
            --depth;  // backtrack: undo the previous slot's word, resume after it
            const uint32_t q = candidate[depth];
            removeWord(Slots[depth], Vocabulary[q]);
            Vocabulary[q].used = false;
            next[prev[q]] = q;
            prev[next[q]] = q;
            candidate[depth] = next[q];
            continue;
        }
        if (limits.nodes != 0 && stats.nodes >= limits.nodes) {
            stats.limitReached = true;
            while (depth > 0) {  // take every word out again, newest first
                --depth;
                const uint32_t q = candidate[depth];
                removeWord(Slots[depth], Vocabulary[q]);
                Vocabulary[q].used = false;
            }
            return false;
        }
        ++stats.nodes;
        reportProgress(stats, limits);
        placeWord(slot, Vocabulary[p]);
        Vocabulary[p].used = true;
        next[prev[p]] = next[p];
        prev[next[p]] = prev[p];
        candidate[depth] = p;
        ++depth;
        if (depth < slotCount) candidate[depth] = next[header[depth]];
    }
    stats.slotsFixed = slotCount;
    if (filling != nullptr) filling->assign(candidate.begin(), candidate.begin() + slotCount);
    return true;
}
