// The soil moisture of a previous run, copied into the state of the
// infiltration scheme in use: the surface content, or with redistribution and
// layered soils the content of the accounting column, with Richards columns
// the mean content of the whole column.
#include <algorithm>
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/grid_map.h"
#include "input/reader_echo.h"
#include "input/spatial_inputs.h"
#include "input/subsurface_inputs.h"
#include "subsurface/infiltration.h"

namespace
{

// Layers 1 and 2 of a layered-soil cell hold the accounting column, so the
// column's content goes to both: the column starts with the water the last
// run left in it. A layer the content would take past its porosity or below
// its residual water stays at that limit and the other layer takes the
// difference, so the two hold the content over the column: layers 1 and 2,
// or down to a water table within them. A content below both residuals
// together stays in both layers, as a table's initial content below them
// does.
void layered_column_content(model_state& s, int i, double theta)
{
    const int t = s.soiltype[i];
    if (t < 0 || t >= soil_type_count)
        return;
    const soil_layer_rec& r = s.soil_layers[static_cast<std::size_t>(t)];
    const double* res = r.residual_sat;
    const double* por = r.porosity;
    double column = r.depth[0] + r.depth[1];
    if (s.water_table && s.ground_elev.size() >= i && s.elevgw.size() >= i)
        column = std::min(column, std::max(0.0, (s.ground_elev[i] - s.elevgw[i]) * 100.0));
    const double d1 = std::min(column, r.depth[0]), d2 = column - d1;
    double th1 = std::min(theta, por[0]);
    double th2 = std::min(theta, por[1]);
    // The grid's six decimals may put a full or dry column a rounding past
    // its limit.
    const double lo = res[0] * d1 + res[1] * d2, hi = por[0] * d1 + por[1] * d2, rounding = 1e-6 * column;
    if (d1 > 1e-16 && d2 > 1e-16 && theta * column >= lo - rounding && theta * column <= hi + rounding) {
        const double water = std::min(std::max(theta * column, lo), hi);
        th1 = std::min(std::max(theta, res[0]), por[0]);
        th2 = (water - th1 * d1) / d2;
        if (th2 > por[1] || th2 < res[1]) {
            th2 = th2 > por[1] ? por[1] : res[1];
            th1 = std::min(std::max((water - th2 * d2) / d1, res[0]), por[0]); // within its roundings
        }
    }
    s.THETA_ML[i][1] = th1;
    s.THETA_ML[i][2] = th2;
}

} // namespace

void read_soil_moisture_hotstart(model_state& s)
{
    if (!s.cards.read_sm_hotstart_given)
        return;
    const int n = s.num_cells;
    if (n > 0 && s.soil_moisture.size() < n) {
        std::printf("Error: READ_SM_HOTSTART gives a soil moisture map, but no infiltration scheme is on.\n");
        error_set(err_stop);
        report_error(error_state);
        return;
    }
    reader_echo(
        s, echo_rule::with_trials,
        text_format("reading soil moisture hotstart map from file: %s\n", s.read_sm_hotstart_name.c_str()));
    read_cell_reals(s, s.sm_hotstart_in_file, s.read_sm_hotstart_name, s.soil_moisture);
    // A water content is a fraction of the soil's volume.
    if (run_stopped() ||
        !hotstart_grid_whole(s.sm_hotstart_in_file, "soil-moisture hotstart", s.read_sm_hotstart_name) ||
        !grid_values_within(s, "READ_SM_HOTSTART", s.soil_moisture, s.read_sm_hotstart_name) ||
        !moisture_within_porosity(s, s.soil_moisture, "file " + s.read_sm_hotstart_name))
        return;
    const bool richards = s.inf_richards && s.THETA.rows() >= n && s.THETA.cols() >= 1;
    const bool layered =
        s.inf_layered_soil && s.THETA_ML.rows() >= n && s.THETA_ML.cols() >= 2 && s.soiltype.size() >= n;
    const bool green_ampt = (s.green_ampt || s.inf_redist) && s.dist_init_moisture.size() >= n;
    const bool redist = s.inf_redist && s.redist_theta_1.size() >= n && s.redist_theta_2.size() >= n;
    for (int i = 1; i <= n; ++i) {
        const double theta = s.soil_moisture[i];
        // The nodes of a column at their residual content have no head on
        // their retention curve: a column no wetter than that cannot start.
        double residual = 0.0;
        if (richards && richards_column_residual(s, i, residual) && theta <= residual) {
            std::printf(
                "Error: file %s, row %d, column %d (cell %d): the soil water content %g does not lie above "
                "the residual water content %g of the cell's Richards column (the mean over its nodes).\n",
                s.read_sm_hotstart_name.c_str(), s.cell_row[i], s.cell_col[i], i, theta, residual);
            error_set(err_stop);
            report_error(error_state);
            return;
        }
        if (richards)
            fill_richards_column(s, i, theta);
        if (green_ampt)
            s.dist_init_moisture[i] = theta;
        if (redist)
            s.redist_theta_1[i] = s.redist_theta_2[i] = theta;
        if (layered)
            layered_column_content(s, i, theta);
    }
}
