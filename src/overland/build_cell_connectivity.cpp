// Neighbour lists of every active cell from the cell-number grid, the
// checks of the embankment low spots, and the work arrays of the routing.
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "overland/overland_steps.h"

namespace
{

// Picks the message line naming the embankment side for a side bit; any value other than 1, 2 or 4
// gets the left-side line, so only an already checked side (8) should reach the default.
const char* side_line(int side)
{
    switch (side) {
    case 1:
        return "Dike / low spot on top side of cell\n";
    case 2:
        return "Dike / low spot on right side of cell\n";
    case 4:
        return "Dike / low spot on bottom side of cell\n";
    default:
        return "Dike / low spot on left side of cell\n";
    }
}

// Index 0..3 of a side bit 1, 2, 4, 8.
int side_index(int side)
{
    // Maps the side bits 1, 2, 4 and 8 to 0..3 in the order top, right, bottom, left; any other
    // value also gives 3.
    return side == 1 ? 0 : side == 2 ? 1 : side == 4 ? 2 : 3;
}

void stop_run()
{
    // The stop code is set before the report, so the report sees it.
    error_set(err_stop);
    report_error(error_state);
}

// Cell number at a grid position, 0 outside the grid.
int cell_at(const model_state& s, int row, int col)
{
    // The grid is 1-based; a position off the declared rows or columns reads as no cell.
    if (row < 1 || col < 1 || row > s.num_rows || col > s.num_cols)
        return 0;
    // This also guards against a mask smaller than the declared grid.
    if (row > s.mask.rows() || col > s.mask.cols())
        return 0;
    return s.mask[row][col];
}

// Checks one low spot; false (after the messages) when it is not valid.
bool check_lowspot(const model_state& s, const lowspot_rec& spot)
{
    const int row = spot.row;
    const int col = spot.col;
    if (spot.fraction < 0.0 || spot.fraction > 1.5) {
        std::printf("\nThe fraction of the grid-size specified for the lowspot in the grid at\n");
        std::printf("row %d col %d is unreasonable, with a value of %f.  Acceptable\n", row, col,
                    spot.fraction);
        std::printf(" values range from 0.0 to 1.5.  Change the value.  Program terminated.\n");
        return false;
    }
    const int side = spot.side;
    if (side != 1 && side != 2 && side != 4 && side != 8) {
        std::printf("\nThe low spot flow direction specified in row %d col %d in the file %s\n", row, col,
                    s.lowspot_file_name.c_str());
        std::printf("is not valid.  The only possible directions are: 1- top boundary, 2- right\n");
        std::printf("boundary, 4- bottom boundary, or 8- left boundary.\n");
        std::printf("Edit your lowspot file and try again.  Program terminated.\n");
        return false;
    }
    const int cell = cell_at(s, row, col);
    // The cell must be active (1..num_cells) and carry some embankment bit before its neighbour is
    // looked up.
    if (cell <= 0 || cell > s.num_cells || s.dike_mask[cell] == 0) {
        std::printf("\nYou have specified an overland flow dike in row %d col %d\n", row, col);
        std::printf("There is no dike adjacent to this grid cell.  Program stopped.\n");
        return false;
    }
    // The order top, right, bottom, left matches side_index, so side 4 gives index 2 and reads
    // belowcon.
    const ivec* across_list[4] = {&s.abovecon, &s.rightcon, &s.belowcon, &s.leftcon};
    const int across = (*across_list[side_index(side)])[cell];
    // A neighbour of 0 means the side lies on the grid edge or next to an inactive cell.
    if (across <= 0 || s.dike_mask[across] == 0) {
        static const char* const where[4] = {
            "\nYou have specified a low spot on the top boundary of the grid\n",
            "\nYou have specified a low spot on the right boundary of the grid\n",
            "\nYou have specified a low spot on the bottom boundary of the grid\n",
            "\nYou have specified a low spot on the left boundary of the grid\n",
        };
        std::printf("%s", where[side_index(side)]);
        std::printf("cell at row %d col %d.  Either the side you have specified is not on\n", row, col);
        std::printf("an overland flow dike, or the cell on the other side is out of the\n");
        std::printf("watershed.  Check your low spot file.  Program terminated.\n");
        return false;
    }
    // A low spot may stand level with the ground of either cell but not below it.
    if (spot.elevation < s.ground_elev[cell]) {
        std::printf("\nThe elevation of the overland flow dike low spot you specified in the grid\n");
        std::printf("cell located at row %d col %d is %f m.  This elevation is lower than the\n", row, col,
                    spot.elevation);
        std::printf("elevation of the grid cell, which is %f m.  This situation is impossible.\n",
                    s.ground_elev[cell]);
        std::printf("Please raise the low spot elevation to be greater than the grid cell elevation.\n");
        std::printf("%s", side_line(side));
        std::printf("Program terminated\n");
        return false;
    }
    if (spot.elevation < s.ground_elev[across]) {
        std::printf("\nThe elevation of the overland flow dike low spot you specified in the grid\n");
        std::printf("cell located at row %d col %d is %f m.  This elevation is lower than the\n", row, col,
                    spot.elevation);
        std::printf("elevation of the grid cell on the other side of the dike, which is %f m.\n",
                    s.ground_elev[across]);
        std::printf("This situation is impossible.  Please raise the low spot elevation to be\n");
        std::printf("greater than the grid cell elevation.\n");
        std::printf("%s", side_line(side));
        std::printf("Program terminated\n");
        return false;
    }
    // The cell across must carry the embankment on the shared side.
    static const int facing_bit[4] = {4, 8, 1, 2};
    // The neighbour must hold the bit of the opposite side; for side 2 (right) that is index 1, so
    // bit 8 (left) of the cell across.
    if ((s.dike_mask[across] & facing_bit[side_index(side)]) == 0) {
        static const char* const flow[4] = {
            "at this low spot across the top boundary of the cell, while the dike\n",
            "at this low spot across the right boundary of the cell, while the dike\n",
            "at this low spot across the bottom boundary of the cell, while the dike\n",
            "at this low spot across the left boundary of the cell, while the dike\n",
        };
        static const char* const along[4] = {
            "is running in a different direction than along the top of the cell.\n",
            "is running in a different direction than along the right side of the cell.\n",
            "is running in a different direction than along the bottom of the cell.\n",
            "is running in a different direction than along the left side of the cell.\n",
        };
        std::printf("\nThe low spot you have specified in the grid at row %d  col %d does not\n", row, col);
        std::printf("cross the dike.  Rather, it runs _along_ the dike.  You specified flow\n");
        std::printf("%s", flow[side_index(side)]);
        std::printf("%s", along[side_index(side)]);
        std::printf("Program terminated.\n");
        return false;
    }
    return true;
}

} // namespace

