// The discharge of a structure link: the sum of its elements (weirs, sag
// weirs, culverts, rating curves, releases and rule curves; see
// hydraulic_structures.h), from the levels upstream and downstream, and no
// more than the water on the side it draws from.
#include <algorithm>
#include <cstdio>

#include "channel/chan_file.h"
#include "channel/chan_routing.h"
#include "channel/hydraulic_structures.h"
#include "core/error_state.h"
#include "core/julian.h"
#include "core/model_state.h"
#include "input/elev_series.h"
#include "input/time_series.h"

namespace
{

bool captured(int type)
{
    return (type & 128) && (type & (4 | 8 | 16));
}

// Above the last row of its rating or rule curve a structure passes that
// row's discharge however high the water stands: said once, on the screen
// and in the run summary, as a lake's rating passed at its end is.
void say_above_rating(model_state& s, int link, chan_struct_rec& e, double U)
{
    const elev_series* c = e.rating;
    if (e.above_rating_said || !c || c->count < 1 || c->x.size() < static_cast<std::size_t>(c->count) ||
        c->y.size() < static_cast<std::size_t>(c->count))
        return;
    const std::size_t last = static_cast<std::size_t>(c->count) - 1;
    if (!(U > c->x[last] + 0.001)) // a millimetre above, as printed
        return;
    e.above_rating_said = true;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double sec = 0.0;
    calendar_from_julian(s.current_time, y, mo, d, h, mi, sec);
    char text[600];
    std::snprintf(
        text, sizeof text,
        "Warning: at %04d-%02d-%02d %02d:%02d:%02d the water above the structure of link %d stands at "
        "%.3f m, above the last row of its %s curve %s (%.3f m): the structure passes that row's "
        "%.4f m3/s while the water stands higher.\n",
        y, mo, d, h, mi, static_cast<int>(sec), link, U, e.type == 6 ? "rating" : "rule", c->name.c_str(),
        c->x[last], c->y[last]);
    print_msg_both(summary_log, text);
}

} // namespace

double structure_link_flow(model_state& s, int i, double dt)
{
    const int h = s.uslinks[i][1];
    const int ds = s.dslink[i];
    const int hn = s.nx[h];
    const bool h_lake = (s.ltype[h] & 32) != 0;
    // A lake stands at the stage of the water it holds now: the sub-steps
    // before this one moved water in and out of it since its stage was set.
    const double U = h_lake ? lake_stage_at_volume(s, s.lake2link[h]) : s.bel[hn][h] + s.chan_depth[hn][h];
    // A lake below the structure (or a link a lake has taken) stands at its
    // own stage: it drowns the structure, or flows back through it, as a
    // channel node would.
    const bool ds_lake = (s.ltype[ds] & 32) != 0 || captured(s.ltype[ds]);
    const int ds_lake_no = ds_lake ? s.lake2link[ds] : 0;
    const double D = ds_lake ? lake_stage_at_volume(s, ds_lake_no) : s.bel[1][ds] + s.chan_depth[1][ds];
    const bool up_dry = h_lake ? s.lake_volume[s.lake2link[h]] <= 0.0 : U - s.bel[hn][h] < 1e-16;
    const bool down_dry = ds_lake ? s.lake_volume[ds_lake_no] <= 0.0 : D - s.bel[1][ds] < 1e-16;
    if (up_dry && down_dry)
        return 0.0;
    const link_struct_range& range = s.chan_struct_table[static_cast<std::size_t>(i)];
    double Q = 0.0;
    for (int j = range.first; j <= range.last; ++j) {
        chan_struct_rec& e = s.chan_structures[static_cast<std::size_t>(j)];
        switch (e.type) {
        case 1:
            Q += weir_flow(e, U, D);
            break;
        case 2:
            Q += sag_weir_flow(e, U, D);
            break;
        case culvert_round:
        case culvert_oval:
        case culvert_box: {
            if (U - e.up_elev < 1e-16 && D - culvert_outlet_invert(e) < 1e-16)
                break;
            const culvert_result r = culv_flow(s.chan_structures, j, U, D);
            if (r.q == culvert_failed) {
                std::printf("Error in link number %d: ", i);
                chan_stop(); // the run stops after the channel step
                break;
            }
            Q += r.q;
            break;
        }
        case 6:
            Q += elev_series_interp(U, e.rating);
            say_above_rating(s, i, e, U);
            break;
        case 7:
            Q += ts_value_at(s.current_time, e.schedule);
            break;
        case 8:
            Q += elev_series_step(U, e.rating);
            say_above_rating(s, i, e, U);
            break;
        default:
            break;
        }
    }
    // No more than the water on the side the flow draws from: the last
    // node of the channel above, or the whole of the lake above (a crest or
    // an invert below the lake's bottom, or a release, would otherwise take
    // water it does not hold).
    if (h_lake || !captured(s.ltype[h])) {
        const double up_vol =
            h_lake ? std::max(s.lake_volume[s.lake2link[h]], 0.0) : s.area[hn][h] * s.link_dx[h];
        const double down_vol =
            ds_lake ? std::max(s.lake_volume[ds_lake_no], 0.0) : s.area[1][ds] * s.link_dx[ds];
        if (Q > 1e-16 && up_vol < Q * dt)
            Q = up_vol / dt;
        if (Q < -1e-16 && Q * dt + down_vol < 0.0)
            Q = -down_vol / dt;
    }
    return Q;
}
