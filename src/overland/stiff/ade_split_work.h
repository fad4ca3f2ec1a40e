// The work arrays of the stiff set's split into parts and of its move to
// new places, each named and sized for what it holds. Most live in the
// vectors of the multigrid's pool (see amg_work): the split and the move
// run between solves, while the pool holds no directions, so they cost no
// memory of their own. Each is taken as an ade_work_span of the size the
// step needs, whose entries a debug build checks against that size; the
// pool only grows (to the largest set yet), so that the splits of the time
// loop allocate nothing once the sets have reached their size.
#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

#include "overland/stiff/amg.h"

// A work array kept in the pool's vector `slot`.
template <class T> struct ade_work_slot {
    int slot;
};

struct ade_split_work {
    int parts = 0; // of the set
    // Per place of the set.
    ade_work_slot<int> parent{2};  // its parent among the joined places, then its part's first place (the root)
    ade_work_slot<int> found{3};   // its root, found on threads
    ade_work_slot<int> leaving{1}; // 2 per place: the faces leaving a block of places, joined on one thread
    ade_work_slot<int> part{4};    // its part, numbered in the order of the parts' first places
    ade_work_slot<int> local{5};   // its rank in its part: in cell order, then in the part's own
    ade_work_slot<int> wide{6};    // the widest of its faces east and south, in ranks
    // Per part.
    ade_work_slot<int> first{15}; // its first place in cell order
    ade_work_slot<int> size{16};  // its places
    ade_work_slot<int> band{17};  // its half-bandwidth: in cell order, then in the order taken
    ade_work_slot<int> row{18};   // its first direct row, or -1 for a multigrid part
    // Per direct row: its place.
    ade_work_slot<int> owner{7};
    // The orders of the parts too wide in cell order (ade_order_parts).
    std::vector<int> reordered;   // per such part: its part
    std::vector<int> at;          // per such part: the offset of its places
    ade_work_slot<int> seq{8};    // from a part's offset: its places in cell order
    ade_work_slot<int> walk{9};   // from a part's offset: the walk's queue over its faces
    ade_work_slot<int> order{10}; // from a part's offset: its places in the new order
    ade_work_slot<int> count{0};  // per such part: the cells of each of its lines (2 n + 3 entries, from twice its
                                  // offset plus 3 per part before it)
    ade_work_slot<int> dr{11};    // per place: its row from its part's first place
    ade_work_slot<int> dc{12};    // per place: its column from its part's first place
    ade_work_slot<int> rank{13};  // per place: its rank in the new order
    ade_work_slot<unsigned char> walked{14}; // per place: the walk came to it
    // The move to new places (ade_take_stiff_marked): per place of the new
    // set, its place in the last set, or -1; and its warm starts, while
    // they are moved.
    ade_work_slot<int> from_last{2};
    ade_work_slot<float> moved_delta{1};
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

// n entries of a work array in the pool of `amg`.
template <class T> inline ade_work_span<T> ade_work_of(amg_system& amg, ade_work_slot<T> w, size_t n)
{
    return ade_work_span<T>{amg_work<T>(amg, w.slot, n), n};
}
