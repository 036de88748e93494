// Propagation over the letter model.  Support of a letter at a slot's cell
// is found by AND-ing the slot's bitset with the texts that show the letter
// there, starting at the block where it was found last time; a slot with
// few live texts instead reads its texts' letters directly.
#include "solver/letter_state.h"

#include <cmath>

namespace {

// A slot with at most this many live texts per nonzero block of its bitset
// has its supports read text by text.
const uint64_t FewTexts = 8;

int popcount(uint64_t x) { return __builtin_popcountll(x); }
int lowestBit(uint64_t x) { return __builtin_ctzll(x); }

}  // namespace

inline uint64_t LetterState::narrow(uint32_t slot, size_t b, uint64_t value) {
    const size_t i = domStart_[slot] + b;
    uint64_t& block = dom_[i];
    if (block == value) return 0;
    const uint64_t lost = popcount(block ^ value);
    if (stamp_[i] != epoch_) {
        trail_.emplace_back(&block, block);
        stamp_[i] = epoch_;
    }
    block = value;
    if (value == 0) {
        uint64_t& o = occ_[occStart_[slot] + b / 64];
        set(o, o & ~(uint64_t(1) << (b % 64)));
        set(blocksLive_[slot], blocksLive_[slot] - 1);
    }
    return lost;
}

