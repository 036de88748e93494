// The search over an open rectangle: the lines in turn, each letter by
// letter, the line's and its crossing slot's texts so far each a path in
// the tree of their class.  A cell may take a letter that both trees
// continue with and that the root and the assumptions leave it; a line at
// its end, or a crossing slot at the last line, must spell a text its slot
// may hold with an entry to spare.  Nothing is propagated and nothing
// learned, so the only state to take back is the entries counted, and the
// recursion does that on its way back.
#include "solver/prefix_search.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace {

// A slot or a cell that stands for none.
constexpr uint32_t None = ~uint32_t(0);
// Cells past this are left to the letter search: the recursion goes one
// level a cell.
constexpr size_t MaxCells = 4096;
// Letters tried between two looks at the limits and the progress hook.
constexpr uint64_t LookEvery = 4096;
// Entries of the letters ahead of the lines' beginnings past this are not
// kept (32 MiB), and the search goes without them.
constexpr size_t MaxAhead = size_t(8) << 20;

}  // namespace

PrefixSearch::PrefixSearch(const LetterModel& model) : m_(model) {
    const size_t cells = model.cellCount();
    if (model.alphabet > 64 || cells == 0 || cells > MaxCells) return;
    int32_t x0 = model.cellPlace[0].first, x1 = x0, y0 = model.cellPlace[0].second, y1 = y0;
    for (const auto& p : model.cellPlace) {
        x0 = std::min(x0, p.first);
        x1 = std::max(x1, p.first);
        y0 = std::min(y0, p.second);
        y1 = std::max(y1, p.second);
    }
    const size_t w = size_t(int64_t(x1) - x0 + 1), h = size_t(int64_t(y1) - y0 + 1);
    if (w * h != cells || model.slotCount() != w + h) return;
    // A cell's place in the rectangle, row by row.
    const auto place = [&](uint32_t cell) {
        return size_t(model.cellPlace[cell].second - y0) * w + size_t(model.cellPlace[cell].first - x0);
    };
    std::vector<uint32_t> at(cells, None);
    for (uint32_t c = 0; c < cells; ++c) {
        if (at[place(c)] != None || model.cellTieStart[c + 1] - model.cellTieStart[c] != 2) return;
        at[place(c)] = c;
    }
    // Each slot runs along one row or one column from its first cell to
    // its last, its i-th letter at its i-th cell; a slot of one cell in a
    // grid of one row or column fits both, and takes the row if still free.
    std::vector<uint32_t> rows(h, None), cols(w, None);
    for (uint32_t s = 0; s < model.slotCount(); ++s) {
        const LengthClass& c = model.classes[model.classOf[s]];
        const size_t n = model.tieCount(s);
        if (n == 0 || c.length != int64_t(n)) return;
        const Tie* ties = model.tiesBegin(s);
        const size_t first = place(ties[0].other);
        bool row = n == w && first % w == 0, col = n == h && first < w;
        for (size_t i = 0; i < n && (row || col); ++i) {
            if (c.features[ties[i].feature] != int64_t(i)) row = col = false;
            row = row && place(ties[i].other) == first + i;
            col = col && place(ties[i].other) == first + i * w;
        }
        if (row && rows[first / w] == None) rows[first / w] = s;
        else if (col && cols[first % w] == None) cols[first % w] = s;
        else return;
    }
    // The lines run the way slot 0 does, from its half of the grid.
    const bool across = std::find(rows.begin(), rows.end(), 0u) != rows.end();
    lines_ = across ? h : w;
    length_ = across ? w : h;
    const std::vector<uint32_t>& lines = across ? rows : cols;
    const size_t zero = size_t(std::find(lines.begin(), lines.end(), 0u) - lines.begin());
    const bool back = 2 * zero > lines_ - 1;
    // places[i]: where line i stands among the lines, which is the place
    // of its letter in each crossing slot.
    std::vector<size_t> places(lines_), along(length_);
    for (size_t i = 0; i < lines_; ++i) places[i] = back ? lines_ - 1 - i : i;
    for (size_t j = 0; j < length_; ++j) along[j] = j;
    for (size_t i = 0; i < lines_; ++i) lineSlot_.push_back(lines[places[i]]);
    crossSlot_ = across ? cols : rows;
    placeOf_.resize(cells);
    for (size_t i = 0; i < lines_; ++i)
        for (size_t j = 0; j < length_; ++j) {
            placeOf_[across ? at[places[i] * w + j] : at[j * w + places[i]]] = uint32_t(cellAt_.size());
            cellAt_.push_back(across ? at[places[i] * w + j] : at[j * w + places[i]]);
        }
    const uint32_t lineClass = model.classOf[lineSlot_[0]], crossClass = model.classOf[crossSlot_[0]];
    trees_.push_back(treeOf(model.classes[lineClass], along));
    if (crossClass != lineClass || back) trees_.push_back(treeOf(model.classes[crossClass], places));
    lineTree_ = 0;
    crossTree_ = trees_.size() - 1;
    // What lies ahead of each beginning of a line, worked out from the
    // deepest nodes up: children come after their parent.
    const std::vector<Node>& nodes = trees_[0].nodes;
    if (m_.alphabet <= 32 && nodes.size() * length_ <= MaxAhead) {
        ahead_.assign(nodes.size() * length_, 0);
        for (size_t n = nodes.size(); n-- > 0;) {
            uint32_t* mine = &ahead_[n * length_];
            mine[0] = uint32_t(nodes[n].letters);
            if (nodes[n].letters == 0) continue;
            const size_t children = size_t(__builtin_popcountll(nodes[n].letters));
            for (size_t ch = nodes[n].first; ch < nodes[n].first + children; ++ch)
                for (size_t k = 1; k < length_; ++k) mine[k] |= ahead_[ch * length_ + k - 1];
        }
    }
    applies_ = true;
}

