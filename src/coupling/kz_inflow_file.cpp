// The coupling's inflow file record, shared by the program.
#include "coupling/coupling_state.h"

file_rec kz_inflow_file;
