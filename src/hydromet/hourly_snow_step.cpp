// The snow work of the hourly step of long-term runs: the hourly snow call
// between rains, the restart of the surface processes when melt of any snow
// model wakes a dry watershed, and the idle rain-on-snow state.
#include "core/model_state.h"
#include "hydromet/hmet_services.h"
#include "hydromet/rain_services.h"
#include "hydromet/snow_services.h"
#include "overland/overland_steps.h"

namespace
{

// No rain and no snow: the rain-on-snow bookkeeping of every cell is cleared.
// With station weather all cells hold the same values, so cell 1 tells.
void clear_rain_on_snow(model_state& s)
{
    const int n = s.num_cells;
    if (n < 1 || s.St_Event.size() < n || s.snow_hour_rain.size() < n || s.HSNOW.rows() < n)
        return;
    if (!s.hmet_ascii && !orog_hmet_on(s)) {
        double sum = s.St_Event[1] + s.snow_hour_rain[1];
        for (int j = 1; j <= 6; ++j)
            sum += s.HSNOW[1][j];
        if (sum <= 0.0)
            return;
    }
    for (int i = 1; i <= n; ++i) {
        s.St_Event[i] = 0;
        s.snow_hour_rain[i] = 0.0;
        for (int j = 1; j <= 6; ++j)
            s.HSNOW[i][j] = 0.0;
    }
}

} // namespace

bool hourly_step_takes_snow(const model_state& s)
{
    return s.long_term && !s.eb_snow && process_due(s, s.hmet_next);
}

double take_snow_interval(model_state& s, double fallback)
{
    const double t = s.snow_mark >= 0.0 ? seconds_between(s.snow_mark, s.current_time) : fallback;
    s.snow_mark = s.current_time;
    return t;
}

void hourly_snow_step(model_state& s, double t_snow)
{
    int melt_out = 0;
    // While it rains (state 1) the rain step steps the energy balance's snow.
    // Any other state is an hour without rain: between events, after the
    // file's last event (3), or after uniform rain ends (3) while a long-term
    // run keeps its event open until the outlet recedes. The other models are
    // stepped here at each weather hour, rain or not, so that each hour melts
    // by its own record, as between rains.
    const bool rain_step_snow = s.event_active && s.rain_state == 1 && s.eb_snow;
    if (s.snow_present && !rain_step_snow) {
        s.hmet_snow_call = 1;
        const bool icep = s.interception && s.ri_eff.size() >= s.num_cells;
        const double t = take_snow_interval(s, t_snow);
        s.snow_present = snow_melt_step(s, t, 1, icep ? s.ri_eff : s.rain_rate, melt_out);
    } else if (!rain_step_snow) {
        // While it rains the rain step steps the snow and keeps the mark.
        s.snow_mark = s.current_time;
    }
    s.snow_eb_melt = melt_out;
    // Melt between storms, of any snow model, wakes the surface: left asleep
    // it would pond until the next rain, neither soaking in nor flowing.
    if (s.surface_active == 0 && melt_out)
        wake_surface(s);
    if (!s.eb_snow && s.rain_state == 0 && s.snow_present == 0)
        clear_rain_on_snow(s);
    s.hmet_snow_call = 0;
}
