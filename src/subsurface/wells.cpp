// Releases the active-well list.
#include "subsurface/wells.h"

std::vector<well_rec> well_list;
std::vector<well_rec> well_table_list;

void wells_free()
{
    // Swapping with an empty vector releases the capacity too, which clear() would keep.
    std::vector<well_rec>().swap(well_list);
    std::vector<well_rec>().swap(well_table_list);
}
