// Handing out the parts of a divided question and settling it from their
// answers.
#include "solver/division.h"

#include <algorithm>

// Keeps the queued parts and each unit's tally under one mutex, while a busy search polls only
// atomics. begin resets the state and counts unit 0 as already handed out; it reads own[0] and
// writes depth_[0], so it needs at least one unit and one worker. queue then adds the other units,
// and take and settle carry each part out and its answer back. A claim that returns true owes one
// give. Answers pass through conclude to finish, which sets winner_; from then on later answers
// are dropped.
void Division::begin(const std::vector<size_t>& own, size_t workers, std::atomic<bool>* stop) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t n = own.size();
    queue_.clear();
    own_ = own;
    open_.assign(n, 1);
    units_.assign(n, UnitAnswer::Open);
    settled_.reset(new std::atomic<char>[n]);
    for (size_t u = 0; u < n; ++u) settled_[u].store(0, std::memory_order_relaxed);
    found_.store(~size_t(0), std::memory_order_relaxed);
    foundBy_ = -1;
    completion_.clear();
    winner_ = -1;
    result_ = Completion::Stopped;
    refutedAt_ = 0;
    stop_ = stop;
    wanted_.store(0, std::memory_order_relaxed);
    counts_ = DivisionCounts();
    counts_.parts = 1;
    counts_.idle.assign(workers, 0.0);
    if (depth_.size() != workers) depth_ = std::vector<std::atomic<uint64_t>>(workers);
    for (auto& d : depth_) d.store(Idle, std::memory_order_relaxed);
    depth_[0].store(key(0, own[0]), std::memory_order_relaxed);
}

// open_ already counts this unit as one part since begin, so only the total of parts grows here.
void Division::queue(size_t unit, const std::vector<Assumption>& assumptions) {
    std::lock_guard<std::mutex> lock(mutex_);
    Part part;
    part.assumptions = assumptions;
    part.unit = unit;
    queue_.push_back(std::move(part));
    ++counts_.parts;
    // A part queued meets a request before it is made.
    wanted_.fetch_sub(1, std::memory_order_relaxed);
}

bool Division::claim(size_t worker, size_t unit, size_t depth) {
    // The unit fills the high 32 bits, so one comparison orders by unit and then by depth: unit 1
    // at depth 9 comes before unit 2 at depth 3. Idle and Uncuttable are the two largest values
    // and hold no claim back.
    const uint64_t mine = key(unit, depth);
    for (size_t i = 0; i < depth_.size(); ++i)
        if (i != worker && depth_[i].load(std::memory_order_relaxed) < mine) return false;
    int64_t w = wanted_.load(std::memory_order_relaxed);
    // A failed exchange reloads w, so when two searches go for a single request, the loser sees 0
    // and leaves.
    while (w > 0)
        if (wanted_.compare_exchange_weak(w, w - 1, std::memory_order_relaxed)) return true;
    return false;
}

void Division::give(Part part) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (winner_ >= 0) return;  // settled while the part was cut: nothing waits for it
        if (moot(part.unit)) {
            // The request it was cut for stands again.
            wanted_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        const size_t u = part.unit;
        // The part goes behind those of its own unit: with units 1, 2, 2, 3 queued, another of
        // unit 2 lands just before 3.
        auto at = std::find_if(queue_.begin(), queue_.end(), [u](const Part& p) { return p.unit > u; });
        queue_.insert(at, std::move(part));
        // The giver's remaining part is still counted, so a unit at 1 goes to 2 and cannot be
        // refuted by count until both are answered.
        ++open_[u];
        ++counts_.steals;
        ++counts_.parts;
    }
    ready_.notify_one();
}

void Division::dropMoot() {
    for (auto p = queue_.begin(); p != queue_.end();) {
        if (!moot(p->unit)) {
            ++p;
            continue;
        }
        p = queue_.erase(p);
        wanted_.fetch_add(1, std::memory_order_relaxed);
    }
}

