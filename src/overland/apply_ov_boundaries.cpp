// Overland boundary conditions applied before routing: free outflow over
// the watershed edge (type 1), water surfaces set once (type 2) or held from
// a time series (type 3), specified inflows and withdrawals (types 4 and 5),
// rating-curve exchange with receiving cells (types 6 and 7, receivers 99)
// and the cells of an XY overland boundary input. Serial: the exchanges
// change neighbouring cells and depend on the order of the cells.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "core/error_state.h"
#include "core/julian.h"
#include "core/model_state.h"
#include "coupling/coupling_services.h"
#include "input/elev_series.h"
#include "input/time_series.h"
#include "overland/overland_steps.h"

namespace
{

constexpr double cubic_feet = 0.0283168466; // m3 per ft3
constexpr double manning_power = 1.666667;  // exponent of the edge outflow

// A series lookup that failed has reported itself and raised the error.
bool lookup_failed()
{
    return run_stopped();
}

bool boundary_arrays(const model_state& s)
{
    const int n = s.num_cells;
    return n > 0 && s.boundary_type.size() >= n && s.ov_bc_values_a.size() >= n &&
           s.ov_bc_values_b.size() >= n && s.ov_depth.size() >= n && s.ground_elev.size() >= n;
}

// The cells of a boundary type other than 0, in cell order, into
// s.ov_bc_cells. Most grids have a handful of them among many cells: the
// loops of the boundary step then visit those alone. Listed anew at each
// call, so that a type set anywhere takes effect; blocks of cells with no
// boundary are passed over in one test.
const std::vector<int>& list_boundary_cells(model_state& s)
{
    std::vector<int>& list = s.ov_bc_cells;
    list.clear();
    const int n = s.num_cells;
    const int* type = s.boundary_type.data();
    constexpr int block = 64;
    int i = 1;
    for (; i + block - 1 <= n; i += block) {
        int any = 0;
        for (int k = 0; k < block; ++k)
            any |= type[i + k];
        if (any != 0)
            for (int k = 0; k < block; ++k)
                if (type[i + k] != 0)
                    list.push_back(i + k);
    }
    for (; i <= n; ++i)
        if (type[i] != 0)
            list.push_back(i);
    return list;
}

// The six boundary volumes of one call, m3.
struct bc_sums {
    double head_in = 0.0;
    double head_out = 0.0;
    double slope_out = 0.0;
    double discharge_in = 0.0;
    double discharge_out = 0.0;
    double unmet = 0.0;
};

// A cell seen by the boundaries: its depth, or the volume and stage of the
// channel lake or overland lake it belongs to. An overland lake's water
// comes and goes through its inflow of the step (volume_in), which the lake
// step turns into its stage; its cells' depths are not its water. Water is
// moved as a depth over a whole cell (a volume over the cell's area): a
// partly blocked cell holds it on its open part, where it stands deeper.
struct bc_cells {
    model_state& s;
    double area;
    bool lakes;
    bool olakes;

