// The suspended sediment a pipe inlet takes with the water it captures
// leaves the cell at the cell's concentration. On a partly blocked cell
// (OVR_FLOW_BLOCK) the water stands on the open part, so the concentration
// is the suspended load over the open part's water.
#include <gtest/gtest.h>

#include <memory>

#include "channel/channel_steps.h"
#include "core/model_state.h"
#include "quality/sediment_block.h"

namespace
{

struct inlet_case {
    const char* name;
    double blocked;  // blocked part of the cell
    double taken;    // m3 of water the inlet took
    double expected; // m3 of sediment into the pipes, worked out by hand
};

TEST(PipeInletSediment, EntersAtTheConcentrationOfTheOpenPartsWater)
{
    // A 10 m cell holding 0.1 m of water and 0.02 m3 of suspended sediment.
    // Fully open cell: 10 m3 of water, 0.002 m3 of sediment per m3 of water.
    // Half blocked: 5 m3, 0.004 per m3. A quarter blocked: 7.5 m3, 0.02/7.5
    // per m3. Blocked whole is taken as open, as the routing takes it.
    const inlet_case cases[] = {
        {"open", 0.0, 1.0, 0.002},
        {"half blocked", 0.5, 1.0, 0.004},
        {"quarter blocked", 0.25, 1.5, 0.004},
        {"blocked whole", 1.0, 1.0, 0.002},
        {"half blocked, all its water taken", 0.5, 5.0, 0.02},
    };
    for (const inlet_case& c : cases) {
        auto s = std::make_unique<model_state>();
        s->num_cells = 1;
        s->gridsize = 10.0;
        s->ovr_flow_block = 1;
        s->ov_block_frac.assign(1, c.blocked);
        s->superlink_prev_depth.assign(1, 0.1);
        s->cell_superlink_vol.assign(1, c.taken);
        s->sed.num_sed = 1;
        s->ov_sed = std::make_unique<sediment_table>();
        s->ov_sed->cell_tally.assign(1, 1, sed_tally());
        s->ov_sed->cell_tally[1][1].suspended = 0.02;
        s->ov_superlink_sed.assign(1, 1, 0.0);
        s->superlink_sed_in_event.assign(1, 0.0);
        s->superlink_sed_in_total.assign(1, 0.0);

        sediment_into_pipes(*s);

        EXPECT_NEAR(s->ov_superlink_sed[1][1], c.expected, 1e-15) << c.name;
        EXPECT_NEAR(s->superlink_sed_in_event[1], c.expected, 1e-15) << c.name;
        EXPECT_NEAR(s->superlink_sed_in_total[1], c.expected, 1e-15) << c.name;
        EXPECT_NEAR(s->ov_sed->cell_tally[1][1].suspended, 0.02 - c.expected, 1e-15) << c.name;
        EXPECT_DOUBLE_EQ(s->superlink_sed_water_event, c.taken) << c.name;
        EXPECT_EQ(s->cell_superlink_vol[1], 0.0) << c.name;
    }
}

} // namespace
