// The set is shrunk by deletion with runs that grow and shrink (a
// progression and a binary search, as in QuickXplain's way of finding a
// preferred conflict): where the needed slots are few, long runs of
// unneeded ones go in one question each, and each question over fewer
// slots is cheaper.  A question that finds no filling costs a whole proof,
// one that finds a filling mostly far less, so the order is chosen to make
// the first kind few: the slots whose cells met the fewest dead ends in a
// short search of the whole set come first, in runs of a quarter of the
// set to begin with.  That search runs on one thread for a fixed number of
// nodes, so the order, and with it the set, is the same on every machine.
// A filling found for the set less a slot is also tried on the set less
// each other slot, the first slot taking a word that then fits (model
// rotation): a fit shows that other slot needed without a search.  The
// slots left at any moment have no filling, so an interrupted or timed-out
// run still reports a true, if larger, set.
#include "solver/unfillable_set.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "puzzle/puzzle_model.h"
#include "solver/first_filling.h"
#include "solver/length_order.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sets the stop flag at the deadline, from a thread of its own, so that a
// long question ends there too; gone with the call.  Without a thread to
// spare the deadline is only seen between questions.
class Deadline {
public:
    Deadline(Clock::time_point at, std::atomic<bool>& stop) : at_(at), stop_(stop) {
        try {
            thread_ = std::thread([this] { watch(); });
        } catch (const std::system_error&) {
        }
    }
    ~Deadline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    // Whether the work is to end: the deadline passed, or a stop from outside.
    bool passed() {
        if (Clock::now() >= at_) stop_.store(true);
        return stop_.load();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!wake_.wait_until(lock, at_, [this] { return done_; })) stop_.store(true);
    }

    const Clock::time_point at_;   // when the budget ends
    std::atomic<bool>& stop_;      // the flag every question reads
    std::mutex mutex_;             // guards done_
    std::condition_variable wake_;  // ends the wait early when the call is over
    bool done_ = false;            // the call is over
    std::thread thread_;           // waits for the deadline; not joinable when it could not start
};

// The parts of the grid: slots reachable from each other through shared
// cells, each in file order, ordered by their first slot.
std::vector<std::vector<size_t>> gridParts() {
    const size_t n = Slots.size();
    std::vector<size_t> root(n);
    std::iota(root.begin(), root.end(), size_t(0));
    auto find = [&](size_t s) {
        while (root[s] != s) s = root[s] = root[root[s]];
        return s;
    };
    std::unordered_map<uint64_t, size_t> coveredBy;  // per cell: a slot through it
    for (size_t k = 0; k < n; ++k) {
        const Slot& slot = Slots[k];
        const int32_t cells = isHorizontal(slot) || isVertical(slot) ? slot.length : std::min(slot.length, 1);
        for (int32_t i = 0; i < cells; ++i) {
            const uint64_t x = uint64_t(slot.x + (isHorizontal(slot) ? i : 0));
            const uint64_t y = uint64_t(slot.y + (isVertical(slot) ? i : 0));
            const auto found = coveredBy.emplace((x << 32) | y, k);
            if (!found.second) {
                const size_t a = find(k), b = find(found.first->second);
                if (a != b) root[std::max(a, b)] = std::min(a, b);
            }
        }
    }
    std::vector<std::vector<size_t>> parts;
    std::vector<size_t> partOf(n, n);
    for (size_t k = 0; k < n; ++k) {
        const size_t r = find(k);
        if (partOf[r] == n) {
            partOf[r] = parts.size();
            parts.emplace_back();
        }
        parts[partOf[r]].push_back(k);
    }
    return parts;
}

// The nodes of the short search that orders the slots: a few tenths of a
// second on the grids that take a second or more to prove unfillable.
constexpr uint64_t ProbeNodes = 10000;
// The first run dropped is this share of the set.
constexpr size_t FirstRunShare = 4;

// The cells of a slot along its run, or its start cell for any other
// direction; none for length 0.
int32_t cellCount(const Slot& slot) {
    return isHorizontal(slot) || isVertical(slot) ? slot.length : std::min(slot.length, 1);
}

uint64_t cellKey(const Slot& slot, int32_t i) {
    const uint64_t x = uint32_t(slot.x + (isHorizontal(slot) ? i : 0));
    const uint64_t y = uint32_t(slot.y + (isVertical(slot) ? i : 0));
    return x << 32 | y;
}

// The work of one call: the set so far and the questions about it.
class Narrowing {
public:
    Narrowing(const UnfillableLimits& limits, std::atomic<bool>& stop, Deadline& deadline)
        : limits_(limits), deadline_(deadline), search_(limits.search) {
        search_.stop = &stop;
    }

    // Pre: the slots have no filling, in file order.  Post: set_ the
    // smallest set found that has none.
    void narrow(std::vector<size_t> slots);
    // The first part that alone has no filling, or every slot.
    std::vector<size_t> start();

