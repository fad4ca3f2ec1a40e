// The counts of the counting pass, printed for the user, and what is
// refused before anything is sized from them: a junction of more upstream
// links than a node's table holds, a CONNECT card missing for a link, and a
// subsurface link without its bed where the bed is used.
#include <cstdio>
#include <string>

#include "channel/chan_reader.h"
#include "input/reader_echo.h"

namespace
{

// Upstream links of one junction at the most: more is taken for a mistake
// in the file, and the [link][upstream] table is sized from the largest.
constexpr int max_upstream_links = 20;

} // namespace

void print_chan_counts(const chan_reader& r)
{
    const model_state& s = r.s;
    std::string t = "\n\nChannel input data:\n";
    t += text_format("  max. number of u.s. dependencies:      %d\n", r.max_up);
    t += text_format("  number of trapezoidal links:           %d\n", r.trap);
    t += text_format("    num w/ subsurface attribute:           %d\n", r.trap_sub);
    t += text_format("    num w/ erodible attribute:             %d\n", r.trap_ero);
    t += text_format("  number of breakpoint links:            %d\n", r.bp);
    t += text_format("    num w/ subsurface attribute:           %d\n", r.bp_sub);
    t += text_format("    num w/ erodible attribute:             %d\n", r.bp_ero);
    t += text_format("    max number of xsec in any bp link:     %d\n", r.max_xsec);
    t += text_format("    max number of xsec pairs:              %d\n", s.max_npairs);
    t += text_format("  number of lake links:                  %d\n", r.lakes);
    t += text_format("  number of hydraulic structure links:   %d\n", r.struct_links);
    t += text_format("    total no. of hydr. structure elements: %d\n", r.struct_elements);
    t += text_format("  number of groundwater links:           %d\n", r.gw_links);
    if (r.trap_sub + r.bp_sub != r.gw_links)
        t += " ===> Error: the number of specified subsurface links does not match the number of subsurface "
             "\nparameters. Check your subsurface links to ensure that they specify the bed concuctivity and "
             "thickness\n";
    reader_echo(s, echo_rule::normal, t);
}

bool check_chan_counts(chan_reader& r)
{
    const model_state& s = r.s;
    if (r.max_up > max_upstream_links) {
        std::printf("Whoa there pardner!  You mean to tell me that you have more than 20\n");
        std::printf("channels flowing into one point?  How can that be?  I reckon that you\n");
        std::printf("or that new-fangled interface your a usin' have made a serious mistake.\n");
        std::printf("I been ridin' these rivers a long time, and I ain't never seen a\n");
        std::printf("junction like that.  Go back and count your CONNECT cards, partner.\n");
        std::printf("Program terminated because the maximum number of upstream dependencies\n");
        std::printf("in the read_chan_input subroutine was equal to %d, which is, frankly, a\n", r.max_up);
        std::printf("reediculous number.  Fifteen yard penalty from the spot of the foul.\n");
        return fail_at(r, r.max_up_line, 0,
                       text_format("this CONNECT card lists %d upstream links; at most %d are accepted",
                                   r.max_up, max_upstream_links));
    }
    if (r.connects != s.num_links) {
        std::printf("Your channel input file contains %d links, and %d CONNECT cards\n", s.num_links,
                    r.connects);
        std::printf("These two numbers must be equal.  Therefore, you have a major \n");
        std::printf("problem with your channel input file.  TORVA cannot proceed.\n");
        std::printf("Fifteen yard penalty from the line of scrimmage.\n");
        std::printf("program terminated.\n");
        for (int l = 1; l <= s.num_links; ++l)
            if (!r.connect_line[static_cast<size_t>(l)])
                return fail_at(r, 0, 0, text_format("link %d has no CONNECT card", l));
        chan_stop();
        return false;
    }
    // The river bed is sized and used with groundwater links or STREAM_LOSS;
    // a subsurface link takes its own bed there, which has no default.
    if (r.gw_links > 0 || s.stream_loss)
        for (int l = 1; l <= s.num_links; ++l) {
            const int kind = s.ltype[l];
            if (!kind_has(kind, link_subsurface) ||
                !(kind_has(kind, link_trapezoid) || kind_has(kind, link_breakpoint)))
                continue;
            const size_t li = static_cast<size_t>(l);
            const char* missing = !r.krb_line[li]   ? "GW_BED_CONDUCTIVITY"
                                  : !r.mrb_line[li] ? "GW_BED_THICKNESS"
                                                    : nullptr;
            if (missing)
                return fail_at(r, r.kind_line[li], l,
                               text_format("subsurface link %d has no %s card; a subsurface link gives its "
                                           "bed's conductivity (GW_BED_CONDUCTIVITY) and thickness "
                                           "(GW_BED_THICKNESS)",
                                           l, missing));
        }
    return true;
}
