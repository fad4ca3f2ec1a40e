// An overland lake on a stream cell: the lake holds the water that reaches
// the cell, whose depth the channel draws on, so the channel would get
// none of it while the lake kept it. The combination is refused at
// start-up, naming the lake, the cell and the link.
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/spatial_inputs.h"

void check_lakes_off_streams(model_state& s)
{
    if (s.overland_lake_on != 1 || !s.chan_explicit)
        return;
    const int n = s.num_cells;
    for (int m = 1; m <= s.gst_ncells; ++m)
        for (int e = 1; e <= s.gst_ncellsingrid[m]; ++e) {
            const int c = s.gst_gnum[m][e];
            if (c < 1 || c > n || c > s.oland_lake_mask.size() || s.oland_lake_mask[c] == 0)
                continue;
            std::printf(
                "Error: the stream cell at row %d, column %d (cell %d) of the grid-stream file %s, node %d "
                "of link %d, lies in overland lake %d of the lake map %s. A lake's water is not in the "
                "depth of its cells, so the channel would take nothing there: keep the lakes off the "
                "stream cells.\n",
                s.cell_row[c], s.cell_col[c], c, s.stream_cell_name.c_str(), s.gst_node[m][e],
                s.gst_link[m][e], s.oland_lake_mask[c], s.overland_lake_map_name.c_str());
            error_set(err_stop);
            report_error(error_state);
            return;
        }
}
