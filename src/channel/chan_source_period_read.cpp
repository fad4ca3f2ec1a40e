// One record of the channel point-input file: its values and the date of the
// record after it.
#include <cstdio>

#include "channel/chan_point_input.h"
#include "core/model_state.h"

// Reads each point's discharge and then its concentrations, at the point's node index, then the
// INPUT line of the next record. Returns 1 with the next date, -1 at end of file, and 0 after a
// refusal or after the last record.
int chan_source_period_read(model_state& s)
{
    const int record = s.chan_source_periods_read;
    char where[48];
    std::snprintf(where, sizeof where, "record %d", record);
    for (int k = 1; k <= s.chan_point_count; ++k) {
        const int i = s.chan_point_address[k];
        chan_source_item r = chan_source_real(s, "discharge", where, s.chan_point_q[i]);
        for (int c = 1; c <= s.num_constituents && r == chan_source_item::ok; ++c)
            r = chan_source_real(s, "concentration", where, s.chan_point_conc[c][i]);
        if (r == chan_source_item::refused)
            return 0;
        if (r == chan_source_item::eof) {
            chan_source_last_date_line(s.chan_point_date);
            return -1;
        }
    }
    // No date follows the last announced record. The 0 here differs from a refusal's 0 only by the
    // record number, as chan_source_records_check tests with r == m.
    if (record >= s.chan_point_nperiods)
        return 0;
    std::snprintf(where, sizeof where, "the INPUT line of record %d", record + 1);
    return chan_source_date_read(s, where);
}
