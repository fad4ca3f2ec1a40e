// Channel set-up at input: the channel input file (read_chan_input), the
// hotstart and the location lists, the network reports, the lake beds'
// thickness in cm (lake_bed_thick, from MLAKE in m) and the grid-stream
// arrays. The network is known only after this.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "channel/chan_file.h"
#include "channel/channel_input.h"
#include "channel/channel_steps.h"
#include "channel/routed_nodes.h"
#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/julian.h"
#include "core/model_state.h"
#include "core/text_parse.h"
#include "coupling/coupling_services.h"
#include "input/grid_text.h"
#include "input/read_location_list.h"
#include "input/reader_echo.h"
#include "input/spatial_inputs.h"
#include "input/word_reader.h"
#include "quality/chan_sediment.h"
#include "quality/qbn_services.h"
#include "quality/quality_steps.h"
#include "subsurface/lumped_models.h"

namespace
{

// A hotstart stage may lie below its node's bed by the rounding of the
// written file (six decimals); a lower stage belongs to another network or
// datum.
constexpr double hotstart_stage_tolerance = 1e-6; // m

// The depth hotstart's last line: what the Sacramento and the conceptual
// groundwater stores had released and the channel had not taken when it was
// written (m3), and, in files that keep them, the seconds from then to each
// store's next hourly step. With those the stores go on on their hour: the
// step the writing run took at its end is not taken again, and what it
// released reaches the channel over the rest of its hour. Without them the
// channel takes the release at its first step and the stores step at the
// run's start. A store this run does not have cannot give its release,
// which is said. False when the line is refused (reported).
bool restore_lumped_release(model_state& s, const file_rec& f, int line_number, std::string_view rest)
{
    static const char* const names[] = {"Sacramento release", "conceptual groundwater release",
                                        "seconds to the Sacramento step", "seconds to the conceptual groundwater step"};
    int count = 0;
    std::string_view words = rest;
    for (std::string word; pop_token(words, word);)
        ++count;
    count = count > 2 ? 4 : 2;
    double v[4] = {0.0, 0.0, -1.0, -1.0};
    std::string fault = named_line_values(rest, names, count, 0, v);
    if (fault.empty() && std::feof(f.fp))
        fault = "the file ends inside this line, without its line end: it was cut short (every line of a "
                "hotstart ends with a line end)";
    if (fault.empty() && (v[0] < 0.0 || v[1] < 0.0))
        fault = "a release is negative";
    if (fault.empty() && count == 4 && !(v[2] >= 0.0 && v[2] <= 3600.0 && v[3] >= 0.0 && v[3] <= 3600.0))
        fault = "the seconds to a store's next step lie outside 0 to 3600, its hour";
    if (!fault.empty()) {
        std::printf("Error: line %d of the channel hotstart file %s (%s): %s.\n", line_number, f.name.c_str(),
                    lumped_release_keyword, fault.c_str());
        chan_stop();
        return false;
    }
    const struct {
        bool on;
        lumped_release& release;
        double& next;
        const char* store;
        const char* card;
    } stores[] = {{s.sacramento != 0, s.sac_release, s.sac_hotstart_next, "Sacramento", "SACRAMENTO"},
                  {s.conceptual_gw != 0, s.cgw_release, s.cgw_hotstart_next, "conceptual groundwater",
                   "CONCEPTUAL_GW"}};
    for (int k = 0; k < 2; ++k) {
        if (stores[k].on && v[k + 2] > 0.0) {
            // The latest release, on its way over the rest of the store's hour.
            stores[k].release.left += v[k];
            stores[k].next = v[k + 2];
        } else if (stores[k].on) {
            stores[k].release.carry += v[k];
        } else if (v[k] > 0.0) {
            reader_echo(s, echo_rule::always,
                        text_format("Warning: the channel hotstart %s holds %.6lf m3 the %s store had released "
                                    "for the channel; this run has no %s card, so that water does not enter "
                                    "it.\n",
                                    f.name.c_str(), v[k], stores[k].store, stores[k].card));
        }
    }
    if (s.sacramento)
        s.sac_release_start = v[0];
    return true;
}

// Water-surface elevations of the channel depth hotstart, one line per node
// of the routed links in order: node and link (whole numbers that must name
// the node the order gives), stage and optionally the flow area. A line holds nothing else,
// ends with its line end (a file cut inside its last line would pass a cut
// number for a stage), and the file no more lines than the network has
// routed nodes. A stage at the bed within the rounding means a dry node.
void chan_hotstart_load(model_state& s)
{
    if (!s.chan_hotstart_read)
        return;
    file_rec& f = s.chan_depth_hotstart_in;
    int expected = 0;
    for (int l = 1; l <= s.num_links; ++l)
        if (hotstart_link(s, l))
            expected += s.nx[l];
    int read = 0;
    std::string line;
    const auto refuse = [&](int l, int n, const std::string& what) {
        std::printf("Error: line %d of the channel hotstart file %s (link %d node %d): %s.\n", read,
                    f.name.c_str(), l, n, what.c_str());
        chan_stop();
    };
    static const char* const fields[] = {"node", "link", "stage", "area"};
    for (int l = 1; l <= s.num_links; ++l) {
        if (!hotstart_link(s, l))
            continue;
        for (int n = 1; n <= s.nx[l]; ++n) {
            if (!f.fp || !read_line_rec(line, f)) {
                std::printf("Error: the channel hotstart file %s holds %d lines; the network has %d routed "
                            "nodes.\n",
                            f.name.c_str(), read, expected);
                chan_stop();
                return;
            }
            ++read;
            if (std::feof(f.fp)) {
                refuse(l, n,
                       "the file ends inside this line, without its line end: it was cut short (every "
                       "line of a hotstart ends with a line end)");
                return;
            }
            // Four values when the line gives the flow area, else three.
            std::string_view words(line);
            std::string word;
            int tokens = 0;
            while (pop_token(words, word))
                ++tokens;
            const bool with_area = tokens > 3;
            double v[4];
            const std::string fault = named_line_values(line, fields, with_area ? 4 : 3, 2, v);
            if (!fault.empty()) {
                refuse(l, n, fault);
                return;
            }
            // The line names its node and link: one for another node was
            // written for another network (or another link count), and read
            // by order it would put its stage on the wrong node.
            if (static_cast<int>(v[0]) != n || static_cast<int>(v[1]) != l) {
                char text[256];
                std::snprintf(text, sizeof text,
                              "the line is for node %d of link %d, where the network's node %d of link %d "
                              "belongs (the lines follow the routed links of the channel file, node by node): "
                              "the hotstart was written for another network",
                              static_cast<int>(v[0]), static_cast<int>(v[1]), n, l);
                refuse(l, n, text);
                return;
            }
            if (with_area && v[3] < 0.0) {
                refuse(l, n, "the flow area is negative");
                return;
            }
            if (v[2] < s.bel[n][l] - hotstart_stage_tolerance) {
                char text[160];
                std::snprintf(text, sizeof text, "the stage %.6f lies below the node's bed %.6f", v[2],
                              s.bel[n][l]);
                refuse(l, n, text);
                return;
            }
            s.yp[n][l] = v[2];
            if (with_area)
                s.area[n][l] = v[3];
            s.chan_depth[n][l] = s.yp[n][l] - s.bel[n][l];
            if (s.chan_depth[n][l] < 0.0) {
                s.yp[n][l] = s.bel[n][l];
                s.chan_depth[n][l] = 0.0;
            }
            if (s.chan_depth[n][l] > 1e-16)
                s.chan_routing_active = 1;
        }
    }
    bool release_read = false;
    while (f.fp && read_line_rec(line, f)) {
        ++read;
        std::string_view rest(line);
        std::string word;
        if (!release_read && pop_token(rest, word) && word == lumped_release_keyword) {
            release_read = true;
            if (!restore_lumped_release(s, f, read, rest))
                return;
            continue;
        }
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            std::printf(
                "Error: the channel hotstart file %s holds more lines than the %d routed nodes of the "
                "network (line %d).\n",
                f.name.c_str(), expected, read);
            chan_stop();
            return;
        }
    }
    // Lake links are not in the file: each lake starts at its INITWSE.
    for (int k = 1; s.chan_lakes && k <= s.num_lakes && k <= s.lake_elev.size(); ++k)
        reader_echo(
            s, echo_rule::always,
            text_format(
                "Warning: the channel hotstart %s holds no lake stages: lake %d starts at its INITWSE "
                "in the channel file, %.6lf m.\n",
                f.name.c_str(), k, s.lake_elev[k]));
}

