// One question divided among the workers, so that each core searches a
// share of its proof instead of racing a copy of the whole.  A question is
// made of units in order (the driver's candidates for a slot, a few at a
// time; or one unit, the whole question): it is answered by the first unit
// that has a completion once every unit before it is refuted.  The units
// are handed out whole in their order, and a worker with nothing left to
// take asks for work: the next busy search to look gives away the untried
// branch of its shallowest decision as a part of its own (completion.h,
// offerPart), so that a unit's parts partition it and are cut near the top
// of its tree, where they are large.  A part is its unit's assumptions
// followed by the decisions that cut it out, taken as assumptions too; a
// nogood learned in it names them, so it holds for the rest of the run like
// every other.
//
// A unit has a completion when some part of it has one; it is refuted when
// every part of it is, or when a part shows that the unit's own assumptions
// fail.  Once a unit is settled, or a unit before it has a completion, its
// parts are moot and their searches stop.  Parts are handed out earliest
// unit first, under one lock; what busy searches read at every step (the
// count of parts wanted, whether their part is moot) are atomics read
// without it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "solver/completion.h"

// A part of a divided question, as it is handed out.
struct Part {
    std::vector<Assumption> assumptions;  // its unit's, then the decisions that cut the part out
    size_t unit = 0;                      // the unit it belongs to
};

// What a divided question cost, for a caller that studies its questions.
struct DivisionCounts {
    uint64_t parts = 0;         // parts searched, the units handed out whole among them
    uint64_t steals = 0;        // of those, the ones a busy search gave away
    std::vector<double> idle;   // per worker: seconds it waited for a part
};

// How a unit of a divided question came out.
enum class UnitAnswer : uint8_t {
    Open,     // not settled when the question was: moot, or never reached
    Refuted,  // no completion meets its assumptions
    Found,    // some completion does
};

class Division {
public:
    // Starts a question of units, own[u] the count of unit u's assumptions,
    // for `workers` workers, the lead holding unit 0; the other units wait
    // for queue().  stop is set once the question is settled.
    // Pre: no worker is in the previous question.
    void begin(const std::vector<size_t>& own, size_t workers, std::atomic<bool>* stop);
    // Hands out unit u whole, after the units queued before it.  Pre: after
    // begin, before any worker takes a part.
    void queue(size_t unit, const std::vector<Assumption>& assumptions);

    // Whether a worker waits for a part that no one has yet set about
    // cutting.  Read at every step of a busy search, without the lock.
    bool wantsPart() const { return wanted_.load(std::memory_order_relaxed) > 0; }
    // Takes on one such request for a worker whose part has depth
    // assumptions in the given unit, when no busy worker holds a part of an
    // earlier unit, or one of the same unit with fewer assumptions (the
    // larger part is the better one to cut); true when it must now give a
    // part.
    bool claim(size_t worker, size_t unit, size_t depth);
    // What claim compares: the unit and depth of the part a worker searches,
    // Idle while it has none, Uncuttable while its search cannot cut one.
    void setDepth(size_t worker, size_t unit, size_t depth) { depth_[worker].store(key(unit, depth), std::memory_order_relaxed); }
    void setUncuttable(size_t worker) { depth_[worker].store(Uncuttable, std::memory_order_relaxed); }
    // A part cut by a search that claimed a request.
    void give(Part part);
    // Waits for a part for the worker; false once the question is settled.
    bool take(size_t worker, Part& part);
    // Whether the unit no longer needs searching: settled, or after a unit
    // with a completion.  Read at every step of a busy search.
    bool moot(size_t unit) const {
        return unit > found_.load(std::memory_order_relaxed) || settled_[unit].load(std::memory_order_relaxed) != 0;
    }
    // The worker's answer to the part of the unit it searched (the lead's
    // first: all of unit 0).  refutedAt: after Refuted, the first assumption
    // of the part that could not hold.  completion: after Found, the texts
    // of the question's slots, kept when this is the earliest unit found.
    void settle(size_t worker, size_t unit, Completion r, size_t refutedAt, const std::vector<uint32_t>* completion);
    // The answer of a search that raced a unit whole beside its parts.
    void settleWhole(size_t worker, size_t unit, Completion r, size_t refutedAt,
                     const std::vector<uint32_t>* completion);
    // The earliest unit still to be settled that a completion found has
    // not made moot, or the count of units when there is none.
    size_t firstOpen();
    // Ends the question at once, as when a worker failed.
    void abort(size_t worker);

    // The question's answer, once settled: Found when a unit has a
    // completion and every unit before it is refuted, Refuted when every
    // unit is, or what ended it (None, GaveUp, Stopped).
    Completion answer() const { return result_; }
    // The worker whose answer settled it; after Found, the one that found.
    size_t winner() const { return size_t(winner_); }
    // After Refuted of a question of one unit: its first assumption that failed.
    size_t refutedAt() const { return refutedAt_; }
    // After Found: the completion, per slot of the question in its order.
    const std::vector<uint32_t>& completion() const { return completion_; }
    // How each unit came out.
    const std::vector<UnitAnswer>& units() const { return units_; }
    const DivisionCounts& counts() const { return counts_; }

    static constexpr uint64_t Idle = ~uint64_t(0);
    // The depth of a part whose search cannot cut it for now.
    static constexpr uint64_t Uncuttable = Idle - 1;

private:
    using Clock = std::chrono::steady_clock;
    static uint64_t key(size_t unit, size_t depth) { return uint64_t(unit) << 32 | uint64_t(depth); }
    // Unit u is settled as r.  Pre: the lock is held.
    void settleUnit(size_t u, UnitAnswer r);
    // Unit u has a completion, kept when it is the earliest unit's.  Pre:
    // the lock is held.
    void settleFound(size_t worker, size_t u, const std::vector<uint32_t>* completion);
    // Settles the question when its answer is known.  Pre: the lock is held.
    void conclude(size_t worker);
    // Settles the question.  Pre: the lock is held.
    void finish(size_t worker, Completion r, size_t refutedAt);
    // Drops the queued parts of moot units.  Pre: the lock is held.
    void dropMoot();

    std::mutex mutex_;                    // guards all that follows but the atomics
    std::condition_variable ready_;       // a part was given, or the question settled
    std::deque<Part> queue_;              // parts given, not yet taken, earliest unit first
    std::vector<size_t> own_;             // per unit: its own assumptions
    std::vector<size_t> open_;            // per unit: its parts not yet settled, the queued ones among them
    std::vector<UnitAnswer> units_;       // per unit: how it came out so far
    std::unique_ptr<std::atomic<char>[]> settled_;  // per unit: 1 once refuted or found
    std::atomic<size_t> found_{~size_t(0)};  // the earliest unit found, or all ones
    int64_t foundBy_ = -1;                // the worker that found it
    std::vector<uint32_t> completion_;    // its completion
    int64_t winner_ = -1;                 // the worker whose answer settled the question, or -1
    Completion result_ = Completion::Stopped;  // the question's answer, once settled
    size_t refutedAt_ = 0;                // after Refuted of a one-unit question: its first assumption that failed
    std::atomic<bool>* stop_ = nullptr;   // the searches' stop flag
    // Workers waiting, less the parts in queue_, less the parts claimed but
    // not yet given: above 0, some waiting worker has no part coming.
    std::atomic<int64_t> wanted_{0};
    std::vector<std::atomic<uint64_t>> depth_;  // per worker: key() of its part, Idle or Uncuttable
    DivisionCounts counts_;               // what the question cost
};
