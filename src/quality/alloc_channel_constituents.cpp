// The channel and lake constituent arrays, their initial values and the
// channel constituent output file. Every [constituent][node] row is one flat
// node vector (node k of link l at link x node_dim + k), allocated once per
// run; the initial lake masses join the run's initial mass.
#include <algorithm>
#include <cstdio>

#include "core/error_state.h"
#include "core/model_state.h"
#include "quality/chan_route_state.h"
#include "quality/qbn_model.h"
#include "quality/quality_steps.h"

namespace
{

constexpr int contaminant_kind = 1;
constexpr int nutrient_kind = 2;
constexpr int nutrient_soil_kind = 3;
constexpr int nutrient_species = 9;
constexpr int lake_link = 0x20;
constexpr int structure_link = 0x40;
constexpr double seconds_per_day = 86400.0;

// Rows of the dissolved state: concentration, node mass, dispersion.
void add_state_rows(model_state& s, int k1, int k2, int k3, int nodes)
{
    // Contaminant rows are appended first, then the nine nutrient rows, then one row per
    // soil-nutrient constituent, so a row's place follows this kind order rather than the
    // constituent's index.
    for (row_array<double>* r : {&s.chan_conc, &s.chan_node_mass, &s.chan_node_disp})
        row_array_add_rows(*r, k1, nodes);
    if (k2 > 0) {
        // The nine nutrient rows are the stream part's own concentration,
        // mass and dispersion arrays (adopted; the stream part keeps them).
        qbn_stream* p = s.qbn_object ? &s.qbn_object->stream : nullptr;
        // The stream arrays are adopted only if they hold at least one slot per node. Otherwise
        // nine fresh rows of the same size are added, so the channel rows exist even without a
        // usable stream part.
        if (p && p->species[0].conc.cap >= nodes && p->dispersion.cap >= nodes) {
            // Slot 0 stays null and the pointers fill slots 1 to 9, so the adopted rows follow the
            // 1-based row numbering that the loops over m = 1..c use.
            double* conc[nutrient_species + 1] = {};
            double* mass[nutrient_species + 1] = {};
            double* disp[nutrient_species + 1] = {};
            for (int k = 0; k < nutrient_species; ++k) {
                conc[k + 1] = p->species[k].conc.data;
                mass[k + 1] = p->species[k].mass.data;
                // All nine dispersion rows point at the one stream dispersion array, so writing
                // the dispersion of any nutrient row writes it for all nine.
                disp[k + 1] = p->dispersion.data;
            }
            row_array_adopt_rows(s.chan_conc, nutrient_species, conc, nodes);
            row_array_adopt_rows(s.chan_node_mass, nutrient_species, mass, nodes);
            row_array_adopt_rows(s.chan_node_disp, nutrient_species, disp, nodes);
        } else {
            for (row_array<double>* r : {&s.chan_conc, &s.chan_node_mass, &s.chan_node_disp})
                row_array_add_rows(*r, nutrient_species, nodes);
        }
        // The soil-nutrient rows are added only inside the k2 > 0 branch, after the nutrient rows.
        for (row_array<double>* r : {&s.chan_conc, &s.chan_node_mass, &s.chan_node_disp})
            row_array_add_rows(*r, k3, nodes);
    }
}

// Rows of the lake state: concentration and mass. As on the nodes, the nine
// nutrient rows are the lake part's own arrays, so that the module's lake
// totals and the lake links of its outputs see the routed lake masses.
void add_lake_state_rows(model_state& s, int c, int k1, int k2, int k3)
{
    const int lakes = s.num_lakes;
    for (row_array<double>* r : {&s.lake_conc, &s.lake_mass})
        row_array_add_rows(*r, k1, lakes);
    if (k2 > 0) {
        qbn_lake* p = s.qbn_object ? &s.qbn_object->lake : nullptr;
        // Adoption also needs the lake part to count exactly as many lakes as the run, since each
        // adopted row is indexed by the run's lake numbers.
        if (p && p->num_lakes == lakes && p->species[0].conc.cap >= lakes) {
            double* conc[nutrient_species + 1] = {};
            double* mass[nutrient_species + 1] = {};
            for (int k = 0; k < nutrient_species; ++k) {
                conc[k + 1] = p->species[k].conc.data;
                mass[k + 1] = p->species[k].mass.data;
            }
            row_array_adopt_rows(s.lake_conc, nutrient_species, conc, lakes);
            row_array_adopt_rows(s.lake_mass, nutrient_species, mass, lakes);
        } else {
            for (row_array<double>* r : {&s.lake_conc, &s.lake_mass})
                row_array_add_rows(*r, nutrient_species, lakes);
        }
        for (row_array<double>* r : {&s.lake_conc, &s.lake_mass})
            row_array_add_rows(*r, k3, lakes);
    }
    // Pads each lake array to c rows so that initial_values can write rows 1..c. For example, c =
    // 4 with k1 = 1 and no nutrients adds 3 more rows.
    for (row_array<double>* r : {&s.lake_conc, &s.lake_mass})
        if (r->count < c)
            row_array_add_rows(*r, c - r->count, lakes);
}

// Work rows hold one row per constituent (c rows), not per kind, each sized to the node or lake
// count.
void add_work_rows(model_state& s, int c, int k1, int k2, int k3, int nodes)
{
    row_array<double>* rows[] = {&s.chan_qbn_source,    &s.q_node_mass,    &s.chan_point_mass_flux,
                                 &s.conc_qlat,          &s.chan_qlat_mass, &s.chan_node_decay,
                                 &s.chan_disp,          &s.chan_mass,      &s.chan_gw_mass,
                                 &s.dissolved_chan_flux};
    for (row_array<double>* r : rows)
        row_array_add_rows(*r, c, nodes);
    // The river-loss mass rows exist only when stream loss is on.
    if (s.stream_loss)
        row_array_add_rows(s.qriv_mass, c, nodes);
    dvector_alloc_zero(s.chan_point_withdrawn, nodes, "chan_point_withdrawn");
    checked_array_grow(s.chan_initial_mass_total, c);
    // Every lake array, including the lake state rows, is built only when lakes are routed in the
    // channel. Later lake code depends on the same flag.
    if (s.chan_lakes) {
        dvector_alloc_zero(s.lake_precip_conc, s.num_lakes, "lake_precip_conc");
        dvector_alloc_zero(s.lake_point_withdrawn, s.num_lakes, "lake_point_withdrawn");
        if (s.lake_gw_exchange)
            dvector_alloc_zero(s.lake_gw_cell_vol, s.num_cells, "lake_gw_cell_vol");
        // The lake state rows are built here, after the channel state rows, because
        // add_lake_state_rows needs c to pad the rows.
        add_lake_state_rows(s, c, k1, k2, k3);
        row_array<double>* lake_rows[] = {&s.lake_qbn_source,
                                          &s.lake_decay_coef,
                                          &s.lake_chan_inflow_mass,
                                          &s.lake_ov_inflow_mass,
                                          &s.lake_point_mass,
                                          &s.lake_decay_mass,
                                          &s.lake_precip_mass,
                                          &s.lake_gw_mass,
                                          &s.lake_chan_outflow_mass,
                                          &s.lake_chan_exchange_mass};
        for (row_array<double>* r : lake_rows)
            row_array_add_rows(*r, c, s.num_lakes);
        checked_array_grow(s.lake_initial_mass_total, c);
    }
    // The attached-phase arrays add, for each constituent, one nodes x classes matrix per
    // matrix_stack, using the sediment class count.
    if (s.sediment_contam) {
        const int classes = s.sed.num_sed;
        checked_array_grow(s.chan_soil_water_partition, c);
        for (row_array<double>* r : {&s.chan_tot_node_mass, &s.chan_node_fraction_dissolved,
                                     &s.chan_node_sed_source_mass, &s.attached_chan_flux})
            row_array_add_rows(*r, c, nodes);
        for (matrix_stack* m :
             {&s.chan_qlat_sed_mass, &s.chan_sed_contam_node_conc, &s.chan_sed_fract_attached})
            matrix_stack_add(*m, c, 0.0, nodes, classes);
        dvector_alloc_zero(s.chan_sed_con_out, nodes, "chan_sed_con_out");
        dvector_alloc_zero(s.chan_sed_con_lat, nodes, "chan_sed_con_lat");
        if (s.chan_lakes) {
            for (row_array<double>* r :
                 {&s.ov_lake_sed_source, &s.chan_lake_sed_source, &s.lake_tot_mass, &s.lake_settled_sed_mass,
                  &s.lake_sed_contam_source, &s.lake_fraction_dissolved})
                row_array_add_rows(*r, c, s.num_lakes);
            for (matrix_stack* m : {&s.lake_sed_contam_conc, &s.lake_sed_fract_attached})
                matrix_stack_add(*m, c, 0.0, s.num_lakes, classes);
            // These two lake-by-class volume matrices are sized directly and zeroed, not stacked
            // per constituent.
            for (dmat* m : {&s.lake_settled_vol_step, &s.lake_settled_vol_seen})
                m->assign(s.num_lakes, classes, 0.0);
            for (dvec* v : {&s.OV_LAKE_SED_CONTAM_MASS, &s.CHAN_LAKE_SED_CONTAM_MASS,
                            &s.LAKE_SED_CONTAM_SOURCE_MASS, &s.LAKE_SETTLED_SED_MASS})
                dvector_alloc_zero(*v, c, "lake attached constituent total");
        }
    }
}

// The per-constituent channel and lake totals of the event summary (kg).
void alloc_event_totals(model_state& s, int c)
{
    // Each total is a zeroed vector of c entries, one per constituent.
    dvec* chan[] = {&s.chan_point_mass_event,   &s.chan_initial_dissolved_event, &s.chan_ov_mass_event,
                    &s.chan_gw_mass_event,      &s.chan_decay_mass_event,        &s.chan_final_dissolved,
                    &s.chan_outlet_flux_event,  &s.chan_outlet_mass_event,       &s.chan_to_lake_mass_event,
                    &s.chan_sed_exchange_event, &s.chan_qlat_mass_event,         &s.chan_qbn_gained_event,
                    &s.chan_qbn_lost_event,     &s.chan_total_mass_event,        &s.chan_attached_final,
                    &s.chan_contam_error,       &s.chan_outlet_mass_total,       &s.chan_qlat_mass_total};
    for (dvec* v : chan)
        dvector_alloc_zero(*v, c, "channel constituent total");
    // Without lakes, the lake totals are never allocated.
    if (!s.chan_lakes)
        return;
    dvec* lake[] = {&s.lake_initial_dissolved_event,
                    &s.lake_final_dissolved_event,
                    &s.lake_ov_mass_event,
                    &s.lake_point_mass_event,
                    &s.lake_precip_mass_event,
                    &s.lake_gw_mass_event,
                    &s.lake_outlet_mass_event,
                    &s.lake_chan_exchange_event,
                    &s.lake_decay_mass_event,
                    &s.event_ov_lake_sed_contam_mass,
                    &s.event_chan_lake_sed_contam_mass,
                    &s.event_lake_sed_contam_source_mass,
                    &s.event_lake_settled_sed_mass,
                    &s.lake_attached_final,
                    &s.lake_contam_error,
                    &s.lake_final_mass_run};
    for (dvec* v : lake)
        dvector_alloc_zero(*v, c, "lake constituent total");
}

bool open_output_file(model_state& s)
{
    // No output name means no file is wanted, and a file that is already open is kept. Both count
    // as success.
    if (s.chan_con_output_name.empty() || s.chan_aux_file.fp)
        return true;
    if (file_rec_open(s.chan_aux_file, s.chan_con_output_name, "w"))
        return true;
    std::printf("Can't open %s to write channel contam data \n", s.chan_con_output_name.c_str());
    // Besides the stop code, the raised flag is set directly on the shared error state.
    error_set(err_stop);
    error_state.raised = 1;
    return false;
}

void initial_values(model_state& s, int c)
{
    // The coefficient is given per day and turned into a per-second rate. For example, 0.864 per
    // day becomes 1.0e-5 per second.
    const double decay = s.chan_decay_coef / seconds_per_day;
    // Only links that have both a type and a node count are visited, so short arrays cannot be
    // overrun.
    const int links = std::min({s.num_links, s.ltype.size(), s.nx.size()});
    for (int l = 1; l <= links; ++l) {
        const int type = s.ltype[l];
        if (type & structure_link)
            continue;
        if (type & lake_link) {
            // A link past the end of lake2link counts as lake 0 and is skipped by the check below.
            const int lake = l <= s.lake2link.size() ? s.lake2link[l] : 0;
            if (!s.chan_lakes || lake < 1 || lake > s.num_lakes || lake > s.lake_volume.size())
                continue;
            for (int m = 1; m <= c; ++m) {
                const double conc = s.init_chan_conc;
                // Lake mass is concentration times lake volume. The division by 1000 below turns
                // it into the kg of the totals. For example, conc 2 and volume 500 give mass 1000,
                // which adds 1.0 to both totals.
                const double mass = conc * s.lake_volume[lake];
                s.lake_conc[m][lake] = conc;
                s.lake_mass[m][lake] = mass;
                if (s.sediment_contam)
                    s.lake_tot_mass[m][lake] = mass;
                s.lake_initial_mass_total[m] += mass / 1000.0;
                // Adding the lake mass here makes the initial lake mass part of the run's initial
                // mass balance.
                s.GLOBAL_MASS_INIT[m] += mass / 1000.0;
                s.lake_decay_coef[m][lake] = decay;
            }
            continue;
        }
        // The node areas of a hotstart are computed from its stages only
        // later: every node starts at the concentration here, and the
        // channel's initial state empties the nodes that turn out dry.
        const int nodes = s.nx[l];
        // The check k < node_dim keeps a link's nodes inside its own stride, so node l x node_dim
        // + k never reaches the next link's first slot.
        for (int k = 1; k <= nodes && k < s.node_dim; ++k) {
            const int node = s.node_dim * l + k;
            for (int m = 1; m <= c; ++m) {
                s.chan_node_decay[m][node] = decay;
                s.chan_node_disp[m][node] = s.chan_disp_coef;
                s.chan_conc[m][node] = s.init_chan_conc;
            }
        }
    }
}

} // namespace

