// The files a finished run leaves behind: the optimisation file's last line,
// the channel hotstart pair, the hotstart and end-of-run grids, the
// companion program's hydrograph file and the close of the KZ inflow file.
// The files written only here are written whole: the run opened their
// temporaries at start-up (a record still closed is opened now), and each
// replaces the earlier file once it is complete and on the disk, so a full
// disk or a lost stream is reported with the file's name and leaves the
// earlier hotstart as it was. The hotstarts are one set: all of them are
// written and on the disk before the first replaces its file, so that a run
// stopped between two renames leaves a whole temporary beside every
// hotstart it had not replaced (which a restart refuses), and a set that
// could not be written whole leaves the earlier set as it was.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "channel/routed_nodes.h"
#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/model_state.h"
#include "core/platform.h"
#include "input/reader_echo.h"
#include "output/grid_writers.h"
#include "output/output_steps.h"
#include "output/state_access.h"
#include "output/text_writer.h"
#include "quality/qbn_services.h"
#include "subsurface/groundwater.h"
#include "subsurface/infiltration.h"
#include "subsurface/subsurface_steps.h"

namespace
{

// Cubic feet per cubic metre of the optimisation file's last line.
constexpr double optimize_cfs_factor = 35.32;

// Stops the end of the run with the caller's message already printed.
void stop_end_of_run()
{
    error_set(err_stop);
    report_error(error_state);
}

// The record of a file written whole, opened at start-up or else now.
bool end_file_open(file_rec& f, const std::string& name, const char* mode = "w")
{
    return f.fp || file_rec_open_whole(f, name, mode);
}

// Writes a per-cell vector as a grid into the temporary of the file written
// whole, without replacing the file: a hotstart with every value whole, any
// other grid with six decimals. On a failed open the message (a format
// with one %s) is printed; the result is false on a failed open or write
// (which the file record reports).
bool write_cell_grid_temp(model_state& s, file_rec& f, const std::string& name, const double* values,
                          const char* open_message, bool hotstart = true)
{
    if (!end_file_open(f, name)) {
        std::printf(open_message, name.c_str());
        return false;
    }
    (hotstart ? write_hotstart_ascii_grid : write_grass_ascii_grid)(
        f.fp, s.mask, s.grid_north, s.grid_south, s.grid_east, s.grid_west, s.grid_rows, s.grid_cols, values);
    return file_rec_flush(f);
}

// An end-of-run grid that is no hotstart, written with six decimals; the
// grid replaces the file.
bool write_cell_grid(model_state& s, file_rec& f, const std::string& name, const double* values,
                     const char* open_message)
{
    return write_cell_grid_temp(s, f, name, values, open_message, false) && file_rec_commit(f);
}

// The hotstarts written to their temporaries, in the order they replace
// their files.
using hotstart_set = std::vector<file_rec*>;

// Replaces the hotstarts of the set one rename after another, once every
// one of them is written and on the disk; when one is not, none replaces
// its file. The temporaries left are removed.
void replace_hotstarts(const hotstart_set& set)
{
    bool whole = true;
    for (file_rec* f : set) {
        if (!whole)
            break;
        whole = !f->write_failed && file_rec_flush(*f);
        // A device or a pipe is written directly: nothing is renamed.
        if (whole && !f->temp_name.empty() && !sync_file(f->fp)) {
            std::printf("Error: writing to the file %s failed: %s.\n", f->name.c_str(), std::strerror(errno));
            error_set(err_stop);
            error_state.raised = 1;
            whole = false;
        }
    }
    std::string replaced, kept;
    for (file_rec* f : set) {
        const std::string name = f->name;
        whole = whole && file_rec_commit(*f);
        std::string& list = whole ? replaced : kept;
        list += (list.empty() ? "" : ", ") + name;
        file_rec_close(*f);
    }
    if (!replaced.empty() && !kept.empty())
        std::printf("Error: the hotstarts %s were replaced and %s were not: they are of two runs.\n",
                    replaced.c_str(), kept.c_str());
}

// A per-cell array holding every active cell, or null.
const double* cell_values(const model_state& s, const dvec& v)
{
    return v.size() >= s.num_cells ? v.data() : nullptr;
}

// The saturated-source grid: the exfiltration flag of every active cell.
bool write_satsource_grid(model_state& s)
{
    file_rec& f = s.satsource_out_file;
    const std::string name = "satsource_file";
    if (!end_file_open(f, name)) {
        std::printf("Can't open map for writing out sat. source info: %s\n", name.c_str());
        return false;
    }
    std::FILE* fp = f.fp;
    write_grid_header_real(fp, "north:", s.grid_north);
    write_grid_header_real(fp, "south:", s.grid_south);
    write_grid_header_real(fp, "east:", s.grid_east);
    write_grid_header_real(fp, "west:", s.grid_west);
    std::fprintf(fp, "rows: %5d\n", s.grid_rows);
    std::fprintf(fp, "cols: %5d\n", s.grid_cols);
    int k = 0;
    for (int r = 1; r <= s.grid_rows; ++r) {
        for (int c = 1; c <= s.grid_cols; ++c) {
            int flag = 0;
            if (grid_cell_active(s.mask, r, c)) {
                ++k;
                flag = k <= s.yes_exfil.size() ? s.yes_exfil[k] : 0;
            }
            std::fprintf(fp, "%d ", flag);
        }
        std::fprintf(fp, "\n");
    }
    return file_rec_commit(f);
}

// A run in which no cell exfiltrates writes no saturated-source grid: one
// that an earlier run left is named, so that it is not read as this run's.
void satsource_not_written(const model_state& s)
{
    const file_rec& f = s.satsource_out_file;
    const std::string name = f.fp ? f.name : predict_write_name("satsource_file");
    if (!regular_file_exists(name)) return;
    reader_echo(s, echo_rule::always,
                text_format("Warning: ground water reached the surface of no cell in this run, so it wrote no "
                            "saturated-source grid: the file %s is of an earlier run.\n",
                            name.c_str()));
}

// The outlet hydrograph and the location hydrograph read back into the
// companion program's layout. The time-series output keeps both files open
// for writing, so they are flushed and read through streams of their own.
void write_vks_hydrograph(model_state& s)
{
    std::FILE* outlet = nullptr;
    std::FILE* locations = nullptr;
    if (s.hydrograph_file.fp && std::fflush(s.hydrograph_file.fp) == 0)
        outlet = std::fopen(s.hydrograph_file.name.c_str(), "r");
    bool readable = outlet != nullptr;
    if (s.in_hyd_location_given) {
        if (s.out_hyd_location_file.fp && std::fflush(s.out_hyd_location_file.fp) == 0)
            locations = std::fopen(s.out_hyd_location_file.name.c_str(), "r");
        readable = readable && locations != nullptr;
    }
    file_rec& out = s.vks_hydrograph_file;
    bool whole = false;
    if (!readable || !end_file_open(out, s.vks_hydro_name)) {
        std::printf("\n\nError: Unable to open files to write the VKS hydrograph file.\n Write aborted.\n");
        file_rec_close(out); // the earlier file stays
    } else {
        whole =
            write_vks_hydrograph_file(outlet, out.fp, locations, s.hlink, s.hnode, s.num_hyd_locations,
                                      s.start_yyyymmdd, s.start_hhmm, s.hyd_freq_steps, s.hyd_rows_written);
        file_rec_commit(out);
    }
    // A hydrograph file without the run's series is a failed output: the
    // run goes on to its other end files and ends with status 1.
    if (!whole) {
        error_set(err_stop);
        error_state.raised = 1;
    }
    if (outlet)
        std::fclose(outlet);
    if (locations)
        std::fclose(locations);
}

// The water content the soil-moisture hotstart holds. A run with
// redistribution or layered soils, event or long-term, keeps its soil water
// in the accounting column, which the next run fills from this grid (content
// x column depth): the column's mean content carries its water whole. The
// surface content of the wetting profile or of the top layer, wetter than
// the column during a storm and drifting from it between storms, would make
// or lose water at the restart. A Richards column's mean content likewise
// carries the water of all its nodes.
std::vector<double> sm_hotstart_values(const model_state& s)
{
    const int n = std::min(s.num_cells, s.soil_moisture.size());
    std::vector<double> v(s.soil_moisture.data(), s.soil_moisture.data() + n + 1);
    if (s.inf_richards) {
        for (int i = 1; i <= n; ++i)
            richards_column_content(s, i, v[static_cast<std::size_t>(i)]);
        return v;
    }
    if (!(s.inf_redist || s.inf_layered_soil) || s.soil_depth.size() < n || s.soil_water_top.size() < n ||
        s.soil_water_low.size() < n)
        return v;
    for (int i = 1; i <= n; ++i)
        if (s.soil_depth[i] > 1e-16)
            v[static_cast<std::size_t>(i)] = (s.soil_water_top[i] + s.soil_water_low[i]) / s.soil_depth[i];
    return v;
}

// The depths the overland hotstart holds. An overland lake that stands
// above its initial stage gives each of its cells, those it took included,
// the depth of its water surface over the cell's ground, so that the next
// run starts the lake at that level: its LAKE card keeps the lowest stage,
// which the lake never falls below, and cannot carry the water above it. A
// lake at its initial stage (to 1e-5 m) leaves its cells at 0, as the card
// holds it.
std::vector<double> ov_hotstart_values(const model_state& s)
{
    const int n = std::min(s.num_cells, s.ov_depth.size());
    std::vector<double> v(s.ov_depth.data(), s.ov_depth.data() + n + 1);
    if (!s.overland_lake_on || s.oland_lake_new.size() < n || s.ground_elev.size() < n)
        return v;
    const int lakes = static_cast<int>(s.oland_lakes.size()) - 1;
    for (int i = 1; i <= n; ++i) {
        const int k = s.oland_lake_new[i];
        if (k < 1 || k > lakes)
            continue;
        const ov_lake& lake = s.oland_lakes[static_cast<std::size_t>(k)];
        if (lake.stage > lake.stage_init + 1e-5)
            v[static_cast<std::size_t>(i)] = std::max(lake.stage - s.ground_elev[i], 0.0);
    }
    return v;
}

// The lateral sediment into every node, one line per size class, appended
// to the FYSSI file with a separator line after the last class.
void write_fyssi_file(model_state& s)
{
    file_rec& f = s.fyssi_file;
    if (!end_file_open(f, s.cards.fyssi, "a")) {
        std::printf(
            "Error: the FYSSI file %s cannot be opened; its lateral sediment lines are not written.\n",
            s.cards.fyssi.c_str());
        return;
    }
    const int links = std::min(s.num_links, s.nx.size());
    for (int c = 1; c <= s.sed.num_sed; ++c) {
        for (int l = 1; l <= links; ++l)
            for (int n = 1; n <= s.nx[l]; ++n)
                std::fprintf(f.fp, "%6.2lf ", value_at(s.qlat_tot_sed, n, l, c));
        std::fprintf(f.fp, "\n");
    }
    std::fprintf(f.fp, "\n----------------------------------------------------------\n");
    file_rec_commit(f);
}

// The hotstarts hold no lake stage: a run started from them starts every
// lake at the stage of its input file. Each lake's end stage is named, for
// that file, so that the next run can go on from it.
void lake_stages_not_kept(const model_state& s, const std::string& hotstart, const char* input,
                          const std::vector<double>& stages)
{
    for (std::size_t k = 1; k < stages.size(); ++k)
        reader_echo(
            s, echo_rule::always,
            text_format("Warning: the hotstart %s holds no lake stages: a run started from it starts lake %d "
                        "at the stage of %s. This run ended lake %d at %.6lf m.\n",
                        hotstart.c_str(), static_cast<int>(k), input, static_cast<int>(k), stages[k]));
}

// The names of the hotstarts this run writes, "" when none.
std::string hotstart_names(const model_state& s)
{
    std::string names;
    for (const std::string* name : {s.cards.write_ov_hotstart_given ? &s.write_ov_hotstart_name : nullptr,
                                    s.cards.write_sm_hotstart_given ? &s.write_sm_hotstart_name : nullptr,
                                    s.chan_hotstart_write ? &s.chan_depth_hotstart_out_name : nullptr})
        if (name)
            names += (names.empty() ? "" : ", ") + *name;
    return names;
}

// No hotstart holds the snow pack: a run that leaves hotstarts and snow
// says how much snow water a run started from them would not have.
void snow_not_kept(const model_state& s)
{
    const std::string names = hotstart_names(s);
    if (names.empty() || !s.snow_present || s.snow_final_volume_run <= 0.005)
        return;
    reader_echo(s, echo_rule::always,
                text_format("Warning: the hotstarts of this run (%s) hold no snow: a run started from them starts "
                            "with the snow of its INIT_SWE_DEPTH card, none without it. This run ended with "
                            "%.2lf m3 of snow water.\n",
                            names.c_str(), s.snow_final_volume_run));
}

// Nor the frozen-ground index of a long-term run: a run started from them
// starts every cell's index at 0, with no cold hours behind it, so ground
// that was freezing (frozen above 83) takes in water again.
void frozen_ground_not_kept(const model_state& s)
{
    const std::string names = hotstart_names(s);
    const int n = std::min(s.num_cells, s.cfgi.size());
    if (names.empty() || !s.long_term || n < 1)
        return;
    double most = 0.0;
    int frozen = 0;
    for (int i = 1; i <= n; ++i) {
        most = std::max(most, s.cfgi[i]);
        if (s.cfgi[i] > 83.0)
            ++frozen;
    }
    if (most <= 0.05)
        return;
    reader_echo(
        s, echo_rule::always,
        text_format("Warning: the hotstarts of this run (%s) hold no frozen-ground index: a run started "
                    "from them starts it at 0 on every cell, with no cold hours behind it. This run ended "
                    "with an index of up to %.1lf, above 83 (frozen ground) on %d of its %d cells.\n",
                    names.c_str(), most, frozen, s.num_cells));
}

// Nor the water in the pipe network: a run started from them starts its
// pipes and junctions empty.
void pipe_water_not_kept(const model_state& s)
{
    const std::string names = hotstart_names(s);
    if (names.empty() || !s.storm_sewer || s.superlink_volume_remaining <= 0.005)
        return;
    reader_echo(s, echo_rule::always,
                text_format("Warning: the hotstarts of this run (%s) hold no water of the pipe network: a run "
                            "started from them starts its pipes empty. This run ended with %.2lf m3 in the "
                            "drains.\n",
                            names.c_str(), s.superlink_volume_remaining));
}

// Nor the contents of the Sacramento and conceptual groundwater stores: a
// run started from them fills the stores again from their parameter files.
// Each store's end content is named as the fraction of its capacity that
// those files give, so that the next run can go on from it.
void lumped_stores_not_kept(const model_state& s)
{
    const std::string names = hotstart_names(s);
    if (names.empty())
        return;
    const auto share = [](double content, double capacity) {
        return capacity > 0.0 ? content / capacity : 0.0;
    };
    if (s.sacramento) {
        const sac_model& m = s.sac;
        // Nor what infiltrated since the stores' last hourly step, which a
        // run that ends between the steps leaves on its way into them.
        const double waiting = sac_input_pending(s);
        const std::string unstepped =
            waiting > 0.005 ? text_format(" Nor do they hold the %.2lf m3 infiltrated since the stores' last "
                                          "hourly step, which their next step would have taken in.",
                                          waiting)
                            : std::string();
        reader_echo(
            s, echo_rule::always,
            text_format("Warning: the hotstarts of this run (%s) hold no Sacramento stores: a run started "
                        "from them fills them again from the parameter file %s. This run ended them at "
                        "uztwc %.6lf, uzfwc %.6lf, lztwc %.6lf, lzfsc %.6lf and lzfpc %.6lf (%.2lf mm; "
                        "%.2lf mm at its start).%s\n",
                        names.c_str(), s.sacramento_name.c_str(), share(m.uztwc, m.uztwm),
                        share(m.uzfwc, m.uzfwm), share(m.lztwc, m.lztwm), share(m.lzfsc, m.lzfsm),
                        share(m.lzfpc, m.lzfpm), m.uztwc + m.uzfwc + m.lztwc + m.lzfsc + m.lzfpc,
                        s.sac_initial_storage, unstepped.c_str()));
    }
    if (s.conceptual_gw) {
        const cgw_model& m = s.cgw;
        reader_echo(
            s, echo_rule::always,
            text_format("Warning: the hotstarts of this run (%s) hold no conceptual groundwater store: a "
                        "run started from them fills it again from the parameter file %s. This run ended "
                        "it at slow_content %.6lf and fast_content %.6lf.\n",
                        names.c_str(), s.conceptual_gw_name.c_str(), share(m.slow_content, m.slow_max),
                        share(m.fast_content, m.fast_max)));
    }
}

// Nor the rain the canopy holds: a run started from them in the storm starts
// with an empty canopy, which takes its storage from the rain again. A
// long-term run empties the canopy at each event's start, so one stopped
// between events loses nothing the run made whole keeps; one stopped within
// an event says so, as a storm run does.
void canopy_water_not_kept(const model_state& s)
{
    const std::string names = hotstart_names(s);
    if (names.empty() || !s.interception || (s.long_term && !s.stopped_in_event))
        return;
    const int n = std::min(s.num_cells, s.icep_dep.size());
    double held = 0.0; // mm over a cell
    for (int i = 1; i <= n; ++i)
        held += s.icep_dep[i];
    held *= s.gridsize * s.gridsize / 1000.0;
    if (held <= 0.005)
        return;
    reader_echo(
        s, echo_rule::always,
        text_format("Warning: the hotstarts of this run (%s) hold no intercepted rain: a run started from "
                    "them starts with an empty canopy, which takes its storage from the rain again. This "
                    "run ended with %.2lf m3 on the canopy.\n",
                    names.c_str(), held));
}

// Nor what the Green-Ampt soil took in: that scheme keeps no soil water of
// its own, and its soil-moisture hotstart holds the content the soil started
// with, so a run started from it takes in water as a soil that has taken
// none. A run that took some in says how much.
void green_ampt_water_not_kept(const model_state& s)
{
    if (!s.cards.write_sm_hotstart_given || !s.sm_hotstart_out_file.fp || !s.green_ampt || s.inf_redist ||
        s.inf_layered_soil || s.inf_richards || s.infil_total <= 0.005)
        return;
    reader_echo(
        s, echo_rule::always,
        text_format("Warning: the soil-moisture hotstart %s holds the water content the soil started "
                    "with: Green-Ampt keeps no soil water of its own, so a run started from it takes in "
                    "water as a soil that has taken none. This run took in %.2lf m3.\n",
                    s.write_sm_hotstart_name.c_str(), s.infil_total));
}

double total_at(const checked_array<double>& a, int k)
{
    return k + a.one_based <= a.cap ? a[k] : 0.0;
}

// Nor do they hold the constituents in the water: a run that leaves
// hotstarts and dissolved mass on the land or in the channels says how much
// of each constituent a run started from them would not have. Nor the mass
// in the soil column (or, without soil transport, undissolved on the land),
// which such a run starts again from its initial values: a run that changed
// it says by how much.
void constituents_not_kept(const model_state& s)
{
    const std::string names = hotstart_names(s);
    if (names.empty())
        return;
    for (int k = 1; k <= s.num_constituents; ++k) {
        const double land = total_at(s.OV_MASS_FINAL, k);
        const double channels = value_at(s.chan_final_dissolved, k);
        // The channel lakes' mass, where the run has channel lakes.
        const bool lakes = s.chan_lakes && s.num_lakes > 0;
        const double in_lakes = lakes ? value_at(s.lake_final_mass_run, k) : 0.0;
        const double start = total_at(s.OV_LAND_MASS_INIT, k);
        const double held = s.soil_con_trans ? total_at(s.soil_mass_final, k) : total_at(s.OV_LAND_MASS_FINAL, k);
        const bool changed = std::fabs(held - start) > 0.005;
        if (land <= 0.005 && channels <= 0.005 && in_lakes <= 0.005 && !changed)
            continue;
        // A nutrient's place holds one of the module's water species and,
        // in the soil, one of its pools (nitrate's pool at organic
        // nitrogen's place): each is named by its own title.
        const int kind = k <= s.constituent_type.cap ? s.constituent_type[k] : 0;
        const bool nutrient = s.first_qbn_constituent >= 1 && (kind == 2 || kind == 3);
        std::string water, pool;
        if (nutrient) {
            qbn_constituent_title(water, k - s.first_qbn_constituent, 0);
            qbn_constituent_title(pool, k - s.first_qbn_constituent, 1);
        }
        const std::string label = text_format("constituent %d", k) +
                                  (nutrient && kind == 2 && !water.empty() ? " (" + water + ")" : "");
        std::string text =
            text_format("Warning: the hotstarts of this run (%s) hold no constituents: a run started from them "
                        "starts its water at the initial concentrations of its cards. This run ended with %.2lf kg "
                        "of %s on the land",
                        names.c_str(), land, label.c_str());
        text += lakes ? text_format(", %.2lf kg in the channels and %.2lf kg in the lakes.", channels, in_lakes)
                      : text_format(" and %.2lf kg in the channels.", channels);
        const std::string where = !s.soil_con_trans ? "undissolved mass on the land"
                                  : nutrient && !pool.empty() ? "soil pool " + pool
                                                              : "soil column";
        if (changed)
            text += text_format(" A run started from them starts its %s again from the cards: this run ended "
                                "with %.2lf kg there (%.2lf kg at its start).",
                                where.c_str(), held, start);
        reader_echo(s, echo_rule::always, text + "\n");
    }
}

// Nor the sediment: a run started from them starts its water without
// suspended sediment, its land without the deposits this run laid on it
// (which rain and flow take up before the parent soil) and its channels
// with the sand (and the beds) of the channel input file.
void sediment_not_kept(const model_state& s)
{
    const std::string names = hotstart_names(s);
    if (names.empty() || !s.sed.soil_erosion)
        return;
    double land = 0.0;
    double deposits = 0.0; // every cell's, a lake's settling included: none goes on
    if (s.ov_sed) {
        const sediment_table& t = *s.ov_sed;
        for (int c = 1; c <= s.sed.num_sed && c <= t.class_tally.size(); ++c)
            land += t.class_tally[c].suspended;
        const int cells = std::min(s.num_cells, t.cell_tally.rows());
        const int classes = std::min(s.sed.num_sed, t.cell_tally.cols());
        for (int m = 1; m <= cells; ++m)
            for (int c = 1; c <= classes; ++c)
                deposits += t.cell_tally[m][c].deposited;
    }
    const bool chan = s.chan_sed_on != 0;
    const double wash = chan ? s.chan_wash_final : 0.0;
    const double sand_change = chan ? s.chan_sand_final - s.chan_sand_initial_total : 0.0;
    const bool lakes = chan && s.chan_lakes && s.num_lakes > 0;
    double in_lakes = 0.0;
    for (int l = 1; lakes && l <= s.num_lakes; ++l)
        in_lakes += value_at(s.SS_vol_lake, l, 0);
    const double shown = 0.00005; // the last decimal printed
    if (land < shown && deposits < shown && wash < shown && in_lakes < shown && std::fabs(sand_change) < shown)
        return;
    std::string text = text_format("Warning: the hotstarts of this run (%s) hold no sediment: a run started from "
                                   "them starts its water without suspended sediment",
                                   names.c_str());
    text += chan ? ", " : " and ";
    text += "its land without the deposits this run laid on it (its rain and flow take up the parent soil in "
            "their place)";
    if (chan && s.sed.adjust_channel_bed)
        text += ", and its channels with the sand and the beds of the channel input file (the channel hotstart "
                "gives each node's depth over that bed)";
    else if (chan)
        text += ", and its channels with the sand of the channel input file";
    text += text_format(". This run ended with %.4lf m3 of sediment suspended on the land", land);
    text += text_format(chan ? ", %.4lf m3 deposited on it" : " and %.4lf m3 deposited on it", deposits);
    if (chan)
        text += text_format(", %.4lf m3 of wash load in the channels", wash);
    if (lakes)
        text += text_format(", %.4lf m3 suspended in the lakes", in_lakes);
    if (chan)
        text += text_format(" and %.4lf m3 of sand in the channels (%.4lf m3 at its start)", s.chan_sand_final,
                            s.chan_sand_initial_total);
    reader_echo(s, echo_rule::always, text + ".\n");
}

} // namespace