    UnfillableSet result() const {
        UnfillableSet r;
        r.slots = set_;
        std::sort(r.slots.begin(), r.slots.end());
        r.minimal = !set_.empty() && needed_.size() == set_.size();
        return r;
    }

private:
    // Whether the slots have a filling; Unknown once the work is to end.
    Existence ask(const std::vector<size_t>& slots) {
        if (deadline_.passed()) return Existence::Unknown;
        ++progress_.questions;
        const Existence e = anyFilling(slots, nullptr, search_, &hints_);
        if (e == Existence::Fillable) {
            witness_.clear();
            for (const size_t k : slots) witness_.emplace_back(k, hints_.texts[k]);
        }
        report();
        return e;
    }
    // set_ without the undecided slots from `from` on, `count` of them.
    std::vector<size_t> without(size_t from, size_t count) const;
    void report() {
        progress_.slots = set_.size();
        progress_.needed = needed_.size();
        if (limits_.onProgress != nullptr) limits_.onProgress(progress_);
    }

    // Orders the undecided slots: fewest dead ends a cell first.
    void orderByProbe();
    // Marks the undecided slots that rotation shows needed, and puts them
    // with the needed ones, the others keeping their order.
    // Pre: witness_ fills the set less needed_.back().
    void rotate();
    // The texts of that length, each with its number of entries.
    const std::unordered_map<std::string, int64_t>& entriesOf(int32_t length) {
        auto& texts = entries_[length];
        if (texts.empty()) {
            const auto range = lengthRange(length);
            for (size_t p = range.first; p < range.second; ++p) ++texts[Vocabulary[p].text];
        }
        return texts;
    }


    const UnfillableLimits& limits_;  // the caller's budget and hooks
    Deadline& deadline_;              // the end of the budget
    SearchLimits search_;             // each question's bounds, with the stop flag
    UnfillableProgress progress_;     // what the status line shows
    // The set known to have no filling: the needed slots, then the slots
    // still undecided, in the order they are taken.
    std::vector<size_t> set_;
    std::vector<size_t> needed_;      // the slots found needed, in the order found
    FillingHints hints_;              // what each question leaves the next
    // Per slot length: entriesOf's answers so far.
    std::unordered_map<int32_t, std::unordered_map<std::string, int64_t>> entries_;
    // The filling found by the last question that had one: each slot
    // asked about, with its text.
    std::vector<std::pair<size_t, const std::string*>> witness_;
};

std::vector<size_t> Narrowing::without(size_t from, size_t count) const {
    std::vector<size_t> kept(needed_);
    kept.insert(kept.end(), set_.begin() + long(needed_.size()), set_.begin() + long(from));
    kept.insert(kept.end(), set_.begin() + long(from + count), set_.end());
    std::sort(kept.begin(), kept.end());
    return kept;
}

std::vector<size_t> Narrowing::start() {
    std::vector<size_t> all(Slots.size());
    std::iota(all.begin(), all.end(), size_t(0));
    set_ = all;
    const std::vector<std::vector<size_t>> parts = gridParts();
    progress_.parts = parts.size();
    report();
    if (parts.size() == 1) return all;
    for (const std::vector<size_t>& part : parts) {
        const Existence e = ask(part);
        ++progress_.partsAsked;
        if (e == Existence::Unfillable) {
            set_ = part;
            report();
            return part;
        }
        if (e == Existence::Unknown) break;
    }
    return all;
}

// set_ is kept as [needed slots][undecided slots]: the next undecided slot
// is set_[needed_.size()].  While holdsNeeded is not 0, witness_ fills the
// set without the holdsNeeded undecided slots from the next one on: the
// question that set holdsNeeded found it, and dropping the first part of
// those slots leaves that same set.  A run that can be dropped goes, and the next
// one is twice as long; a run that cannot holds a needed slot, and its
// first half is asked about next, knowing that the set without the whole
// run has a filling: when that half goes, the rest of the run still holds
// a needed slot, which is the slot itself once one is left.
void Narrowing::narrow(std::vector<size_t> slots) {
    set_ = std::move(slots);
    needed_.clear();
    orderByProbe();
    progress_.narrowing = true;
    report();
    size_t run = std::max<size_t>(1, set_.size() / FirstRunShare);
    // The undecided slots from the next one on, this many, are known to
    // hold a needed slot (the set without them has a filling); 0: none known.
    size_t holdsNeeded = 0;
    while (needed_.size() < set_.size()) {
        const size_t from = needed_.size();
        const size_t undecided = set_.size() - from;
        if (holdsNeeded == 1) {
            // witness_ fills the set less this slot: see below.
            needed_.push_back(set_[from]);
            holdsNeeded = 0;
            run = 1;
            rotate();
            report();
            continue;
        }
        const size_t count = holdsNeeded != 0 ? holdsNeeded / 2 : std::min(run, undecided);
        const Existence e = ask(without(from, count));
        if (e == Existence::Unknown) break;
        if (e == Existence::Unfillable) {
            set_.erase(set_.begin() + long(from), set_.begin() + long(from + count));
            if (holdsNeeded != 0) holdsNeeded -= count;
            else run *= 2;
            report();
        } else {
            holdsNeeded = count;
        }
    }
}