PrefixSearch::Tree PrefixSearch::treeOf(const LengthClass& c, const std::vector<size_t>& places) {
    std::vector<uint32_t> feature(places.size()), byPlace(size_t(c.length));
    for (uint32_t f = 0; f < c.featureCount(); ++f) byPlace[size_t(c.features[f])] = f;
    for (size_t d = 0; d < places.size(); ++d) feature[d] = byPlace[places[d]];
    std::vector<uint32_t> ids(c.textCount());
    for (uint32_t t = 0; t < ids.size(); ++t) ids[t] = t;
    std::sort(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) {
        for (const uint32_t f : feature)
            if (c.letter(a, f) != c.letter(b, f)) return c.letter(a, f) < c.letter(b, f);
        return a < b;
    });
    Tree tree;
    tree.nodes.resize(1);
    build(tree, c, feature, ids, 0, ids.size(), 0, 0);
    return tree;
}

void PrefixSearch::build(Tree& tree, const LengthClass& c, const std::vector<uint32_t>& feature,
                         const std::vector<uint32_t>& ids, size_t lo, size_t hi, size_t depth, uint32_t n) {
    if (depth == feature.size()) {
        tree.nodes[n].text = ids[lo];
        return;
    }
    const uint32_t f = feature[depth];
    uint64_t letters = 0;
    for (size_t i = lo; i < hi; ++i) letters |= uint64_t(1) << c.letter(ids[i], f);
    const uint32_t first = uint32_t(tree.nodes.size());
    tree.nodes[n].letters = letters;
    tree.nodes[n].first = first;
    tree.nodes.resize(first + size_t(__builtin_popcountll(letters)));
    // The texts are sorted, so each letter's are together, lowest first.
    for (size_t i = lo, child = first; i < hi; ++child) {
        size_t j = i;
        while (j < hi && c.letter(ids[j], f) == c.letter(ids[i], f)) ++j;
        build(tree, c, feature, ids, i, j, depth + 1, uint32_t(child));
        i = j;
    }
}