void alloc_channel_constituents(model_state& s)
{
    // Nothing is allocated when channel constituent transport is off.
    if (!s.chan_con_trans)
        return;
    // Only constituents with a kind have channel rows.
    const int c = std::min(s.num_constituents, s.constituent_type.cap);
    int k1 = 0, k2 = 0, k3 = 0;
    // Each constituent adds to at most one kind count. Kinds other than 1 to 3 add to none of
    // them.
    for (int i = 1; i <= c; ++i) {
        const int kind = s.constituent_type[i];
        k1 += kind == contaminant_kind;
        k2 += kind == nutrient_kind;
        k3 += kind == nutrient_soil_kind;
    }
    const int nodes = s.link_node_cells;
    // The state rows must come before the work rows. That order puts contaminant, nutrient and
    // soil-nutrient rows in place before the lake state rows are padded to c inside add_work_rows.
    add_state_rows(s, k1, k2, k3, nodes);
    add_work_rows(s, c, k1, k2, k3, nodes);
    alloc_event_totals(s, c);
    // Allocation failures surface through the run-stopped state, checked once after all the
    // allocations.
    if (run_stopped())
        return;
    // A routing allocation failure stops the run, and no initial values are written.
    if (!chan_route_alloc(s, c)) {
        error_set(err_stop);
        return;
    }
    // If the output file cannot be opened, the run returns before initial values are set.
    // open_output_file has already raised the error.
    if (!open_output_file(s))
        return;
    // The sediment defaults below come after initial_values, which has already set the lake total
    // mass for sediment runs.
    initial_values(s, c);
    if (s.sediment_contam) {
        for (int m = 1; m <= c; ++m) {
            // Each constituent starts with a partition of 0.5, and every entry of its sed_con_rows
            // row is set to 0.33.
            s.chan_soil_water_partition[m] = 0.5;
            double* row = row_array_get(s.sed_con_rows, m);
            // A missing row gives null, and the loop then writes nothing.
            for (int j = 1; row && j <= s.sed_con_rows.width; ++j)
                row[j] = 0.33;
            // Until a node or lake first meets wash load its mass is all
            // dissolved.
            for (int j = 0; j <= nodes; ++j)
                s.chan_node_fraction_dissolved[m][j] = 1.0;
            // Lake slots 0 through num_lakes are set only when lakes are routed, because the lake
            // rows exist only then.
            for (int k = 0; s.chan_lakes && k <= s.num_lakes; ++k)
                s.lake_fraction_dissolved[m][k] = 1.0;
        }
    }
}
