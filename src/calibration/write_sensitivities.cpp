// The parameter-sensitivity file of the toolbox.
#include <cstdio>

#include "calibration/slm_routines.h"

namespace
{

// Writes a column header, then one tab-separated line per adjustable parameter. adjustable is read
// from index 1 to pc.num_adjustable, each entry an index into pc.params. The sensitivity printed
// is whatever composite_sensitivity currently holds, so callers must store it first.
void rows(std::FILE* sen, const pest_control& pc, const int* adjustable)
{
    std::fprintf(sen, " Parameter name    Group          Current value    Sensitivity       \n");
    for (int c = 1; c <= pc.num_adjustable; ++c) {
        const pest_param& p = pc.params[adjustable[c]];
        std::fprintf(sen, "%s\t%s\t%s\t%lf\n", p.name.c_str(), p.group.c_str(),
                     parameter_text(natural_value(p, p.value)).c_str(), p.composite_sensitivity);
    }
}

} // namespace

// With final_flag 0, appends one iteration's block, using sensitivities already stored in the
// parameters. Otherwise, writes one block per observation group and a last block for all
// observations and prior information. Returns 0 on every path.
int WriteSensitivities(pest_control& pc, double** jac, double** prior, const int* adjustable,
                       const toolbox_names& names, int iteration, std::FILE* sen, int final_flag)
{
    if (final_flag == 0) {
        if (iteration == 1)
            std::fprintf(sen, "                        PARAMETER SENSITIVITIES: CASE %s\n\n\n",
                         names.base.c_str());
        std::fprintf(sen, " OPTIMISATION ITERATION NO.\t%d ----->\n", iteration);
        rows(sen, pc, adjustable);
        std::fprintf(sen, "\n\n");
        return 0;
    }
    std::fprintf(sen, "\n                        COMPLETION OF OPTIMISATION PROCESS\n\n");
    for (int g = 1; g <= pc.nobsgp; ++g) {
        const std::string& group = pc.obs_groups[g].name;
        std::fprintf(sen, " Composite sensitivities for observation group \"%s\" ----->\n\n", group.c_str());
        // Declared afresh for each group, so each group's count starts at zero before
        // composite_sensitivity fills it through the pointer.
        int weighted = 0;
        // Each group's values overwrite the stored sensitivities so that rows prints them. The
        // values left in the parameters are the ones computed last.
        for (int c = 1; c <= pc.num_adjustable; ++c)
            pc.params[adjustable[c]].composite_sensitivity =
                composite_sensitivity(pc, jac, prior, c, &group, &weighted);
        // A group with no weighted members prints a note instead of parameter rows.
        if (weighted > 0) {
            std::fprintf(sen, " Number of observations with non-zero weight =\t%d\n", weighted);
            rows(sen, pc, adjustable);
        } else {
            std::fprintf(sen, "\n No observations/prior_info with non-zero weight belong to this group.\n\n");
        }
        std::fprintf(sen, "\n\n");
    }
    std::fprintf(sen, " Composite sensitivities for all observations/prior info ----->\n\n");
    int weighted = 0;
    // A null group pointer asks composite_sensitivity for all observations and prior information
    // together. These values stay in the parameters after the call.
    for (int c = 1; c <= pc.num_adjustable; ++c)
        pc.params[adjustable[c]].composite_sensitivity =
            composite_sensitivity(pc, jac, prior, c, nullptr, &weighted);
    std::fprintf(sen, " Number of observations with non-zero weight =\t%d\n", weighted);
    rows(sen, pc, adjustable);
    return 0;
}
