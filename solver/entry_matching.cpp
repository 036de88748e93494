// The matching's repair: a breadth-first search for an alternating path
// from an unmatched slot to a text with an entry to spare.
#include "solver/entry_matching.h"

#include <algorithm>

#include "solver/explanation.h"

namespace {

// Slots an alternating path may reach before the search gives up on it.
// A slot left unmatched that way costs only pruning: the check is a
// relaxation, and a shortage among more slots than this is rare.
const size_t ReachLimit = 256;

}  // namespace

template <class Mask>
EntryMatching<Mask>::EntryMatching(const LetterState<Mask>& state) : s_(state), m_(state.model()) {
    const size_t slots = m_.slotCount();
    keyStart_.assign(m_.classes.size() + 1, 0);
    for (size_t c = 0; c < m_.classes.size(); ++c) keyStart_[c + 1] = keyStart_[c] + m_.classes[c].textCount();
    match_.assign(slots, -1);
    on_.resize(keyStart_.back());
    onPos_.assign(slots, 0);
    isDirty_.assign(slots, 0);
    listed_.assign(slots, 0);
    slotStamp_.assign(slots, 0);
    textStamp_.assign(keyStart_.back(), 0);
    parentSlot_.assign(slots, -1);
    parentText_.assign(slots, 0);
}

template <class Mask>
void EntryMatching<Mask>::take(uint32_t slot, uint32_t t) {
    std::vector<uint32_t>& list = on_[keyOf(slot, t)];
    match_[slot] = int64_t(t);
    onPos_[slot] = uint32_t(list.size());
    list.push_back(slot);
    if (!listed_[slot]) {
        listed_[slot] = 1;
        matched_.push_back(slot);
    }
}

template <class Mask>
void EntryMatching<Mask>::release(uint32_t slot) {
    if (match_[slot] < 0) return;
    std::vector<uint32_t>& list = on_[keyOf(slot, uint32_t(match_[slot]))];
    const uint32_t last = list.back();
    list[onPos_[slot]] = last;
    onPos_[last] = onPos_[slot];
    list.pop_back();
    match_[slot] = -1;
}

template <class Mask>
void EntryMatching<Mask>::clear() {
    for (uint32_t s : matched_) {
        release(s);
        listed_[s] = 0;
    }
    matched_.clear();
    for (uint32_t s : dirty_) isDirty_[s] = 0;
    dirty_.clear();
}

template <class Mask>
void EntryMatching<Mask>::markDirty(uint32_t slot) {
    if (!isDirty_[slot]) {
        isDirty_[slot] = 1;
        dirty_.push_back(slot);
    }
}

template <class Mask>
void EntryMatching<Mask>::changed(uint32_t slot) {
    markDirty(slot);
}

template <class Mask>
int EntryMatching<Mask>::augment(uint32_t start) {
    if (++stamp_ == 0) {
        std::fill(slotStamp_.begin(), slotStamp_.end(), 0);
        std::fill(textStamp_.begin(), textStamp_.end(), 0);
        stamp_ = 1;
    }
    const size_t n = m_.classes[m_.classOf[start]].textCount();
    queue_.clear();
    queue_.push_back(start);
    slotStamp_[start] = stamp_;
    parentSlot_[start] = -1;
    for (size_t head = 0; head < queue_.size(); ++head) {
        const uint32_t u = queue_[head];
        for (uint32_t t = s_.nextLive(u, 0); t < n; t = s_.nextLive(u, t + 1)) {
            if (!s_.isLive(u, t)) continue;
            const size_t key = keyOf(u, t);
            if (textStamp_[key] == stamp_) continue;
            textStamp_[key] = stamp_;
            if (free(u, t)) {
                // Along the path back: each slot takes the text it was reached through.
                uint32_t slot = u, text = t;
                for (;;) {
                    const int64_t from = parentSlot_[slot];
                    const uint32_t next = parentText_[slot];
                    release(slot);
                    take(slot, text);
                    if (from < 0) return Matched;
                    slot = uint32_t(from);
                    text = next;
                }
            }
            for (const uint32_t v : on_[key])
                if (slotStamp_[v] != stamp_) {
                    if (queue_.size() >= ReachLimit) return GaveUp;
                    slotStamp_[v] = stamp_;
                    parentSlot_[v] = int64_t(u);
                    parentText_[v] = t;
                    queue_.push_back(v);
                }
        }
    }
    return Short;
}

template <class Mask>
bool EntryMatching<Mask>::check(const std::vector<char>& active, std::vector<Literal<Mask>>* facts) {
    // First the slots that hold a text or left the question, so that no
    // stale match counts against a text's entries below.
    for (size_t i = 0; i < dirty_.size(); ++i) {
        const uint32_t s = dirty_[i];
        if (!s_.decided(s) && active[s]) continue;
        release(s);
        if (s_.decided(s)) {
            // Its hold takes an entry: a text matched past its entries left sheds slots.
            const uint32_t t = s_.textOf(s);
            std::vector<uint32_t>& list = on_[keyOf(s, t)];
            while (list.size() > s_.entriesLeft(m_.classOf[s], t)) {
                const uint32_t v = list.back();
                release(v);
                markDirty(v);
            }
        }
    }
    for (size_t i = 0; i < dirty_.size(); ++i) {
        const uint32_t s = dirty_[i];
        isDirty_[s] = 0;
        if (s_.decided(s) || !active[s]) continue;
        if (match_[s] >= 0) {
            const uint32_t t = uint32_t(match_[s]);
            if (s_.isLive(s, t) && on_[keyOf(s, t)].size() <= s_.entriesLeft(m_.classOf[s], t)) continue;
            release(s);
        }
        const int found = augment(s);
        if (found != Short) continue;

        // A Hall set: the slots reached, all left with the texts reached.
        for (size_t j = i + 1; j < dirty_.size(); ++j) isDirty_[dirty_[j]] = 0;
        dirty_.clear();
        markDirty(s);
        if (facts == nullptr) return false;
        const uint32_t cls = m_.classOf[s];
        const LengthClass& c = m_.classes[cls];
        inside_.assign(c.blocks, 0);
        for (size_t t = 0; t < c.textCount(); ++t)
            if (textStamp_[keyStart_[cls] + t] == stamp_) inside_[t / 64] |= uint64_t(1) << (t % 64);
        Explainer<Mask> explainer(s_);
        for (const uint32_t u : queue_) explainer.explainInside(u, inside_.data(), *facts);
        for (size_t t = 0; t < c.textCount(); ++t)
            if (textStamp_[keyStart_[cls] + t] == stamp_)
                explainer.holders(cls, uint32_t(t), s_.events().size(), *facts);
        return false;
    }
    dirty_.clear();
    return true;
}

template class EntryMatching<Mask64>;
template class EntryMatching<Mask256>;
