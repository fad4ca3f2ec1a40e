// One output time of the channel link/node files.
#include "channel/chan_routing.h"
#include "core/model_state.h"
#include "output/linknode_writers.h"
#include "output/output_steps.h"

// Writes one output time to each open channel link/node file, and does so only when channels are
// explicit and at least one link exists. Every file goes through the same writer with its own step
// counter, and that counter advances only for a file that is open. Lake links take their stages
// from lake_stages_at_volume when it returns an array, and from lake_elev otherwise. For the
// sediment flux file, the class discharges leaving each node are summed into qsmax_total, written,
// then zeroed.
void write_channel_linknode_step(model_state& s)
{
    if (!s.chan_explicit || s.num_links < 1)
        return;
    // The lake links give the stage of the lake's volume, as LAKE_OUTPUT does.
    const double* lake_stages = lake_stages_at_volume(s);
    const lake_values_view stages =
        lake_stages ? lake_values_view(lake_stages, s.num_lakes) : lake_values_view(s.lake_elev);
    const auto write = [&](file_rec& f, int& step, const dnode_mat& first, const dnode_mat* second,
                           int mode) {
        if (!f.fp)
            return;
        write_linknode_step(f.fp, s.num_links, s.nx, &s.og_nx1, s.ltype, step, first, second, mode,
                            s.lake2link, stages);
        ++step;
    };
    write(s.chan_depth_file, s.chan_depth_steps, s.yp, &s.bel, 1);
    if (s.chan_sed_flux_file.fp && s.chan_sed_on && !s.qsmax_total.empty() && !s.qsmax.empty()) {
        // The sediment discharge of every class leaving each node, cm3/s.
        for (int l = 1; l <= s.num_links; ++l)
            for (int n = 1; n <= s.nx[l]; ++n) {
                const double* q = s.qsmax[s.node_dim * l + n];
                double sum = 0.0;
                for (int c = 1; c <= s.sed.num_sed; ++c)
                    sum += q[c];
                // Accumulates with += and reads qsmax at row node_dim * l + n, while qsmax_total
                // is indexed [n][l]. The total must start at zero, and the reset below ensures
                // that for the next output time.
                s.qsmax_total[n][l] += 1000000.0 * sum;
            }
        write(s.chan_sed_flux_file, s.chan_sed_flux_steps, s.qsmax_total, nullptr, 0);
        for (int l = 1; l <= s.num_links; ++l)
            for (int n = 1; n <= s.nx[l]; ++n)
                s.qsmax_total[n][l] = 0.0;
    }
    write(s.chan_discharge_file, s.chan_discharge_steps, s.qp, nullptr, 0);
    write(s.chan_velocity_file, s.chan_velocity_steps, s.qp, &s.area, 2);
    write(s.chan_stage_file, s.chan_stage_steps, s.yp, nullptr, 0);
}

// Writes the maximum flood stages as a single step 0, with lake stages from lake_elev, then
// commits the file; the commit happens even when yp_max_flood is empty.
void write_flood_stream_step(model_state& s)
{
    if (!s.flood_stream || !s.linknode_out_file.fp)
        return;
    if (!s.yp_max_flood.empty())
        write_linknode_step(s.linknode_out_file.fp, s.num_links, s.nx, &s.og_nx1, s.ltype, 0, s.yp_max_flood,
                            nullptr, 0, s.lake2link, s.lake_elev);
    // Written whole: the file replaces the earlier one now.
    file_rec_commit(s.linknode_out_file);
}