    int lake(int i) const
    {
        return lakes && s.lake_mask[i] > 0 && s.lake_mask[i] <= s.num_lakes ? s.lake_mask[i] : 0;
    }
    int olake(int i) const
    {
        if (!olakes || lake(i))
            return 0;
        const int k = s.oland_lake_new[i];
        return k > 0 && k < static_cast<int>(s.oland_lakes.size()) ? k : 0;
    }
    ov_lake& olake_rec(int k) const { return s.oland_lakes[static_cast<size_t>(k)]; }
    // Part of cell i its depth stands on (OVR_FLOW_BLOCK).
    double open(int i) const { return cell_open_fraction(s, i); }
    // What an overland lake can give now: its water above its initial stage,
    // the step's inflow and rain included.
    double olake_water(int k) const { return olake_spare_water(olake_rec(k)); }
    double surface(int i) const
    {
        if (const int k = lake(i))
            return s.lake_elev[k];
        if (const int k = olake(i))
            return olake_rec(k).stage;
        return s.ground_elev[i] + s.ov_depth[i];
    }
    // Takes at most `depth` of water (as a depth over one cell) from cell i;
    // returns the depth taken.
    double take(int i, double depth) const
    {
        if (depth <= 0.0)
            return 0.0;
        if (const int k = lake(i)) {
            const double vol = std::max(0.0, std::min(depth * area, s.lake_volume[k]));
            s.lake_volume[k] -= vol;
            s.lake_out_dv[k] += vol;
            return vol / area;
        }
        if (const int k = olake(i)) {
            const double vol = std::min(depth * area, olake_water(k));
            olake_rec(k).volume_in -= vol;
            return vol / area;
        }
        const double f = open(i);
        const double d = std::max(0.0, std::min(depth, s.ov_depth[i] * f));
        s.ov_depth[i] -= d / f;
        return d;
    }
    void give(int i, double depth) const
    {
        if (const int k = lake(i)) {
            s.lake_volume[k] += depth * area;
            s.lake_in_dv[k] += depth * area;
            return;
        }
        if (const int k = olake(i)) {
            olake_rec(k).volume_in += depth * area;
            return;
        }
        s.ov_depth[i] += depth / open(i);
    }
    // The water over cell i that an outflow works on: its depth, or its
    // lake's stage over its ground.
    double head(int i) const
    {
        if (lake(i) || olake(i))
            return surface(i) - s.ground_elev[i];
        return s.ov_depth[i];
    }
};

// Neighbours of cell i on its four sides: 1 top, 2 right, 3 bottom, 4 left.
void side_cells(const model_state& s, int i, int (&nb)[5])
{
    nb[0] = 0;
    nb[1] = s.abovecon.size() >= i ? s.abovecon[i] : 0;
    nb[2] = s.rightcon.size() >= i ? s.rightcon[i] : 0;
    nb[3] = s.belowcon.size() >= i ? s.belowcon[i] : 0;
    nb[4] = s.leftcon.size() >= i ? s.leftcon[i] : 0;
}

// The discharge of cell i's rating curve at the head. Above the curve's
// last row the cell passes that row's discharge however high the head:
// said once a cell, on the screen and in the run summary.
double rating(model_state& s, int i, double head)
{
    ov_bc_cell* cell = static_cast<int>(s.ov_rating_curves.size()) > i
                           ? &s.ov_rating_curves[static_cast<size_t>(i)]
                           : nullptr;
    elev_series* curve = cell ? cell->rating : nullptr;
    const double q = elev_series_interp(head, curve);
    if (!curve || cell->above_rating_said || curve->count < 1 ||
        curve->x.size() < static_cast<size_t>(curve->count) ||
        curve->y.size() < static_cast<size_t>(curve->count))
        return q;
    const size_t last = static_cast<size_t>(curve->count) - 1;
    if (!(head > curve->x[last] + 0.001)) // a millimetre above, as printed
        return q;
    cell->above_rating_said = true;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double sec = 0.0;
    calendar_from_julian(s.current_time, y, mo, d, h, mi, sec);
    const bool located = s.cell_row.cap > 0 && s.cell_col.cap > 0; // allocated for every cell
    char text[600];
    std::snprintf(
        text, sizeof text,
        "Warning: at %04d-%02d-%02d %02d:%02d:%02d the head of overland boundary cell %d (row %d, "
        "column %d), %.3f m, lies above the last row of its rating curve %s (%.3f m): the cell passes "
        "that row's %.4f m3/s while the head is higher.\n",
        y, mo, d, h, mi, static_cast<int>(sec), i, located ? s.cell_row[i] : 0, located ? s.cell_col[i] : 0,
        head, curve->name.c_str(), curve->x[last], curve->y[last]);
    print_msg_both(summary_log, text);
    return q;
}

// Free outflow over the watershed edge through each side without a
// neighbour: every open side passes the Manning outflow of the cell, both in
// the test that empties the cell and in the water removed.
void edge_outflow(const bc_cells& c, int i, double slope, double n_eff, double dt, bc_sums& sum)
{
    model_state& s = c.s;
    int nb[5];
    side_cells(s, i, nb);
    const int open = (nb[1] == 0) + (nb[2] == 0) + (nb[3] == 0) + (nb[4] == 0);
    if (open == 0 || !(slope > 0.0) || !(n_eff > 0.0))
        return;
    const double dx = s.gridsize;
    if (c.lake(i) || c.olake(i)) {
        const double head = c.head(i);
        if (head <= 0.0)
            return;
        const double vol = open * std::pow(head, manning_power) * std::sqrt(slope) * dx / n_eff * dt;
        sum.slope_out += c.take(i, vol / c.area) * c.area;
        return;
    }
    const double h = s.ov_depth[i];
    if (h <= 0.0)
        return;
    // The cell's water stands on its open part: the depth falls by the
    // volume over that part.
    const double wet_area = c.area * c.open(i);
    const double per_side = std::sqrt(slope) * std::pow(h, manning_power) * dx / n_eff * dt / wet_area;
    const double lost = open * per_side;
    if (h < lost) {
        sum.slope_out += h * wet_area;
        s.ov_depth[i] = 0.0;
    } else {
        s.ov_depth[i] = h - lost;
        sum.slope_out += lost * wet_area;
    }
}

// Inflow (positive) or withdrawal (negative) of q m3/s over dt.
void specified_discharge(const bc_cells& c, int i, double q, double dt, bc_sums& sum)
{
    model_state& s = c.s;
    const double vol = q * dt;
    if (c.lake(i) || c.olake(i)) {
        if (vol >= 0.0) {
            c.give(i, vol / c.area);
            sum.discharge_in += vol;
        } else {
            const double taken = c.take(i, -vol / c.area) * c.area;
            sum.discharge_out += taken;
            sum.unmet += -vol - taken;
        }
        return;
    }
    // The cell's water stands on its open part.
    const double wet_area = c.area * c.open(i);
    const double m = vol / wet_area;
    const double h = s.ov_depth[i];
    if (m < -1e-16) {
        if (-m > h) {
            s.ov_depth[i] = 0.0;
            sum.discharge_out += h * wet_area;
            sum.unmet += (-m - h) * wet_area;
        } else {
            s.ov_depth[i] = h + m;
            sum.discharge_out += -m * wet_area;
        }
    } else {
        s.ov_depth[i] = h + m;
        sum.discharge_in += vol;
    }
}

bool receiving(const model_state& s, int cell)
{
    return cell > 0 && s.boundary_type[cell] == 99;
}

// Two-way exchange with the receiving neighbours through the cell's rating
// curve of the head difference: inflows first, then outflows. One exchange
// moves at most what brings the two surfaces level (half the head
// difference between two cells of equal open area), never past it: the
// level is that of the surfaces as the exchanges before it left them, so a
// cell fed from two higher neighbours rises to no more than the lower of
// them, and gives back nothing to a neighbour it has come level with.
void head_exchange(const bc_cells& c, int i, double dt)
{
    model_state& s = c.s;
    int nb[5];
    side_cells(s, i, nb);
    const double w = c.surface(i);
    int dir[5] = {0, 0, 0, 0, 0};
    double head[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    for (int side = 1; side <= 4; ++side) {
        if (!receiving(s, nb[side]))
            continue;
        head[side] = w - c.surface(nb[side]);
        dir[side] = head[side] > 1e-8 ? 1 : head[side] < -1e-8 ? -1 : 0;
    }
    if (s.face_dir.size() >= 4 && s.face_head.size() >= 4)
        for (int side = 1; side <= 4; ++side) {
            s.face_dir[side] = dir[side];
            s.face_head[side] = head[side];
        }
    for (const int way : {-1, 1}) {
        for (int side = 1; side <= 4; ++side) {
            if (dir[side] != way)
                continue;
            const double diff = std::fabs(head[side]);
            double d = rating(s, i, diff) * dt / c.area;
            if (lookup_failed())
                return;
            const int from = way < 0 ? nb[side] : i;
            const int to = way < 0 ? i : nb[side];
            // What is left of the difference after the exchanges before.
            const double now = c.surface(from) - c.surface(to);
            if (!(now > 1e-8))
                continue;
            // A lake's stage is taken as a cell's surface, as before.
            const double fa = c.lake(from) || c.olake(from) ? 1.0 : c.open(from);
            const double fb = c.lake(to) || c.olake(to) ? 1.0 : c.open(to);
            d = std::min(d, std::min(diff, now) * (fa * fb / (fa + fb)));
            c.give(to, c.take(from, d));
        }
    }
}

// One-way outflow to the receiving neighbours through the rating curve of
// the cell's own depth (a lake cell: its lake's depth over the cell).
void depth_outflow(const bc_cells& c, int i, double dt)
{
    model_state& s = c.s;
    int nb[5];
    side_cells(s, i, nb);
    const bool lake = c.lake(i) || c.olake(i);
    double head = c.head(i);
    if (!(head > 1e-16))
        return;
    for (int side = 1; side <= 4; ++side) {
        if (!receiving(s, nb[side]))
            continue;
        if (!lake)
            head = s.ov_depth[i];
        const double d = rating(s, i, head) * dt / c.area;
        if (lookup_failed())
            return;
        c.give(nb[side], c.take(i, d));
    }
}

} // namespace

void ov_bc_series_values(model_state& s, bool first)
{
    if (!boundary_arrays(s))
        return;
    // Serial: a series lookup moves the series' search cursor. A cell of
    // type 0 keeps the value 0 it was read with.
    for (const int i : list_boundary_cells(s)) {
        const int type = s.boundary_type[i];
        if (type == 1 || type == 2) {
            if (first)
                s.ov_bc_values_a[i] = s.ov_bc_values_b[i];
        } else if (type == 3 || type == 4 || type == 5) {
            s.ov_bc_values_a[i] = ts_value_by_index(static_cast<int>(s.ov_bc_values_b[i]), s.current_time);
            if (lookup_failed())
                return;
        } else {
            s.ov_bc_values_a[i] = 0.0;
        }
    }
}

bool ov_boundaries_bring_water(model_state& s)
{
    if (!s.ov_boundary || !boundary_arrays(s))
        return false;
    const int n = s.num_cells;
    const bool lakes = s.chan_lakes && s.lake_mask.size() >= n;
    const bool olakes = s.overland_lake_on && s.oland_lake_new.size() >= n;
    for (const int i : list_boundary_cells(s)) {
        const int type = s.boundary_type[i];
        if (type == 4 || type == 5) {
            // An inflow brings water to a lake's cell too: the lake takes it.
            const double q = ts_value_by_index(static_cast<int>(s.ov_bc_values_b[i]), s.current_time);
            if (lookup_failed())
                return false;
            if (q > 0.0)
                return true;
        } else if (type == 3 || (type == 2 && s.ov_bc_started == 0)) {
            if ((lakes && s.lake_mask[i] > 0) || (olakes && s.oland_lake_new[i] > 0))
                continue;
            double level = s.ov_bc_values_b[i];
            if (type == 3) {
                level = ts_value_by_index(static_cast<int>(level), s.current_time);
                if (lookup_failed())
                    return false;
            }
            if (level - s.ground_elev[i] > s.ov_depth[i] + 1e-16)
                return true;
        }
    }
    return false;
}

bool ov_boundaries_bring_water_after(model_state& s)
{
    if (ov_boundaries_bring_water(s))
        return true;
    if (!s.ov_boundary || !boundary_arrays(s))
        return false;
    for (const int i : list_boundary_cells(s)) {
        const int type = s.boundary_type[i];
        if (type != 3 && type != 4 && type != 5)
            continue;
        const ts_index_entry* e = ts_index_find(static_cast<int>(s.ov_bc_values_b[i]));
        if (!e || !e->series)
            continue;
        // An inflow above 0, or a held surface above the cell's ground, at a
        // later row.
        if (ts_above_after(*e->series, s.current_time, type == 3 ? s.ground_elev[i] : 0.0))
            return true;
    }
    return false;
}

void apply_ov_boundaries(model_state& s, double dt, bool first)
{
    if (!boundary_arrays(s))
        return;
    const int n = s.num_cells;
    const double area = s.gridsize * s.gridsize;
    const bool lakes = s.chan_lakes && s.num_lakes > 0 && s.lake_mask.size() >= n &&
                       s.lake_elev.size() >= s.num_lakes && s.lake_volume.size() >= s.num_lakes &&
                       s.lake_in_dv.size() >= s.num_lakes && s.lake_out_dv.size() >= s.num_lakes;
    const bool olakes = s.overland_lake_on && s.oland_lake_new.size() >= n && s.oland_lakes.size() > 1;
    const bc_cells c{s, area, lakes, olakes};
    bc_sums sum;

    // A lake holds its own stage: an XY depth on one of its cells sets
    // nothing, as a type 2 or 3 surface does (the cell's depth is not the
    // lake's water, and what it added or took would be booked and lost).
    if (s.xybdyinput_ovdep && s.cards.xy_in.num_ov_points > 0)
        apply_ov_xy_bdy(
            s.cards.xy_in, s.ov_depth, s.gridsize, sum.head_in, sum.head_out, s.current_time,
            [&c](int i) { return c.lake(i) || c.olake(i); }, [&c](int i) { return c.open(i); });

    // Effective roughness of the free-outflow cells at their depths before
    // any boundary moves water (per-run scratch).
    if (s.ov_bc_rough.size() != n)
        s.ov_bc_rough.assign(n, 0.0); // sized at start-up by a run
    const std::vector<int>& cells = list_boundary_cells(s);
    if (s.dist_rough.size() >= n) {
        const bool varies = s.roughness_exp.size() >= n;
        for (const int i : cells) {
            if (s.boundary_type[i] != 1)
                continue;
            const double nb = s.dist_rough[i];
            s.ov_bc_rough[i] = varies ? effective_roughness(nb, s.roughness_exp[i], s.ov_depth[i]) : nb;
        }
    }

    for (const int i : cells) {
        const double v = s.ov_bc_values_a[i];
        switch (s.boundary_type[i]) {
        case 1:
            edge_outflow(c, i, v, s.ov_bc_rough[i], dt, sum);
            break;
        case 2:
        case 3: {
            if (s.boundary_type[i] == 2 && !first)
                break;
            // A lake holds its own stage: a fixed head (or first-step
            // fill) on one of its cells sets nothing (the depth of a lake's
            // cell is not its water).
            if (c.lake(i) || c.olake(i))
                break;
            const double target = std::max(0.0, v - s.ground_elev[i]);
            // Only the water the fill adds or removes is booked, not the
            // depth the cell already held.
            const double vol = (target - s.ov_depth[i]) * area * c.open(i);
            s.ov_depth[i] = target;
            double& in = s.boundary_type[i] == 2 ? sum.discharge_in : sum.head_in;
            double& out = s.boundary_type[i] == 2 ? sum.discharge_out : sum.head_out;
            if (vol > 0.0)
                in += vol;
            else
                out -= vol;
            break;
        }
        case 4:
            specified_discharge(c, i, v * cubic_feet, dt, sum);
            break;
        case 5:
            specified_discharge(c, i, v, dt, sum);
            break;
        case 6:
            head_exchange(c, i, dt);
            break;
        case 7:
            depth_outflow(c, i, dt);
            break;
        default:
            break;
        }
        if (lookup_failed())
            return; // a missing rating curve, reported by the lookup
    }
    s.head_bc_in_total += sum.head_in;
    s.head_bc_out_total += sum.head_out;
    s.slope_bc_out_total += sum.slope_out;
    s.discharge_bc_in_total += sum.discharge_in;
    s.discharge_bc_out_total += sum.discharge_out;
    s.discharge_bc_unmet_total += sum.unmet;
}

void ov_pump_step(model_state& /*state*/, double /*dt*/)
{
    // TODO: overland pumping. No reader fills the overland pump list (the
    // OV_PUMP file has no defined layout), so there is no pump to walk; each
    // pump is to take its rate (from a time series at the current time, or an
    // elevation series of its cell's depth) x dt / dx^2 from its cell's
    // depth, at most the depth. A project that gives the card is refused as
    // not available until then.
}
