// Refuses by-cell XY boundary files whose cell numbers lie outside the
// watershed's cells, or name one cell twice, before any step writes to them.
#include <cstdio>
#include <utility>
#include <vector>

#include "core/error_state.h"
#include "coupling/coupling_services.h"

bool check_xy_bdy_cells(const xy_input& in, int num_cells)
{
    // Block and point that named each cell first, one table for the depths
    // and one for the heads, over every file of the kind: two series cannot
    // both set one cell (the later file's would set it at every step and the
    // earlier's never hold).
    const std::size_t size = static_cast<std::size_t>(num_cells > 0 ? num_cells : 0) + 1;
    std::vector<std::pair<int, int>> named_by[2] = {std::vector<std::pair<int, int>>(size, {-1, 0}),
                                                    std::vector<std::pair<int, int>>(size, {-1, 0})};
    for (std::size_t bi = 0; bi < in.cell_blocks.size(); ++bi) {
        const xy_cell_block& b = in.cell_blocks[bi];
        const checked_array<xy_point>& pts = b.groundwater ? in.gwpts : in.ovpts;
        for (int k = b.first; k < b.first + b.count; ++k) {
            const int cell = pts[k].cell;
            const int point = k - b.first + 1;
            if (cell < 1 || cell > num_cells) {
                std::printf(
                    "Error: point %d of the xy boundary input file %s names cell %d; the watershed's cells "
                    "are 1 to %d.\n",
                    point, b.path.c_str(), cell, num_cells);
                error_set(err_stop);
                return false;
            }
            std::pair<int, int>& first = named_by[b.groundwater ? 1 : 0][static_cast<std::size_t>(cell)];
            if (first.first == static_cast<int>(bi)) {
                std::printf("Error: points %d and %d of the xy boundary input file %s both name cell %d.\n",
                            first.second, point, b.path.c_str(), cell);
                error_set(err_stop);
                return false;
            }
            if (first.first >= 0) {
                std::printf("Error: point %d of the xy boundary input file %s names cell %d, which point %d of "
                            "the xy boundary input file %s names too: a cell takes its %s from one file.\n",
                            point, b.path.c_str(), cell, first.second,
                            in.cell_blocks[static_cast<std::size_t>(first.first)].path.c_str(),
                            b.groundwater ? "groundwater head" : "overland depth");
                error_set(err_stop);
                return false;
            }
            first = {static_cast<int>(bi), point};
        }
    }
    return true;
}
