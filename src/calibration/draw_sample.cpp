// The random samples of the global strategies: drawing one between the
// bounds, the phi of the run just made, and the sample heading and search
// results of a strategy's record.
#include <cmath>
#include <cstdio>
#include <vector>

#include "calibration/global_search.h"
#include "calibration/slm_routines.h"

int DrawSample(pest_control& pc, sample_seeds& seeds)
{
    int seed = 0;
    // When no seed can be had, the function returns 1 before any parameter changes.
    if (NextSampleSeed(seeds, seed) != 0)
        return 1;
    // Adjustable parameters are drawn first, so each tie below reads its parent's new value; a tie
    // with no parent found keeps its old value.
    RandomStartPoint(pc, seed);
    // Tied parameters take their parent's new value times their ratio.
    for (int i = 1; i <= pc.npar; ++i) {
        pest_param& p = pc.params[i];
        if (is_tied(p) && p.parent > 0) {
            // The ratio holds on natural values: a ratio of 0.5 with a parent at 40 gives 20,
            // stored as log10(20) for a log parameter.
            const double v = p.tie_ratio * natural_value(pc.params[p.parent], pc.params[p.parent].value);
            p.value = is_log(p) ? std::log10(v) : v;
        }
    }
    return 0;
}

double group_sum(const pest_control& pc)
{
    double phi = 0.0;
    // Groups are numbered from 1, and the sum uses whatever contributions the last run left in
    // them.
    for (int g = 1; g <= pc.nobsgp; ++g)
        phi += pc.obs_groups[g].contribution;
    return phi;
}

void WriteSampleHeading(std::FILE* rec, const pest_control& pc, bool groups)
{
    // Columns follow parameter index order, the same order WriteSampleRow uses, so each value sits
    // under its name.
    for (int i = 1; i <= pc.npar; ++i)
        if (is_adjustable(pc.params[i]))
            std::fprintf(rec, "%s\t", pc.params[i].name.c_str());
    std::fprintf(rec, "Total\t");
    if (groups)
        for (int g = 1; g <= pc.nobsgp; ++g)
            std::fprintf(rec, "%s\t", pc.obs_groups[g].name.c_str());
    std::fprintf(rec, "\n");
}

void WriteSearchResult(std::FILE* rec, const pest_control& pc, const std::vector<double>& start,
                       const std::vector<double>& start_phis, bool precise)
{
    // A single row format serves the total line and every group line.
    const char* const phi_row = precise ? "\t%s\t%lE\t%lE\n" : "\t%s\t%lf\t%lf\n";
    std::fprintf(rec, "     Parameter values:-\n\n");
    std::fprintf(rec, "         Parameter           Starting parameter  Optimised parameter\n");
    std::fprintf(rec, "         name                value               value\n");
    for (int i = 1; i <= pc.npar; ++i) {
        const pest_param& p = pc.params[i];
        if (!is_adjustable(p))
            continue;
        // start holds stored values indexed by parameter number, so they are converted to natural
        // units like the current values.
        if (precise)
            std::fprintf(rec, "\t%s\t%.10E\t%.10E\n", p.name.c_str(), natural_value(p, start[i]),
                         natural_value(p, p.value));
        else
            std::fprintf(rec, "\t%s\t%s\t%s\n", p.name.c_str(),
                         parameter_value_text(natural_value(p, start[i])).c_str(),
                         parameter_value_text(natural_value(p, p.value)).c_str());
    }
    std::fprintf(rec, "\n\n     Objective function(s):-\n\n");
    std::fprintf(rec, "         Observation         Starting objective  Optimised objective\n");
    std::fprintf(rec, "         group name          function value      function value\n");
    // The start total is start_phis[0]; the optimised total is recomputed from the current group
    // contributions.
    std::fprintf(rec, phi_row, "total", start_phis[0], group_sum(pc));
    for (int g = 1; g <= pc.nobsgp; ++g)
        std::fprintf(rec, phi_row, pc.obs_groups[g].name.c_str(), start_phis[g],
                     pc.obs_groups[g].contribution);
    std::fprintf(rec, "\n\n");
}

void WriteSampleRow(std::FILE* rec, const pest_control& pc, const std::vector<double>& values,
                    const std::vector<double>& phis, bool failed, bool groups, bool precise)
{
    // values is indexed like params, from 1 by parameter number, and holds stored values.
    for (int i = 1; i <= pc.npar; ++i) {
        if (!is_adjustable(pc.params[i]))
            continue;
        const double v = natural_value(pc.params[i], values[i]);
        if (precise)
            std::fprintf(rec, "%.10E\t", v);
        else
            std::fprintf(rec, "%s\t", parameter_text(v).c_str());
    }
    // A failed run writes a single failed column in place of all the phi columns, so its row is
    // shorter.
    if (failed)
        std::fprintf(rec, "failed\t");
    else
        for (int g = 0; g <= (groups ? pc.nobsgp : 0); ++g)
            std::fprintf(rec, "%lf\t", phis[g]);
    std::fprintf(rec, "\n");
}
