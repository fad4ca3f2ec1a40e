// Parameter classes, tie ratios and the adjustable list shared by the
// toolbox drivers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calibration/numerical_routines.h"
#include "calibration/slm_routines.h"

// A log-transformed parameter is stored as its base-10 logarithm, so a stored 2 stands for 100;
// other parameters are stored as they are.
double natural_value(const pest_param& p, double stored)
{
    return is_log(p) ? std::pow(10.0, stored) : stored;
}

std::string parameter_text(double v, int width)
{
    char text[64];
    // Zero, magnitudes from 1e-3 up and non-finite values print in fixed form; smaller magnitudes
    // print in exponent form, so 5e-4 becomes 5.000000E-04.
    const bool fixed = v == 0.0 || std::fabs(v) >= 1e-3 || !std::isfinite(v);
    std::snprintf(text, sizeof text, fixed ? "%*lf" : "%*.6E", width, v);
    return text;
}

std::string parameter_value_text(double v, int width)
{
    const std::string plain = parameter_text(v, width);
    if (!std::isfinite(v))
        return plain;
    // The value as values.in hands it to the model.
    char text[64];
    // The value is rounded to eight significant digits; when the plain text reads back as that
    // rounded value, the plain text is returned unchanged.
    std::snprintf(text, sizeof text, "%.7E", v);
    const double given = std::strtod(text, nullptr);
    if (std::strtod(plain.c_str(), nullptr) == given)
        return plain;
    // Further decimals until the text reads back as that value; eight
    // significant digits hold it in either form.
    const bool fixed = std::fabs(v) >= 1e-3;
    // Example: 0.123456789 prints plainly as 0.123457 and rounds to 0.12345679. Seven decimals
    // read back as 0.1234568 and eight as 0.12345679, which ends the loop. With no match, the
    // seventeen-decimal text is kept.
    for (int decimals = 7; decimals <= 17; ++decimals) {
        std::snprintf(text, sizeof text, fixed ? "%*.*lf" : "%*.*E", width, decimals, given);
        if (std::strtod(text, nullptr) == given)
            break;
    }
    return text;
}

int ClassifyParameters(pest_control& pc)
{
    // The counts are reset, so a second call does not add to the first.
    pc.num_adjustable = pc.num_fixed = pc.num_tied = pc.num_prefixed = pc.num_frozen = 0;
    for (int i = 1; i <= pc.npar; ++i) {
        pest_param& p = pc.params[i];
        p.prefix = 0;
        // Tied is tested before fixed, so a tied parameter is never counted as fixed; only
        // adjustable parameters can carry the iw_ flag.
        if (is_tied(p)) {
            ++pc.num_tied;
        } else if (is_fixed(p)) {
            ++pc.num_fixed;
        } else {
            ++pc.num_adjustable;
            if (p.name.compare(0, 3, "iw_") == 0) {
                p.prefix = 1;
                ++pc.num_prefixed;
            }
        }
    }
    return 0;
}

int SetTieRatios(pest_control& pc)
{
    for (int i = 1; i <= pc.npar; ++i) {
        pc.params[i].parent = 0;
        pc.params[i].tie_ratio = 1.0;
    }
    if (pc.num_tied == 0)
        return 0;
    for (int i = 1; i <= pc.npar; ++i) {
        pest_param& p = pc.params[i];
        if (!is_tied(p))
            continue;
        for (int j = 1; j <= pc.npar; ++j) {
            const pest_param& parent = pc.params[j];
            if (parent.name != p.parent_name)
                continue;
            // The first parameter with the parent's name wins; if none matches, parent stays 0 and
            // the ratio stays 1. Example: a tied value of 2 with a parent at 4 gives a ratio of
            // 0.5, taken on natural values.
            p.parent = j;
            p.tie_ratio = natural_value(p, p.value) / natural_value(parent, parent.value);
            break;
        }
    }
    return 0;
}

int HoldTiesWithinBounds(pest_control& pc)
{
    for (int i = 1; i <= pc.npar; ++i) {
        const pest_param& t = pc.params[i];
        if (!is_tied(t) || t.parent == 0 || !is_adjustable(pc.params[t.parent]))
            continue;
        const double r = t.tie_ratio;
        if (r == 0.0 || !std::isfinite(r))
            continue;
        // A tied value is its ratio times its parent's: the parent moves
        // only where that stays within the tied parameter's own bounds.
        pest_param& p = pc.params[t.parent];
        // Example: tied bounds of 1 to 10 with a ratio of 0.5 allow the parent 2 to 20. With
        // parent bounds of 0 to 100 and a value of 5, the parent is narrowed to 2 to 20. A
        // negative ratio reverses the range, hence the swap.
        double lo = natural_value(t, t.lower) / r, hi = natural_value(t, t.upper) / r;
        if (r < 0.0)
            std::swap(lo, hi);
        const double v = natural_value(p, p.value), plo = natural_value(p, p.lower), phi = natural_value(p, p.upper);
        // The start value, within both ranges, stays within the new one by
        // rounding too.
        const double nlo = std::min(std::max(plo, lo), v), nhi = std::max(std::min(phi, hi), v);
        if (nlo <= plo && nhi >= phi)
            continue;
        std::printf("Parameter %s is searched from %g to %g (its bounds %g to %g), so that %s, tied to it by the "
                    "ratio %g, stays within its bounds %g to %g.\n",
                    p.name.c_str(), nlo, nhi, plo, phi, t.name.c_str(), r,
                    natural_value(t, t.lower), natural_value(t, t.upper));
        // The new bounds are written back in stored form, as logarithms for a log parameter.
        if (nlo > plo)
            p.lower = is_log(p) ? std::log10(nlo) : nlo;
        if (nhi < phi)
            p.upper = is_log(p) ? std::log10(nhi) : nhi;
    }
    return 0;
}

int ListAdjustableParameters(const pest_control& pc, int* list)
{
    int n = 0;
    // list is filled from slot 1 in parameter order, so it needs num_adjustable + 1 slots.
    for (int i = 1; i <= pc.npar; ++i)
        if (is_adjustable(pc.params[i]))
            list[++n] = i;
    return 0;
}

int RandomStartPoint(pest_control& pc, int& seed)
{
    for (int i = 1; i <= pc.npar; ++i) {
        pest_param& p = pc.params[i];
        if (!is_adjustable(p))
            continue;
        const double u = uniform_deviate(seed);
        // A log parameter is drawn uniformly on its natural range, not on its logarithm: stored
        // bounds of 0 and 2 give 1 to 100, and u = 0.5 gives 50.5, stored as about 1.703.
        if (is_log(p)) {
            const double lo = std::pow(10.0, p.lower);
            const double hi = std::pow(10.0, p.upper);
            p.value = std::log10(lo + u * (hi - lo));
        } else {
            p.value = p.lower + u * (p.upper - p.lower);
        }
    }
    return 0;
}
