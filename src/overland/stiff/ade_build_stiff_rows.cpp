// The rows of the stiff set's linearised backward-Euler update.
#include "overland/stiff/ade_solve_stiff_steps.h"

// Row of cell c, each term times dt over the cell's open area (so that
// the row is in metres): dh_c = dt / A (the discharges in minus out at
// the end of the sub-step), each linearised about the start; cells
// outside the set keep their depths. Entries: west, east, north, south.
// The draining outlet, when it is one of the cells, drains Q(h) at the
// end of the sub-step, linearised as Q + 5/3 Q / h dh. The multigrid's
// rows start from the change of the same sub-step in the last step
// (last_delta, the slot's), for its length (times grow).
void ade_build_stiff_rows(const ade_stiff_sub_step& s, const double* qx, const double* qy,
                          const ade_stiff_drain& drain, double grow, const float* last_delta)
{
    ade_stiff_set& set = s.set;
    const int* nbr = s.nbr;
    const int* row = s.row;
    const int mi = set.amg_rows;
    const bool all_amg = mi == s.m;
    amg_level& sys = set.amg.level[0];
    int* col = sys.col.data();
    double* val = sys.val.data();
    double* diag = sys.diag.data();
    double* rhs = sys.b.data();
    double* x = sys.x.data();
    int* dcol = set.dcol.data();
    double* dval = set.dval.data();
    double* ddiag = set.ddiag.data();
    double* drhs = set.drhs.data();
    parallel_for(0, s.m, s.threads, [&](int j) {
        if (s.skipped(j))
            return;
        const bool whole = s.whole_place(j);
        const int c = s.cells[j];
        const double sc = (whole ? set.step : s.dt) / s.open_area(c);
        double d = 0.0;
        double r = 0.0;
        const int* nb = nbr + 4 * j; // places of the neighbours in the set, or below 0
        double v[4];
        for (const ade_direction dir : {ade_x, ade_y}) {
            // A face to or from a held cell keeps its discharge.
            const double* q = dir == ade_x ? qx : qy;
            const int e = dir == ade_x ? 1 : 3;
            const ade_face_line out =
                nb[e] == ade_held_cell ? ade_face_line{q[c], 0.0, 0.0} : s.faces.line(dir, j);
            d += out.a;
            r -= out.q0;
            v[e] = sc * out.b;
            const int w = dir == ade_x ? 0 : 2;
            const int p = nb[w];
            const ade_face_line in = p >= 0               ? s.faces.line(dir, p)
                                     : p == -1            ? s.faces.line(2 + dir, j)
                                     : p == ade_held_cell ? ade_face_line{q[s.nbr_cell[4 * j + w]], 0.0, 0.0}
                                                          : ade_face_line();
            d -= in.b;
            r += in.q0;
            v[w] = -sc * in.a;
        }
        if (c == drain.cell) {
            d += drain.dq;
            r -= drain.q;
        }
        const int k = all_amg ? j : row[j];
        if (k >= 0) {
            for (int e = 0; e < 4; ++e) {
                col[4 * k + e] = nb[e] < 0 ? mi : all_amg ? nb[e] : row[nb[e]];
                val[4 * k + e] = nb[e] < 0 ? 0.0 : v[e];
            }
            diag[k] = 1.0 + sc * d;
            rhs[k] = sc * r;
            x[k] = grow * last_delta[ade_warm_starts * j];
        } else {
            const int q = -1 - k;
            for (int e = 0; e < 4; ++e) {
                dcol[4 * q + e] = nb[e] < 0 ? -1 : -1 - row[nb[e]];
                dval[4 * q + e] = nb[e] < 0 ? 0.0 : v[e];
            }
            ddiag[q] = 1.0 + sc * d;
            drhs[q] = sc * r;
        }
    });
}
