// Start of a run inside the host environment: the process clocks start at
// the event, and the maps the co-run model wrote first replace the soil and
// surface parameters, held to the ranges of the parameter grids they stand
// for (a soil moisture also within the porosity of the Green-Ampt schemes).
#include "coupling/coupling_steps.h"

#include "core/error_state.h"
#include "core/model_state.h"
#include "coupling/host_exchange.h"
#include "input/grid_map.h"
#include "input/subsurface_inputs.h"

void read_exchange_maps(model_state& s)
{
    if (s.qnt_event_num) {
        s.ov_next = s.inf_last = s.chan_last = s.current_time;
        s.inf_next = s.chan_next = s.current_time + s.dt_days;
        s.ov_last = s.current_time - s.dt_days;
        if (s.ov_con_trans) {
            s.contam_next = s.current_time;
            s.contam_last = s.current_time - s.dt_days;
        }
    }
    if (!(s.qnt_mode && s.zebo_exchange && s.zebo_first))
        return;
    if (s.moist_from_zebo &&
        (!read_exchange_grid(s, s.moist_from_zebo_name, "soil moisture", 1, s.dist_init_moisture) ||
         !grid_values_within(s, "MOIST_FROM_ZEBO", s.dist_init_moisture, s.moist_from_zebo_name) ||
         ((s.green_ampt || s.inf_redist) &&
          !moisture_within_porosity(s, s.dist_init_moisture, "file " + s.moist_from_zebo_name))))
        return;
    if (s.rough_from_zebo &&
        (!read_exchange_grid(s, s.rough_from_zebo_name, "roughness", 1, s.dist_rough) ||
         !grid_values_within(s, "ROUGH_FROM_ZEBO", s.dist_rough, s.rough_from_zebo_name)))
        return;
    if (s.ksat_from_zebo) {
        if (!read_exchange_grid(s, s.ksat_from_zebo_name, "Ksat", 1, s.dist_ksat) ||
            !grid_values_within(s, "KSAT_FROM_ZEBO", s.dist_ksat, s.ksat_from_zebo_name))
            return;
        for (int i = 1; i <= s.num_cells; ++i)
            s.dist_ksat[i] /= 360000.0;
    }
}