// The link map names the link of each cell, read before the network: every
// one must be a link of it (0 for none), since the lumped models' inflow is
// added to that link.
bool link_map_links_exist(const model_state& s)
{
    for (int c = 1; c <= s.num_cells && c <= s.con_link.size(); ++c) {
        const int l = s.con_link[c];
        if (l >= 0 && l <= s.num_links)
            continue;
        std::printf(
            "Error: file %s, row %d, column %d (cell %d): the link %d is not a link of the channel network "
            "(0 for none, 1 to %d).\n",
            s.links_name.c_str(), s.cell_row[c], s.cell_col[c], c, l, s.num_links);
        chan_stop();
        return false;
    }
    return true;
}

void cconnect(model_state& s)
{
    for (int i = 1; i <= s.rows; ++i) {
        for (int j = 1; j <= s.cols; ++j) {
            const int c = s.mask[i][j];
            if (c > s.num_cells) {
                std::printf("Warning in cconnect, vect>GNUM\n");
                continue;
            }
            if (c < 1 || c > s.con_link.size())
                continue;
            const int l = s.con_link[c], n = s.con_node[c];
            if (l >= 1 && l <= s.num_links && n >= 0 && n <= s.node_dim)
                s.con_vect[n][l] = c;
        }
    }
}

// Opens a diagnostic file of the network check; one that cannot be opened
// stops the run, which would otherwise end without it as if all went well.
bool open_report(file_rec& rec, const char* name)
{
    if (file_rec_open(rec, std::string(name), "w"))
        return true;
    std::printf("Error: unable to open the file %s for writing.\n", name);
    error_set(err_stop);
    return false;
}

