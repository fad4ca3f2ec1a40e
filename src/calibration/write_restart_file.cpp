// The restart file: the loop's state after an iteration, so that a search
// started again with "/r" goes on as if it had not been interrupted.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "calibration/slm_routines.h"
#include "core/file_rec.h"
#include "core/text_parse.h"

int WriteRestartFile(const pest_search_state& st, const pest_control& pc, const toolbox_names& names)
{
    // Written beside the file and renamed over it once complete, so that a
    // search killed while it writes (or a machine that stops) keeps the
    // restart file of the iteration before. The name is the one the search
    // reads back, as given: not resolved into an output folder.
    const std::string temp = whole_file_temp(names.rst);
    std::FILE* fp = std::fopen(temp.c_str(), "wb");
    if (!fp) {
        std::printf("Cannot write the restart file %s\n", names.rst.c_str());
        return 1;
    }
    const int n = pc.num_adjustable;
    const int rows = pc.nobs + pc.nprior;
    // Seventeen significant digits: every value reads back exactly, however small.
    auto real = [fp](double v) { std::fprintf(fp, "%.17E\n", v); };
    auto integer = [fp](int v) { std::fprintf(fp, "%d\n", v); };
    auto jacobian = [&](double** j) {
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= n; ++c)
                std::fprintf(fp, "%.17E\t", j[r][c]);
            std::fprintf(fp, "\n");
        }
    };
    integer(pc.method);
    integer(pc.full_update);
    real(pc.full_update_threshold);
    integer(pc.cyclic_columns);
    real(pc.phi_ratio);
    jacobian(st.jac);
    jacobian(st.best_jac);
    integer(st.iteration);
    real(st.phi);
    real(st.phi_prev);
    for (int i = 1; i <= st.iteration; ++i)
        real(st.phi_history[i]);
    for (int i = 1; i <= pc.npar; ++i)
        real(st.best_values[i]);
    for (int i = 1; i <= pc.nobs; ++i)
        real(st.best_outputs[i]);
    real(st.lowest_phi);
    integer(st.iter_lowest);
    integer(st.three_point);
    for (int i = 1; i <= pc.nobs; ++i)
        real(pc.obs[i].simulated[0]);
    for (int i = 1; i <= pc.nobs; ++i)
        real(pc.obs[i].simulated[1]);
    for (int i = 1; i <= pc.npar; ++i)
        real(pc.params[i].value);
    for (int g = 1; g <= pc.nobsgp; ++g)
        real(pc.obs_groups[g].contribution);
    real(pc.lambda);
    real(st.max_rel_change);
    integer(st.small_changes);
    real(st.last_rel_change);
    for (int c = 1; c <= n; ++c)
        real(st.start_values[c]);
    integer(st.model_calls);
    integer(st.last_cyclic);
    int err = 0;
    if (!replace_by_rename(fp, temp, names.rst, err)) {
        std::printf("Cannot write the restart file %s\n", names.rst.c_str());
        return 1;
    }
    return 0;
}

namespace
{

// A value this close to a bound stands on it (as the search takes it).
constexpr double bound_tolerance = 1e-8;

} // namespace

