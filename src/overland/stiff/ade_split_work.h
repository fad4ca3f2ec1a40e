// The work arrays of the stiff set's split into parts and of its move to
// new places, each named and sized for what it holds. They are kept with
// the set and only grow (to the largest set yet), so that the splits of the
// time loop allocate nothing once the sets have reached their size. Each is
// taken as an ade_work_span of the size the split needs, whose entries a
// debug build checks against that size.
#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

struct ade_split_work {
    int parts = 0; // of the set
    // Per place of the set.
    std::vector<int> parent;  // its parent among the joined places, then its part's first place (the root)
    std::vector<int> found;   // its root, found on threads
    std::vector<int> leaving; // 2 per place: the faces leaving a block of places, joined on one thread
    std::vector<int> part;    // its part, numbered in the order of the parts' first places
    std::vector<int> local;   // its rank in its part: in cell order, then in the part's own
    std::vector<int> wide;    // the widest of its faces east and south, in ranks
    // Per part.
    std::vector<int> first; // its first place in cell order
    std::vector<int> size;  // its places
    std::vector<int> band;  // its half-bandwidth: in cell order, then in the order taken
    std::vector<int> row;   // its first direct row, or -1 for a multigrid part
    // Per direct row: its place.
    std::vector<int> owner;
    // The orders of the parts too wide in cell order (ade_order_parts).
    std::vector<int> reordered; // per such part: its part
    std::vector<int> at;        // per such part: the offset of its places
    std::vector<int> seq;       // from a part's offset: its places in cell order
    std::vector<int> walk;      // from a part's offset: the walk's queue over its faces
    std::vector<int> order;     // from a part's offset: its places in the new order
    std::vector<int> count; // per such part: the cells of each of its lines (2 n + 3 entries, from twice its
                            // offset plus 3 per part before it)
    std::vector<int> dr;    // per place: its row from its part's first place
    std::vector<int> dc;    // per place: its column from its part's first place
    std::vector<int> rank;  // per place: its rank in the new order
    std::vector<unsigned char> walked; // per place: the walk came to it
    // The move to new places (ade_take_stiff_marked): per place of the new
    // set, its place in the last set, or -1.
    std::vector<int> from_last;
};

// n entries of a work array; a debug build checks each index against n.
template <class T> struct ade_work_span {
    T* p = nullptr;
    size_t n = 0;

    T& operator[](long i) const
    {
        assert(i >= 0 && static_cast<size_t>(i) < n);
        return p[i];
    }
    T* data() const { return p; }
    // The m entries from `offset`, themselves checked.
    ade_work_span part(size_t offset, size_t m) const
    {
        assert(offset + m <= n);
        return ade_work_span{p + offset, m};
    }
};

// Grows v to at least n entries (never shrinks) and gives n of them.
template <class T> inline ade_work_span<T> ade_work_of(std::vector<T>& v, size_t n)
{
    if (v.size() < n)
        v.resize(n);
    return ade_work_span<T>{v.data(), n};
}
