// The nogood store: watches, unit propagation and reduction.  A watch list
// is visited only when its cell loses letters or its slot takes a text;
// a nogood whose watched fact turned false looks for another fact that is
// not false, and failing that makes its other watched fact hold.
#include "solver/nogood_store.h"

#include <algorithm>

#include "solver/letter_state.h"


// Sizes the watch lists, so it has to run before add: watch and onNarrow index them by cell and
// slot without a bounds check, and leftOut measures a literal against alphabet_.
template <class Mask>
void NogoodStore<Mask>::init(size_t cells, size_t slots, size_t alphabet) {
    alphabet_ = alphabet;
    cellWatch_.clear();
    cellWatch_.resize(cells);
    watched_.assign(cells, Mask());
    slotWatch_.assign(slots, {});
    singleWatch_.assign(cells, {});
}

// Both max calls guard the zero cases: zero stores counts as one, and a share that rounds down to
// nothing still leaves a bound of 1.
template <class Mask>
void NogoodStore<Mask>::shareBudget(size_t stores) {
    literalBound_ = std::max<size_t>(1, BudgetLiterals / std::max<size_t>(1, stores));
}

// The one letter a cell literal excludes, or -1 if it excludes none or several. With 26 letters, a
// literal allowing all but letter 4 gives 4. Such a literal turns false only when the cell is down
// to letter 4, so one watch in singleWatch_ replaces moving from letter to letter.
template <class Mask>
int64_t NogoodStore<Mask>::leftOut(const Mask& letters) const {
    const Mask out = Mask::firstN(alphabet_).without(letters);
    return out.isSingle() ? int64_t(out.lowest()) : -1;
}

// Prefers a live letter. If the literal is already false, it walks the cell's narrowings from the
// latest back and takes a letter of the literal that went last: undoing events brings that one
// back first, so the watch is in place as soon as the literal stops being false.
template <class Mask>
uint32_t NogoodStore<Mask>::letterToWatch(const LetterState<Mask>& state, const Literal<Mask>& l) const {
    const Mask live = l.letters & state.letters(l.cell());
    if (live.any()) return uint32_t(live.lowest());
    const auto& events = state.events();
    for (int64_t e = state.lastNarrow(l.cell()); e >= 0; e = events[size_t(e)].prev) {
        const Mask taken = events[size_t(e)].removed & l.letters;
        if (taken.any()) return uint32_t(taken.lowest());
    }
    return uint32_t(l.letters.lowest());
}

// The first two literals become the watched ones, so the caller's order matters. A nogood of one
// literal gets no watch and acts only through assertFirst. The returned id is an index into
// clauses_.
template <class Mask>
uint32_t NogoodStore<Mask>::add(const std::vector<Literal<Mask>>& literals, uint32_t lbd,
                                const LetterState<Mask>& state) {
    const uint32_t id = uint32_t(clauses_.size());
    bool group = false;
    for (const Literal<Mask>& l : literals)
        group = group || (l.isSlot() && (l.text == GroupText || l.text == ReserveText));
    clauses_.push_back({lits_.size(), uint32_t(literals.size()), lbd, 0.0, false, group});
    lits_.insert(lits_.end(), literals.begin(), literals.end());
    ++live_;
    liveLiterals_ += literals.size();
    if (literals.size() >= 2)
        for (size_t i = 0; i < 2; ++i)
            watch(id, literals[i], literals[i].isSlot() ? literals[i].text : letterToWatch(state, literals[i]));
    // A nogood over a group holds only while its question confines the
    // slot, so it is not one to hand out.
    if (log != nullptr && !group) log->push_back(literals);
    return id;
}

template <class Mask>
void NogoodStore<Mask>::watch(uint32_t id, const Literal<Mask>& l, uint32_t key) {
    if (l.isSlot()) {
        slotWatch_[l.slot()].push_back({id, key, Mask()});
        return;
    }
    const int64_t out = leftOut(l.letters);
    if (out >= 0) singleWatch_[l.cell()].push_back({id, uint32_t(out), l.letters});
    else letterList(l.cell(), key).push_back({id, key, l.letters});
}

// A cell literal holds if the cell's letter is among its letters; a slot literal holds if the slot
// does not take its text. With literal {3,7}, live letters {1,3} leave it open, {1} makes it false
// and {3} makes it true.
template <class Mask>
bool NogoodStore<Mask>::isFalse(const LetterState<Mask>& state, const Literal<Mask>& l) const {
    if (l.isSlot() && l.text == GroupText) return state.confined() && state.confinedSlot() == l.slot();
    if (l.isSlot() && l.text == ReserveText) return state.reserving();
    if (l.isSlot()) return state.decided(l.slot()) && state.textOf(l.slot()) == l.text;
    return !state.letters(l.cell()).meets(l.letters);
}

