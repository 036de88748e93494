// Propagation over the letter model.  Support of a letter at a slot's cell
// is found by AND-ing the slot's bitset with the texts that show the letter
// there, starting at the block where it was found last time; a slot with
// few live texts instead reads its texts' letters directly.
#include "solver/letter_state.h"

namespace {

// Below this many live texts a slot's supports are read text by text.
const uint64_t FewTexts = 24;

int popcount(uint64_t x) { return __builtin_popcountll(x); }
int lowestBit(uint64_t x) { return __builtin_ctzll(x); }

}  // namespace

LetterState::LetterState(const LetterModel& model) : m_(model) {
    const size_t slots = m_.classOf.size();
    const size_t a = m_.alphabet;
    domStart_.resize(slots + 1);
    tieStart_.resize(slots + 1);
    classSlots_.resize(m_.classes.size());
    for (size_t k = 0; k < slots; ++k) {
        domStart_[k + 1] = domStart_[k] + m_.classes[m_.classOf[k]].blocks;
        tieStart_[k + 1] = tieStart_[k] + m_.slotTies[k].size();
        classSlots_[m_.classOf[k]].push_back(uint32_t(k));
    }
    remStart_.resize(m_.classes.size() + 1);
    for (size_t c = 0; c < m_.classes.size(); ++c)
        remStart_[c + 1] = remStart_[c] + m_.classes[c].textCount();

    dom_.assign(domStart_[slots], 0);
    size_.assign(slots, 0);
    lo_.assign(slots, 0);
    hi_.assign(slots, 0);
    value_.assign(slots, 0);
    mask_.assign(m_.cellTies.size(), a == 64 ? ~uint64_t(0) : (uint64_t(1) << a) - 1);
    remaining_.resize(remStart_.back());
    for (size_t c = 0; c < m_.classes.size(); ++c)
        for (size_t t = 0; t < m_.classes[c].textCount(); ++t)
            remaining_[remStart_[c] + t] = m_.classes[c].multiplicity(t);
    residue_.assign(tieStart_[slots] * a, 0);
    queued_.assign(slots, 0);
    weight.assign(slots, 1);
    open_ = slots;

    // Every text of the right length, less those without a letter at some
    // feature (a staying slot's word that must repeat one byte).
    for (size_t k = 0; k < slots; ++k) {
        const LengthClass& c = m_.classes[m_.classOf[k]];
        uint64_t* d = &dom_[domStart_[k]];
        for (size_t t = 0; t < c.textCount(); ++t) d[t / 64] |= uint64_t(1) << (t % 64);
        for (const Tie& tie : m_.slotTies[k])
            for (size_t b = 0; b < c.blocks; ++b) d[b] &= c.anyLetter[tie.feature * c.blocks + b];
        uint64_t n = 0;
        for (size_t b = 0; b < c.blocks; ++b) n += popcount(d[b]);
        size_[k] = n;
        hi_[k] = c.blocks;
        queue_.push_back(uint32_t(k));
        queued_[k] = 1;
        if (n == 1) singles_.push_back(uint32_t(k));
    }
}

void LetterState::backtrack(size_t mark) {
    while (trail_.size() > mark) {
        *trail_.back().first = trail_.back().second;
        trail_.pop_back();
    }
    for (uint32_t k : queue_) queued_[k] = 0;
    queue_.clear();
    singles_.clear();
}

void LetterState::enqueue(uint32_t slot) {
    if (!queued_[slot]) {
        queued_[slot] = 1;
        queue_.push_back(slot);
    }
}

bool LetterState::fail(uint32_t slot) {
    ++weight[slot];
    ++wipeouts;
    return false;
}

uint32_t LetterState::nextLive(uint32_t slot, uint32_t t) const {
    const LengthClass& c = m_.classes[m_.classOf[slot]];
    const uint64_t* d = &dom_[domStart_[slot]];
    size_t b = t / 64;
    if (b >= hi_[slot]) return uint32_t(c.textCount());
    uint64_t word = d[b] & (~uint64_t(0) << (t % 64));
    while (word == 0) {
        if (++b >= hi_[slot]) return uint32_t(c.textCount());
        word = d[b];
    }
    return uint32_t(b * 64 + lowestBit(word));
}

bool LetterState::shrunk(uint32_t slot, uint64_t lost) {
    if (lost == 0) return true;
    set(size_[slot], size_[slot] - lost);
    if (size_[slot] == 0) return fail(slot);
    const uint64_t* d = &dom_[domStart_[slot]];
    uint64_t lo = lo_[slot], hi = hi_[slot];
    while (d[lo] == 0) ++lo;
    while (d[hi - 1] == 0) --hi;
    if (lo != lo_[slot]) set(lo_[slot], lo);
    if (hi != hi_[slot]) set(hi_[slot], hi);
    enqueue(slot);
    if (size_[slot] == 1 && value_[slot] == 0) singles_.push_back(slot);
    return true;
}

bool LetterState::remove(uint32_t slot, uint32_t t) {
    uint64_t& block = dom_[domStart_[slot] + t / 64];
    const uint64_t bit = uint64_t(1) << (t % 64);
    if (!(block & bit)) return true;
    set(block, block & ~bit);
    return shrunk(slot, 1);
}