LetterState::LetterState(const LetterModel& model) : m_(model) {
    const size_t slots = m_.classOf.size();
    const size_t a = m_.alphabet;
    domStart_.resize(slots + 1);
    occStart_.resize(slots + 1);
    tieStart_.resize(slots + 1);
    classSlots_.resize(m_.classes.size());
    for (size_t k = 0; k < slots; ++k) {
        domStart_[k + 1] = domStart_[k] + m_.classes[m_.classOf[k]].blocks;
        occStart_[k + 1] = occStart_[k] + (m_.classes[m_.classOf[k]].blocks + 63) / 64;
        tieStart_[k + 1] = tieStart_[k] + m_.slotTies[k].size();
        classSlots_[m_.classOf[k]].push_back(uint32_t(k));
    }
    remStart_.resize(m_.classes.size() + 1);
    for (size_t c = 0; c < m_.classes.size(); ++c)
        remStart_[c + 1] = remStart_[c] + m_.classes[c].textCount();

    dom_.assign(domStart_[slots], 0);
    stamp_.assign(domStart_[slots], 0);
    size_.assign(slots, 0);
    occ_.assign(occStart_[slots], 0);
    blocksLive_.assign(slots, 0);
    value_.assign(slots, 0);
    mask_.assign(m_.cellTies.size(), a == 64 ? ~uint64_t(0) : (uint64_t(1) << a) - 1);
    remaining_.resize(remStart_.back());
    for (size_t c = 0; c < m_.classes.size(); ++c)
        for (size_t t = 0; t < m_.classes[c].textCount(); ++t)
            remaining_[remStart_[c] + t] = m_.classes[c].multiplicity(t);
    residue_.assign(tieStart_[slots] * a, 0);
    queued_.assign(slots, 0);
    cellWeight.assign(m_.cellTies.size(), 1);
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
        for (size_t b = 0; b < c.blocks; ++b)
            if (d[b] != 0) {
                n += popcount(d[b]);
                occ_[occStart_[k] + b / 64] |= uint64_t(1) << (b % 64);
                ++blocksLive_[k];
            }
        size_[k] = n;
        if (n == 0) emptyAtStart_ = true;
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
    newEpoch();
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

uint32_t LetterState::nextLive(uint32_t slot, uint32_t t) const {
    const LengthClass& c = m_.classes[m_.classOf[slot]];
    if (t >= c.textCount()) return uint32_t(c.textCount());
    const uint64_t* d = &dom_[domStart_[slot]];
    const size_t b = t / 64;
    const uint64_t here = d[b] & (~uint64_t(0) << (t % 64));
    if (here != 0) return uint32_t(b * 64 + lowestBit(here));
    // The next nonzero block after b, through the occupancy bits.
    const size_t start = occStart_[slot], end = occStart_[slot + 1];
    size_t i = start + (b + 1) / 64;
    if (i >= end) return uint32_t(c.textCount());
    uint64_t w = (b + 1) % 64 == 0 ? occ_[i] : occ_[i] & (~uint64_t(0) << ((b + 1) % 64));
    while (w == 0) {
        if (++i >= end) return uint32_t(c.textCount());
        w = occ_[i];
    }
    const size_t nb = (i - start) * 64 + lowestBit(w);
    return uint32_t(nb * 64 + lowestBit(d[nb]));
}

bool LetterState::shrunk(uint32_t slot, uint64_t lost) {
    if (lost == 0) return true;
    set(size_[slot], size_[slot] - lost);
    if (size_[slot] == 0) return false;
    enqueue(slot);
    if (size_[slot] == 1 && value_[slot] == 0) singles_.push_back(slot);
    return true;
}

bool LetterState::remove(uint32_t slot, uint32_t t) {
    const uint64_t block = dom_[domStart_[slot] + t / 64];
    const uint64_t bit = uint64_t(1) << (t % 64);
    if (!(block & bit)) return true;
    return shrunk(slot, narrow(slot, t / 64, block & ~bit));
}

bool LetterState::restrict(uint32_t slot, const std::vector<uint64_t>& keep) {
    const uint64_t* d = &dom_[domStart_[slot]];
    uint64_t lost = 0;
    forEachBlock(slot, [&](size_t b) { lost += narrow(slot, b, d[b] & keep[b]); });
    return shrunk(slot, lost);
}

bool LetterState::assign(uint32_t slot, uint32_t t) {
    const uint64_t* d = &dom_[domStart_[slot]];
    const size_t b = t / 64;
    const uint64_t bit = uint64_t(1) << (t % 64);
    if (!(d[b] & bit)) return false;
    forEachBlock(slot, [&](size_t i) { narrow(slot, i, i == b ? bit : 0); });
    if (size_[slot] != 1) set(size_[slot], 1);
    enqueue(slot);
    return commit(slot, t);
}

bool LetterState::commit(uint32_t slot, uint32_t t) {
    set(value_[slot], uint64_t(t) + 1);
    set(open_, open_ - 1);
    if (!watches_.empty() && !watches_[slot].empty() && !wake(slot, t)) return false;
    const uint32_t cls = m_.classOf[slot];
    uint64_t& left = remaining_[remStart_[cls] + t];
    if (left == 0) return false;
    set(left, left - 1);
    if (left > 0) return true;
    // The last entry of this text is taken: no other open slot may have it.
    for (uint32_t other : classSlots_[cls])
        if (other != slot && value_[other] == 0 && !remove(other, t)) return false;
    return true;
}

bool LetterState::dropLetters(uint32_t slot, uint32_t feature, uint64_t gone, uint64_t stay) {
    const LengthClass& c = m_.classes[m_.classOf[slot]];
    const size_t a = m_.alphabet;
    const uint64_t* d = &dom_[domStart_[slot]];
    uint64_t lost = 0;
    // Texts with a gone letter are those without a staying one: OR whichever
    // set of rows is shorter.
    const bool byStay = popcount(stay) < popcount(gone);
    const uint64_t rows = byStay ? stay : gone;
    const uint64_t* base = &c.withLetter[feature * a * c.blocks];
    forEachBlock(slot, [&](size_t b) {
        uint64_t hit = 0;
        for (uint64_t l = rows; l != 0; l &= l - 1) hit |= base[lowestBit(l) * c.blocks + b];
        lost += narrow(slot, b, byStay ? d[b] & hit : d[b] & ~hit);
    });
    return shrunk(slot, lost);
}

bool LetterState::revise(uint32_t slot) {
    const LengthClass& c = m_.classes[m_.classOf[slot]];
    const std::vector<Tie>& ties = m_.slotTies[slot];
    const size_t a = m_.alphabet;
    const uint64_t* d = &dom_[domStart_[slot]];
    // Reading every live text costs its letters; scanning bitsets costs a
    // pass over the blocks for each letter that has lost its support.
    const bool few = size_[slot] <= FewTexts * blocksLive_[slot];
    if (few) {
        scratch_.assign(ties.size(), 0);
        const size_t features = c.features.size();
        forEachBlock(slot, [&](size_t b) {
            for (uint64_t w = d[b]; w != 0; w &= w - 1) {
                const uint8_t* letters = &c.letterOf[(b * 64 + lowestBit(w)) * features];
                for (size_t i = 0; i < ties.size(); ++i)
                    scratch_[i] |= uint64_t(1) << letters[ties[i].feature];
            }
        });
    }
    for (size_t i = 0; i < ties.size(); ++i) {
        const Tie& tie = ties[i];
        const uint64_t before = mask_[tie.other];
        // A cell down to one letter keeps it: every live text shows it there.
        if ((before & (before - 1)) == 0) continue;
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
                const size_t start = occStart_[slot], end = occStart_[slot + 1];
                bool found = false;
                for (size_t o = start; o < end && !found; ++o)
                    for (uint64_t w = occ_[o]; w != 0; w &= w - 1) {
                        const size_t b = (o - start) * 64 + lowestBit(w);
                        if (d[b] & rows[b]) {
                            hint[letter] = uint32_t(b);
                            supported |= uint64_t(1) << letter;
                            found = true;
                            break;
                        }
                    }
            }
        }
        if (supported == before) continue;
        if (supported == 0) {
            ++cellWeight[tie.other];
            return false;
        }
        set(mask_[tie.other], supported);
        const uint64_t gone = before & ~supported;
        for (const Tie& back : m_.cellTies[tie.other])
            if (back.other != slot && !dropLetters(back.other, back.feature, gone, supported)) {
                ++cellWeight[tie.other];
                return false;
            }
    }
    return true;
}

