// Working out explanations from the events.  A cell's letter losses form a
// chain through its events, so "the letters it had lost before event e" is
// a walk down that chain to the root.
#include "solver/explanation.h"

#include <algorithm>

namespace {

// Texts left to account for below which each is looked at on its own.
const uint64_t FewLeft = 48;

}  // namespace

template <class Mask>
Mask Explainer<Mask>::lostBefore(uint32_t cell, size_t before, Mask* all) const {
    // What it had at the root, less what it has now and what it lost since
    // `before`: only the latest events are walked.
    const auto& events = s_.events();
    const int64_t from = int64_t(std::max(before, s_.rootEnd()));
    const Mask root = s_.rootLetters(cell), now = s_.letters(cell);
    Mask since;
    for (int64_t e = s_.lastNarrow(cell); e >= from; e = events[size_t(e)].prev) since |= events[size_t(e)].removed;
    if (all != nullptr) *all = root.without(now);
    return root.without(now | since);
}

template <class Mask>
void Explainer<Mask>::otherFacts(uint32_t clause, uint32_t var, uint32_t text,
                                 std::vector<Literal<Mask>>& out) const {
    const NogoodStore<Mask>& store = s_.nogoods();
    const Literal<Mask>* l = store.literals(clause);
    for (size_t i = 0; i < store.size(clause); ++i)
        if (!(l[i].var == var && (!l[i].isSlot() || l[i].text == text))) out.push_back(l[i]);
}

template <class Mask>
void Explainer<Mask>::holders(uint32_t cls, uint32_t t, size_t before, std::vector<Literal<Mask>>& out) const {
    const auto& events = s_.events();
    for (int64_t h = s_.lastHold(cls, t); h >= 0; h = events[size_t(h)].prev)
        if (size_t(h) < before && events[size_t(h)].level > 0)
            out.push_back({SlotLiteral | events[size_t(h)].var, t, Mask()});
}

