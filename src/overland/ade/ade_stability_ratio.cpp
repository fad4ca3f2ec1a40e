// The stability pre-check of an ADE sub-step: its bounds, its one parallel
// region over the passes of ade_precheck.h, and the threads' results joined
// in thread order.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <omp.h>

#include "overland/ade/ade_kernels.h"
#include "overland/ade/ade_precheck.h"
#include "overland/ade/ade_sweep_sums.h"
#include "overland/stiff/ade_stiff_set.h"

namespace
{

// Face responses of a pre-check made without a stiff set (the tests').
std::vector<float>& local_responses()
{
    static std::vector<float> responses;
    return responses;
}

// The threads' largest ratios of direction d, joined in thread order: the
// cell is the first of the grid that reached the larger of a cell's two.
ade_stability join_worst(const precheck_worst (*per_thread)[2], int used, int d)
{
    ade_stability out;
    double both = 0.0;
    for (int k = 0; k < used; ++k) {
        const precheck_worst& w = per_thread[k][d];
        out.unstable |= w.unstable;
        out.implicit += w.implicit;
        if (w.ratio > out.ratio)
            out.ratio = w.ratio;
        if (w.stiff > out.stiff)
            out.stiff = w.stiff;
        if (w.both > both) {
            both = w.both;
            out.cell = w.cell;
        }
    }
    return out;
}

// The bounds of one pre-check and whether it chooses the sub-steps of the
// step (see ade_stability_ratio's parameters).
struct precheck_plan {
    precheck_pass pass;
    bool choosing = false;     // the limit is step / j for a count j of sub-steps
    bool choose = false;       // that count is chosen by the count of every part
    double chosen_below = 0.0; // the limit the cells are marked by, until chosen
};

precheck_plan plan_precheck(const ade_grid& g, const double* qx, const double* qy, double dt, const double* depth,
                            double courant, double implicit_below, unsigned char* flags,
                            const ade_stiff_set* found, double step)
{
    const int n = g.n;
    precheck_plan plan;
    precheck_pass& pass = plan.pass;
    pass.g = &g;
    pass.qx = qx;
    pass.qy = qy;
    pass.depth = depth;
    pass.flags = flags;
    pass.area = g.dx * g.dx;
    pass.scale = dt / pass.area;
    pass.limit = 0.25 * courant;
    pass.long_step = dt > 0.1;
    pass.step = step;
    pass.chunks = (n + ade_sweep_chunk - 1) / ade_sweep_chunk;
    const double area = pass.area;
    // An explicit update is stable while dt times the faces' stiffness
    // stays below the cell area, and settles without ringing within half of
    // that. A cell whose four faces would need a sub-step below
    // implicit_below for this is marked implicit (only with flags); the
    // stiffness of the others bounds the sub-step, with the same half.
    pass.implicit_stiffness = implicit_below > 0.0 && flags ? 0.5 * area / implicit_below : HUGE_VAL;
    // With the step: the limit is step / j, j at least step / implicit_below
    // (rounded), chosen where the sub-steps and the stiff cells they leave
    // cost least (see choose_parts).
    plan.choosing = flags && step > 0.0 && implicit_below > 0.0;
    const int fewest =
        std::max(1, static_cast<int>(std::lround(step / (implicit_below > 0.0 ? implicit_below : 1.0))));
    pass.fewest = fewest;
    // While the last pre-check found few cells stiff at the fewest parts'
    // limit, the fewest parts serve without the count of every part.
    const bool few_stiff =
        found && found->stiff_at_fewest >= 0 &&
        count_parts_margin * stiff_cell_cost * fewest * static_cast<double>(found->stiff_at_fewest) <= n;
    plan.choose = plan.choosing && !few_stiff;
    pass.fewest_stiffness = 0.5 * area * fewest / (step > 0.0 ? step : 1.0);
    plan.chosen_below = implicit_below;
    if (plan.choosing && few_stiff) {
        plan.chosen_below = step / fewest;
        pass.implicit_stiffness = 0.5 * area / plan.chosen_below;
    }
    return plan;
}

// The cells every thread marked, joined in thread order into found.marked.
void join_marked(ade_stiff_set& found, int used)
{
    found.marked.clear();
    for (int k = 0; k < used; ++k)
        found.marked.insert(found.marked.end(), found.found[static_cast<size_t>(k)].begin(),
                            found.found[static_cast<size_t>(k)].end());
}

} // namespace

