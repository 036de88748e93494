// Handing out the parts of a divided question and settling it from their
// answers.
#include "solver/division.h"

void Division::begin(size_t assumed, size_t workers, std::atomic<bool>* stop) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    assumed_ = assumed;
    open_ = 1;
    winner_ = -1;
    result_ = Completion::Stopped;
    refutedAt_ = 0;
    stop_ = stop;
    wanted_.store(0, std::memory_order_relaxed);
    start_ = Clock::now();
    counts_ = DivisionCounts();
    counts_.parts = 1;
    counts_.idle.assign(workers, 0.0);
    if (depth_.size() != workers) depth_ = std::vector<std::atomic<size_t>>(workers);
    for (auto& d : depth_) d.store(Idle, std::memory_order_relaxed);
    depth_[0].store(assumed, std::memory_order_relaxed);
}

bool Division::claim(size_t worker, size_t depth) {
    for (size_t i = 0; i < depth_.size(); ++i)
        if (i != worker && depth_[i].load(std::memory_order_relaxed) < depth) return false;
    int64_t w = wanted_.load(std::memory_order_relaxed);
    while (w > 0)
        if (wanted_.compare_exchange_weak(w, w - 1, std::memory_order_relaxed)) return true;
    return false;
}

void Division::give(Part part) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (winner_ >= 0) return;  // settled while the part was cut: nothing is waiting for it
        queue_.push_back(std::move(part));
        ++open_;
        ++counts_.steals;
        ++counts_.parts;
    }
    ready_.notify_one();
}

bool Division::take(size_t worker, Part& part) {
    std::unique_lock<std::mutex> lock(mutex_);
    const Clock::time_point since = Clock::now();
    bool waiting = false;
    while (winner_ < 0 && queue_.empty()) {
        if (!waiting) {
            waiting = true;
            wanted_.fetch_add(1, std::memory_order_relaxed);
        }
        ready_.wait(lock);
    }
    counts_.idle[worker] += std::chrono::duration<double>(Clock::now() - since).count();
    if (winner_ >= 0) return false;
    part = std::move(queue_.front());
    queue_.pop_front();
    depth_[worker].store(part.assumptions.size(), std::memory_order_relaxed);
    // A worker that waited took the part it asked for; one that did not
    // took a part that was meant for another's request, which stands again.
    if (!waiting) wanted_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void Division::settle(size_t worker, Completion r, size_t refutedAt) {
    std::lock_guard<std::mutex> lock(mutex_);
    depth_[worker].store(Idle, std::memory_order_relaxed);
    if (winner_ >= 0 || r == Completion::Stopped) return;
    --open_;
    if (r == Completion::Refuted && refutedAt >= assumed_) {
        // The part alone is refuted; when every part is, so is the question,
        // on all of its own assumptions.
        if (open_ == 0) {
            if (assumed_ == 0) finish(worker, Completion::None, 0);
            else finish(worker, Completion::Refuted, assumed_ - 1);
        }
        return;
    }
    finish(worker, r, refutedAt);
}

void Division::settleWhole(size_t worker, Completion r, size_t refutedAt) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (winner_ < 0 && r != Completion::Stopped) finish(worker, r, refutedAt);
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
    ready_.notify_all();
}