bool Division::take(size_t worker, Part& part) {
    std::unique_lock<std::mutex> lock(mutex_);
    const Clock::time_point since = Clock::now();
    bool waiting = false;
    for (;;) {
        // Repeated after each wake, since units may have been settled while wait had released the
        // lock.
        dropMoot();
        if (winner_ >= 0 || !queue_.empty()) break;
        if (!waiting) {
            waiting = true;
            // Counted once per call, however often the wait ends without a part.
            wanted_.fetch_add(1, std::memory_order_relaxed);
        }
        ready_.wait(lock);
    }
    counts_.idle[worker] += std::chrono::duration<double>(Clock::now() - since).count();
    if (winner_ >= 0) return false;
    part = std::move(queue_.front());
    queue_.pop_front();
    depth_[worker].store(key(part.unit, part.assumptions.size()), std::memory_order_relaxed);
    // A worker that waited took the part it asked for; one that did not
    // took a part that was meant for another's request, which stands again.
    if (!waiting) wanted_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void Division::settleUnit(size_t u, UnitAnswer r) {
    units_[u] = r;
    settled_[u].store(1, std::memory_order_relaxed);
}

void Division::settleFound(size_t worker, size_t u, const std::vector<uint32_t>* completion) {
    if (u < found_.load(std::memory_order_relaxed)) {
        found_.store(u, std::memory_order_relaxed);
        foundBy_ = int64_t(worker);
        if (completion != nullptr) completion_ = *completion;
    }
    // A completion for a later unit than the one held is not kept, but its unit is still marked.
    if (units_[u] == UnitAnswer::Open) settleUnit(u, UnitAnswer::Found);
}

void Division::settle(size_t worker, size_t unit, Completion r, size_t refutedAt,
                      const std::vector<uint32_t>* completion) {
    std::lock_guard<std::mutex> lock(mutex_);
    depth_[worker].store(Idle, std::memory_order_relaxed);
    // A stopped search proves nothing, so open_ keeps its count.
    if (winner_ >= 0 || r == Completion::Stopped) return;
    if (r == Completion::Found) {
        settleFound(worker, unit, completion);
        conclude(worker);
        return;
    }
    if (r != Completion::Refuted) {
        finish(worker, r, refutedAt);
        return;
    }
    if (units_[unit] != UnitAnswer::Open) return;  // a part of a unit settled meanwhile
    // The unit's own assumptions come first in a part. With three of them, refutedAt 1 settles the
    // whole unit at once, while 3 or more blames a cutting decision and refutes this part alone.
    if (refutedAt < own_[unit]) {
        // The unit's own assumptions fail, whatever the part's.
        refutedAt_ = refutedAt;
        settleUnit(unit, UnitAnswer::Refuted);
    } else if (--open_[unit] == 0) {
        // Every part is refuted, so the unit is, on all of its assumptions.
        refutedAt_ = own_[unit] == 0 ? 0 : own_[unit] - 1;
        settleUnit(unit, UnitAnswer::Refuted);
    }
    conclude(worker);
}

void Division::settleWhole(size_t worker, size_t unit, Completion r, size_t refutedAt,
                           const std::vector<uint32_t>* completion) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (winner_ >= 0 || r == Completion::Stopped) return;
    if (r == Completion::Found) {
        settleFound(worker, unit, completion);
    } else if (r == Completion::Refuted) {
        // This search covered the whole unit, so its refutation stands without counting parts in
        // open_.
        if (units_[unit] != UnitAnswer::Open) return;
        refutedAt_ = refutedAt;
        settleUnit(unit, UnitAnswer::Refuted);
    } else {
        finish(worker, r, refutedAt);
        return;
    }
    conclude(worker);
}

size_t Division::firstOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (winner_ >= 0) return units_.size();
    for (size_t u = 0; u < units_.size(); ++u)
        if (!moot(u)) return u;
    return units_.size();
}

void Division::conclude(size_t worker) {
    const size_t found = found_.load(std::memory_order_relaxed);
    // With found at 2, units 0 and 1 must both be refuted first; a later refutation of unit 1
    // brings control back here. With nothing found, the minimum takes in every unit.
    const size_t before = std::min(found, units_.size());
    for (size_t u = 0; u < before; ++u)
        if (units_[u] != UnitAnswer::Refuted) return;
    if (found < units_.size()) {
        // The credit goes to the worker that found the completion, though another's refutation may
        // have triggered this call.
        finish(size_t(foundBy_), Completion::Found, 0);
        return;
    }
    // Every unit is refuted.
    const bool nothing = units_.size() == 1 && own_[0] == 0;
    finish(worker, nothing ? Completion::None : Completion::Refuted, refutedAt_);
}

void Division::abort(size_t worker) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (winner_ < 0) finish(worker, Completion::Stopped, 0);
}

void Division::finish(size_t worker, Completion r, size_t refutedAt) {
    winner_ = int64_t(worker);
    result_ = r;
    refutedAt_ = refutedAt;
    queue_.clear();
    stop_->store(true, std::memory_order_relaxed);
    // All waiters must wake: the queue is now empty, and only winner_ lets take return.
    ready_.notify_all();
}