void write_optimize_end(model_state& s)
{
    if (!s.optimize || !s.optimize_file.fp)
        return;
    double value = s.discharge_total * (s.qout_cfs ? optimize_cfs_factor : 1.0);
    if (s.optimize_sed)
        value = s.chan_washload_out_total;
    std::fprintf(s.optimize_file.fp, "%d %13lf\n", s.event_num + 1, value);
    file_rec_flush(s.optimize_file);
    file_rec_close(s.optimize_file);
}

namespace
{

// The channel hotstart pair written to its temporaries; false when it is
// not written.
bool write_channel_hotstart_temp(model_state& s)
{
    std::FILE* dht = s.chan_depth_hotstart_out.fp;
    std::FILE* qht = s.chan_flow_hotstart_out.fp;
    if (!dht || !qht)
        return false;
    // One line for every node of the network as read, which the next run
    // reads by their order. A node a channel lake has taken holds no water
    // of its own (its water is the lake's): it is written dry, at its bed.
    // The next run reads the beds of the channel file, so a node whose bed
    // this run moved (ADJUST_CHANNEL_BED) gives its depth over that bed.
    const bool moved_beds = s.sed.adjust_channel_bed && s.chan_sed_on && !s.org_bel.empty();
    const auto moved = [&](int n, int l) {
        return moved_beds && n <= s.org_bel.rows() && l <= s.org_bel.cols() && s.org_bel[n][l] != s.bel[n][l];
    };
    const int links = std::min(s.num_links, s.nx.size());
    for (int l = 1; l <= links; ++l) {
        if (!hotstart_link(s, l))
            continue;
        const int held = routed_link(s, l) ? s.nx[l] : 0;
        const int nodes = l <= s.og_nx1.size() ? s.og_nx1[l] : s.nx[l];
        for (int n = 1; n <= nodes; ++n) {
            const bool taken = n > held;
            double stage = taken ? s.bel[n][l] : s.yp[n][l];
            if (moved(n, l))
                stage += s.org_bel[n][l] - s.bel[n][l];
            // The stage whole, so that the next run starts with this water.
            char text[400];
            const std::size_t length = exact_fixed_text(text, sizeof text, stage);
            std::fprintf(dht, "%d %d %.*s \n", n, l, static_cast<int>(length), text);
            std::fprintf(qht, "%d %d %lf\n", n, l, taken ? 0.0 : s.qp[n][l]);
        }
    }
    // What the lumped stores released for the channel and it has not yet
    // taken, and the seconds to each store's next step: a run continued
    // from here takes the stores' next step on their hour, not again at its
    // start (0 for a store this run does not have, or one due now).
    if (s.sacramento || s.conceptual_gw) {
        const auto to_next = [&](bool on, double next) {
            const double seconds = std::round((next - s.current_time) * 86400.0 * 1000.0) / 1000.0;
            return on && next - s.current_time >= s.time_tol ? std::min(seconds, 3600.0) : 0.0;
        };
        std::fprintf(dht, "%s %lf %lf %lf %lf\n", lumped_release_keyword, lumped_release_pending(s.sac_release),
                     lumped_release_pending(s.cgw_release), to_next(s.sacramento != 0, s.sac_next),
                     to_next(s.conceptual_gw != 0, s.cgw_next));
    }
    if (s.chan_lakes && s.num_lakes > 0 && s.lake_elev.size() >= s.num_lakes)
        lake_stages_not_kept(s, s.chan_depth_hotstart_out_name, "its INITWSE in the channel file",
                             std::vector<double>(s.lake_elev.data(), s.lake_elev.data() + s.num_lakes + 1));
    return true;
}

} // namespace

