// The enumeration is the plain search that, instead of stopping at its
// first complete filling, reports it and backtracks for the next.  Equal
// texts are told apart by position alone: the entries of a text that are in
// use are always its earliest ones, since only the earliest unused entry
// is ever taken and words come off in reverse order, so an entry is skipped
// exactly when the entry of the same text just before it is unused.
#include "tests/support/filling_enumerator.h"

#include <map>
#include <string>

#include "puzzle/puzzle_model.h"
#include "solver/length_order.h"
#include "solver/search.h"

namespace {

class Enumerator {
public:
    Enumerator(uint64_t maxFillings, uint64_t maxSteps,
               const std::function<void(const std::vector<size_t>&)>& visit)
        : maxFillings_(maxFillings), maxSteps_(maxSteps), visit_(visit), filling_(Slots.size()),
          previous_(Vocabulary.size(), NoEntry) {
        std::map<std::string, size_t> last;
        for (size_t p = 0; p < Vocabulary.size(); ++p) {
            const auto found = last.find(Vocabulary[p].text);
            if (found != last.end()) previous_[p] = found->second;
            last[Vocabulary[p].text] = p;
        }
    }

    Enumeration run() {
        stopped_ = false;
        walk(0);
        return {listed_, !stopped_};
    }

private:
    static constexpr size_t NoEntry = ~size_t(0);

    void walk(size_t index) {
        if (stopped_) return;
        if (index == Slots.size()) {
            if (listed_ == maxFillings_) {
                stopped_ = true;
                return;
            }
            ++listed_;
            visit_(filling_);
            return;
        }
        const auto range = lengthRange(Slots[index].length);
        for (size_t p = range.first; p < range.second && !stopped_; ++p) {
            Word& word = Vocabulary[p];
            if (word.used) continue;
            if (previous_[p] != NoEntry && !Vocabulary[previous_[p]].used) continue;
            if (++steps_ > maxSteps_) {
                stopped_ = true;
                return;
            }
            if (!fits(Slots[index], word)) continue;
            placeWord(Slots[index], word);
            word.used = true;
            filling_[index] = p;
            walk(index + 1);
            removeWord(Slots[index], word);
            word.used = false;
        }
    }

    const uint64_t maxFillings_;  // fillings to list before stopping
    const uint64_t maxSteps_;     // candidates tried before stopping
    const std::function<void(const std::vector<size_t>&)>& visit_;  // called with each filling
    std::vector<size_t> filling_;   // per slot: the entry it holds, for the slots placed
    std::vector<size_t> previous_;  // per entry: the entry of the same text before it, or NoEntry
    uint64_t listed_ = 0;           // fillings listed
    uint64_t steps_ = 0;            // candidates tried
    bool stopped_ = false;          // a bound was reached
};

}  // namespace

Enumeration enumerateFillings(uint64_t maxFillings, uint64_t maxSteps,
                              const std::function<void(const std::vector<size_t>&)>& visit) {
    return Enumerator(maxFillings, maxSteps, visit).run();
}
