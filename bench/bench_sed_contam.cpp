// Timed driver of the sediment-bound constituent step (sed_contam_step) on
// the eroding plane of the sediment benchmark, 1,000 x 1,000 cells by
// default: one constituent of partition coefficient 1,000,000 L/kg, so that
// about three fifths of what the water carries ride on the clay and silt,
// with 1 kg in each cell's mixing layer (a fifth of it dissolved) and
// 0.5 mg/L in the overland water. Each step runs the overland sediment step
// (timed on its own by torva_bench_sediment), then the sorbed step: erosion
// of the soil's sorbed mass, the sweeps that hold what each cell passes on
// to what it has, the transport across the faces, deposition, the outlet
// and the split between the phases; after it, untimed, the queued dissolved
// change and the soil's share are handed back as the mass step and the soil
// step would. One cell through one sorbed step is one cell update. The
// sorbed step is serial, in cell order; the sediment step runs on the
// threads.
//
// Prints per thread count (1, 2, 4 and all processors, each from a fresh
// plane) the wall time of the steps, the sorbed step's part of it and its
// updates per second, the peak memory and a digest of the masses after the
// last step, the same on every thread count and in two builds that give the
// same bits.
//
//   torva_bench_sed_contam [rows] [cols] [steps]
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench_digest.h"
#include "bench_erosion_plane.h"
#include "bench_grid.h"
#include "bench_threads.h"
#include "core/error_state.h"
#include "core/platform.h"
#include "input/quality_inputs.h"
#include "quality/ov_contam.h"
#include "quality/quality_steps.h"
#include "quality/sediment_steps.h"

namespace
{

constexpr double step = 10.0;          // s
constexpr double partition = 1e6;      // L/kg
constexpr double soil_mass_g = 1000.0; // per cell, in the mixing layer
constexpr double soil_dissolved = 0.2;
constexpr double water_conc = 0.5; // mg/L, g/m3

void add_sorbing_constituent(model_state& s)
{
    const int n = s.num_cells;
    s.ov_con_trans = 1;
    s.soil_con_trans = 1;
    s.sediment_contam = 1;
    s.contam_table_read = 1;
    s.soil_con_layers = 1;
    s.mixing_layer_depth = 1.0; // cm
    s.dist_porosity.assign(n, 0.45);
    grow_constituent_arrays(s, 1, n, 0);
    s.water_soil_partition_coef[1] = partition;
    ov_contam_alloc(s);
    const double area = s.gridsize * s.gridsize;
    for (int j = 1; j <= n; ++j) {
        s.soil_mass.table[1][j][1] = soil_mass_g;
        s.soil_sed_con.table[1][j][1] = soil_dissolved;
        s.ov_conc[1][j] = water_conc;
        s.ov_mass[1][j] = water_conc * s.ov_depth[j] * area;
        s.sed_con_mass[1][j] = s.ov_mass[1][j];
    }
    s.time_tol = 0.01 / 86400.0;
    s.dt_days = step / 86400.0;
    s.contam_dt_days = s.dt_days;
}

std::unique_ptr<model_state> make_plane(const bench_run_size& size)
{
    auto s = make_bench_grid(size.rows, size.cols, 2);
    reset_bench_depths(*s, size.rows, size.cols);
    add_bench_sediment(*s);
    add_sorbing_constituent(*s);
    return s;
}

// What the mass step and the soil step take over from the sorbed step: the
// queued dissolved change joins the water and the total, the soil's share
// its mixing layer.
void hand_back(model_state& s)
{
    const double area = s.gridsize * s.gridsize;
    double* mass = s.ov_mass[1];
    double* conc = s.ov_conc[1];
    double* source = s.sed_source_cell_mass[1];
    double* total = s.sed_con_mass[1];
    double* work = s.sed_con_work[1];
    for (int j = 1; j <= s.num_cells; ++j) {
        mass[j] += source[j];
        source[j] = 0.0;
        total[j] += mass[j];
        conc[j] = mass[j] / (s.ov_depth[j] * area);
        s.soil_mass.table[1][j][1] += work[j];
        work[j] = 0.0;
    }
}

double peak_mib()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

std::uint64_t mass_digest(const model_state& s)
{
    const int n = s.num_cells;
    std::uint64_t h = digest_of(s.sed_con_mass[1], n);
    h = digest_add(h, s.ov_mass[1], n);
    double soil = 0.0;
    for (int j = 1; j <= n; ++j)
        soil += s.soil_mass.table[1][j][1];
    const double totals[3] = {0.0, soil, s.sed_out_mass[1]};
    return digest_add(h, totals, 2);
}

} // namespace

int main(int argc, char** argv)
{
    bench_run_size size;
    if (!read_bench_run_size(argc, argv, "torva_bench_sed_contam", 2, size))
        return 1;
    const int cores = processor_count();
    std::printf(
        "Sediment-bound constituent step, %d x %d cells, 3 classes, 1 constituent, %d steps of %.0f s, "
        "%d processors\n",
        size.rows, size.cols, size.steps, step, cores);
    std::printf("threads  wall s  sorbed s  sorbed cell-updates/s  peak MiB  mass digest\n");
    std::vector<int> counts = {1, 2, 4};
    if (cores != 1 && cores != 2 && cores != 4)
        counts.push_back(cores);
    for (const int threads : counts) {
        set_thread_count(threads);
        auto state = make_plane(size);
        model_state& s = *state;
        double sorbed = 0.0;
        double wall = 0.0;
        // Step 0 warms the caches.
        for (int k = 0; k <= size.steps; ++k) {
            s.current_time = s.contam_next = (k + 1) * s.dt_days;
            const auto t0 = std::chrono::steady_clock::now();
            ov_sediment_transport(s, step);
            ov_sediment_book_step(s);
            const auto t1 = std::chrono::steady_clock::now();
            sed_contam_step(s);
            const auto t2 = std::chrono::steady_clock::now();
            if (error_state.code != 0)
                return 1;
            hand_back(s);
            if (k > 0) {
                wall += std::chrono::duration<double>(t2 - t0).count();
                sorbed += std::chrono::duration<double>(t2 - t1).count();
            }
        }
        const double updates = static_cast<double>(size.rows) * size.cols * size.steps;
        std::printf("%7d  %6.3f  %8.3f  %21.3e  %8.1f  %016llx\n", threads, wall, sorbed, updates / sorbed,
                    peak_mib(), static_cast<unsigned long long>(mass_digest(s)));
    }
    return 0;
}
