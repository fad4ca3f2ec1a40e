// The processes that cards can switch on but whose steps, readers or
// writers are still empty (each marked TODO where it will live, where it has
// a place). One row per card or switch: the card as the user writes it, the
// process, and the test that the project asked for it. Remove a row when its
// process is built.
#include "core/pending_processes.h"

#include <array>
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "input/time_series.h"

namespace
{

struct pending_process {
    const char* card;
    const char* process;
    bool (*asked)(const model_state&);
};

#define ON(expr) [](const model_state& s) { return static_cast<bool>(expr); }

const pending_process pending_table[] = {
    // Overland flow: the point-source inputs (nothing reads their file yet).
    {"OV_POINT_SOURCE", "Overland point sources", ON(s.cards.ov_point_source_given)},
    // Channels: the mesh scheme of channel_step.
    {"CHAN_MESH", "Mesh channel routing", ON(s.chan_mesh)},
    // Water quality: erosion over land, in channels and into pipes is built;
    // the second overland scheme (classes carried as constituents) is not.
    {"SOIL_EROSION 11 to 16", "Soil erosion carried as overland constituents",
     ON(s.sed.soil_erosion&& s.cards.soil_erosion > 9)},
    // An overland lake's water is the lake's volume, not the depth of its
    // cells, and no constituent is kept for it: what rain and runoff brought
    // into the pond went onto its cells as mass on the land, and the pond let
    // out clean water.
    {"OV_CON_TRANS with OVERLAND_LAKE_MAP", "Constituent transport in overland lakes",
     ON(s.ov_con_trans&& s.overland_lake_on)},
    {"NUTRIENTS with OVERLAND_LAKE_MAP", "Constituent transport in overland lakes",
     ON(s.nutrients&& s.overland_lake_on)},
    // The pipe network takes and gives water alone: the dissolved load of
    // what its inlets took stayed on their cells, and what it released onto
    // the land or into the channels came clean.
    {"OV_CON_TRANS with STORM_SEWER", "Constituent transport through the pipe network",
     ON(s.ov_con_trans&& s.storm_sewer)},
    {"NUTRIENTS with STORM_SEWER", "Constituent transport through the pipe network",
     ON(s.nutrients&& s.storm_sewer)},
    // Cards that name a process, a file or a variant that no step has: each
    // would otherwise be read and silently change nothing. A card is asked
    // for only where it would act (a blocked fraction above 0, a hotstart
    // being read, depth maps of a routed channel, snow routing).
    // Overland pumping: ov_pump_step walks a pump list that no reader fills.
    {"OV_PUMP", "Overland pumping", ON(s.cards.ov_pump_given)},
    {"LAKE_PUMP", "Lake pumping", ON(s.cards.lake_pump_given)},
    {"UNIF_AREA_REDUCTION", "Uniform area reduction",
     ON(s.cards.unif_area_reduction_given&& s.cards.unif_area_reduction > 0.0)},
    {"HOTSTART_IS_DEPTH", "Reading the channel hotstart as depths",
     ON(s.hotstart_is_depth&& s.chan_hotstart_read)},
    {"INCLUDE_CHANNEL_DEPTH", "Channel depths in the DEPTH maps",
     ON(s.include_channel_depth&& s.depth&& s.chan_explicit)},
    {"SNOW_REYNOLDS", "Flow under snow by its Reynolds number",
     ON(s.snow_reynolds&& s.long_term&& s.route_lat_snow)},
    // Files that no step writes (or reads): they have no layout.
    {"DAILY_OUTPUT", "The daily output file", ON(s.daily_output.daily_output)},
    {"SOURCEFILE", "The source file", ON(s.sourcefile)},
    {"CELL_HYDRO", "The cell hydrograph file", ON(!s.cards.cell_hydro.empty())},
    {"DIS_PROFILE", "Discharge profiles", ON(!s.cards.dis_profile.empty())},
    {"DIS_PROFILE_OUT", "Discharge profiles", ON(!s.cards.dis_profile_out.empty())},
    {"WAT_SURF_PROFILE", "Water-surface profiles", ON(!s.cards.wat_surf_profile.empty())},
    {"WAT_SURF_PROFILE_OUT", "Water-surface profiles", ON(!s.cards.wat_surf_profile_out.empty())},
    // Map formats are 0, 1 and 2 (4 is refused with its own message); 3
    // would write no fixed maps and the constituent maps as ASCII datasets.
    {"MAP_TYPE 3", "Map format 3", ON(s.run.map_type == 3)},
};

#undef ON

// Overland boundary types whose treatment apply_ov_boundaries does not have
// yet.
struct pending_boundary {
    int type;
    const char* process;
};

// None at present: every type the table may give is applied.
const std::array<pending_boundary, 0> pending_boundaries{};

// Processes that only the inputs switch on (the channel file's lakes). None
// at present.
const std::array<pending_process, 0> pending_after_inputs{};

void stop_run()
{
    error_set(err_stop);
}

// Whether the boundary of cell i moves water out of the cell or between
// cells. The boundaries move water alone: the dissolved and suspended load
// it carries stays on the cell, so a constituent or sediment balance that
// closes would book what left the watershed as still on the land. An
// inflow (types 4 and 5 whose series never turns negative) brings clean
// water and is kept.
bool boundary_moves_water_without_load(const model_state& s, int i)
{
    switch (s.boundary_type[i]) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 9:
        return true;
    case 4:
    case 5: {
        if (s.ov_bc_values_b.size() < i)
            return false;
        const ts_index_entry* e = ts_index_find(static_cast<int>(s.ov_bc_values_b[i]));
        if (!e || !e->series)
            return false; // refused by the boundary reader
        for (const double v : e->series->values)
            if (v < 0.0)
                return true;
        return false;
    }
    default:
        return false;
    }
}

