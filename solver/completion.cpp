// A complete depth-first search with two-way branching: the chosen slot
// takes a text, or on backtracking loses it.  The decisions live on an
// explicit stack, never on the call stack.
//
// The slot chosen is the open one with the fewest live texts per unit of
// weight, a slot's weight being how often the cells it still shares with
// open slots have been where a dead end showed; so hard regions are met
// first and revisited after a failure.  The text tried is the one that
// leaves its crossing slots the most texts.
//
// Heavy tails are cut by restarts on a growing budget of dead ends.  What a
// branch refuted before a restart stays learned as a nogood: the decisions
// above the refutation, with it, cannot all hold.  Nogoods are valid only
// under the state the question started from, so they end with it.
#include "solver/completion.h"

#include <cstddef>

namespace {

// Dead ends before the first restart; each later run may take half as many
// more, so a long proof is never cut short for good.
const uint64_t FirstRestart = 100;

struct Decision {
    uint32_t slot;  // the slot decided
    uint32_t text;  // the text it took
    size_t mark;    // the trail before the decision
};

uint64_t weightOf(const LetterState& state, uint32_t slot) {
    uint64_t weight = 1;
    for (const Tie& tie : state.tiesOf(slot))
        if (__builtin_popcountll(state.letters(tie.other)) > 1) weight += state.cellWeight[tie.other];
    return weight;
}

// The open slot with the least live texts per weight; -1 when none is open.
int64_t chooseSlot(const LetterState& state, size_t slots) {
    int64_t best = -1;
    uint64_t bestSize = 0, bestWeight = 1;
    for (size_t k = 0; k < slots; ++k) {
        if (state.decided(uint32_t(k))) continue;
        const uint64_t size = state.liveCount(uint32_t(k));
        const uint64_t weight = weightOf(state, uint32_t(k));
        // size / weight < bestSize / bestWeight, without division
        if (best < 0 || (unsigned __int128)size * bestWeight < (unsigned __int128)bestSize * weight) {
            best = int64_t(k);
            bestSize = size;
            bestWeight = weight;
        }
    }
    return best;
}

}  // namespace

Completion findCompletion(LetterState& state, std::vector<uint32_t>& solution,
                          SearchStats& stats, const SearchLimits& limits) {
    const size_t entry = state.mark();
    const size_t slots = state.slotCount();
    std::vector<Decision> stack;
    // refuted[n]: decisions ruled out while n decisions stood on the stack.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> refuted(1);
    std::vector<std::pair<uint32_t, uint32_t>> units, nogood;
    uint64_t failuresLeft = FirstRestart, restartEvery = FirstRestart;
    const auto finish = [&](Completion answer) {
        state.backtrack(entry);
        state.clearNogoods();
        return answer;
    };
    bool ok = state.propagate();
    while (true) {
        while (!ok) {
            ++stats.failures;
            if (failuresLeft > 0) --failuresLeft;
            if (stack.empty()) return finish(Completion::None);
            const Decision d = stack.back();
            stack.pop_back();
            refuted.resize(stack.size() + 1);
            refuted[stack.size()].emplace_back(d.slot, d.text);
            state.backtrack(d.mark);
            ok = state.remove(d.slot, d.text) && state.propagate();
        }
        if (failuresLeft == 0 && !stack.empty()) {
            // Restart: what the branch refuted stays learned, as the
            // decisions above each refutation that made it fail.
            state.backtrack(entry);
            for (size_t n = 0; n < refuted.size(); ++n)
                for (const auto& r : refuted[n]) {
                    if (n == 0) {
                        units.push_back(r);
                        continue;
                    }
                    nogood.clear();
                    for (size_t i = 0; i < n; ++i) nogood.emplace_back(stack[i].slot, stack[i].text);
                    nogood.push_back(r);
                    state.addNogood(nogood);
                }
            stack.clear();
            refuted.assign(1, {});
            ok = true;
            for (const auto& u : units) ok = ok && state.remove(u.first, u.second);
            ok = ok && state.propagate();
            restartEvery += restartEvery / 2;
            failuresLeft = restartEvery;
            if (!ok) return finish(Completion::None);
            continue;
        }
        const int64_t k = state.openSlots() == 0 ? -1 : chooseSlot(state, slots);
        if (k < 0) {
            solution.resize(slots);
            for (size_t s = 0; s < slots; ++s) solution[s] = state.textOf(uint32_t(s));
            return finish(Completion::Found);
        }
        if (limits.nodes != 0 && stats.nodes >= limits.nodes) {
            stats.limitReached = true;
            return finish(Completion::GaveUp);
        }
        ++stats.nodes;
        reportProgress(stats, limits);
        const uint32_t slot = uint32_t(k);
        const uint32_t text = state.roomiestText(slot);
        stack.push_back({slot, text, state.mark()});
        refuted.resize(stack.size() + 1);
        refuted[stack.size()].clear();
        ok = state.assign(slot, text) && state.propagate();
    }
}
