// One question divided among the workers, so that each core searches a
// share of its proof instead of racing a copy of the whole.  The lead starts
// with all of the question; a worker with nothing to do asks for work, and
// the next busy search to look gives away the untried branch of its
// shallowest decision as a part of its own (completion.h, offerPart), so
// that the parts partition the question's search space and are cut near the
// top of the tree, where they are large.  A part is the question's
// assumptions followed by the decisions that cut it out, taken as
// assumptions too; a nogood learned in it names them, so it holds for the
// rest of the run like every other.
//
// The question has a completion when some part has one; it is refuted when
// every part is, or when a part shows that the question's own assumptions
// fail.  Parts are handed out in the order they were cut, under one lock;
// the count of parts wanted is an atomic that busy searches read at every
// step without taking it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "solver/completion.h"

// A part of a divided question, as a search gave it away.
struct Part {
    std::vector<Assumption> assumptions;  // the question's, then the decisions that cut the part out
};

// What a divided question cost, for a caller that studies its questions.
struct DivisionCounts {
    uint64_t parts = 0;         // parts searched, the lead's whole question among them
    uint64_t steals = 0;        // parts a busy search gave away
    std::vector<double> idle;   // per worker: seconds it waited for a part
};

class Division {
public:
    // Starts a question of `assumed` assumptions for `workers` workers, the
    // lead searching all of it.  stop is set once the question is settled.
    // Pre: no worker is in the previous question.
    void begin(size_t assumed, size_t workers, std::atomic<bool>* stop);

    // Whether a worker waits for a part that no one has yet set about
    // cutting.  Read at every step of a busy search, without the lock.
    bool wantsPart() const { return wanted_.load(std::memory_order_relaxed) > 0; }
    // Takes on one such request for a worker whose part has depth
    // assumptions, when no busy worker holds a part with fewer (the larger
    // part is the better one to cut); true when it must now give a part.
    bool claim(size_t worker, size_t depth);
    // The depth of the part a worker searches, or none (idle).
    void setDepth(size_t worker, size_t depth) { depth_[worker].store(depth, std::memory_order_relaxed); }
    static constexpr size_t Idle = ~size_t(0);
    // The depth of a part whose search cannot cut it for now.
    static constexpr size_t Uncuttable = Idle - 1;
    // A part cut by a search that claimed a request.
    void give(Part part);
    // Waits for a part for the worker; false once the question is settled.
    bool take(size_t worker, Part& part);
    // The worker's answer to the part it searched (the lead's: the whole
    // question).  refutedAt: after Refuted, the first assumption of the part
    // that could not hold.
    void settle(size_t worker, Completion r, size_t refutedAt);
    // The answer of a search that raced the whole question beside the parts.
    void settleWhole(size_t worker, Completion r, size_t refutedAt);
    // Ends the question at once, as when a worker failed.
    void abort(size_t worker);

    // The question's answer, once settled: which worker holds it (its state
    // holds the completion on Found), and after Refuted the first of the
    // question's assumptions that could not hold.
    Completion answer() const { return result_; }
    size_t winner() const { return size_t(winner_); }
    size_t refutedAt() const { return refutedAt_; }
    const DivisionCounts& counts() const { return counts_; }

private:
    using Clock = std::chrono::steady_clock;
    // Settles the question.  Pre: the lock is held.
    void finish(size_t worker, Completion r, size_t refutedAt);

    std::mutex mutex_;                    // guards all that follows but wanted_
    std::condition_variable ready_;       // a part was given, or the question settled
    std::deque<Part> queue_;             // parts given, not yet taken
    size_t assumed_ = 0;                  // the question's own assumptions
    size_t open_ = 0;                     // parts not yet settled, the ones in queue_ among them
    int64_t winner_ = -1;                 // the worker whose answer settled the question, or -1
    Completion result_ = Completion::Stopped;  // the question's answer, once settled
    size_t refutedAt_ = 0;                // after Refuted: the question's first assumption that failed
    std::atomic<bool>* stop_ = nullptr;   // the searches' stop flag
    // Workers waiting, less the parts in queue_, less the parts claimed but
    // not yet given: above 0, some waiting worker has no part coming.
    std::atomic<int64_t> wanted_{0};
    std::vector<std::atomic<size_t>> depth_;  // per worker: its part's assumptions, or Idle
    Clock::time_point start_;             // when the question was divided
    std::vector<char> waited_;            // per worker: whether it has come for a part yet
    DivisionCounts counts_;               // what the question cost
};
