// Overland lakes: the stage and extent of every lake after a time step's
// inflow, the candidate sort, and the water the lakes hold.
#pragma once

#include <vector>

#include "overland/surface_state.h"

struct model_state;

// A cell next to a rising lake (or an added cell of a falling one) with
// its level: water surface for a candidate, ground for a listed cell.
struct lake_candidate {
    double key = 0.0;
    int cell = 0;
};

// Work lists of the lake-extent update; they grow as needed and are kept
// between calls, so the time loop does not allocate once they are large
// enough.
struct olake_work {
    std::vector<lake_candidate> candidates; // candidates or listed cells
    std::vector<double> levels;             // first key of each level group
    std::vector<int> counts;                // candidates up to each group
    std::vector<int> first, next;           // cell lists of a caller that keeps none
};

// The cells and maps one update reads (indices 1..n).
struct olake_grid {
    int n = 0;
    double dx = 0.0;
    const double* z = nullptr;
    double* h = nullptr;
    const int* above = nullptr;
    const int* right = nullptr;
    const int* below = nullptr;
    const int* left = nullptr;
    const int* initial = nullptr; // lake map as read
    int* current = nullptr;       // lake map of the current extent
    const int* dike = nullptr;    // embankment sides (null without DIKE_MAP)
    int outlet = 0;               // outlet cell that drains its depth (0 with channels): never taken
    const double* block = nullptr; // blocked fraction of the cell (OVR_FLOW_BLOCK; null: none)
    // The lakes' cell lists (see olake_link_cells), kept up to date by the
    // update; null: built from the lake map at each call.
    int* first = nullptr;
    int* next = nullptr;

    // Part of cell i its depth stands on: depth times this part of the
    // cell's area is the cell's water.
    double open(int i) const { return block && block[i] > 0.0 && block[i] < 1.0 ? 1.0 - block[i] : 1.0; }
};

// Brings lakes 1..lakes.size()-1 in number order to the stage their step
// inflow (volume_in plus step_rain) gives, taking the cells a rising lake
// overtops and giving back the added cells a falling lake uncovers. The
// water that changes hands is added to the inflow and outflow totals; the
// rain, already in the inflow total, is not added again. Each stage is the
// one at which the lake's cells hold its volume.
void olake_extent(const olake_grid& g, std::vector<ov_lake>& lakes, double& inflow_total, double& outflow_total,
                  olake_work& work);

// Lists the cells of lakes 1..lakes of the map current[1..n] in cell
// order: first[k] is the first cell of lake k, next[i] the cell after i in
// its lake, 0 at the end.
void olake_link_cells(int n, const int* current, int lakes, int* first, int* next);

// Sizes and builds the lakes' cell lists of the state from its lake map
// of the current extent: once the lakes are read, and again after the
// hotstart has set their extent.
void olake_link_cells(model_state& state);

// Orders the entries by key, then by cell number.
void sort2(std::vector<lake_candidate>& list);

// The work lists of the process.
olake_work& olake_process_work();

// Water held by the overland lakes (their running volumes), m3.
double oland_lakes_volume(const model_state& state);
