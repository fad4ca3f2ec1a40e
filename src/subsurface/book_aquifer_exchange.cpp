// The stream and lake-bed volumes the aquifer exchanged with the channels
// and lakes, into the event and run totals. The groundwater step books them
// before its solve takes them up; an event close books what the channel
// routing moved since, so that the event's and the run's balances hold the
// water the channel already has (or has given) at the close. Each cell's
// volumes are booked wherever the solve takes them, every cell but a held or
// inactive one: a river cell a channel lake took, or a lake cell it gave
// up, still hands the aquifer what it exchanged before.
#include "core/model_state.h"
#include "subsurface/groundwater.h"

namespace
{

// Books pending - booked of each cell into the gain or loss total by its
// sign; the booked part becomes the pending volume.
template <class Gain, class Loss>
void book_new_part(const dvec& pending, dvec& booked, int i, Gain gain, Loss loss)
{
    const double v = pending[i] - booked[i];
    booked[i] = pending[i];
    if (v < 0.0)
        loss(-v);
    else
        gain(v);
}

} // namespace

void book_aquifer_exchange(model_state& s)
{
    const int n = s.num_cells;
    if (!s.stream_loss || s.gw_chan_exchange.size() < n || s.gwbound.size() < n)
        return;
    if (s.gw_chan_booked.size() != n)
        s.gw_chan_booked.assign(n, 0.0);
    const bool lakes = s.chan_lakes && s.lake_gw_exchange == 1 && s.lake_source.size() >= n;
    if (lakes && s.lake_source_booked.size() != n)
        s.lake_source_booked.assign(n, 0.0);
    for (int i = 1; i <= n; ++i) {
        if (s.gwbound[i] == 2 || s.gwbound[i] == 5)
            continue;
        book_new_part(
            s.gw_chan_exchange, s.gw_chan_booked, i,
            [&](double v) {
                s.gw_to_chan_event += v;
                s.gw_to_river_total += v;
            },
            [&](double v) {
                s.chan_to_gw_event += v;
                s.river_to_gw_total += v;
            });
        if (lakes)
            book_new_part(
                s.lake_source, s.lake_source_booked, i,
                [&](double v) {
                    s.gw_to_lake_event += v;
                    s.gw_to_lake_total += v;
                },
                [&](double v) {
                    s.lake_to_gw_event += v;
                    s.lake_to_gw_total += v;
                });
    }
}
