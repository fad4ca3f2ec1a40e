#include "channel/channel_steps.h"
#include "core/model_state.h"
#include "quality/quality_steps.h"

void align_channel_constituent_clocks(model_state& s)
{
    // The decay owed up to the routed time is taken before its clock starts again.
    chan_kinetics_close(s);
    s.chan_con_next = s.chan_outlet_next = s.chan_next;
    s.chan_con_last = s.chan_outlet_last = s.chan_last;
    if (s.contam_table_read) {
        s.chan_kin_next = s.chan_next;
        s.chan_kin_last = s.chan_last;
    }
    if (s.nutrients) {
        s.chan_qbn_next = s.chan_next;
        s.chan_qbn_last = s.chan_last;
    }
    if (s.gw_simulation || s.stream_loss || s.lake_gw_exchange) {
        s.chan_load_next = s.chan_next;
        s.chan_load_last = s.chan_last;
    }
}
