// Opens the XY outputs of nested models when either XY output card is given.
#include "coupling/coupling_steps.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/error_state.h"
#include "core/model_state.h"
#include "coupling/coupling_services.h"

namespace
{

// The rows of the XY outputs are dated to the minute, the seconds cut: rows
// that come at other times are dated up to a minute early, and two may
// share a minute, so an inset reading them takes its boundary early (the
// nested example's inset, its parent at 7 s steps with rows every 56 s,
// discharged 846.3 m3 for the parent's 866.7).
void warn_row_interval(const model_state& s, const xy_output& out)
{
    const double seconds = s.hyd_freq_steps * s.timestep;
    if (seconds <= 0.0 || std::fabs(seconds - 60.0 * std::round(seconds / 60.0)) < 1e-6)
        return;
    std::string files;
    const auto add = [&files](const file_rec& f, const std::string& name) {
        if (f.fp)
            files += (files.empty() ? "" : ", ") + name;
    };
    add(out.ov_depth_file, out.ov_depth_name);
    add(out.gw_head_file, out.gw_head_name);
    add(out.stream_flow_file, out.stream_flow_name);
    if (files.empty())
        return;
    std::printf("Warning: the XY boundary outputs (%s) date their rows to the minute, and HYD_FREQ %g with "
                "TIMESTEP %g writes a row every %g s: a row is dated up to a minute before its time, two "
                "rows may share a minute, and an inset reading them takes its boundary early. A HYD_FREQ "
                "that makes whole minutes of whole time steps dates every row at its time.\n",
                files.c_str(), s.run.hyd_freq, s.timestep, seconds);
}

} // namespace

void init_xy_outputs(model_state& s)
{
    xy_output& out = s.cards.xy_out;
    if (!s.cards.xy_out.output_on)
        return;
    // A run without the groundwater process writes no groundwater file.
    const dvec* heads = s.gw_simulation && s.elevgw.size() >= s.num_cells ? &s.elevgw : nullptr;
    // The heads written leave out the inactive aquifer cells.
    out.gw_type = heads && s.gwbound.size() >= s.num_cells ? &s.gwbound : nullptr;
    // With lakes the depths written are those of xy_output_depths.
    const bool lakes = s.chan_lakes || s.overland_lake_on;
    if (lakes)
        dvector_alloc_zero(s.xy_out_depth, s.num_cells, "xy_out_depth");
    xy_output_open(out, s.grid_north, s.grid_west, s.rows, s.cols, s.gridsize, s.mask,
                   lakes ? &s.xy_out_depth : &s.ov_depth, heads);
    if (run_stopped())
        return;
    const bool routed = s.chan_explicit && !s.qp.empty();
    find_inset_stream_crossings(out, routed ? s.channel_input_name : std::string(), routed ? &s.qp : nullptr);
    if (!run_stopped())
        warn_row_interval(s, out);
}
