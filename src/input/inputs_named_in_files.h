// Files that an input file names, not a card: read by the run only after
// its outputs are opened (the rain events, the contaminant table, the
// nutrient set-up, the hourly weather), so the check of the output names
// reads them ahead of their readers. Each reading is lenient: a file that
// is missing or holds something else gives what it can, and its own reader
// reports it later. Lines go through the replacement of bracketed names as
// the readers' lines do, without counting or reporting it.
#pragma once

#include <map>
#include <string>
#include <vector>

struct named_input {
    std::string whose; // "the radar grid that line 5 of the precipitation file rain.pre (card PRECIP_FILE) names"
    std::string name;  // as written
};

// The radar grids that the RADAR lines of the precipitation file name.
std::vector<named_input> radar_grids_named(const std::string& precip_file);

// The index maps that the INDEX_MAP block of the mapping-table file (or the
// ST_INDEX_MAP block of the stream mapping-table file) declares, whether a
// table of the run uses them or not.
std::vector<named_input> index_maps_declared(const std::string& table_file, bool stream);

// The grids that the OV_MAP and ST_MAP lines of the aquatic environment
// file name.
std::vector<named_input> aquatic_env_maps(const std::string& env_file);

// The time stamps of the stamp file of the hourly weather grids (HMET_ASCII),
// each with the line it is first on: the grids of a stamp are the stamp
// followed by one of the suffixes of hmet_grid_suffix, looked for as every
// input is.
std::map<std::string, int> hmet_grid_stamps(const std::string& stamp_file);