void short_links_report(model_state& s)
{
    file_rec out;
    if (!open_report(out, "short_links.out"))
        return;
    std::FILE* fp = out.fp;
    std::fprintf(fp, "Links with 1 node:\n");
    for (int l = 1; l <= s.num_links; ++l)
        if (s.nx[l] == 1)
            std::fprintf(fp, "%d\n", l);
    file_rec_close(out); // a failed write stops the run, naming the file
}

void bad_thalweg_report(model_state& s)
{
    file_rec out;
    if (!open_report(out, "bad_thalweg.out"))
        return;
    std::FILE* fp = out.fp;
    std::fprintf(fp, "Problem    link    node    thalweg     cell    elev\n");
    // The one problem the check finds is a bed above its cell's ground
    // (code 0); the legend lists only what the file can hold.
    std::fprintf(fp, "--> problem codes: 0=thalweg>cell elev\n");
    if (s.grid_stream) {
        for (int m = 1; m <= s.gst_ncells; ++m) {
            for (int e = 1; e <= s.gst_ncellsingrid[m]; ++e) {
                const int l = s.gst_link[m][e], n = s.gst_node[m][e], c = s.gst_gnum[m][e];
                if (l < 1 || l > s.num_links || n < 1 || n > s.node_dim || c < 1 || c > s.num_cells)
                    continue;
                if (s.bel[n][l] > s.ground_elev[c])
                    std::fprintf(fp, "0     %4d    %4d   %lf   %d   %lf\n", l, n, s.bel[n][l], c,
                                 s.ground_elev[c]);
            }
        }
    }
    file_rec_close(out);
}

// A list of channel nodes: the count, then link and node of each entry, read
// as free-format integers. Entries that are not integers or that lie outside
// the network are refused with the list file's name.
bool location_list_read(model_state& s, file_rec& f, int& count, ivec& links, ivec& nodes)
{
    return read_location_list(f, 2, count, links, nodes, [&](int k, int link, int node) {
        if (link >= 1 && link <= s.num_links && node >= 1 && node <= s.nx[link])
            return true;
        std::printf("Error: entry %d of the location list %s, link %d node %d, lies outside the channel "
                    "network.\n",
                    k, f.name.c_str(), link, node);
        return false;
    });
}