int ReadRestartFile(pest_search_state& st, pest_control& pc, const toolbox_names& names)
{
    errno = 0;
    std::FILE* fp = std::fopen(names.rst.c_str(), "rb");
    if (!fp) {
        const int cause = errno;
        std::printf("\n\nError opening the restart file.\n");
        std::printf("Possibly previous run was not halted prematurely.\n\n");
        std::printf("Error: the restart file %s cannot be opened (%s): /r resumes a search that wrote it "
                    "(RSTFLE restart) and was stopped before its end.\n",
                    names.rst.c_str(), std::strerror(cause));
        return 1;
    }
    std::vector<std::string> tokens;
    std::string line, tok;
    while (read_raw_line(fp, line))
        while (pop_token(line, tok))
            tokens.push_back(tok);
    // Every value ends with a line end: a file without one at its end was
    // cut short within its last value, which would read as another number
    // (a last column 12 cut to 1) with the count of values still right.
    const bool whole = std::fseek(fp, -1, SEEK_END) == 0 && std::fgetc(fp) == '\n';
    std::fclose(fp);
    if (!whole) {
        std::printf("The restart file %s is cut short: it does not end with the line end of its last value. "
                    "Start the search again without /r.\n",
                    names.rst.c_str());
        return 1;
    }

    const int n = pc.num_adjustable;
    const int rows = pc.nobs + pc.nprior;
    const std::size_t k_at = 5 + 2 * static_cast<std::size_t>(rows) * n;
    auto refuse = [&](const std::string& why) {
        std::printf("The restart file %s does not match the control file: %s.\n", names.rst.c_str(),
                    why.c_str());
        return 1;
    };
    int k = -1;
    if (tokens.size() <= k_at || parse_int_strict(tokens[k_at], k) != num_status::ok || k < 0)
        return refuse("no iteration count where the counts place it");
    const std::size_t expected =
        k_at + 1 + 2 + k + pc.npar + pc.nobs + 3 + 2 * pc.nobs + pc.npar + pc.nobsgp + 4 + n + 2;
    if (tokens.size() != expected)
        return refuse(std::to_string(tokens.size()) + " values where " + std::to_string(expected) +
                      " belong");

    std::size_t at = 0;
    bool ok = true;
    auto real = [&]() {
        double v = 0.0;
        ok = ok && parse_double_strict(tokens[at], v) == num_status::ok;
        ++at;
        return v;
    };
    auto integer = [&]() {
        int v = 0;
        ok = ok && parse_int_strict(tokens[at], v) == num_status::ok;
        ++at;
        return v;
    };
    // The search's method as the control file sets it, which the record's
    // header has already reported.
    const int control_method = pc.method, control_full_update = pc.full_update,
              control_cyclic = pc.cyclic_columns;
    const double control_threshold = pc.full_update_threshold;
    pc.method = integer();
    pc.full_update = integer();
    pc.full_update_threshold = real();
    pc.cyclic_columns = integer();
    // The ratio after the first iteration is infinite (no phi before it).
    if (tokens[at] == "INF") {
        pc.phi_ratio = std::numeric_limits<double>::infinity();
        ++at;
    } else {
        pc.phi_ratio = real();
    }
    for (double** j : {st.jac, st.best_jac})
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= n; ++c)
                j[r][c] = real();
    st.iteration = integer();
    st.phi = real();
    st.phi_prev = real();
    pc.phi_ratio = st.phi / st.phi_prev;
    st.phi_history.assign(st.iteration + 1, 0.0);
    for (int i = 1; i <= st.iteration; ++i)
        st.phi_history[i] = real();
    st.best_values.assign(pc.npar + 1, 0.0);
    for (int i = 1; i <= pc.npar; ++i)
        st.best_values[i] = real();
    st.best_outputs.assign(pc.nobs + 1, 0.0);
    for (int i = 1; i <= pc.nobs; ++i)
        st.best_outputs[i] = real();
    st.lowest_phi = real();
    st.iter_lowest = integer();
    st.three_point = integer();
    for (int i = 1; i <= pc.nobs; ++i)
        pc.obs[i].simulated[0] = real();
    for (int i = 1; i <= pc.nobs; ++i)
        pc.obs[i].simulated[1] = real();
    std::vector<double> control_values(pc.npar + 1, 0.0);
    for (int i = 1; i <= pc.npar; ++i) {
        control_values[i] = pc.params[i].value;
        pc.params[i].value = real();
    }
    for (int g = 1; g <= pc.nobsgp; ++g)
        pc.obs_groups[g].contribution = real();
    pc.lambda = real();
    st.max_rel_change = real();
    st.small_changes = integer();
    st.last_rel_change = real();
    st.start_values.assign(n + 1, 0.0);
    for (int c = 1; c <= n; ++c)
        st.start_values[c] = real();
    st.model_calls = integer();
    st.last_cyclic = integer();
    if (!ok)
        return refuse("a value is not a number of its kind");
    // Read back, another method would run under the record's report of the
    // control file's.
    const auto differs = [&](const char* item, const std::string& there, const std::string& control) {
        return refuse("the " + std::string(item) + " is " + there + " there and " + control +
                      " in the control file; start the search again without /r");
    };
    if (pc.method != control_method)
        return differs("method", std::to_string(pc.method), std::to_string(control_method));
    if (pc.full_update != control_full_update)
        return differs("full-update flag", std::to_string(pc.full_update), std::to_string(control_full_update));
    if (pc.full_update_threshold != control_threshold)
        return differs("full-update threshold", parameter_text(pc.full_update_threshold),
                       parameter_text(control_threshold));
    if (pc.cyclic_columns != control_cyclic)
        return differs("cyclic column count", std::to_string(pc.cyclic_columns), std::to_string(control_cyclic));
    // The counts alone let a restart file of another control file with the
    // same counts (or of this one before its bounds or fixed values were
    // changed) pass: its values would go on outside the bounds, or replace
    // the fixed values, unseen.
    for (int i = 1; i <= pc.npar; ++i) {
        const pest_param& a = pc.params[i];
        const bool fixed = is_fixed(a);
        if (is_tied(a))
            continue;
        for (const double v : {a.value, st.best_values[i]}) {
            const bool within = fixed ? v == control_values[i]
                                      : v >= a.lower - bound_tolerance && v <= a.upper + bound_tolerance;
            if (within)
                continue;
            const std::string held = parameter_text(natural_value(a, v));
            if (fixed)
                return refuse("the fixed parameter " + a.name + " holds " + held + " there and " +
                              parameter_text(natural_value(a, control_values[i])) +
                              " in the control file; start the search again without /r");
            return refuse("parameter " + a.name + " holds " + held + " there, outside its bounds " +
                          parameter_text(natural_value(a, a.lower)) + " and " +
                          parameter_text(natural_value(a, a.upper)) +
                          " in the control file; start the search again without /r");
        }
    }
    return 0;
}