void Narrowing::orderByProbe() {
    FillingHints probe;
    SearchLimits one = search_;
    one.threads = 1;
    one.nodes = ProbeNodes;
    one.onProgress = nullptr;
    if (deadline_.passed()) return;
    anyFilling(set_, nullptr, one, &probe);
    std::unordered_map<size_t, double> weight;
    for (const size_t k : set_) {
        const Slot& slot = Slots[k];
        const int32_t cells = cellCount(slot);
        double sum = 0;
        for (int32_t i = 0; i < cells; ++i) {
            const auto w = probe.weights.find(cellKey(slot, i));
            if (w != probe.weights.end()) sum += w->second;
        }
        weight[k] = sum / std::max(1, cells);
    }
    std::stable_sort(set_.begin(), set_.end(), [&](size_t a, size_t b) { return weight[a] < weight[b]; });
}

// A slot t is needed when the set less t has a filling.  witness_ fills
// the set less the hole h; take it, leave t out, and give h a word that
// fits the letters the other slots leave at its cells and still has an
// entry free: that is a filling of the set less t, and t becomes the hole
// of the next round.  Leaving t out frees only the cells it shares with h
// and the entry it holds, so only slots that cross h or take words of its
// length can make a word fit.  Staying slots, which put every byte on one
// cell, are left to the questions.
void Narrowing::rotate() {
    for (const size_t k : set_)
        if (!isHorizontal(Slots[k]) && !isVertical(Slots[k])) return;
    std::unordered_map<size_t, const std::string*> texts;  // the witness: per slot, its text
    for (const auto& held : witness_)
        if (held.second != nullptr) texts.insert(held);
    size_t hole = needed_.back();
    // Each round looks at the whole witness: on a huge grid the budget
    // must end the chain too.
    while (!deadline_.passed()) {
        const Slot& h = Slots[hole];
        // Per cell: the letter the witness puts there and the slots that
        // cover it, the hole aside.
        std::unordered_map<uint64_t, std::pair<char, int>> cells;
        for (const auto& held : texts)
            for (int32_t i = 0; i < Slots[held.first].length; ++i) {
                auto& c = cells[cellKey(Slots[held.first], i)];
                c.first = (*held.second)[size_t(i)];
                ++c.second;
            }
        std::unordered_map<std::string, int64_t> uses;  // the entries the witness takes, per text of h's length
        for (const auto& held : texts)
            if (Slots[held.first].length == h.length) ++uses[*held.second];
        bool moved = false;
        for (size_t at = needed_.size(); at < set_.size() && !moved; ++at) {
            const size_t t = set_[at];
            const Slot& other = Slots[t];
            std::unordered_map<uint64_t, int> freed;  // h's cells that only t covers besides h
            for (int32_t i = 0; i < other.length; ++i) {
                const uint64_t key = cellKey(other, i);
                const auto c = cells.find(key);
                if (c != cells.end() && c->second.second == 1) freed[key] = 1;
            }
            bool crosses = false;
            for (int32_t i = 0; i < h.length && !crosses; ++i) crosses = freed.count(cellKey(h, i)) != 0;
            if (!crosses && other.length != h.length) continue;
            const auto held = texts.find(t);
            if (held == texts.end()) continue;  // not in the witness: nothing to go by
            const std::string* given = held->second;
            if (other.length == h.length) --uses[*given];
            for (const auto& entry : entriesOf(h.length)) {
                const std::string& word = entry.first;
                bool fits = uses[word] < entry.second;
                for (int32_t i = 0; i < h.length && fits; ++i) {
                    const uint64_t key = cellKey(h, i);
                    const auto c = cells.find(key);
                    if (c != cells.end() && freed.count(key) == 0 && c->second.first != word[size_t(i)]) fits = false;
                }
                if (!fits) continue;
                texts.erase(t);
                texts[hole] = &word;
                // The undecided slots keep their order, on which the set depends.
                std::rotate(set_.begin() + long(needed_.size()), set_.begin() + long(at), set_.begin() + long(at) + 1);
                needed_.push_back(t);
                hole = t;
                moved = true;
                break;
            }
            if (!moved && other.length == h.length) ++uses[*given];
        }
        if (!moved) return;
    }
}

}  // namespace

UnfillableSet findUnfillableSet(const UnfillableLimits& limits) {
    std::atomic<bool> own{false};
    std::atomic<bool>& stop = limits.stop != nullptr ? *limits.stop : own;
    const auto budget = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.seconds));
    Deadline deadline(Clock::now() + budget, stop);
    Narrowing work(limits, stop, deadline);
    work.narrow(work.start());
    return work.result();
}