void LetterState::addNogood(const std::vector<std::pair<uint32_t, uint32_t>>& decisions) {
    if (watches_.empty()) watches_.resize(value_.size());
    const uint32_t id = uint32_t(nogoods_.size());
    nogoods_.push_back(decisions);
    watches_[decisions[0].first].emplace_back(decisions[0].second, id);
    watches_[decisions[1].first].emplace_back(decisions[1].second, id);
}

void LetterState::clearNogoods() {
    nogoods_.clear();
    watches_.clear();
}

bool LetterState::wake(uint32_t slot, uint32_t t) {
    std::vector<std::pair<uint32_t, uint32_t>>& list = watches_[slot];
    for (size_t w = 0; w < list.size();) {
        if (list[w].first != t) {
            ++w;
            continue;
        }
        std::vector<std::pair<uint32_t, uint32_t>>& nogood = nogoods_[list[w].second];
        if (nogood[0] != std::make_pair(slot, t)) std::swap(nogood[0], nogood[1]);
        // nogood[0] now holds; watch another decision that does not.
        bool moved = false;
        for (size_t i = 2; i < nogood.size(); ++i)
            if (value_[nogood[i].first] != uint64_t(nogood[i].second) + 1) {
                const uint32_t id = list[w].second;
                std::swap(nogood[0], nogood[i]);
                watches_[nogood[0].first].emplace_back(nogood[0].second, id);
                list[w] = list.back();
                list.pop_back();
                moved = true;
                break;
            }
        if (moved) continue;
        // All but nogood[1] hold, so it must not.
        const std::pair<uint32_t, uint32_t> last = nogood[1];
        ++w;
        if (value_[last.first] == uint64_t(last.second) + 1) return false;
        if (!remove(last.first, last.second)) return false;
    }
    return true;
}

uint32_t LetterState::roomiestText(uint32_t slot) {
    const LengthClass& c = m_.classes[m_.classOf[slot]];
    const std::vector<Tie>& ties = m_.slotTies[slot];
    const size_t a = m_.alphabet;
    room_.assign(ties.size() * a, 0.0);
    for (size_t i = 0; i < ties.size(); ++i) {
        const uint32_t cell = ties[i].other;
        for (const Tie& back : m_.cellTies[cell]) {
            if (back.other == slot) continue;
            const LengthClass& oc = m_.classes[m_.classOf[back.other]];
            const uint64_t* d = &dom_[domStart_[back.other]];
            const uint64_t* base = &oc.withLetter[back.feature * a * oc.blocks];
            for (uint64_t l = mask_[cell]; l != 0; l &= l - 1) {
                const int letter = lowestBit(l);
                const uint64_t* row = base + size_t(letter) * oc.blocks;
                uint64_t n = 0;
                forEachBlock(back.other, [&](size_t b) { n += popcount(d[b] & row[b]); });
                room_[i * a + size_t(letter)] += n == 0 ? -1e9 : std::log(double(n));
            }
        }
    }
    const uint64_t* d = &dom_[domStart_[slot]];
    const size_t features = c.features.size();
    uint32_t best = 0;
    double bestRoom = 0;
    bool any = false;
    forEachBlock(slot, [&](size_t b) {
        for (uint64_t w = d[b]; w != 0; w &= w - 1) {
            const uint32_t t = uint32_t(b * 64 + lowestBit(w));
            const uint8_t* letters = &c.letterOf[size_t(t) * features];
            double room = 0;
            for (size_t i = 0; i < ties.size(); ++i) room += room_[i * a + letters[ties[i].feature]];
            if (!any || room > bestRoom) {
                any = true;
                best = t;
                bestRoom = room;
            }
        }
    });
    return best;
}

bool LetterState::propagate() {
    size_t head = 0;
    bool ok = !emptyAtStart_;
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
