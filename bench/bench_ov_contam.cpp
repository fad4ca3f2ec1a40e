// Timed driver of the overland constituent mass step on the benchmark plane
// of 1,000 x 1,000 cells with two decaying contaminants carried by a steady
// sheet flow with dispersion. One cell of one constituent through one mass
// step (sources, both sweeps, hand-over and booking) is one cell update.
// Prints the rate at 1, 2, 4 and all threads, then a digest of the
// constituents' masses after the last step: two builds whose digests agree
// gave the same bits (the steps run on from one thread count to the next,
// and the masses are the same bits on any count).
//
// With `exchange` each step also runs the exchange with the soil's mixing
// layer (soil constituent transport on, one layer of 5 cm at 30 % water,
// its dissolved concentration 1 to 7 g/m3 against the water's 1 to 7): the
// water gives the soil in some cells and takes from it in others, and in
// every fourth cell the rate (5 mm/s) would carry more than the 2 cm of
// water holds over a step, so the cap to the soil's concentration binds.
//
// With `sources` each step first runs the sources the process step gathers
// before it: 50 mm/h of rain carrying 2 g/m3 onto every cell, and the loss
// to the soil of the water infiltrated since the last step (1 mm over the
// cell in three cells of four, none in the fourth).
//
//   torva_bench_ov_contam [rows] [cols] [steps] [exchange | sources]
#include <cstdio>
#include <cstring>

#include "bench_digest.h"
#include "bench_grid.h"
#include "bench_threads.h"
#include "core/platform.h"
#include "input/quality_inputs.h"
#include "quality/ov_contam.h"
#include "quality/quality_steps.h"

namespace
{

constexpr int constituents = 2;

constexpr double mixing_depth_cm = 5.0;
constexpr double mixing_moisture = 0.3;

constexpr double rain_mm_per_hour = 50.0;
constexpr double rain_conc = 2.0;   // g/m3
constexpr double infiltrated = 1e-3; // m over the cell in a step

void add_constituents(model_state& s, double step, bool exchange, bool sources)
{
    const int n = s.num_cells;
    const int cols = s.num_cols;
    s.ov_con_trans = 1;
    if (exchange) {
        s.soil_con_trans = 1;
        s.soil_con_layers = 1;
        s.mixing_layer_depth = mixing_depth_cm;
    }
    s.contam_table_read = 1;
    s.kinetics_timestep_factor = 1.0;
    grow_constituent_arrays(s, constituents, n, 0);
    row_array_add_rows(s.ov_con_table_1, constituents, n);
    s.ov_qx.assign(n, 0.0);
    s.ov_qy.assign(n, 0.0);
    s.ov_depth_old.assign(n, 0.0);
    for (int i = 1; i <= n; ++i) {
        const int c = (i - 1) % cols + 1;
        if (s.rightcon[i])
            s.ov_qx[i] = 1e-4 * c;
        if (s.belowcon[i])
            s.ov_qy[i] = 2e-5 * c;
        s.ov_depth_old[i] = s.ov_depth[i];
    }
    const double area = s.gridsize * s.gridsize;
    for (int k = 1; k <= constituents; ++k)
        for (int i = 1; i <= n; ++i) {
            s.ov_con_table_1[k][i] = 0.01;
            s.ov_decay[k][i] = 1e-5 * k;
            s.ov_conc[k][i] = 1.0 + (i % 7);
            s.ov_mass[k][i] = s.ov_conc[k][i] * s.ov_depth[i] * area;
        }
    if (exchange) {
        s.soil_moisture.assign(n, mixing_moisture);
        const double water = mixing_moisture * mixing_depth_cm / 100.0 * area; // m3 in the layer
        for (int k = 1; k <= constituents; ++k)
            for (int i = 1; i <= n; ++i) {
                const double dissolved = 0.5; // share of the layer's mass in its water
                const double Cs = 1.0 + ((i + 3 * k) % 7);
                s.soil_sed_con.table[k][i][1] = dissolved;
                s.soil_mass.table[k][i][1] = Cs * water / dissolved;
                s.land_mass[k][i] = s.soil_mass.table[k][i][1];
                s.ov_uptake[k][i] = i % 4 == 0 ? 5e-3 : 1e-5; // m/s
            }
    }
    if (sources) {
        s.rain_rate.assign(n, rain_mm_per_hour);
        for (int k = 1; k <= constituents; ++k)
            s.precip_conc[k] = rain_conc;
    }
    ov_contam_alloc(s);
    s.time_tol = 0.01 / 86400.0;
    s.contam_dt_days = step / 86400.0;
    s.contam_last = 0.0;
    s.contam_next = s.contam_dt_days;
}

// One mass step at its clock, with a decay sub-step (and the exchange with
// the soil, or the rain and the infiltration loss) filling its accumulators
// as the process step would.
void mass_step(model_state& s, bool exchange, bool sources)
{
    s.current_time = s.contam_next;
    const double dt = (s.contam_next - s.contam_last) * 86400.0;
    if (sources) {
        const int n = s.num_cells;
        const double area = s.gridsize * s.gridsize;
        for (int i = 1; i <= n; ++i)
            s.con_inf_acc[i] = i % 4 == 0 ? 0.0 : infiltrated * area;
        for (int k = 1; k <= constituents; ++k) {
            ov_con_rain_input(s, k, dt);
            ov_con_infil_loss(s, k);
        }
        s.precip_con_dt = dt;
        s.precip_load_dt = dt;
    }
    if (exchange) {
        for (int k = 1; k <= constituents; ++k)
            ov_con_soil_exchange(s, k, dt);
        s.soil_exch_dt = dt;
    }
    for (int k = 1; k <= constituents; ++k)
        ov_con_decay(s, k, dt);
    s.ov_loss_dt = dt;
    ov_contam_mass_step(s);
}

} // namespace

int main(int argc, char** argv)
{
    bench_run_size size;
    const double step = 10.0; // mass step, s
    const bool exchange = argc > 4 && std::strcmp(argv[4], "exchange") == 0;
    const bool sources = argc > 4 && std::strcmp(argv[4], "sources") == 0;
    if (argc > 5 || (argc > 4 && !exchange && !sources)) {
        std::printf("usage: torva_bench_ov_contam [rows] [cols] [steps] [exchange | sources]\n");
        return 1;
    }
    if (!read_bench_run_size(argc, argv, "torva_bench_ov_contam", 2, size))
        return 1;
    auto s = make_bench_grid(size.rows, size.cols, 2);
    reset_bench_depths(*s, size.rows, size.cols);
    add_constituents(*s, step, exchange, sources);
    const int cores = processor_count();
    std::printf("Overland constituent mass step%s, %d x %d cells, %d constituents, %d steps of %.0f s, %d "
                "processors\n",
                exchange ? " with the soil exchange" : sources ? " with rain and infiltration" : "", size.rows, size.cols, constituents, size.steps, step,
                cores);
    // The first step of each count warms the caches.
    auto step_once = [&] {
        mass_step(*s, exchange, sources);
        return true;
    };
    auto timed_step = [&](int) { return step_once(); };
    if (!time_cell_passes(size, cores, step_once, timed_step, constituents))
        return 1;
    std::uint64_t h = digest_seed;
    for (int k = 1; k <= constituents; ++k)
        h = digest_add(h, s->ov_mass[k], s->num_cells);
    std::printf("mass digest %016llx\n", static_cast<unsigned long long>(h));
    return 0;
}
