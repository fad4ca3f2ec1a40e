// The root-zone and column water the Richards columns start the run with, to
// the summary file. Called once every start-up input, the soil-moisture
// hotstart too, has set the columns.
#include <algorithm>
#include <cstdio>

#include "core/model_state.h"
#include "subsurface/infiltration.h"

void write_richards_start_volumes(const model_state& s)
{
    std::FILE* fp = s.summary_file.fp;
    if (!fp)
        return;
    double column_total = 0.0; // cm over cells
    double root_total = 0.0;
    for (int c = 1; c <= s.num_cells; ++c) {
        const int n = std::min(s.numcells[c], s.PHEAD.cols() - 1);
        // The bottom node is the boundary, not the column's water.
        for (int j = 1; j <= n - 1; ++j)
            column_total += s.THETA[c][j] * s.DZ[c][j];
        if (s.long_term && c <= s.root_depth.size()) {
            const double root = 100.0 * s.root_depth[c];
            double depth = 0.0;
            for (int j = 1; j <= n && (j == 1 || depth < root); ++j) {
                depth += s.DZ[c][j];
                root_total += s.THETA[c][j] * s.DZ[c][j];
            }
        }
    }
    const double area = s.gridsize * s.gridsize;
    std::fprintf(fp, "Inital volume of water in root zone= %lf \n \n", root_total * area / 100.0);
    std::fprintf(fp, "Inital volume of water in soil column= %lf \n \n", column_total * area / 100.0);
}