// The IN_CELLDEPDIS_LOCATION list: grid row and column of each entry, which
// must lie in the watershed, and the cell found there.
bool cell_location_list_read(model_state& s)
{
    if (!s.in_celldepdis_location_given)
        return true;
    if (!read_location_list(s.in_celldepdis_location_file, 2, s.num_cell_locations, s.celrowloc, s.celcolloc,
                            [&](int k, int row, int col) {
                                return listed_cell_ok(s.mask, s.rows, s.cols,
                                                      s.in_celldepdis_location_file.name, k, row, col);
                            }))
        return false;
    s.gnumlocater.assign(s.num_cell_locations + 1, 0);
    for (int k = 1; k <= s.num_cell_locations; ++k)
        find_gnum_location(s.mask, s.num_rows, s.num_cols, s.celrowloc, s.celcolloc, s.gnumlocater, k);
    return true;
}

} // namespace

bool sed_location_list_read(model_state& s)
{
    if (!s.sed_hyd_locations_on || !s.chan_sed_on)
        return true;
    if (!location_list_read(s, s.in_sed_loc_file, s.num_sed_hyd_locations, s.slink, s.snode))
        return false;
    if (std::FILE* fp = s.sed.sed_hyd_loc_file.fp) {
        std::fprintf(fp, "%d\n", s.num_sed_hyd_locations);
        for (int k = 1; k <= s.num_sed_hyd_locations; ++k)
            std::fprintf(fp, "%4d %4d\n", s.slink[k], s.snode[k]);
    }
    return true;
}

