// Timed driver of the overland sediment step on a sloping grid of 1,000 x
// 1,000 cells with three size classes (clay, silt, sand) under 50 mm/h of
// rain and a steady sheet flow. One cell through one sediment step, all
// classes and passes, is one cell update. Prints the rate at 1, 2, 4 and
// all threads.
//
//   torva_bench_sediment [rows] [cols] [steps]
#include <cstdio>

#include "bench_erosion_plane.h"
#include "bench_grid.h"
#include "bench_threads.h"
#include "core/platform.h"
#include "quality/sediment_steps.h"

int main(int argc, char** argv)
{
    bench_run_size size;
    if (!read_bench_run_size(argc, argv, "torva_bench_sediment", 2, size))
        return 1;
    const double step = 10.0; // overland step, s
    auto s = make_bench_grid(size.rows, size.cols, 2);
    reset_bench_depths(*s, size.rows, size.cols);
    add_bench_sediment(*s);
    const int cores = processor_count();
    std::printf("Overland sediment step, %d x %d cells, 3 classes, %d steps of %.0f s, %d processors\n",
                size.rows, size.cols, size.steps, step, cores);
    time_cell_passes(
        size, cores,
        [&] {
            ov_sediment_transport(*s, step); // warms the caches
            return true;
        },
        [&](int) {
            ov_sediment_transport(*s, step);
            ov_sediment_book_step(*s);
            return true;
        });
    return 0;
}