bool write_run_end_files(model_state& s)
{
    hotstart_set hotstarts;
    if (s.chan_hotstart_write && write_channel_hotstart_temp(s)) {
        hotstarts.push_back(&s.chan_depth_hotstart_out);
        hotstarts.push_back(&s.chan_flow_hotstart_out);
    }

    if (s.gw_simulation) {
        if (!end_file_open(s.gw_hotstart_out_file, "hotstart_file")) {
            std::printf("Can't open gw hot start map for writing out hotstart info: %s\n", "hotstart_file");
            stop_end_of_run();
            return false; // the clean-up removes the temporaries: the earlier set stays
        }
        // The water handed to the aquifer since its last solve comes in with
        // the heads: the next run starts without it queued.
        std::vector<double> heads;
        if (const double* h = cell_values(s, s.elevgw)) {
            heads.assign(h, h + s.num_cells + 1);
            for (int i = 1; i <= s.num_cells; ++i)
                heads[static_cast<std::size_t>(i)] = aquifer_settled_head(s, i);
        }
        write_cell_grid_temp(s, s.gw_hotstart_out_file, "hotstart_file",
                             heads.empty() ? nullptr : heads.data(), "");
        hotstarts.push_back(&s.gw_hotstart_out_file);
    }

    if (s.cards.adjust_elev_given) {
        if (!write_cell_grid(s, s.adjust_elev_file, s.cards.adjust_elev, cell_values(s, s.ground_elev),
                             "Can't open adjusted elevation map for writing: %s\n")) {
            stop_end_of_run();
            return false;
        }
    }

    if (s.gw_exfil_any && !write_satsource_grid(s)) {
        stop_end_of_run();
        return false;
    }
    if (s.gw_simulation && !s.gw_exfil_any)
        satsource_not_written(s);
    file_rec_close(s.satsource_out_file); // when not written, the earlier file stays

    if (s.vks_hydro)
        write_vks_hydrograph(s);

    // The KZ inflow file ends here; the run's clean-up closes the others.
    file_rec_release(kz_inflow_file);

    file_rec_release(s.ov_hotstart_in_file);
    if (s.cards.write_ov_hotstart_given && cell_values(s, s.ov_depth) &&
        (write_cell_grid_temp(s, s.ov_hotstart_out_file, s.write_ov_hotstart_name,
                              ov_hotstart_values(s).data(),
                              "Can't open overland hotstart file for writing: %s\n") ||
         s.ov_hotstart_out_file.fp)) {
        // A grid that could not be written whole joins the set, which then
        // replaces nothing.
        hotstarts.push_back(&s.ov_hotstart_out_file);
        for (int k = 1; !s.ov_hotstart_out_file.write_failed && s.overland_lake_on &&
                        k <= s.num_oland_lakes && k < static_cast<int>(s.oland_lakes.size());
             ++k)
            reader_echo(s, echo_rule::always,
                        text_format("The hotstart %s holds the water of lake %d above its initial stage as "
                                    "depths over its cells: a run started from it starts the lake where this "
                                    "run ended it. This run ended lake %d at %.6lf m.\n",
                                    s.write_ov_hotstart_name.c_str(), k, k,
                                    s.oland_lakes[static_cast<std::size_t>(k)].stage));
    }

    file_rec_release(s.sm_hotstart_in_file);
    // Without an infiltration method there is no soil moisture to write: the
    // start-up warnings said so.
    if (s.cards.write_sm_hotstart_given && cell_values(s, s.soil_moisture)) {
        write_cell_grid_temp(s, s.sm_hotstart_out_file, s.write_sm_hotstart_name, sm_hotstart_values(s).data(),
                             "Can't open soil moisture hotstart file for writing: %s\n");
        if (s.sm_hotstart_out_file.fp) {
            hotstarts.push_back(&s.sm_hotstart_out_file);
            green_ampt_water_not_kept(s);
        }
    }
    replace_hotstarts(hotstarts);

    snow_not_kept(s);
    frozen_ground_not_kept(s);
    canopy_water_not_kept(s);
    pipe_water_not_kept(s);
    lumped_stores_not_kept(s);
    constituents_not_kept(s);
    sediment_not_kept(s);

    if (s.sed.soil_erosion && s.chan_sed_on && s.cards.fyssi_given)
        write_fyssi_file(s);
    return true;
}
