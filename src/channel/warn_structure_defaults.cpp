// Warnings for structure elements whose cards left out a value the element
// works on: the run goes on with the value at 0, but says so.
#include <cstdio>

#include "channel/chan_reader.h"
#include "channel/hydraulic_structures.h"

// Values an element works on that its cards left out: every field starts
// at 0, so a weir without its crest elevation has its crest at 0 m (it
// passes whatever its upstream node holds where the beds lie higher), one
// without its forward coefficient passes nothing downstream, and a culvert
// without its inlet invert has it at 0 m; without its forward coefficient
// only the friction of a long mild barrel passes water. Without its reverse
// coefficient no water flows back through either (a flap gate), and a
// culvert without its roughness has a barrel without friction. A file may
// mean that, so the run goes on, but says so.
void warn_structure_defaults(const chan_reader& r)
{
    const model_state& s = r.s;
    struct need {
        int field;
        const char* card;
        const char* effect;
    };
    static const need weir_needs[] = {
        {sf_up_elev, "CREST_LOW_ELEV", "its crest lies at 0 m"},
        {sf_coeff_forward, "DISCHARGE_COEFF_FORWARD", "it passes no water downstream"},
        {sf_coeff_reverse, "DISCHARGE_COEFF_REVERSE", "no water flows back through it"}};
    static const need culvert_needs[] = {
        {sf_up_elev, "UPINVERT", "its inlet invert lies at 0 m"},
        {sf_coeff_forward, "INLET_DISCH_COEFF",
         "it passes no water downstream but as a long mild barrel (LENGTH over 40 rises, slope below 0.01), "
         "whose friction sets its flow"},
        {sf_coeff_reverse, "REV_FLOW_DISCH_COEFF",
         "no water flows back through it but as a long mild barrel, whose friction sets its flow"},
        {sf_rough_coeff, "ROUGH_COEFF", "its barrel has no friction"}};
    for (int l = 1; l <= s.num_links; ++l) {
        const link_struct_range& range = s.chan_struct_table[static_cast<size_t>(l)];
        for (int j = range.first; j <= range.last; ++j) {
            const int type = s.chan_structures[static_cast<size_t>(j)].type;
            const bool weir = type == 1 || type == 2;
            const bool culvert = type == culvert_round || type == culvert_box;
            const need* needs = weir ? weir_needs : culvert_needs;
            const int count = weir ? 3 : culvert ? 4 : 0;
            for (int k = 0; k < count; ++k)
                if (!(r.element_given[static_cast<size_t>(j)] & (1u << needs[k].field)))
                    std::printf(
                        "Warning: channel input file %s, line %d: structure element %d of link %d is a %s "
                        "with no %s card: %s.\n",
                        r.f.path.c_str(), r.element_line[static_cast<size_t>(j)], j, l,
                        type == 1   ? "weir"
                        : type == 2 ? "sag weir"
                                    : "culvert",
                        needs[k].card, needs[k].effect);
        }
    }
}
