// Link/node output series: bound to a channel table, opened, and written
// each output time.
#include "output/linknode_series.h"

#include <algorithm>
#include <cstdio>

#include "core/error_state.h"

namespace
{

// Shared by every init. It records the borrowed link arrays and sizes, and zero-fills the owned
// tables: node_dim by links for the nodes, and one slot per lake of the view. It leaves
// source_kind and the source pointers to the caller, which sets them after this call.
void bind(linknode_series& w, int kind, const ivec& valued, const ivec& entries, const ivec& ltype,
          const ivec& lake_of_link, lake_values_view lake_values, int links, int node_dim)
{
    w.type_id = kind;
    w.valued = &valued;
    w.entries = &entries;
    w.ltype = &ltype;
    w.lake_of_link = &lake_of_link;
    w.lake_values = lake_values;
    w.nlinks = links;
    w.node_stride = node_dim;
    w.table.assign(node_dim, links, 0.0);
    w.lake_table.assign(lake_values.size(), 0.0);
}

// Node j of link i of a table source; 0 outside a row table.
double table_value(const linknode_series& w, int j, int i)
{
    // table_src is tested first, and the row form is read only when it is null.
    if (w.table_src)
        return (*w.table_src)[j][i];
    const row_array<double>& r = *w.rows_src;
    return j <= r.count && i <= r.width ? r[j][i] : 0.0;
}

} // namespace

linknode_series& linknode_series_construct(linknode_series& w)
{
    // With source_kind -1, linknode_series_write skips every link and prints its error message
    // instead of writing.
    w.next_ts = 0;
    w.source_kind = -1;
    w.flat_src = nullptr;
    w.table_src = nullptr;
    w.rows_src = nullptr;
    file_rec_init(w.out);
    w.write_lakes = false;
    w.table.reset();
    return w;
}

void linknode_series_init_table(linknode_series& w, int kind, const dnode_mat& source, const ivec& valued,
                                const ivec& entries, const ivec& ltype, const ivec& lake_of_link,
                                lake_values_view lake_values, int links, int node_dim)
{
    bind(w, kind, valued, entries, ltype, lake_of_link, lake_values, links, node_dim);
    w.source_kind = 2;
    w.table_src = &source;
    // Cleared because table_value reads table_src ahead of rows_src; a series rebound to rows
    // would otherwise keep reading the old table.
    w.rows_src = nullptr;
}

void linknode_series_init_table(linknode_series& w, int kind, const row_array<double>& source,
                                const ivec& valued, const ivec& entries, const ivec& ltype,
                                const ivec& lake_of_link, lake_values_view lake_values, int links,
                                int node_dim)
{
    bind(w, kind, valued, entries, ltype, lake_of_link, lake_values, links, node_dim);
    w.source_kind = 2;
    // table_src is cleared for the same reason: table_value would prefer it to the rows.
    w.table_src = nullptr;
    w.rows_src = &source;
}

void linknode_series_init_flat(linknode_series& w, int kind, const double* source, const ivec& valued,
                               const ivec& entries, const ivec& ltype, const ivec& lake_of_link,
                               lake_values_view lake_values, int links, int node_dim)
{
    bind(w, kind, valued, entries, ltype, lake_of_link, lake_values, links, node_dim);
    w.source_kind = 1;
    // With source_kind 1, only flat_src is read, at i times node_stride plus j. For example, node
    // 2 of link 3 with stride 10 is at index 32.
    w.flat_src = source;
}

bool linknode_series_open(linknode_series& w, const std::string& name, const char* ext1, const char* ext2,
                          double scale, const linknode_header_times& times, const char* what)
{
    // The scale is stored before the open, so it is set even when the open fails.
    w.scale = scale;
    const std::string full = name + ext1 + ext2;
    if (!file_rec_open(w.out, full, "w") && what) {
        error_set(err_open_file, what, full.c_str());
        error_state.raised = 1;
        return false;
    }
    // Reached after a failed open with no `what`, and also when the open reports success but
    // leaves no file pointer.
    if (!w.out.fp) {
        std::printf("Error: unable to open file %s\n", full.c_str());
        error_set(err_stop);
        return false;
    }
    write_linknode_header(w.out.fp, w.type_id, w.nlinks, times.time_step, times.num_steps, times.day,
                          times.month, times.year, times.hour, times.minute);
    return true;
}

void linknode_series_write(linknode_series& w)
{
    // An unbound series leaves the table untouched. Only links whose type has bit 4, 8 or 16 get
    // node values, and count is capped at the table's rows.
    for (int i = 1; i <= w.nlinks && w.source_kind > 0; ++i) {
        const int type = (*w.ltype)[i];
        if (type & (4 | 8 | 16)) {
            const int count = std::min((*w.entries)[i], w.table.rows());
            for (int j = 1; j <= count; ++j) {
                double v = 0.0;
                // Entries from valued[i] on are written as 0. For example, 5 entries with valued 3
                // give values at nodes 1 and 2 and zeros at 3 to 5.
                if (j < (*w.valued)[i])
                    v = w.source_kind == 1 ? w.flat_src[i * w.node_stride + j] / w.scale
                                           : table_value(w, j, i) * w.scale;
                w.table[j][i] = v;
            }
        }
        // Bit 64 forces the first node to 0, after any value set above.
        if (type & 64)
            w.table[1][i] = 0.0;
    }
    // The cap keeps k inside both the borrowed view and the owned lake_table.
    const int lakes = std::min(w.lake_values.size(), w.lake_table.size());
    for (int k = 1; k <= lakes && w.write_lakes; ++k)
        w.lake_table[k] = w.source_kind == 1 ? w.lake_values[k] / w.scale : w.lake_values[k] * w.scale;
    // Mode 0 with no second table; write_lakes goes in as lakes_in_mode0.
    if (w.out.fp && w.source_kind > 0)
        write_linknode_step(w.out.fp, w.nlinks, *w.valued, w.entries, *w.ltype, w.next_ts, w.table, nullptr,
                            0, *w.lake_of_link, lake_values_view(w.lake_table.data(), lakes), w.write_lakes);
    else
        std::printf("Error writing to link/node file...\n");
    // Counted even when nothing was written, so step numbers keep pace with output times.
    ++w.next_ts;
}

void linknode_series_destroy(linknode_series& w)
{
    file_rec_release(w.out);
    w.table.reset();
    w.lake_table.reset();
}

linknode_series::~linknode_series()
{
    linknode_series_destroy(*this);
}

void linknode_series_row_array_add_rows(row_array<linknode_series>& a, int n)
{
    row_array_detail::add_rows(a, n, 2, [](int width) {
        // width + 1 writers, so that indices 0 through width are all built.
        linknode_series* row = new linknode_series[static_cast<std::size_t>(width) + 1];
        for (int j = 0; j <= width; ++j)
            linknode_series_construct(row[j]);
        return row;
    });
}

void linknode_series_row_array_destroy(row_array<linknode_series>& a)
{
    if (!row_array_verify(a))
        return;
    for (int i = 1; i <= a.count; ++i) {
        if (!a.owned[i])
            continue;
        for (int j = 0; j <= a.width; ++j)
            linknode_series_destroy(a.row_table[i][j]);
    }
    row_array_destroy(a);
}