template <class Mask>
bool NogoodStore<Mask>::isTrue(const LetterState<Mask>& state, const Literal<Mask>& l) const {
    if (l.isSlot() && l.text == GroupText) return !(state.confined() && state.confinedSlot() == l.slot());
    if (l.isSlot() && l.text == ReserveText) return !state.reserving();
    if (l.isSlot()) return !state.mayHold(l.slot(), l.text);
    return state.letters(l.cell()).within(l.letters);
}

template <class Mask>
Conflict NogoodStore<Mask>::makeHold(LetterState<Mask>& state, uint32_t id, const Literal<Mask>& l) {
    // A confinement cannot be made not to hold: the nogood is a dead end.
    if (l.isSlot() && (l.text == GroupText || l.text == ReserveText)) return {Conflict::FalseClause, id, 0};
    if (l.isSlot()) return state.removeText(l.slot(), l.text, id);
    return state.narrowCell(l.cell(), l.letters, id);
}

// Looks at the first literal alone. Forcing it is sound only when the nogood's other literals are
// false, which the caller has to ensure.
template <class Mask>
Conflict NogoodStore<Mask>::assertFirst(LetterState<Mask>& state, uint32_t id) {
    const Literal<Mask> l = lits_[clauses_[id].start];
    if (isTrue(state, l)) return {};
    if (isFalse(state, l)) return {Conflict::FalseClause, id, 0};
    return makeHold(state, id, l);
}

// Handles one watch whose letter or text went. Returns true if the watch stays in the caller's
// list, false if it was pushed onto another; r receives any conflict. The watched literals are
// kept at positions 0 and 1 of the nogood.
template <class Mask>
bool NogoodStore<Mask>::update(LetterState<Mask>& state, uint32_t id, Watch& w, uint32_t var, Conflict& r) {
    Clause& cl = clauses_[id];
    Literal<Mask>* l = &lits_[cl.start];
    const bool slotVar = (var & SlotLiteral) != 0;
    // A nogood may name one slot with several texts, so a slot literal has to match on its text as
    // well as on var.
    const auto on = [&](const Literal<Mask>& x) { return x.var == var && (!slotVar || x.text == w.key); };
    if (!on(l[0]) && !on(l[1])) return true;  // a stale watch: keep it, it costs only a look
    if (on(l[0])) std::swap(l[0], l[1]);      // l[1] is the one whose letter or text went
    if (!slotVar) {
        const Mask live = l[1].letters & state.letters(l[1].cell());
        if (live.any()) {
            letterList(l[1].cell(), uint32_t(live.lowest())).push_back({id, uint32_t(live.lowest()), l[1].letters});
            return false;
        }
    }
    // The nogood is already satisfied, so its false literal can keep the watch.
    if (isTrue(state, l[0])) return true;
    for (size_t k = 2; k < cl.size; ++k)
        if (!isFalse(state, l[k])) {
            std::swap(l[1], l[k]);
            const uint32_t key = l[1].isSlot() ? l[1].text : letterToWatch(state, l[1]);
            // Only the key changes, as onHold is compacting this very list and writes w back into
            // it.
            if (slotVar && l[1].var == var) {  // another text of the same slot: this list
                w.key = key;
                return true;
            }
            watch(id, l[1], key);
            return false;
        }
    // No replacement was found, so every literal but l[0] is false: l[0] false too is a conflict,
    // otherwise it must hold.
    if (isFalse(state, l[0])) {
        ++conflicts;
        r = {Conflict::FalseClause, id, 0};
    } else {
        ++propagations;
        r = makeHold(state, id, l[0]);
    }
    return true;
}

// Visits the lists of the lost letters that have watches, then the single-letter watches. Each
// list is compacted in place, j marking the kept part. After a conflict the remaining watches are
// copied back untouched, so none is lost.
template <class Mask>
Conflict NogoodStore<Mask>::onNarrow(LetterState<Mask>& state, uint32_t cell, const Mask& lost) {
    const Mask waited = lost & watched_[cell];
    Conflict r;
    waited.forEach([&](size_t letter) {
        std::vector<Watch>& list = cellWatch_[cell][letter];
        size_t j = 0;
        const Mask live = state.letters(cell);
        for (size_t i = 0; i < list.size(); ++i) {
            Watch w = list[i];
            if (!r) {
                // Another letter of the literal still live: wait on it instead.
                const Mask rest = w.letters & live;
                // The mask stored in the watch avoids reading the nogood. A literal {2,5,9}
                // watched on 2 moves to the list of 5 when 2 goes while 5 and 9 are live.
                if (rest.any()) {
                    w.key = uint32_t(rest.lowest());
                    letterList(cell, w.key).push_back(w);
                    continue;
                }
                if (clauses_[w.id].deleted) continue;
                if (!update(state, w.id, w, cell, r)) continue;
            }
            list[j++] = w;
        }
        list.resize(j);
        // An emptied list clears its bit, so later narrowings skip this letter.
        if (j == 0) watched_[cell].clear(letter);
    });
    const Mask live = state.letters(cell);
    std::vector<Watch>& singles = singleWatch_[cell];
    if (r || singles.empty() || !live.isSingle()) return r;
    // Down to one letter: the literals that leave it out are false now.
    const uint32_t only = uint32_t(live.lowest());
    size_t j = 0;
    for (size_t i = 0; i < singles.size(); ++i) {
        Watch w = singles[i];
        if (!r && w.key == only) {
            if (clauses_[w.id].deleted) continue;
            if (!update(state, w.id, w, cell, r)) continue;
        }
        singles[j++] = w;
    }
    singles.resize(j);
    return r;
}

