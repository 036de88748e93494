// The parts of the grid: the open slots that reach each other through
// cells with more than one live letter.  A question searches only the part
// of the slot it asks about; the other parts keep their texts of S, and
// the entries they hold are reserved for them, or, where the question's
// completion clashes with them, they join the question.
#include <algorithm>
#include <vector>

#include "solver/driver.h"

template <class Mask>
void Driver<Mask>::partOf(uint32_t slot, std::vector<uint32_t>& part) {
    if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        stamp_ = 1;
    }
    const size_t first = part.size();
    part.push_back(slot);
    seen_[slot] = stamp_;
    for (size_t i = first; i < part.size(); ++i)
        for (const Tie* tie = m_.tiesBegin(part[i]); tie != m_.tiesEnd(part[i]); ++tie) {
            if (state().rootLetters(tie->other).isSingle()) continue;
            for (const Tie* back = m_.cellBegin(tie->other); back != m_.cellEnd(tie->other); ++back)
                if (seen_[back->other] != stamp_ && !heldAtRoot(back->other)) {
                    seen_[back->other] = stamp_;
                    part.push_back(back->other);
                }
        }
}

template <class Mask>
void Driver<Mask>::clashes(const std::vector<uint32_t>& question, std::vector<uint32_t>& outside) {
    outside.clear();
    // Per text: the question's slots that take it now, and those that
    // had it in S.
    counts_.clear();
    for (uint32_t s : question) {
        ++counts_[at(s, portfolio_.answer().textOf(s))].first;
        ++counts_[at(s, known_[s])].second;
    }
    std::vector<size_t> short_;
    for (const auto& c : counts_) {
        const size_t key = c.first;
        const uint64_t uses = taken_[key] + c.second.first + users_[key].size() - c.second.second;
        if (uses > multiplicity(key)) short_.push_back(key);
    }
    if (short_.empty()) return;
    for (const size_t key : short_)
        for (const uint32_t s : users_[key])
            if (!portfolio_.active(s) && !heldAtRoot(s)) outside.push_back(s);
}

template <class Mask>
bool Driver<Mask>::reserveFor(const std::vector<uint32_t>& question) {
    reserved_.clear();
    if (++reserveStamp_ == 0) {
        std::fill(reserveSeen_.begin(), reserveSeen_.end(), 0);
        std::fill(asked_.begin(), asked_.end(), 0);
        reserveStamp_ = 1;
    }
    for (const uint32_t s : question) asked_[s] = reserveStamp_;
    for (uint32_t s = fixed_; s < m_.slotCount(); ++s) {
        // A slot that holds its text at the root has its entry already.
        if (asked_[s] == reserveStamp_ || state().decided(s)) continue;
        const size_t key = at(s, known_[s]);
        if (reserveSeen_[key] != reserveStamp_) {
            reserveSeen_[key] = reserveStamp_;
            reserveAt_[key] = uint32_t(reserved_.size());
            reserved_.push_back({m_.classOf[s], known_[s], 0});
        }
        ++reserved_[reserveAt_[key]].count;
    }
    return !reserved_.empty();
}

template <class Mask>
Completion Driver<Mask>::askOverParts(std::vector<uint32_t>& question, std::vector<Assumption>& assumptions) {
    const size_t own = assumptions.size();
    for (;;) {
        assumptions.resize(own);
        if (reserveFor(question)) assumptions.push_back({Assumption::Reserve, 0, 0, nullptr, &reserved_});
        Completion r = portfolio_.ask(question, assumptions, &known_);
        if (r == Completion::Refuted && assumptions.size() > own && portfolio_.refutedAt() >= own) {
            assumptions.resize(own);
            portfolio_.endQuestion();
            r = portfolio_.ask(question, assumptions, &known_);
        }
        if (r != Completion::Found) return r;
        clashes(question, outside_);
        if (outside_.empty()) return r;
        // A part reached from one of its slots is not walked again from another.
        const size_t before = question.size();
        for (const uint32_t s : outside_)
            if (std::find(question.begin() + long(before), question.end(), s) == question.end()) partOf(s, question);
        portfolio_.endQuestion();
    }
}

template void Driver<Mask64>::partOf(uint32_t, std::vector<uint32_t>&);
template void Driver<Mask64>::clashes(const std::vector<uint32_t>&, std::vector<uint32_t>&);
template bool Driver<Mask64>::reserveFor(const std::vector<uint32_t>&);
template Completion Driver<Mask64>::askOverParts(std::vector<uint32_t>&, std::vector<Assumption>&);
template void Driver<Mask256>::partOf(uint32_t, std::vector<uint32_t>&);
template void Driver<Mask256>::clashes(const std::vector<uint32_t>&, std::vector<uint32_t>&);
template bool Driver<Mask256>::reserveFor(const std::vector<uint32_t>&);
template Completion Driver<Mask256>::askOverParts(std::vector<uint32_t>&, std::vector<Assumption>&);