template <class Mask>
void Explainer<Mask>::explainDead(uint32_t slot, int64_t tie, const Mask& gone, size_t before, int64_t except,
                                  std::vector<Literal<Mask>>& out, const uint64_t* spared) {
    const uint32_t cls = m_.classOf[slot];
    const LengthClass& c = m_.classes[cls];
    const Tie* ties = m_.tiesBegin(slot);
    const size_t n = m_.tieCount(slot), a = m_.alphabet, features = c.featureCount(), blocks = c.blocks;
    lost_.resize(n);
    live_.resize(n);
    for (size_t j = 0; j < n; ++j) {
        Mask ever;
        lost_[j] = lostBefore(ties[j].other, before, &ever);
        live_[j] = (s_.letters(ties[j].other) | ever).without(lost_[j]);
    }

    // A slot that held a text before: every other text died with that.
    if (s_.decided(slot) && s_.holdEvent(slot) < before) {
        const uint32_t held = s_.textOf(slot);
        if (s_.events()[s_.holdEvent(slot)].level > 0) out.push_back({SlotLiteral | slot, held, Mask()});
        const LetterCode at = tie < 0 ? NoLetter : c.letter(held, ties[tie].feature);
        const bool isSpared = spared != nullptr && ((spared[held / 64] >> (held % 64)) & 1);
        const bool inQuestion = int64_t(held) != except && !isSpared && (tie < 0 || (at != NoLetter && gone.has(at)));
        // A text outside a question's group died by the confinement.
        if (inQuestion && s_.confined() && s_.confinedSlot() == slot && s_.confineEvent() < before &&
            !((s_.confinedTexts()[held / 64] >> (held % 64)) & 1)) {
            out.push_back({SlotLiteral | slot, GroupText, Mask()});
            return;
        }
        if (inQuestion)
            for (size_t j = 0; j < n; ++j) {
                const LetterCode l = c.letter(held, ties[j].feature);
                if (int64_t(j) != tie && l != NoLetter && lost_[j].has(l)) {
                    out.push_back({ties[j].other, 0, Mask::single(l)});
                    break;
                }
            }
        return;
    }

    // One cell that has lost every letter the texts in question could show
    // there explains everything alone.
    if (tie >= 0 && !c.together.empty()) {
        const size_t fi = ties[tie].feature;
        for (size_t j = 0; j < n; ++j) {
            if (int64_t(j) == tie || lost_[j].empty()) continue;
            Mask could;
            const size_t fj = ties[j].feature;
            gone.forEach([&](size_t l) {
                could |= Mask::load(&c.together[((fi * a + l) * features + fj) * m_.maskWords]);
            });
            if (!(could & live_[j]).empty()) continue;
            const Mask named = could & lost_[j];
            if (named.any()) out.push_back({ties[j].other, 0, named});
            return;
        }
    }

    // The texts to account for: those in question that were live at the root.
    const uint64_t* root = s_.rootBits(slot);
    const uint64_t* left = s_.rootLeft(cls);
    left_.assign(blocks, 0);
    scratch_.resize(blocks);
    uint64_t count = 0;
    rows_.clear();
    if (tie >= 0)
        gone.forEach([&](size_t l) {
            const uint64_t* row = c.row(ties[tie].feature, l, a);
            if (row != nullptr) rows_.push_back(row);
        });
    for (size_t b = 0; b < blocks; ++b) {
        uint64_t z = root[b] & left[b];
        if (spared != nullptr) z &= ~spared[b];
        if (z != 0 && tie >= 0) {
            uint64_t with = 0;
            for (const uint64_t* row : rows_) with |= row[b];
            z &= with;
        }
        left_[b] = z;
        count += uint64_t(__builtin_popcountll(z));
    }
    // Texts outside a question's group died by the question's confinement.
    if (s_.confined() && s_.confinedSlot() == slot && s_.confineEvent() < before) {
        const uint64_t* keep = s_.confinedTexts();
        bool outside = false;
        for (size_t b = 0; b < blocks; ++b)
            if (left_[b] & ~keep[b]) {
                outside = true;
                count -= uint64_t(__builtin_popcountll(left_[b] & ~keep[b]));
                left_[b] &= keep[b];
            }
        if (outside) out.push_back({SlotLiteral | slot, GroupText, Mask()});
    }
    if (except >= 0 && (left_[size_t(except) / 64] >> (size_t(except) % 64)) & 1) {
        left_[size_t(except) / 64] &= ~(uint64_t(1) << (size_t(except) % 64));
        --count;
    }
    named_.assign(n, Mask());
    // While many are left: cell by cell, those with the fewest live letters
    // first, which kill the most.  A cell names the letters it lost that the
    // texts in question could show there.
    order_.clear();
    for (size_t j = 0; j < n; ++j)
        if (int64_t(j) != tie && lost_[j].any()) order_.push_back(uint32_t(j));
    std::sort(order_.begin(), order_.end(),
              [&](uint32_t x, uint32_t y) { return live_[x].count() < live_[y].count(); });
    for (const uint32_t j : order_) {
        if (count <= FewLeft) break;
        // The survivors are the texts with a live letter there: OR
        // whichever set of rows is shorter.
        const bool byLive = live_[j].count() <= lost_[j].count();
        rows_.clear();
        (byLive ? live_[j] : lost_[j]).forEach([&](size_t l) {
            const uint64_t* row = c.row(ties[j].feature, l, a);
            if (row != nullptr) rows_.push_back(row);
        });
        uint64_t survivors = 0;
        for (size_t b = 0; b < blocks; ++b) {
            if (left_[b] == 0) continue;
            uint64_t hit = 0;
            for (const uint64_t* row : rows_) hit |= row[b];
            const uint64_t kept = left_[b] & (byLive ? hit : ~hit);
            scratch_[b] = kept;
            survivors += uint64_t(__builtin_popcountll(kept));
        }
        if (survivors == count) continue;
        Mask could = Mask::firstN(a);
        if (tie >= 0 && !c.together.empty()) {
            could = Mask();
            const size_t fi = ties[tie].feature, fj = ties[j].feature;
            gone.forEach([&](size_t l) {
                could |= Mask::load(&c.together[((fi * a + l) * features + fj) * m_.maskWords]);
            });
        }
        named_[j] = lost_[j] & could;
        for (size_t b = 0; b < blocks; ++b)
            if (left_[b] != 0) left_[b] = scratch_[b];
        count = survivors;
    }

    // Few left: each text on its own, the cells that kill most of them first.
    // Each text's killers: the cells that lost its letter there (up to 64
    // cells; a longer slot names all its cells' losses for the rest).
    few_.clear();
    killers_.clear();
    const bool wide = n > 64;
    for (size_t b = 0; b < blocks; ++b)
        for (uint64_t w = left_[b]; w != 0; w &= w - 1) {
            const uint32_t t = uint32_t(b * 64 + size_t(__builtin_ctzll(w)));
            const LetterCode* letters = &c.letterOf[size_t(t) * features];
            bool killed = false;
            uint64_t by = 0;
            for (size_t j = 0; j < n; ++j) {
                const LetterCode l = letters[ties[j].feature];
                if (l == NoLetter) continue;
                if (named_[j].has(l)) {
                    killed = true;
                    break;
                }
                if (!wide && int64_t(j) != tie && lost_[j].has(l)) by |= uint64_t(1) << j;
            }
            if (killed) continue;
            few_.push_back(t);
            killers_.push_back(by);
        }
    if (wide) {
        for (size_t j = 0; j < n; ++j)
            if (int64_t(j) != tie) named_[j] = lost_[j];
        std::vector<uint32_t> rest;
        for (const uint32_t t : few_) {
            bool killed = false;
            for (size_t j = 0; j < n && !killed; ++j) {
                const LetterCode l = c.letter(t, ties[j].feature);
                killed = l != NoLetter && named_[j].has(l);
            }
            if (!killed) rest.push_back(t);
        }
        few_.swap(rest);
    }
    // The cell that kills the most, until each text is killed or none can be.
    while (!wide && !few_.empty()) {
        size_t counts[64] = {};
        for (const uint64_t by : killers_)
            for (uint64_t x = by; x != 0; x &= x - 1) ++counts[__builtin_ctzll(x)];
        size_t best = n, bestKills = 0;
        for (size_t j = 0; j < n; ++j)
            if (counts[j] > bestKills) {
                best = j;
                bestKills = counts[j];
            }
        if (best == n) break;
        size_t k = 0;
        for (size_t i = 0; i < few_.size(); ++i) {
            if ((killers_[i] >> best) & 1) {
                named_[best].set(c.letter(few_[i], ties[best].feature));
                continue;
            }
            few_[k] = few_[i];
            killers_[k++] = killers_[i];
        }
        few_.resize(k);
        killers_.resize(k);
    }
    for (size_t j = 0; j < n; ++j)
        if (named_[j].any()) out.push_back({ties[j].other, 0, named_[j]});
    if (few_.empty()) return;

    // Texts that died otherwise than by a cell.
    const auto& events = s_.events();
    const int64_t rootEnd = int64_t(s_.rootEnd());
    std::sort(few_.begin(), few_.end());
    for (int64_t e = s_.lastRemove(slot); e >= rootEnd; e = events[size_t(e)].prev) {
        const Event<Mask>& r = events[size_t(e)];
        if (size_t(e) < before && std::binary_search(few_.begin(), few_.end(), r.text))
            otherFacts(r.source, SlotLiteral | slot, r.text, out);
    }
    for (int64_t e = s_.lastExhaust(cls); e >= rootEnd; e = events[size_t(e)].prev) {
        const Event<Mask>& x = events[size_t(e)];
        if (size_t(e) < before && std::binary_search(few_.begin(), few_.end(), x.text))
            holders(cls, x.text, size_t(e), out);
    }
}