// One question's search.  The entries it counts go back as it returns, so
// that the next question finds the counts at zero.
template <class Mask>
class PrefixRun {
public:
    // first: when given, the first of several questions asked at once that
    // has a completion so far, and index this one's place among them.
    PrefixRun(const PrefixSearch& p, const LetterState<Mask>& root, std::vector<uint32_t>& texts, SearchStats& stats,
              const SearchLimits& limits, const std::atomic<size_t>* first = nullptr, size_t index = 0)
        : p_(p), root_(root), first_(first), index_(index), lineNodes_(p.trees_[p.lineTree_].nodes.data()),
          crossNodes_(p.trees_[p.crossTree_].nodes.data()), texts_(texts), stats_(stats), limits_(limits),
          length_(p.length_), lines_(p.lines_), lineSlots_(p.lineSlot_.data()), crossSlots_(p.crossSlot_.data()),
          lineClass_(p.m_.classOf[p.lineSlot_[0]]), crossClass_(p.m_.classOf[p.crossSlot_[0]]),
          ahead_(p.ahead_.empty() ? nullptr : p.ahead_.data()) {}

    // Pre: no reservation among the assumptions.
    Completion run(const std::vector<Assumption>& assumptions) {
        const size_t w = length_, h = lines_;
        letters_.resize(w * h);
        for (size_t i = 0; i < w * h; ++i) letters_[i] = root_.letters(p_.cellAt_[i]).w[0];
        used_[0].assign(p_.m_.classes[lineClass_].textCount(), 0);
        used_[1].assign(lineClass_ == crossClass_ ? 0 : p_.m_.classes[crossClass_].textCount(), 0);
        only_.assign(p_.m_.slotCount(), None);
        group_.assign(p_.m_.slotCount(), nullptr);
        for (const Assumption& a : assumptions) {
            switch (a.kind) {
                case Assumption::Letter:
                case Assumption::NotLetter: {
                    const uint64_t bit = uint64_t(1) << a.what;
                    uint64_t& cell = letters_[p_.placeOf_[a.var]];
                    cell = a.kind == Assumption::Letter ? cell & bit : cell & ~bit;
                    break;
                }
                case Assumption::Text:
                    // A second text for the same slot leaves it none.
                    only_[a.var] = only_[a.var] == None || only_[a.var] == a.what ? a.what : None - 1;
                    break;
                case Assumption::Group:
                    group_[a.var] = a.group;
                    break;
                case Assumption::Reserve:
                    break;
            }
        }
        cross_.assign((h + 1) * w, 0);
        allowed_.assign(h * w, 0);
        texts_.assign(p_.m_.slotCount(), 0);
        const bool found = line(0);
        stats_.nodes += nodes_;
        stats_.failures += failures_;
        if (found) return Completion::Found;
        return stopped_ ? Completion::GaveUp : Completion::Refuted;
    }

private:
    // Fills lines i .. the last.  Post: on true texts_ holds them; on false
    // the counts are as at entry.
    bool line(size_t i) {
        if (i == lines_) return true;
        // What the crossing slots and the cells leave each place of the
        // line, fixed while it is filled.
        for (size_t j = 0; j < length_; ++j)
            allowed_[i * length_ + j] = crossNodes_[cross_[i * length_ + j]].letters & letters_[i * length_ + j];
        return cell(i, 0, 0);
    }

    // The rest of line i from place j, the line so far at node n of its tree.
    bool cell(size_t i, size_t j, uint32_t n) {
        const size_t w = length_;
        if (j == w) {
            const uint32_t lineSlot = lineSlots_[i];
            const uint32_t t = lineNodes_[n].text;
            if (!take(lineSlot, lineUsed(), t)) return false;
            const bool done = line(i + 1);
            if (done) texts_[lineSlot] = t;
            give(lineSlot, lineUsed(), t);
            return done;
        }
        const uint32_t c = cross_[i * w + j];
        const bool last = i + 1 == lines_;
        const uint64_t* allowed = &allowed_[i * w];
        uint64_t live = lineNodes_[n].letters & allowed[j];
        if (live == 0) ++failures_;
        for (; live != 0; live &= live - 1) {
            if (++steps_ % LookEvery == 0 && !look()) return false;
            const size_t letter = size_t(__builtin_ctzll(live));
            const uint32_t next = PrefixSearch::Tree::child(lineNodes_, n, letter);
            // A letter after which the line's texts show, at some place
            // still ahead, none of the letters allowed there leads nowhere.
            if (ahead_ != nullptr && !reaches(next, j, allowed)) {
                ++failures_;
                continue;
            }
            const uint32_t below = PrefixSearch::Tree::child(crossNodes_, c, letter);
            const uint32_t crossSlot = crossSlots_[j];
            // At the last line the crossing slot is whole: its text is known now.
            if (last && !take(crossSlot, crossUsed(), crossNodes_[below].text)) continue;
            cross_[(i + 1) * w + j] = below;
            const bool done = cell(i, j + 1, next);
            if (last) {
                if (done) texts_[crossSlot] = crossNodes_[below].text;
                give(crossSlot, crossUsed(), crossNodes_[below].text);
            }
            if (done) return true;
            if (stopped_) return false;
        }
        return false;
    }

