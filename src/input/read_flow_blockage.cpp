// Blocked fraction of every cell and of each of its four sides, from the
// OVR_FLOW_BLOCK table.
#include "core/error_state.h"
#include "core/model_state.h"
#include "input/mapping_table.h"
#include "input/mapping_table_checks.h"
#include "input/reader_echo.h"
#include "input/spatial_inputs.h"

void read_flow_blockage(model_state& s)
{
    if (!s.ovr_flow_block)
        return;
    // The blocked fractions come only from the table; without it every cell
    // stays open, which the user is told rather than left to find out.
    if (!s.mapping_table_given || !s.mapping_table_flags[mt_ovr_flow_block]) {
        reader_echo(s, echo_rule::always,
                    "Warning: OVR_FLOW_BLOCK is given without an OVR_FLOW_BLOCK table in a mapping table "
                    "file (MAPPING_TABLE): no cell is blocked.\n");
        return;
    }
    // The explicit scheme routes over whole cells; the fractions still act
    // within each cell (rain, infiltration, evaporation, exfiltration).
    if (s.overtype == 1)
        reader_echo(s, echo_rule::always,
                    "Warning: the explicit overland scheme (OVERTYPE explicit) does not narrow the flow "
                    "between cells by the OVR_FLOW_BLOCK fractions; they act only within each cell (rain, "
                    "infiltration, evaporation, exfiltration).\n");
    const int n = s.num_cells;
    dvec sides[4];
    for (dvec& v : sides)
        dvector_alloc_zero(v, n, "blockage side");
    reader_echo(s, echo_rule::normal, "reading overland blockage table and map from master table file\n");
    table_destinations dest{&s.ov_block_frac, &sides[0], &sides[1], &sides[2], &sides[3]};
    read_state_mapping_table(s, tc_ovr_flow_block, dest);
    if (run_stopped() || !s.ovr_flow_block_frac)
        return;
    for (int i = 1; i <= n && i <= s.ovr_flow_block_frac.rows(); ++i)
        for (int side = 1; side <= 4; ++side)
            s.ovr_flow_block_frac[i][side] = sides[side - 1][i];
}