bool LetterState::restrict(uint32_t slot, const std::vector<uint64_t>& keep) {
    uint64_t* d = &dom_[domStart_[slot]];
    uint64_t lost = 0;
    for (uint64_t b = lo_[slot]; b < hi_[slot]; ++b) {
        const uint64_t kept = d[b] & keep[b];
        if (kept != d[b]) {
            lost += popcount(d[b] ^ kept);
            set(d[b], kept);
        }
    }
    return shrunk(slot, lost);
}

bool LetterState::assign(uint32_t slot, uint32_t t) {
    uint64_t* d = &dom_[domStart_[slot]];
    const uint64_t b = t / 64, bit = uint64_t(1) << (t % 64);
    if (!(d[b] & bit)) return fail(slot);
    for (uint64_t i = lo_[slot]; i < hi_[slot]; ++i) {
        const uint64_t kept = i == b ? bit : 0;
        if (d[i] != kept) set(d[i], kept);
    }
    if (size_[slot] != 1) set(size_[slot], 1);
    if (lo_[slot] != b) set(lo_[slot], b);
    if (hi_[slot] != b + 1) set(hi_[slot], b + 1);
    enqueue(slot);
    return commit(slot, t);
}

bool LetterState::commit(uint32_t slot, uint32_t t) {
    set(value_[slot], uint64_t(t) + 1);
    set(open_, open_ - 1);
    const uint32_t cls = m_.classOf[slot];
    uint64_t& left = remaining_[remStart_[cls] + t];
    if (left == 0) return fail(slot);
    set(left, left - 1);
    if (left > 0) return true;
    // The last entry of this text is taken: no other open slot may have it.
    for (uint32_t other : classSlots_[cls])
        if (other != slot && value_[other] == 0 && !remove(other, t)) return false;
    return true;
}

bool LetterState::dropLetters(uint32_t slot, uint32_t feature, uint64_t letters) {
    const LengthClass& c = m_.classes[m_.classOf[slot]];
    const size_t a = m_.alphabet;
    uint64_t* d = &dom_[domStart_[slot]];
    uint64_t lost = 0;
    for (uint64_t b = lo_[slot]; b < hi_[slot]; ++b) {
        if (d[b] == 0) continue;
        uint64_t drop = 0;
        for (uint64_t l = letters; l != 0; l &= l - 1)
            drop |= c.withLetter[(feature * a + lowestBit(l)) * c.blocks + b];
        const uint64_t kept = d[b] & ~drop;
        if (kept != d[b]) {
            lost += popcount(d[b] ^ kept);
            set(d[b], kept);
        }
    }
    return shrunk(slot, lost);
}

bool LetterState::revise(uint32_t slot) {
    const LengthClass& c = m_.classes[m_.classOf[slot]];
    const std::vector<Tie>& ties = m_.slotTies[slot];
    const size_t a = m_.alphabet;
    const uint64_t* d = &dom_[domStart_[slot]];
    const bool few = size_[slot] <= FewTexts;
    if (few) {
        scratch_.assign(ties.size(), 0);
        const size_t n = c.textCount();
        for (uint64_t b = lo_[slot]; b < hi_[slot]; ++b)
            for (uint64_t w = d[b]; w != 0; w &= w - 1) {
                const size_t t = b * 64 + lowestBit(w);
                for (size_t i = 0; i < ties.size(); ++i)
                    scratch_[i] |= uint64_t(1) << c.letterOf[ties[i].feature * n + t];
            }
    }
    for (size_t i = 0; i < ties.size(); ++i) {
        const Tie& tie = ties[i];
        const uint64_t before = mask_[tie.other];
        uint64_t supported = 0;
        if (few) {
            supported = scratch_[i] & before;
        } else {
            uint32_t* hint = &residue_[(tieStart_[slot] + i) * a];
            for (uint64_t l = before; l != 0; l &= l - 1) {
                const int letter = lowestBit(l);
                const uint64_t* rows = &c.withLetter[(tie.feature * a + letter) * c.blocks];
                const uint32_t h = hint[letter];
                if (d[h] & rows[h]) {
                    supported |= uint64_t(1) << letter;
                    continue;
                }
                for (uint64_t b = lo_[slot]; b < hi_[slot]; ++b)
                    if (d[b] & rows[b]) {
                        hint[letter] = uint32_t(b);
                        supported |= uint64_t(1) << letter;
                        break;
                    }
            }
        }
        if (supported == before) continue;
        if (supported == 0) return fail(slot);
        set(mask_[tie.other], supported);
        const uint64_t gone = before & ~supported;
        for (const Tie& back : m_.cellTies[tie.other])
            if (back.other != slot && !dropLetters(back.other, back.feature, gone)) return false;
    }
    return true;
}

bool LetterState::propagate() {
    size_t head = 0;
    bool ok = true;
    while (ok) {
        while (ok && !singles_.empty()) {
            const uint32_t k = singles_.back();
            singles_.pop_back();
            if (value_[k] == 0 && size_[k] == 1) ok = commit(k, nextLive(k, 0));
        }
        if (!ok || head == queue_.size()) break;
        const uint32_t k = queue_[head++];
        queued_[k] = 0;
        ok = revise(k);
    }
    for (size_t i = head; i < queue_.size(); ++i) queued_[queue_[i]] = 0;
    queue_.clear();
    singles_.clear();
    return ok;
}