    // Whether the line's texts through node `next`, which stands for place
    // j, show an allowed letter at every place after j.
    bool reaches(uint32_t next, size_t j, const uint64_t* allowed) const {
        const uint32_t* ahead = ahead_ + size_t(next) * length_;
        for (size_t q = j + 1; q < length_; ++q)
            if ((ahead[q - j - 1] & allowed[q]) == 0) return false;
        return true;
    }

    // Whether the slot may hold text t with the texts taken so far and
    // the assumptions; if so its entry is counted (none for a slot the root
    // holds).
    bool take(uint32_t slot, std::vector<uint32_t>& used, uint32_t t) {
        const bool held = root_.decided(slot);
        ++nodes_;
        const bool may = (held ? root_.textOf(slot) == t
                               : root_.isLive(slot, t) && used[t] < root_.entriesLeft(p_.m_.classOf[slot], t)) &&
                         (only_[slot] == None || only_[slot] == t) &&
                         (group_[slot] == nullptr || ((group_[slot][t / 64] >> (t % 64)) & 1));
        if (!may) {
            ++failures_;
            return false;
        }
        if (!held) ++used[t];
        return true;
    }
    void give(uint32_t slot, std::vector<uint32_t>& used, uint32_t t) {
        if (!root_.decided(slot)) --used[t];
    }
    // The entries taken of the lines' texts, and of the crossing slots'.
    std::vector<uint32_t>& lineUsed() { return used_[0]; }
    std::vector<uint32_t>& crossUsed() { return used_[lineClass_ == crossClass_ ? 0 : 1]; }

    // Every so many letters: false once the limits stop the search.
    bool look() {
        stats_.nodes += nodes_;
        stats_.failures += failures_;
        nodes_ = failures_ = 0;
        // A question after one with a completion is not needed.
        if (first_ != nullptr && first_->load(std::memory_order_relaxed) < index_) {
            stopped_ = true;
            return false;
        }
        if ((limits_.nodes != 0 && stats_.nodes >= limits_.nodes) ||
            (limits_.stop != nullptr && limits_.stop->load(std::memory_order_relaxed))) {
            stats_.limitReached = true;
            stopped_ = true;
            return false;
        }
        if (limits_.onProgress != nullptr) limits_.onProgress(stats_);
        return true;
    }

    const PrefixSearch& p_;                  // the grid and its trees
    const LetterState<Mask>& root_;          // the root the question is asked over
    const std::atomic<size_t>* first_;       // of questions asked at once: the first with a completion so far
    const size_t index_;                     // this question's place among them
    const PrefixSearch::Node* lineNodes_;    // the tree of the lines' texts
    const PrefixSearch::Node* crossNodes_;   // the tree of the crossing slots' texts
    std::vector<uint32_t>& texts_;           // the completion found, per slot
    SearchStats& stats_;                     // counts for the caller
    const SearchLimits& limits_;             // node bound, stop flag, progress hook
    const size_t length_;                    // the cells of a line
    const size_t lines_;                     // the lines
    const uint32_t* lineSlots_;              // per line: its slot
    const uint32_t* crossSlots_;             // per place along a line: its crossing slot
    const uint32_t lineClass_;               // the class of the lines' texts
    const uint32_t crossClass_;              // the class of the crossing slots' texts
    std::vector<uint64_t> letters_;          // per line i and place j: the cell's letters, under the assumptions
    std::vector<uint32_t> used_[2];          // per text of the lines' class, and of the crossing slots': entries taken
    std::vector<uint32_t> only_;             // per slot: the one text assumed, None for any, None - 1 for none
    std::vector<const uint64_t*> group_;     // per slot: the group assumed, or null
    std::vector<uint32_t> cross_;            // per line i and place j: the crossing slot's node above line i
    std::vector<uint64_t> allowed_;          // per line i and place j: the letters its crossing slot and cell allow
    const uint32_t* ahead_;                  // the letters ahead of each node of the lines' tree, or null
    uint64_t steps_ = 0;                     // letters tried
    uint64_t nodes_ = 0;                     // texts tried in a slot, not yet in stats_
    uint64_t failures_ = 0;                  // dead ends, not yet in stats_
    bool stopped_ = false;                   // the limits stopped the search
};

