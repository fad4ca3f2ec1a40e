// The channel point-input file (CHAN_POINT_INPUT): discharges and
// concentrations fed into chosen channel nodes, changed at dated records.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct model_state;

// Opens the file and reads its header, its points and the date of the first
// record. A file that cannot be read stops the run.
void chan_point_input_setup(model_state& state);

// Reads NUMPT, the POINT lines, NRPDS and the first INPUT date. 1 when a
// first record date was read, 0 when there are no dated records or after a
// refusal (reported), -1 at an unexpected end of file, with where it ended
// in `ended` (for the line after the end-of-file message).
int chan_source_header_read(model_state& state, std::string* ended = nullptr);

// Reads every dated record once at set-up, then returns to the first: each
// record must hold its values, its INPUT date must lie after the one before
// it, and nothing may follow the last. true when the records are sound;
// otherwise the run is stopped (code 4000, reported), the file and the
// fault named.
bool chan_source_records_check(model_state& state);

// Reads the values of the next record and the date of the one after it.
// 1 when a next date was read, 0 after the last record (or a refusal,
// reported), -1 at an unexpected end of file.
int chan_source_period_read(model_state& state);

// The next blank-separated word of the file, read whole: its first size - 1
// characters go to buf, `length` is the whole word's; false at the end of
// the file. No word is split, however long, so a long word is refused as
// one rather than read as two items.
bool chan_source_word(std::FILE* fp, char* buf, std::size_t size, std::size_t& length);

// Items of the file, as the two readers share them.
enum class chan_source_item { ok, eof, refused };

// The next item when it is the keyword (five letters, any case); other
// items are skipped. At most `budget` items are read (budget is decreased).
// With numbers_are_data a number among the skipped items is refused: it can
// only be a value that its line does not take.
chan_source_item chan_source_find(model_state& state, const char* keyword, int& budget,
                                  bool numbers_are_data = false);

// The next item as a number, read strictly within the range of the value
// named `what`; a refusal names the file, the place and the value.
chan_source_item chan_source_int(model_state& state, const char* what, const char* where, int& out);
chan_source_item chan_source_real(model_state& state, const char* what, const char* where, double& out);

// The INPUT line of a record: the keyword and the five date fields. 1 when
// read, 0 after a refusal, -1 at the end of the file (the last date line
// printed).
int chan_source_date_read(model_state& state, const char* where);

// The line of the file the reading stands on (the count's line, for
// check_count).
int chan_source_line(model_state& state);

// Prints the date fields read so far (at an unexpected end of the file).
void chan_source_last_date_line(const int* date);

// Point inflow of the routed channel nodes and of the nodes a lake has
// taken (which pour into it): the file's discharges and the POINTSOURCE
// series at the current time, inflows and outflows apart, m3/s.
struct chan_point_rates {
    double in = 0.0, out = 0.0; // out positive
};
chan_point_rates chan_point_inflow_rates(const model_state& state);
// True when FIRST_ORDER_CHAN_Q brings its steady inflow to the head of a
// routed headwater link: like a point input, it sets the routing going and
// keeps a long-term run's channel awake.
bool first_order_inflow_flows(const model_state& state);
// True when a channel point input has water to bring at time t or later: a
// discharge of the point-input file above 0 now or in a record still to
// come, or a POINTSOURCE series above 0 at t or at a later row.
bool chan_point_inputs_bring_water_after(const model_state& state, double t);
// The net point inflow of node n of link l at the current time (m3/s):
// the file's discharge, the POINTSOURCE series and the nested stream point.
double chan_point_node_rate(const model_state& state, int link, int node);
// The withdrawal of node n of link l at the current time (m3/s, positive):
// the negative rates of the point-input file and of POINTSOURCE series.
double chan_point_node_withdrawal(const model_state& state, int link, int node);
