// Overland erosion set-up: the erosion method and scheme, water viscosity,
// the sediment outputs, the size classes of the SEDIMENTS table with their
// densities and settling velocities, and the soil erosion properties.
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/mapping_table.h"
#include "input/mapping_table_checks.h"
#include "input/quality_inputs.h"
#include "input/reader_echo.h"

namespace
{

constexpr double water_density = 998.2; // kg/m3
constexpr double gravity = 9.81;        // m/s2
// Diameters above this limit (in metres) take the dimensionless-diameter form in fall_velocity_of;
// diameters at or below it use Stokes' law.
constexpr double stokes_limit = 1e-4;   // m: Stokes' law up to 0.1 mm

// This is true only when a mapping table file was given and its scan flagged the table; flag is an
// index into mapping_table_flags, such as mt_sediments.
bool table_present(const model_state& s, int flag)
{
    return s.mapping_table_given && s.mapping_table_flags[flag];
}

// It records the code and reports the error state, but does not leave the caller, so each caller
// still returns on its own.
void stop_with(int code)
{
    error_set(code);
    report_error(error_state);
}

// It allocates zeroed arrays for n classes. ov_qsmax exists only when max_sed_flux is set and
// ov_qsconc only when vol_sed_susp equals 1, so the flags must be copied before the call.
void alloc_class_arrays(model_state& s, int n)
{
    const int cells = s.num_cells;
    const auto cells_by_classes = [&](dmat& m, const char* name) { dmatrix_alloc_zero(cells, n, m, name); };
    sediment_table& t = *s.ov_sed;
    if (s.sed.max_sed_flux)
        cells_by_classes(t.ov_qsmax, "ov_qsmax");
    if (s.sed.vol_sed_susp == 1)
        cells_by_classes(t.ov_qsconc, "ov_qsconc");
    cells_by_classes(t.ov_qsvol, "ov_qsvol");
    for (dvec* v : {&t.ws_slope_x, &t.ws_slope_y, &t.q_out_mag})
        dvector_alloc_zero(*v, cells, "overland sediment work array");
    for (dvec* v : {&s.qsx, &s.qsy, &s.splash_K, &s.sed_K, &s.detach_coef, &s.detach_crit, &s.detach_exp})
        dvector_alloc_zero(*v, cells, "erosion cell array");
    // The last dimension of 4 is the same value stored in sed_const_4.
    d3tensor_alloc_zero(cells, n, 4, s.sed_fract, "sed_fract");
    dmatrix_alloc_zero(n, 4, s.tot_sed, "tot_sed");
    ivector_alloc_zero(s.sed_class, n, "sed_class");
    dmatrix_alloc_zero(n, 4, s.GLOBAL_MASS_SED, "GLOBAL_MASS_SED");
    dmatrix_alloc_zero(n, 4, s.GLOBAL_VOL_SED, "GLOBAL_VOL_SED");
    ivector_alloc_zero(s.sand, n, "sand");
    cells_by_classes(s.ov_sed_conc, "ov_sed_conc");
    cells_by_classes(s.ov_sed_vol_deposited, "ov_sed_vol_deposited");
    cells_by_classes(s.ov_sed_vol_eroded, "ov_sed_vol_eroded");
    s.ov_sed->num_classes = n;
    s.ov_sed->cell_tally.assign(cells, n, sed_tally());
    s.ov_sed->class_tally.assign(n, sed_tally());
    dvector_alloc_zero(s.ov_sed->lake_settled, n, "lake_settled");
    dvector_alloc_zero(s.particle_density, n, "particle_density");
    dvector_alloc_zero(s.fall_velocity, n, "fall_velocity");
}

} // namespace

// The result is the viscosity handed to fall_velocity_of as nu; read_sediment_params clamps t to
// zero or above before calling.
double water_viscosity_at(double t)
{
    const double e = 1.6012;
    return std::pow(6005.52, e) * 7.125025025025025e-10 / std::pow(t + 45.28, e) *
           std::pow(t / 6005.52 + 1.0, e);
}

// d is in metres, and spec_grav must exceed 1, which the SEDIMENTS reader enforces.
double fall_velocity_of(double spec_grav, double d, double nu)
{
    if (d > stokes_limit) {
        // The exponent is 0.3333333, as the scheme was calibrated with it.
        const double dstar = std::pow((spec_grav - 1.0) * gravity / (nu * nu), 0.3333333) * d;
        return (std::sqrt(0.0139 * dstar * dstar * dstar + 1.0) - 1.0) * 8.0 * nu / d;
    }
    // Stokes' law: for spec_grav 2.65, d 5e-5 and nu 1e-6, this gives 1.65*9.81*2.5e-9/1.8e-5,
    // about 2.25e-3.
    return (spec_grav - 1.0) * gravity * d * d / (18.0 * nu);
}

