// The work arrays of the stiff set's split into parts and of its move to
// new places, each named and sized for what it holds. They are kept with
// the set and only grow (to the largest set yet), so that the splits of the
// time loop allocate nothing once the sets have reached their size.
#pragma once

#include <cstddef>
#include <vector>

struct ade_split_work {
    // The parts (ade_split_stiff_set), per place of the set.
    std::vector<int> parent;  // its parent among the joined places, then its root; at a root, the part's half-bandwidth, then its first direct row (or -1)
    std::vector<int> local;   // its rank in its part: in cell order, then in the part's own
    std::vector<int> size;    // at a root: the part's places
    std::vector<int> leaving; // 2 per place: the faces leaving a block of places, joined on one thread
    std::vector<int> found;   // its root, found on threads
    std::vector<int> wide;    // the widest of its faces east and south, in ranks
    std::vector<int> owner;   // per direct row: its place
    // The orders of the parts too wide in cell order (per part, from its
    // offset in the places of those parts).
    std::vector<int> seq;     // the part's places in cell order
    std::vector<int> dr;      // per place: its row from the part's first place
    std::vector<int> dc;      // per place: its column from the part's first place
    std::vector<int> order;   // the walk's queue, then the new order
    std::vector<int> rank;    // per place: the walk's marks, then its new rank
    std::vector<int> roots;   // per such part: its root
    std::vector<int> at;      // per such part: its offset
    std::vector<int> count;   // per such part: the cells of each of its lines (2 n + 3 entries, from twice its offset plus 3 per part before it)
    // The move to new places (ade_take_stiff_marked): per place of the new
    // set, its place in the last set, or -1.
    std::vector<int> from_last;
};

// Grows v to at least n entries (never shrinks) and gives its storage.
inline int* ade_work_of(std::vector<int>& v, size_t n)
{
    if (v.size() < n)
        v.resize(n);
    return v.data();
}
