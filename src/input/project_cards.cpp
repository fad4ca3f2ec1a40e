// Construction of the project's card records and their clearing before the
// cards are read.
#include "input/project_cards.h"

// Construction and destruction go through the free functions, which clear_card_records also uses.
project_cards::project_cards()
{
    project_cards_construct(*this);
}

project_cards::~project_cards()
{
    project_cards_destroy(*this);
}

// Assigning to the base resets every plain slot. Then the non-zero defaults are set: both soil
// moisture hotstart names to "0" and both calibration options to 1.
void project_cards_construct(project_cards& cards)
{
    static_cast<card_values&>(cards) = card_values();
    cards.write_sm_hotstart = "0";
    cards.read_sm_hotstart = "0";
    cards.calib_comp_data = 1;
    cards.calib_obj_func = 1;
    cards.nutrient_object.reset();
    xy_output_construct(cards.xy_out);
    xy_input_construct(cards.xy_in);
}

void project_cards_destroy(project_cards& cards)
{
    // Swapping with an empty vector releases the storage of no2_km.
    std::vector<double>().swap(cards.no2_km);
    cards.nutrient_object.reset();
    xy_input_destroy(cards.xy_in);
    xy_output_destroy(cards.xy_out);
}

void run_params_construct(run_params& run)
{
    run = run_params();
}

// Unlike construction, this leaves the hotstart names and calibration options empty or zero. It
// sets latitude and longitude to 0 instead of their defaults, and the gauge option to inverse
// distance instead of Thiessen.
void clear_card_records(project_cards& cards, run_params& run, precip_settings& precip)
{
    project_cards_destroy(cards);
    static_cast<card_values&>(cards) = card_values();
    xy_output_construct(cards.xy_out);
    xy_input_construct(cards.xy_in);
    run = run_params();
    run.latitude = 0.0;
    run.longitude = 0.0;
    precip = precip_settings();
    precip.gauge_option = 0;
}