// This does nothing unless soil erosion is on. In order, it checks the method, copies the cards,
// opens the outputs, reads SEDIMENTS (which sets n), allocates the class arrays and reads
// SOIL_EROSION_PROPS. It then derives densities, fall velocities and the fine-then-sand order,
// returning early once a stage stops the run.
void read_sediment_params(model_state& s)
{
    if (!s.sed.soil_erosion)
        return;
    const project_cards& c = s.cards;
    const int given = c.soil_erosion;
    if (!((given >= 1 && given <= 6) || (given >= 11 && given <= 16))) {
        // 11 to 16 pass here and are refused as not available at set-up: the
        // message does not offer them.
        std::printf("Error: SOIL_EROSION %d is not an erosion method: give 1 to 6 (11 to 16, which carry the "
                    "sediment as overland constituents, are not available yet).\n",
                    given);
        error_set(err_stop);
        report_error(error_state);
        return;
    }
    s.ov_sed = std::make_unique<sediment_table>();
    sediment_table_construct(*s.ov_sed);
    s.sed_const_4 = 4;
    const int method = c.soil_erosion;
    // Methods 11 to 16 fold onto 1 to 6 under scheme 2; for example, 13 gives erosion_method 3 and
    // ov_sed_scheme 2.
    s.sed.erosion_method = method > 9 ? method - 10 : method;
    s.ov_sed_scheme = method > 9 ? 2 : 1;
    s.sed.vol_sed_susp = c.vol_sed_susp_given;
    s.sed.max_sed_flux = c.max_sed_flux_given;
    s.sed.net_sed_volume = c.net_sed_volume_given;
    // The nine names go into sed_names at indexes 0 to 8 in this fixed order.
    const std::string* names[9] = {&c.vol_sed_susp,    &c.max_sed_flux,   &c.net_sed_volume,
                                   &c.outlet_sed_flux, &c.outlet_sed_tss, &c.in_sed_loc,
                                   &c.out_sed_loc,     &c.out_tss_loc,    &c.silt_map};
    for (int i = 0; i < 9; ++i)
        s.sed.sed_names[i] = *names[i];
    s.sand_size = c.sand_size;
    s.silt_size = c.silt_size;
    s.clay_size = c.clay_size;
    s.sed_porosity = c.sed_porosity;
    // A negative temperature is clamped to 0 before the viscosity is derived from it.
    s.sed.water_temp = c.water_temp < 0.0 ? 0.0 : c.water_temp;
    s.sed.water_viscosity = water_viscosity_at(s.sed.water_temp);

    open_sediment_outputs(s);
    if (run_stopped())
        return;

    reader_echo(s, echo_rule::with_trials, "Reading sediments table from mapping table file\n");
    int n = 0;
    if (!table_present(s, mt_sediments)) {
        // A SEDIMENTS table of no classes counts as absent; its reader names
        // the NUM_SED line that says so.
        if (s.mapping_table_given && !read_sediments_table(s.mapping_table_name, n, s.spec_grav, s.part_diam,
                                                           s.sed_output_names, s.f_bind))
            return;
        // This is reached when the table was not flagged and either no file was given or the
        // reader returned true without reading a count.
        stop_with(err_no_sediments_table);
        name_missing_table(s.mapping_table_given, s.mapping_table_name, "SEDIMENTS");
        return;
    }
    if (!read_sediments_table(s.mapping_table_name, n, s.spec_grav, s.part_diam, s.sed_output_names,
                              s.f_bind))
        return;
    s.sed.num_sed = n;
    // Scheme 2 carries each class as an overland constituent, so the constituent count grows by n.
    if (s.ov_sed_scheme == 2) {
        s.ov_con_trans = 1;
        s.num_constituents += n;
    }
    alloc_class_arrays(s, n);
    if (run_stopped())
        return;

    reader_echo(s, echo_rule::with_trials, "Reading soil erosion properties table from mapping table file\n");
    if (!table_present(s, mt_soil_erosion_props)) {
        stop_with(err_erosion_table);
        name_missing_table(s.mapping_table_given, s.mapping_table_name, "SOIL_EROSION_PROPS");
        return;
    }
    if (!read_erosion_table(s, n))
        return;
    s.channel_cells.reset();
    // Classes are indexed 1 to n in every per-class array.
    for (int j = 1; j <= n; ++j)
        s.tot_sed[j][0] = 0.0;

    const double nu = s.sed.water_viscosity;
    for (int j = 1; j <= n; ++j) {
        s.particle_density[j] = s.spec_grav[j] * water_density * 1000.0;
        // part_diam is in mm, so dividing by 1000 gives the metres that fall_velocity_of expects.
        s.fall_velocity[j] = fall_velocity_of(s.spec_grav[j], s.part_diam[j] / 1000.0, nu);
    }
    // Fine classes first, then sand, each in class order.
    s.num_fine_classes = s.num_sand_classes = 0;
    for (int j = 1; j <= n; ++j) {
        // A class counts as sand when its diameter reaches sand_size. For diameters 0.002, 0.05
        // and 0.3 with sand_size 0.0625, there are two fine classes and one sand class, and
        // sed_class[1..3] becomes 1, 2, 3.
        s.sand[j] = s.part_diam[j] >= s.sand_size ? 1 : 0;
        if (!s.sand[j])
            s.sed_class[++s.num_fine_classes] = j;
    }
    for (int j = 1; j <= n; ++j)
        if (s.sand[j])
            s.sed_class[s.num_fine_classes + ++s.num_sand_classes] = j;

    // The superlink arrays are sized n by num_cells; the channel one is allocated only under
    // explicit channel routing.
    if (s.storm_sewer) {
        dmatrix_alloc_zero(n, s.num_cells, s.ov_superlink_sed, "ov_superlink_sed");
        if (s.chan_explicit)
            dmatrix_alloc_zero(n, s.num_cells, s.chan_superlink_sed, "chan_superlink_sed");
    }
}
