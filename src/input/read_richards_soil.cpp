// The Richards soil columns: the soil table (SOIL_LAYER_INPUT_FILE or the
// mapping table's Brooks-Corey or Havercamp table), the node matrices sized
// by the deepest column, root depths, and each column's initial state.
#include <algorithm>
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/mapping_table.h"
#include "input/subsurface_inputs.h"
#include "subsurface/soil_tables.h"

namespace
{

// Progress text for the screen, suppressed entirely in super-quiet runs.
void screen_line(const model_state& s, const char* text)
{
    if (!s.super_quiet)
        std::fputs(text, stdout);
}

} // namespace

// Allocates zero-filled matrices with one row per cell and one column per soil node. It does
// nothing when either count is below 1. At the first allocation that fails it returns, so the
// later matrices stay unallocated. The four Havercamp matrices are added only when
// richards_c_option is 2.
void alloc_richards_nodes(model_state& s, int nodes)
{
    const int n = s.num_cells;
    if (n < 1 || nodes < 1)
        return;
    struct named {
        dmat* m;
        const char* name;
    };
    const named always[] = {
        {&s.PHEAD, "PHEAD"},   {&s.KHEAD, "KHEAD"},     {&s.THETA, "THETA"},     {&s.WATCAP, "WATCAP"},
        {&s.WATFLUX, "WATFLUX"}, {&s.SOURCE, "SOURCE"}, {&s.DZ, "DZ"},           {&s.KS, "KS"},
        {&s.THETAS, "THETAS"}, {&s.THETAR, "THETAR"},   {&s.THETAWP, "THETAWP"}, {&s.THETAFC, "THETAFC"},
        {&s.LAM, "LAM"},       {&s.BP, "BP"},           {&s.thehac, "thehac"},   {&s.BChc, "BChc"},
    };
    const named havercamp[] = {{&s.AHAV, "AHAV"}, {&s.BHAV, "BHAV"}, {&s.ALPHA, "ALPHA"}, {&s.BETA, "BETA"}};
    for (const named& m : always)
        if (!dmatrix_alloc_zero(n, nodes, *m.m, m.name))
            return;
    if (s.richards_c_option == 2)
        for (const named& m : havercamp)
            if (!dmatrix_alloc_zero(n, nodes, *m.m, m.name))
                return;
}

void read_richards_soil(model_state& s)
{
    if (s.inf_richards != 1)
        return;
    // With both a layer table file and a soil-type map open, the soil-type map is read first, and
    // a failure there ends the step before any table is read.
    if (s.soil_layer_table_file.fp && s.soil_type_map_file.fp && !read_soil_type_map(s))
        return;
    screen_line(s, "Reading Soil Table");
    screen_line_open(!s.super_quiet);
    int nodes = 0;
    if (s.soil_layer_table_file.fp) {
        nodes = read_richards_soil_table(s, s.soil_layer_table_file, s.richards_c_option, 0);
    } else {
        // A negative count marks a failed table. An error code that was set but not yet raised is
        // reported here so that run_stopped sees it.
        nodes = read_richards_table(s, s.mapping_table_name, s.richards_c_option);
        if (nodes < 0 && error_state.code != 0 && !error_state.raised)
            report_error(error_state);
    }
    screen_line_open(false);
    if (run_stopped())
        return;
    // Clamping keeps a negative count out of the allocation sizes that follow.
    s.richards_max_nodes = std::max(nodes, 0);
    std::fputs("   Done\n", stdout);

    const int n = s.num_cells;
    const int m = s.richards_max_nodes;
    alloc_richards_nodes(s, m);
    if (run_stopped())
        return;
    if (!s.root_depth)
        dvector_alloc_zero(s.root_depth, n, "root_depth");
    // Under groundwater simulation the A, B, C and D vectors get the larger of the node and cell
    // counts. For example, 20 nodes and 5000 cells give 5000. Otherwise they get the node count
    // alone.
    const int solver_len = s.gw_simulation ? std::max(m, n) : m;
    for (dvec* v : {&s.A, &s.B, &s.C, &s.D})
        dvector_alloc_zero(*v, solver_len, "richards tridiagonal");
    for (dvec* v : {&s.PHEADOLD, &s.theta_start, &s.k_interface, &s.phead_iter})
        dvector_alloc_zero(*v, m, "richards column work");
    dvector_alloc_zero(s.rich_work_1, m, "rich_work_1");
    dvector_alloc_zero(s.rich_work_2, m, "rich_work_2");

    // The card's soil-moisture depth is kept in cm.
    const double moist_depth = s.soil_moist_depth / 100.0;
    // In long-term Penman runs the root depth is capped by the vegetation height. A 0.3 m canopy
    // with a 0.4 m moisture depth gives 0.3. Cells beyond dist_veg_height take the plain depth.
    for (int i = 1; i <= s.root_depth.size(); ++i) {
        if (s.long_term && s.et_calc_penman && i <= s.dist_veg_height.size())
            s.root_depth[i] = std::min(s.dist_veg_height[i], moist_depth);
        else
            s.root_depth[i] = moist_depth;
    }

    screen_line(s, "Initialize Richards Params");
    // Runs only after every node matrix, solver vector and root depth above exists.
    init_richards_columns(s);
    if (run_stopped())
        return;
    for (int i = 1; i <= n; ++i) {
        // dtr holds the timestep in hours: a 60 s step gives about 0.0167.
        if (i <= s.dtr.size())
            s.dtr[i] = s.timestep / 3600.0;
        // gw_exfil_any is set by the first exfiltrating cell and is never cleared in this loop.
        if (s.water_table && i <= s.yes_exfil.size() && s.yes_exfil[i] == 1)
            s.gw_exfil_any = 1;
        // The top node's water content THETA[i][1] becomes the cell's soil moisture. The guards
        // skip cells beyond the matrix rows and columns with no nodes.
        if (i <= s.soil_moisture.size() && i <= s.THETA.rows() && m >= 1)
            s.soil_moisture[i] = s.THETA[i][1];
    }
    screen_line(s, "   Done\n");
}