void build_neighbour_lists(int rows, int cols, ivec& right, ivec& below, ivec& above, ivec& left,
                           const imat& grid)
{
    // The counter i numbers active cells in row-major order, so entry i matches grid[r][c] only
    // when the grid numbers its cells in that same order.
    int i = 0;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (grid[r][c] == 0)
                continue;
            ++i;
            // Neighbours off the grid edge are 0, and an inactive neighbour gives 0 because its
            // grid value is 0.
            right[i] = c < cols ? grid[r][c + 1] : 0;
            left[i] = c > 1 ? grid[r][c - 1] : 0;
            below[i] = r < rows ? grid[r + 1][c] : 0;
            above[i] = r > 1 ? grid[r - 1][c] : 0;
        }
    }
}

void build_cell_connectivity(model_state& s)
{
    // The progress line is skipped in super-quiet and calibration runs.
    if (!s.super_quiet && !s.calib_mode)
        std::printf("building cell to cell connectivity information\n");
    const int n = s.num_cells;
    // With no cells or no mask, nothing is built and the lists keep whatever they held.
    if (n <= 0 || !s.mask)
        return;
    // Returns before any indexing when the mask holds fewer rows or columns than the declared
    // grid.
    if (s.mask.rows() < s.num_rows || s.mask.cols() < s.num_cols)
        return;
    // A list is resized and zeroed only when its size differs from the cell count; otherwise the
    // build overwrites its active entries in place.
    for (ivec* v : {&s.rightcon, &s.belowcon, &s.abovecon, &s.leftcon})
        if (v->size() != n)
            v->assign(n, 0);
    build_neighbour_lists(s.num_rows, s.num_cols, s.rightcon, s.belowcon, s.abovecon, s.leftcon, s.mask);

    // Routing arrays are allocated once the neighbour lists exist, whether or not low spots are
    // used.
    alloc_overland_routing(s);

    // Low spots are checked only when both a dike map and a low-spot file were given.
    if (!(s.dike_map_given && s.lowspot_file_given))
        return;
    // The per-cell low-spot array is zero-filled with n + 1 entries, so it is indexed by cell
    // number from 1; if allocation fails, no spot is checked.
    if (!ivector_alloc_zero(s.low_spot_flow_cell, n + 1, "low_spot_flow_cell"))
        return;
    if (s.lowspot_count <= 0)
        return;
    if (s.dike_mask.size() < n || s.ground_elev.size() < n)
        return;
    // The lowspots vector is 1-based with entry 0 unused, so the loop takes the smaller of its
    // filled entries and lowspot_count; for example, a size of 6 with a count of 8 checks 5 spots.
    const int count = static_cast<int>(s.lowspots.size()) - 1 < s.lowspot_count
                          ? static_cast<int>(s.lowspots.size()) - 1
                          : s.lowspot_count;
    for (int k = 1; k <= count; ++k) {
        lowspot_rec& spot = s.lowspots[static_cast<size_t>(k)];
        // The discharge is zeroed before the check, so the spots ahead of a failing one have
        // already been reset.
        spot.discharge = 0.0;
        // The first invalid spot reports its file line and card, stops the run and leaves the
        // later spots unchecked.
        if (!check_lowspot(s, spot)) {
            std::printf("Error in the low-spot file %s, line %d: SPOT card %d cannot be used (see above).\n",
                        s.lowspot_file_name.c_str(), spot.line, k);
            stop_run();
            return;
        }
    }
}
