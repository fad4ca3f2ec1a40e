// The hotstarts a run starts from must be of one run. A run replaces its
// end-of-run hotstarts one rename after another, each from a temporary
// "<name>.tmp" written whole before the first rename; a run stopped between
// two renames leaves the files it had not yet replaced with their whole
// temporaries beside them, and the rest new. A temporary that holds
// anything beside a hotstart this run reads therefore means the set may be
// of two runs: the run stops before it opens anything, naming the files.
// The empty temporaries a run stopped in its time loop leaves (it opened
// them at start-up) mean nothing: the hotstarts beside them are one run's.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error_state.h"
#include "core/file_rec.h"
#include "core/model_state.h"
#include "core/platform.h"
#include "input/input_steps.h"

namespace
{

struct hotstart_read {
    const char* card;
    std::string name;
};

// The hotstarts this run reads, with the cards that name them.
std::vector<hotstart_read> hotstarts_read(const model_state& s)
{
    std::vector<hotstart_read> read;
    if (s.chan_hotstart_read) {
        const char* card = s.cards.read_chan_hotstart ? "READ_CHAN_HOTSTART" : "EXPLIC_HOTSTART";
        read.push_back({card, s.chan_depth_hotstart_in_name});
        read.push_back({card, s.chan_flow_hotstart_in_name});
    }
    if (s.cards.ov_init_depth_given)
        read.push_back({"READ_OV_HOTSTART", s.ov_init_depth_name});
    if (s.cards.read_sm_hotstart_given)
        read.push_back({"READ_SM_HOTSTART", s.read_sm_hotstart_name});
    if (s.water_table && !s.water_table_name.empty())
        read.push_back({"WATER_TABLE", s.water_table_name});
    return read;
}

// The size of the temporary beside the file the run reads under this name;
// 0 when there is none.
std::uintmax_t temporary_size(const std::string& name, std::string& temp)
{
    const std::string path = follow_links(predict_read_name(name));
    temp = whole_file_temp(path);
    if (path.empty() || !regular_file_exists(temp))
        return 0;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(temp, ec);
    return ec ? 0 : size;
}

} // namespace

void check_hotstart_set(model_state& s)
{
    const std::vector<hotstart_read> read = hotstarts_read(s);
    bool cut = false;
    for (const hotstart_read& h : read) {
        std::string temp;
        const std::uintmax_t size = temporary_size(h.name, temp);
        if (size == 0)
            continue;
        std::printf(
            "Error: the hotstart %s (card %s) has beside it the temporary %s (%ju bytes), left by a run "
            "that stopped while it wrote or renamed its end-of-run files.\n",
            h.name.c_str(), h.card, temp.c_str(), size);
        cut = true;
    }
    if (!cut)
        return;
    std::string names;
    for (const hotstart_read& h : read)
        names += (names.empty() ? "" : ", ") + h.name;
    std::printf(
        "The hotstarts this run reads (%s) may be of two runs, and it does not start from them: start "
        "from a set that one run left whole (a temporary renamed over its file only where that run "
        "wrote it whole).\n",
        names.c_str());
    error_set(err_stop);
    report_error(error_state);
}
