// Releases the coupling record.
#include "coupling/kz_data.h"

void kz_coupling_free(std::unique_ptr<kz_data>& kz)
{
    // An empty pointer holds no record, so there is nothing to release.
    if (!kz)
        return;
    kz->seg_map.reset();
    kz->active_array.reset();
    file_rec_close(kz->out);
    kz.reset();
}