template <class Mask>
void Explainer<Mask>::explainEvent(size_t e, std::vector<Literal<Mask>>& out) {
    const Event<Mask>& ev = s_.events()[e];
    switch (ev.kind) {
        case EventKind::Narrow:
            if (ev.why == Why::Support) explainDead(ev.source, int64_t(ev.text), ev.removed, e, -1, out);
            else if (ev.why == Why::Clause) otherFacts(ev.source, ev.var, 0, out);
            break;
        case EventKind::Hold:
            if (ev.why == Why::Single) explainDead(ev.var, -1, Mask(), e, int64_t(ev.text), out);
            break;
        case EventKind::Remove:
            otherFacts(ev.source, SlotLiteral | ev.var, ev.text, out);
            break;
        case EventKind::Exhaust:
        case EventKind::Confine:
            break;
    }
}

template <class Mask>
void Explainer<Mask>::explainConflict(const Conflict& c, std::vector<Literal<Mask>>& out) {
    switch (c.kind) {
        case Conflict::EmptySlot:
            explainDead(c.a, -1, Mask(), s_.events().size(), -1, out);
            break;
        case Conflict::FalseClause: {
            const NogoodStore<Mask>& store = s_.nogoods();
            const Literal<Mask>* l = store.literals(c.a);
            out.insert(out.end(), l, l + store.size(c.a));
            break;
        }
        case Conflict::TooFewEntries:
            holders(c.a, c.b, s_.events().size(), out);
            break;
        case Conflict::None:
            break;
    }
}

template class Explainer<Mask64>;
template class Explainer<Mask256>;