// The card of the first load-carrying process that is on, or null.
const char* load_process_card(const model_state& s)
{
    if (s.nutrients)
        return "NUTRIENTS";
    if (s.ov_con_trans)
        return "OV_CON_TRANS";
    if (s.sed.soil_erosion)
        return "SOIL_EROSION";
    return nullptr;
}

} // namespace

bool pending_processes_waived = false;

void refuse_pending_processes(model_state& s)
{
    if (pending_processes_waived)
        return;
    for (const pending_process& p : pending_table) {
        if (!p.asked(s))
            continue;
        std::printf("%s (%s) is not available yet.\n", p.process, p.card);
        stop_run();
        return;
    }
}

void refuse_pending_boundary_types(model_state& s)
{
    if (pending_processes_waived)
        return;
    for (const pending_process& p : pending_after_inputs) {
        if (!p.asked(s))
            continue;
        std::printf("%s (%s) is not available yet.\n", p.process, p.card);
        stop_run();
        return;
    }
    if (!s.ov_boundary || s.boundary_type.size() < s.num_cells)
        return;
    for (int i = 1; i <= s.num_cells; ++i) {
        for (const pending_boundary& b : pending_boundaries) {
            if (s.boundary_type[i] != b.type)
                continue;
            std::printf("%s at cell %d (row %d, column %d) is not available yet.\n", b.process, i,
                        s.cell_row[i], s.cell_col[i]);
            stop_run();
            return;
        }
    }
    const char* card = load_process_card(s);
    if (!card)
        return;
    for (int i = 1; i <= s.num_cells; ++i) {
        if (!boundary_moves_water_without_load(s, i))
            continue;
        const int type = s.boundary_type[i];
        std::printf("Constituents and sediment through an overland boundary (%s with %s type %d) at cell %d "
                    "(row %d, column %d) are not available yet.\n",
                    card, type == 9 ? "XYBDYINPUT_OVDEP" : "OVERLAND_BOUNDARY", type, i, s.cell_row[i],
                    s.cell_col[i]);
        stop_run();
        return;
    }
}