ade_precheck ade_stability_ratio(const ade_grid& g, const double* qx, const double* qy, double dt,
                                 const double* depth, double courant, double implicit_below,
                                 unsigned char* flags, ade_stiff_set* found, double step)
{
    const int n = g.n;
    precheck_plan plan = plan_precheck(g, qx, qy, dt, depth, courant, implicit_below, flags, found, step);
    precheck_pass& pass = plan.pass;
    const double area = pass.area;
    const int fewest = pass.fewest;
    const bool choosing = plan.choosing;
    const bool choose = plan.choose;
    double chosen_below = plan.chosen_below;
    long long counts[max_parts + 2] = {};
    long long stiff_now = 0; // cells stiff at the fewest parts' limit
    std::vector<float>& responses = found ? found->responses : local_responses();
    if (responses.size() < 2 * (static_cast<size_t>(n) + 1))
        responses.resize(2 * (static_cast<size_t>(n) + 1));
    float* resp_x = responses.data();
    float* resp_y = resp_x + n + 1;
    resp_x[0] = resp_y[0] = 0.0f;
    pass.resp_x = resp_x;
    pass.resp_y = resp_y;

    // Each thread keeps, per direction, the largest ratios of its block and
    // the first cell that reached the larger of them, and lists the cells
    // it marks; the blocks are taken in order, so the cell is the first of
    // the grid and the list is in cell order whatever the thread count.
    const int threads = ade_sweep_threads(n);
    precheck_worst per_thread[ade_max_sum_threads][2];
    // On a plain grid without blocked cells each chunk of cells is taken in
    // vector loops (the chunks in order, as the cells one by one would be).
    const bool in_chunks = flags && g.plain() && g.retent && !g.block_frac;
    const bool reserved = found && static_cast<int>(found->found.size()) >= threads &&
                          found->held.size() >= static_cast<size_t>(n) + 1;
    if (found && !reserved)
        ade_stiff_reserve(*found, n, threads);
    pass.held = found ? found->held.data() : nullptr;
    pass.held_chunks = found ? found->held_chunks.data() : nullptr;
    // The cell-by-cell pre-check keeps no chunk's marks: every chunk then
    // reads its holds.
    if (pass.held_chunks && !in_chunks)
        std::fill_n(pass.held_chunks, pass.chunks, chunk_holds_bit | chunk_had_stiff_bit);
    int used = 1;
    int green_x = 0;
    int green_y = 0;
    // The block runs in a region on more than one thread (or inside another
    // region), else on the calling thread outside any region: its loops then
    // take every cell, and the barriers and the single block pass at once.
    // The reduction variables are the lambda's parameters, so that in the
    // region they are the threads' own.
    const auto region = [&](int& green_x, int& green_y, long long& stiff_now) {
        precheck_worst w[2];
        std::vector<int>* mine = found ? &found->found[static_cast<size_t>(omp_get_thread_num())] : nullptr;
        if (mine)
            mine->clear();
        drop_responses(g, depth, qx, qy, step > 0.0 ? step : dt, resp_x, resp_y);
        if (choose) {
            // How many cells each count of sub-steps would leave stiff: a
            // cell needs j parts of the step for its explicit limit.
            count_parts(pass, in_chunks, counts);
#pragma omp single
            {
                const int parts = choose_parts(counts, fewest, n);
                chosen_below = step / parts;
                pass.implicit_stiffness = 0.5 * area / chosen_below;
            }
        }
        if (in_chunks)
            precheck_chunks(pass, w, mine, green_x, green_y, stiff_now);
        else
            precheck_cells(pass, w, mine, green_x, green_y, stiff_now);
        per_thread[omp_get_thread_num()][0] = w[0];
        per_thread[omp_get_thread_num()][1] = w[1];
        used = omp_get_num_threads();
    };
    if (threads > 1 || omp_in_parallel()) {
#pragma omp parallel num_threads(threads) reduction(max : green_x, green_y) reduction(+ : stiff_now)
        region(green_x, green_y, stiff_now);
    } else {
        region(green_x, green_y, stiff_now);
    }
    if (green_y)
        std::printf("green");
    if (green_x)
        std::printf("green");

    ade_precheck r;
    r.implicit_below = chosen_below;
    r.x = join_worst(per_thread, used, ade_x);
    r.y = join_worst(per_thread, used, ade_y);
    if (found && choosing)
        found->stiff_at_fewest = stiff_now;
    if (found)
        join_marked(*found, used);
    return r;
}