// The test on line order matters: update runs only if there is no conflict yet and the watch's
// text is the one just taken. Watches of deleted nogoods are dropped as they are met.
template <class Mask>
Conflict NogoodStore<Mask>::onHold(LetterState<Mask>& state, uint32_t slot, uint32_t t) {
    std::vector<Watch>& list = slotWatch_[slot];
    Conflict r;
    size_t j = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        Watch w = list[i];
        if (clauses_[w.id].deleted) continue;
        if (r || w.key != t || update(state, w.id, w, SlotLiteral | slot, r)) list[j++] = w;
    }
    list.resize(j);
    return r;
}

// Only marks and counts change here; the watches go when next visited, and the literals when
// compact runs.
template <class Mask>
void NogoodStore<Mask>::dropGroupNogoods() {
    for (Clause& c : clauses_)
        if (c.group && !c.deleted) {
            c.deleted = true;
            --live_;
            liveLiterals_ -= c.size;
        }
}

// Scaling the activities and the increment by the same factor keeps their order and relative
// weight while staying clear of overflow: 2e100 and 1e100 become 2 and 1.
template <class Mask>
void NogoodStore<Mask>::bump(uint32_t id) {
    clauses_[id].activity += increment_;
    if (clauses_[id].activity > 1e100) {
        for (Clause& c : clauses_) c.activity *= 1e-100;
        increment_ *= 1e-100;
    }
}

template <class Mask>
void NogoodStore<Mask>::reduceIfFull(const LetterState<Mask>& state) {
    if (live_ <= bound_ && liveLiterals_ <= literalBound_) return;
    // Nogoods that an event above the root rests on must stay: conflict
    // analysis may read them.
    std::vector<char> locked(clauses_.size(), 0);
    const auto& events = state.events();
    for (size_t e = state.rootEnd(); e < events.size(); ++e)
        if (events[e].why == Why::Clause) locked[events[e].source] = 1;
    std::vector<uint32_t> candidates;
    for (uint32_t id = 0; id < clauses_.size(); ++id) {
        const Clause& c = clauses_[id];
        // Nogoods of one or two literals are never candidates, so they outlast every reduction.
        if (!c.deleted && !locked[id] && c.size > 2) candidates.push_back(id);
    }
    std::sort(candidates.begin(), candidates.end(), [&](uint32_t a, uint32_t b) {
        return clauses_[a].activity < clauses_[b].activity;
    });
    // The less active half goes, rounded down: of 5 candidates, 2 are deleted.
    for (size_t i = 0; i < candidates.size() / 2; ++i) {
        Clause& c = clauses_[candidates[i]];
        c.deleted = true;
        --live_;
        liveLiterals_ -= c.size;
    }
    // Raising the count bound by a tenth, say from 1000 to 1100, spaces reductions out; the
    // literal bound stays put.
    bound_ += bound_ / 10;
    if (lits_.size() > 2 * liveLiterals_ + 1024) compact();
}

// Moves the live literals together in id order. Ids stay valid, because deleted entries remain in
// clauses_ with size 0, and each nogood keeps its literal order, so its watched pair stays in
// front.
template <class Mask>
void NogoodStore<Mask>::compact() {
    std::vector<Literal<Mask>> kept;
    kept.reserve(liveLiterals_);
    for (Clause& c : clauses_) {
        if (c.deleted) {
            c.size = 0;
            c.start = kept.size();
            continue;
        }
        const size_t start = kept.size();
        kept.insert(kept.end(), lits_.begin() + c.start, lits_.begin() + c.start + c.size);
        c.start = start;
    }
    lits_.swap(kept);
}

// The bodies are in this source file, so other files can link only against the mask types
// instantiated here.
template class NogoodStore<Mask64>;
template class NogoodStore<Mask256>;
