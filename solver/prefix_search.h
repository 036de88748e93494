// A second way to answer the driver's questions, for a grid that is one
// open rectangle: every row a single slot across its whole width, every
// column a single slot down its whole height, no other slot.  There every
// cell is the crossing of its row and its column, and a search that fills
// the grid line by line, each line letter by letter, needs only to keep
// each crossing slot's letters so far a beginning of some text (a path in
// a tree of the texts).  A step is then one lookup, where the letter
// search's propagation pays for every word it strikes, and on an open grid
// the many cheap steps win.  The lines run the way slot 0 does, from its
// side of the grid: its words are the most questions, and a line given at
// the start leaves every crossing slot a beginning, where one given at the
// end leaves them only their last letters.  The answers are exact either
// way, so which search answers never changes the filling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/completion.h"
#include "solver/letter_model.h"
#include "solver/letter_state.h"
#include "solver/search_stats.h"

class PrefixSearch {
public:
    // Tells whether the grid is an open rectangle, and if so builds the
    // trees of its rows' and columns' texts.
    explicit PrefixSearch(const LetterModel& model);

    // Whether the grid is an open rectangle of at most 64 letters, so that
    // ask() may answer its questions.
    bool applies() const { return applies_; }

    // Whether the open slots have texts that meet the assumptions, over
    // the root as it stands: its cells' letters, its slots' live texts and
    // the entries the slots holding a text left.  On Found, texts holds
    // each slot's text (those held too).  GaveUp when the limits stopped
    // it.  The root is only read, so several may run at once.  Pre:
    // applies(); the root at its fixpoint; no assumption is a reservation.
    template <class Mask>
    Completion ask(const LetterState<Mask>& root, const std::vector<Assumption>& assumptions,
                   std::vector<uint32_t>& texts, SearchStats& stats, const SearchLimits& limits) const;

    // Several questions at once, shared out in order among `workers`
    // threads (the calling one among them): returns the first of them, in
    // their order, that has a completion, once every one before it has
    // none, with that completion in texts; questions.size() when none has
    // one.  The questions after one found are dropped.  gaveUp: the limits
    // stopped a question before the one returned.  Pre: as for ask().
    template <class Mask>
    size_t askInOrder(const LetterState<Mask>& root, const std::vector<std::vector<Assumption>>& questions,
                      size_t workers, std::vector<uint32_t>& texts, SearchStats& stats, const SearchLimits& limits,
                      bool& gaveUp) const;

private:
    // A node of a tree of texts: the beginnings one letter longer than its
    // own are its children, one per letter, stored together.
    struct Node {
        uint64_t letters = 0;  // the letters that continue it
        uint32_t first = 0;    // its first child, that of its lowest letter
        uint32_t text = 0;     // at full length: the text it spells
    };
    // A tree over the texts of one class, their letters in slot order.
    struct Tree {
        std::vector<Node> nodes;  // nodes[0] is the empty beginning
        // The child of node n for the letter.  Pre: the letter continues n.
        static uint32_t child(const Node* nodes, uint32_t n, size_t letter) {
            const Node& x = nodes[n];
            return x.first + uint32_t(__builtin_popcountll(x.letters & ((uint64_t(1) << letter) - 1)));
        }
    };
    template <class Mask>
    friend class PrefixRun;

    // The tree of the class's texts, their letters read at the places
    // given, in that order.
    static Tree treeOf(const LengthClass& c, const std::vector<size_t>& places);
    // Builds the tree of the texts ids[lo, hi), sorted by their letters
    // and alike in the first depth of them, into node n; feature: the
    // class's feature read at each depth.
    static void build(Tree& tree, const LengthClass& c, const std::vector<uint32_t>& feature,
                      const std::vector<uint32_t>& ids, size_t lo, size_t hi, size_t depth, uint32_t n);

    const LetterModel& m_;             // the fixed facts
    bool applies_ = false;             // the grid is an open rectangle, at most 64 letters
    size_t lines_ = 0;                 // the lines filled in turn: rows, or columns
    size_t length_ = 0;                // the cells of a line
    std::vector<uint32_t> lineSlot_;   // per line, in the order filled: its slot
    std::vector<uint32_t> crossSlot_;  // per place along a line: the slot that crosses the lines there
    std::vector<uint32_t> cellAt_;     // per line i and place j, i * length_ + j: the cell
    std::vector<uint32_t> placeOf_;    // per cell: its i * length_ + j
    std::vector<Tree> trees_;          // the lines' tree, then the crossing slots' unless the same
    // Per node n of the lines' tree and depth k below it, at n * length_ +
    // k: the letters its texts show k + 1 places after n's; empty past 32
    // letters or when too large to keep (a smaller table ran faster).
    std::vector<uint32_t> ahead_;
    size_t lineTree_ = 0;              // the lines' tree in trees_, letters in slot order
    size_t crossTree_ = 0;             // the crossing slots' tree, letters in the order the lines come
};