template <class Mask>
Completion PrefixSearch::ask(const LetterState<Mask>& root, const std::vector<Assumption>& assumptions,
                             std::vector<uint32_t>& texts, SearchStats& stats, const SearchLimits& limits) const {
    PrefixRun<Mask> run(*this, root, texts, stats, limits);
    return run.run(assumptions);
}

template <class Mask>
size_t PrefixSearch::askInOrder(const LetterState<Mask>& root, const std::vector<std::vector<Assumption>>& questions,
                                size_t workers, std::vector<uint32_t>& texts, SearchStats& stats,
                                const SearchLimits& limits, bool& gaveUp) const {
    const size_t n = questions.size();
    std::atomic<size_t> next(0);   // the next question to take
    std::atomic<size_t> first(n);  // the first question found so far
    std::vector<std::vector<uint32_t>> found(n);
    std::vector<Completion> answers(n, Completion::Refuted);
    std::vector<SearchStats> own(std::max<size_t>(workers, 1));
    own[0] = stats;
    // Only the calling thread reports progress: the hook is the caller's,
    // and need not be safe for threads.
    SearchLimits quiet = limits;
    quiet.onProgress = nullptr;
    // Each worker takes the questions in turn, in order, until they run
    // out or come after one found.
    const auto work = [&](size_t w) {
        for (size_t i; (i = next.fetch_add(1)) < n && i < first.load();) {
            PrefixRun<Mask> run(*this, root, found[i], own[w], w == 0 ? limits : quiet, &first, i);
            answers[i] = run.run(questions[i]);
            if (answers[i] == Completion::Found)
                for (size_t at = first.load(); i < at && !first.compare_exchange_weak(at, i);) {
                }
        }
    };
    std::vector<std::thread> threads;
    try {
        for (size_t w = 1; w < own.size(); ++w) threads.emplace_back(work, w);
    } catch (const std::system_error&) {
        // No more threads to be had: those running share the questions.
    }
    work(0);
    for (std::thread& t : threads) t.join();
    stats = own[0];
    for (size_t w = 1; w < own.size(); ++w) {
        stats.nodes += own[w].nodes;
        stats.failures += own[w].failures;
    }
    // Every question before the first found must have been settled.
    const size_t winner = first.load();
    gaveUp = false;
    for (size_t i = 0; i < winner; ++i)
        if (answers[i] != Completion::Refuted) gaveUp = true;
    if (gaveUp) {
        stats.limitReached = true;
        return n;
    }
    if (winner < n) texts = found[winner];
    return winner;
}

template Completion PrefixSearch::ask(const LetterState<Mask64>&, const std::vector<Assumption>&,
                                      std::vector<uint32_t>&, SearchStats&, const SearchLimits&) const;
template Completion PrefixSearch::ask(const LetterState<Mask256>&, const std::vector<Assumption>&,
                                      std::vector<uint32_t>&, SearchStats&, const SearchLimits&) const;
template size_t PrefixSearch::askInOrder(const LetterState<Mask64>&, const std::vector<std::vector<Assumption>>&,
                                         size_t, std::vector<uint32_t>&, SearchStats&, const SearchLimits&,
                                         bool&) const;
template size_t PrefixSearch::askInOrder(const LetterState<Mask256>&, const std::vector<std::vector<Assumption>>&,
                                         size_t, std::vector<uint32_t>&, SearchStats&, const SearchLimits&,
                                         bool&) const;
