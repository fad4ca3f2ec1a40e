// The record one reading of the channel input file keeps besides the model
// state, and the passes of that reading. read_chan_input runs the passes in
// order: the header and the global cards, the counting pass that sizes the
// network, the CONNECT pass, the main pass over the link blocks, the
// break-point sections and the lakes. Each pass rewinds the file and reads it
// again; where a pass starts decides the layout rules of the file (global
// cards first, then all CONNECT cards, then the link blocks).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "channel/chan_file.h"
#include "core/arrays.h"
#include "core/model_state.h"

// Entries of any one table of the network ([node][link] arrays, lake cells
// and rating rows, section points, depth tables): a file whose counts ask
// for more is refused before anything is sized from them.
constexpr double max_chan_table_entries = 1e7;

// Levels of one break-point depth table at the most.
constexpr int max_table_levels = 30000;

// Bits of a link's kind (ltype); a kind card sets its own combination (5, a
// trapezoid with a subsurface bed; 11, an erodible break-point link with one).
constexpr int link_subsurface = 1;
constexpr int link_erodible = 2;
constexpr int link_trapezoid = 4;
constexpr int link_breakpoint = 8;
constexpr int link_lake = 32;
constexpr int link_structure = 64;
constexpr int link_overbank = 256;
constexpr int link_backwater = 512;

// Everything one reading keeps besides the state.
struct chan_reader {
    model_state& s;
    chan_file f;
    int mlake = 0;
    // Counts of the counting pass.
    int connects = 0, max_up = 0;
    int trap = 0, trap_sub = 0, trap_ero = 0;
    int bp = 0, bp_sub = 0, bp_ero = 0;
    int lakes = 0, struct_links = 0, struct_elements = 0;
    long long numstructs_sum = 0;
    int first_link_line = 0, late_connect_line = 0; // the first CONNECT card after a LINK card
    int gw_links = 0, max_numrate = 0, max_numpts = 0, pointsources = 0, pumps = 0;
    int max_xsec = 0;
    // Named when no NUM_INTERP card is above 0: the first that is not, else
    // the first break-point section.
    int low_interp_line = 0, low_interp_link = 0, low_interp = 0, first_bp_npairs_line = 0, first_bp_link = 0;
    // Per link: Manning n (0 without a card), bed conductivity and thickness,
    // sections counted, the nodes of the sections.
    std::vector<double> n_link, krb_link, mrb_link;
    std::vector<int> xsec_count;
    std::vector<std::vector<int>> xsec_nodes;
    imat got_xsec;
    // Per link: the lines of its LINK, CONNECT, NODES, DX, MANNINGS_N,
    // NUMSTRUCTS, GW_BED_CONDUCTIVITY and GW_BED_THICKNESS cards (0 without
    // one), its NUMSTRUCTS value and the elements its STRUCTTYPE cards start.
    std::vector<int> link_line, connect_line, kind_line, nodes_line, dx_line, n_line, numstructs_line,
        krb_line, mrb_line;
    std::vector<int> numstructs, elements;
    int max_up_line = 0;
    imat elev_line; // [node point][link]: line of the ELEV card, 0 without
    // The line of each value card given at a node point, by (card, node
    // point, link): a second one would silently replace the first.
    std::map<std::tuple<int, int, int>, int> value_line;
    // Per structure element: the line of its STRUCTTYPE card and its value
    // cards given (bit k: field k of the element's values).
    std::vector<int> element_line;
    std::vector<unsigned> element_given;
    // The line of each value given, by (element, field): a second card for
    // a field (or its synonym) would silently replace the first.
    std::map<std::pair<int, int>, int> element_value_line;
    std::vector<int> initwse_line; // per lake
    // The line of each lake cell listed, by (lake, row, column).
    std::map<std::tuple<int, int, int>, int> lake_cell_line;

    explicit chan_reader(model_state& st)
        : s(st), f(st.chan_input_file, st.channel_input_name, "channel input")
    {
    }
};

// True when the link kind `type` has any of the bits of `flag`.
inline bool kind_has(int type, int flag)
{
    return (type & flag) != 0;
}

// Type 1..8 of a STRUCTTYPE word (the first name the lower-cased word begins
// with), 0 for none.
int struct_type_of(std::string word);

// Nothing follows the values of a card that the reader took whole.
bool values_end(chan_file& f, const chan_card_def& d, std::string_view values);

// A card the counting pass did not see (it stands above the global cards)
// would not fit the arrays sized by that pass. Stops the run; false.
bool layout_error(const chan_reader& r, const char* card);

// A table of rows x cols entries sized from the file's counts must stay
// within max_chan_table_entries; false (the run stopped) when it does not.
bool table_fits(const chan_reader& r, const char* table, double rows, double cols);

// The refusal of chan_fail at another line of the file (0: no line) and
// link; the reader's place is kept. False.
bool fail_at(chan_reader& r, int line, int link, const std::string& cause);

// The link of a lake (the last link the lake pass gave it), 0 for none.
int lake_link_of(const model_state& s, int lake);

// ---- the passes, in the order read_chan_input runs them ----------------------
// Each returns false when it refused the file (the refusal printed and the
// run stopped).

// The TORVA_CHAN header line.
bool read_chan_header(chan_reader& r);

// The global cards ALPHA, BETA, THETA, LINKS and MAXNODES, first in the file.
bool read_chan_globals(chan_reader& r);

// Sizes the per-link arrays of the state and the reader from LINKS.
void alloc_link_arrays(chan_reader& r);

// Counts what the network holds (links by kind, structures, sections, lakes,
// point sources and pumps) and checks each link's block.
bool chan_counting_pass(chan_reader& r);

// Prints the counts of the counting pass.
void print_chan_counts(const chan_reader& r);

// Refuses a junction of too many links, a CONNECT card missing and, where
// the river bed is used (groundwater links or STREAM_LOSS), a subsurface
// link without its bed's conductivity or thickness.
bool check_chan_counts(chan_reader& r);

// Finds the node of each break-point section and counts the depth tables.
bool locate_chan_sections(chan_reader& r);

// Sizes the [node][link] arrays of the network from the counts.
bool alloc_chan_network(chan_reader& r);

// Reads the CONNECT cards and checks that they make one network.
bool chan_connect_pass(chan_reader& r);

// Reads the cards of the link blocks: node values, structures, point
// sources and pumps.
bool chan_main_pass(chan_reader& r);

// Warns of structure elements whose cards left out a value they work on.
void warn_structure_defaults(const chan_reader& r);

// Sets the river-bed conductivity and thickness of every node.
void chan_river_bed(chan_reader& r);

// Checks each routed link's roughness and spreads a trapezoidal link's
// section to all its nodes.
bool chan_link_sections(chan_reader& r);

// Reads the break-point sections and builds their depth tables.
bool chan_breakpoint_tables(chan_reader& r);

// Computational nodes and their starting values from the node points.
void chan_node_values(model_state& s);

// Reads the lake cards and sets each lake's starting state.
bool read_chan_lakes(chan_reader& r);

// Each lake's starting volume, area and cells from its INITWSE.
bool chan_lake_initial_state(chan_reader& r);