void setup_channels(model_state& s)
{
    if (!s.chan_explicit) {
        // The cell list serves projects without channels too.
        cell_location_list_read(s);
        return;
    }
    reader_echo(s, echo_rule::normal,
                text_format("reading channel input data from file %s\n", s.channel_input_name.c_str()));
    s.chan_sediment = s.chan_sed_on;
    s.lake_gw_exchange = read_chan_input(s);
    if (run_stopped())
        return;
    // The lake series has a row only for channel lakes: a network without
    // one would leave the file empty without a word.
    if (s.lake_output && !s.chan_lakes)
        std::printf(
            "Warning: LAKE_OUTPUT is given but the channel input file %s holds no lake link: the file "
            "is left empty.\n",
            s.channel_input_name.c_str());
    // The lake beds exchange with the aquifer through the soil's
    // conductivity per cell; a project without it cannot value that exchange.
    if (s.chan_lakes && s.lake_gw_exchange == 1 && s.dist_ksat.size() < s.num_cells) {
        std::printf(
            "Error: lake beds (MLAKE) exchange with the groundwater through the saturated conductivity "
            "of their cells: the project needs a CONDUCTIVITY map.\n");
        error_set(err_stop);
        return;
    }
    // The reader clears the channel sediment switch; it comes back here until
    // the sediment set-up below decides it.
    s.chan_sed_on = s.chan_sediment;
    if (run_stopped() || s.num_links < 1)
        return;
    const int L = s.num_links;
    if (routed_link(s, L) && s.nx[L] < 2) {
        std::printf("Error: the outlet link %d has %d node(s); the outlet needs at least two nodes.\n", L,
                    s.nx[L]);
        chan_stop();
        return;
    }
    const int nd = s.node_dim, ld = s.link_dim;
    s.yp_max_flood.assign(nd, ld, 0.0);
    if (s.chan_sed_on) {
        alloc_channel_sediment(s);
        if (run_stopped())
            return;
    }
    if (s.chan_lakes) {
        for (int k = 1; k <= s.num_lakes; ++k)
            s.lake_run_initial_volume += s.lake_volume[k];
        // A cell a lake releases gets its boundary type as read back.
        if (s.gw_simulation)
            s.og_gwbound_type = s.gwbound;
        // The lake's cells hold its water at its stage: an initial depth
        // on one would sit there unrouted and uncounted.
        if (s.lake_mask.size() >= s.num_cells)
            initial_depths_on_lakes(s, s.lake_mask.data(), "channel", true);
    }
    for (dnode_mat* m : {&s.chan_depth, &s.area, &s.area_old, &s.conv, &s.dconv, &s.stdummy, &s.topw})
        m->assign(nd, ld, 0.0);
    chan_hotstart_load(s);
    if (run_stopped())
        return;
    // The channel constituent rows, with the nutrient module's stream and
    // lake parts and stream initial values.
    qbn_channel_setup(s);
    if (run_stopped())
        return;
    // The stream boundary points of a nested run, placed once on the network.
    if (s.cards.xy_in.num_st_points > 0) {
        // The channel cells: those the grid-stream file lists.
        std::vector<char> channel_cell(static_cast<std::size_t>(s.num_cells) + 1, 0);
        for (int c = 1; c <= s.gst_ncells && c <= s.gst_ncellsingrid.size(); ++c)
            for (int e = 1; e <= s.gst_ncellsingrid[c]; ++e) {
                const int g = s.gst_gnum[c][e];
                if (g >= 1 && g <= s.num_cells)
                    channel_cell[static_cast<std::size_t>(g)] = 1;
            }
        stream_network_view net{s.num_links, &s.nx, &s.nx1, &s.ltype, &s.lnx, &s.lny};
        net.xy_given = &s.lxy_given;
        net.mask = &s.mask;
        net.north = s.grid_north;
        net.west = s.grid_west;
        net.cell_size = s.gridsize;
        net.channel_cell = &channel_cell;
        if (!locate_stream_bdy_linknodes(s.cards.xy_in, net)) {
            report_error(error_state);
            return;
        }
        s.xy_stream_q.assign(nd, ld, 0.0);
    }
    if (s.stream_loss || s.chan_con_trans) {
        s.qriv.assign(nd, ld, 0.0);
        s.av_qriv.assign(nd, ld, 0.0);
        // The seepage volumes of the channel time per cell, m3.
        s.gw_chan_exchange.assign(s.num_cells, 0.0);
    }
    if (s.chan_lakes && s.lake_gw_exchange) {
        s.lake_source.assign(s.num_cells, 0.0);
        s.lake_gw_rate.assign(s.num_cells, 0.0);
        // MLAKE gives the bed thickness in metres; the exchange works in
        // centimetres. A lake without MLAKE has no bed exchange (0).
        s.lake_bed_thick.assign(s.num_lakes, 0.0);
        for (int k = 1; k <= s.num_lakes; ++k)
            if (k <= s.calc_loss.size() && s.calc_loss[k] && k <= s.Mlake.size())
                s.lake_bed_thick[k] = s.Mlake[k] * 100.0;
    }
    // The channel sediment switch must be what the project asked for.
    if (s.chan_sediment && s.chan_sediment != s.chan_sed_on) {
        std::fprintf(stderr, "\nYou have selected overland erosion with channel routing.  The channel\n"
                             "input file does not contain any erodable trapezoidal links (linktype 30).\n"
                             "You must edit all link types and convert them to erodable trapezoidal\n"
                             "links.  At present TORVA only performs sediment routing in erodable\n"
                             "trapezoidal channels.  TORVA exiting.\n\n");
        error_set(err_stop);
        return;
    }
    if (!s.chan_sediment && s.chan_sed_on)
        s.chan_sed_on = 0;
    if (s.in_hyd_location_given &&
        !location_list_read(s, s.in_hyd_location_file, s.num_hyd_locations, s.hlink, s.hnode))
        return;
    if (s.in_gwflux_location_given &&
        !location_list_read(s, s.in_gwflux_location_file, s.num_gwflux_locations, s.gwflink, s.gwfnode))
        return;
    if (!cell_location_list_read(s))
        return;
    if (!sed_location_list_read(s))
        return;
    // The pipe network's location lists (SUPERLINK_JUNC_LOCATION,
    // SUPERLINK_NODE_LOCATION) are read with its file by
    // read_superlink_input, which knows the superjunctions they name.
    s.con_vect.assign(nd, ld, 0);
    s.qlat.assign(nd, ld, 0.0);
    if (!s.calib_mode)
        std::printf("Setting up the grid-stream data... ");
    grid_stream_setup(s);
    if (run_stopped())
        return;
    if (!s.super_quiet && !s.calib_mode)
        std::printf("done.\n");
    if (!s.grid_stream)
        cconnect(s);
    if (run_stopped() || !link_map_links_exist(s))
        return;
    compute_sacramento_weights(s);
    if (run_stopped())
        return;
    compute_cgw_weights(s);
    if (run_stopped())
        return;
    short_links_report(s);
    if (!run_stopped())
        bad_thalweg_report(s);
}
