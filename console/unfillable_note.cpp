// The set's slots are listed in file order.  The drawing is the smallest
// rectangle of the grid that holds every cell of them, a line per row, so
// that a person sees the corner or band to change at a glance; when it
// would not fit, one line gives its columns and rows instead.
#include "console/unfillable_note.h"

#include <algorithm>
#include <cstdint>

#include "puzzle/puzzle_files.h"
#include "puzzle/puzzle_model.h"

namespace {

// The grid cells of a slot: a run along its row or column, or its start
// cell for any other direction.  None for length 0.
struct Run {
    int64_t x0, y0, x1, y1;  // first and last cell, inclusive
};

bool runOf(const Slot& slot, Run& run) {
    if (slot.length <= 0) return false;
    const int64_t last = int64_t(slot.length) - 1;
    run.x0 = run.x1 = slot.x;
    run.y0 = run.y1 = slot.y;
    if (isHorizontal(slot)) run.x1 += last;
    if (isVertical(slot)) run.y1 += last;
    return true;
}

// "column 3" or "columns 3 to 9".
std::string span(const char* one, const char* many, int64_t from, int64_t to) {
    if (from == to) return std::string(one) + " " + std::to_string(from);
    return std::string(many) + " " + std::to_string(from) + " to " + std::to_string(to);
}

}  // namespace

std::vector<std::string> unfillableNote(const UnfillableSet& set, int columns) {
    const size_t n = set.slots.size();
    std::vector<std::string> lines;
    std::string head;
    if (n == 1) {
        head = "note: " + describeSlot(int64_t(set.slots[0]) + 1, Slots[set.slots[0]]) +
               " cannot be filled, even with every other slot left out";
    } else {
        head = "note: these " + std::to_string(n) + " slots cannot be filled together";
        if (!set.minimal) head += ", though some of them may not be needed";
        head += ": ";
        const size_t listed = std::min(n, ListedSlots);
        for (size_t i = 0; i < listed; ++i) {
            if (i > 0) head += ", ";
            head += describeListedSlot(int64_t(set.slots[i]) + 1, Slots[set.slots[i]]);
        }
        if (n > listed) head += ", and " + std::to_string(n - listed) + " more";
    }
    lines.push_back(head);

    Run box{0, 0, 0, 0}, run;
    bool any = false;
    for (const size_t s : set.slots) {
        if (!runOf(Slots[s], run)) continue;
        if (!any) box = run;
        box.x0 = std::min(box.x0, run.x0);
        box.y0 = std::min(box.y0, run.y0);
        box.x1 = std::max(box.x1, run.x1);
        box.y1 = std::max(box.y1, run.y1);
        any = true;
    }
    if (!any) return lines;
    const int64_t width = box.x1 - box.x0 + 1, height = box.y1 - box.y0 + 1;
    const std::string where = std::string(n == 1 ? "note: it lies in " : "note: they lie in ") +
                              span("column", "columns", box.x0, box.x1) + " and " +
                              span("row", "rows", box.y0, box.y1) + " of the grid";
    if (width > columns) {
        lines.push_back(where + ", too wide to draw in " + std::to_string(columns) + " columns");
        return lines;
    }
    if (height > DrawnRows) {
        lines.push_back(where + ", too tall to draw in " + std::to_string(DrawnRows) + " rows");
        return lines;
    }
    lines.push_back(where + std::string(n == 1 ? " (# marks its cells):" : " (# marks their cells):"));
    std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
    for (const size_t s : set.slots) {
        if (!runOf(Slots[s], run)) continue;
        for (int64_t y = run.y0; y <= run.y1; ++y)
            for (int64_t x = run.x0; x <= run.x1; ++x) rows[size_t(y - box.y0)][size_t(x - box.x0)] = '#';
    }
    lines.insert(lines.end(), rows.begin(), rows.end());
    return lines;
}
