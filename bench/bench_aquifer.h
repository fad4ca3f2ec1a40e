// The aquifer under the exchange benchmarks: a square grid of equal cells,
// ground at 100 m, the water table at 98 m, porosity 0.3, no boundaries.
#pragma once

#include "core/model_state.h"

inline void make_bench_aquifer(model_state& s, int side, double cell, double bottom)
{
    const int n = side * side;
    s.num_rows = s.rows = s.num_cols = s.cols = side;
    s.num_cells = n;
    s.gridsize = cell;
    s.gw_simulation = 1;
    s.water_table = 1;
    for (dvec* v : {&s.elevgw, &s.bottom_elev, &s.ground_elev, &s.gw_porosity})
        v->assign(n, 0.0);
    s.gwbound.assign(n, 0);
    for (int i = 1; i <= n; ++i) {
        s.ground_elev[i] = 100.0;
        s.bottom_elev[i] = bottom;
        s.elevgw[i] = 98.0;
        s.gw_porosity[i] = 0.3;
    }
}
