// Writers of a per-cell vector (cells 1..N in row order over the mask) as a
// full grid of text; cells outside the watershed get the layout's filler.
#pragma once

#include <cstdio>

#include "core/arrays.h"

// True for an active cell; positions beyond the mask are inactive.
inline bool grid_cell_active(const imat& mask, int r, int c)
{
    return r <= mask.rows() && c <= mask.cols() && mask[r][c] != 0;
}

// One header line, "LABEL VALUE": the value as "%9.2lf" when two decimals
// give it back exactly, otherwise with the fewest decimals that do, so a
// grid of cells such as 0.025 or 9.259 m, or with edges such as
// 4500100.125, keeps its place and size.
void write_grid_header_real(std::FILE* fp, const char* label, double value);

// The ASCII grid layout the model also reads: north, south, east, west,
// rows and cols headers, then the rows with 0 outside the watershed.
void write_grass_ascii_grid(std::FILE* fp, const imat& mask, double north, double south, double east,
                            double west, int rows, int cols, const double* values);

// The same layout for a grid a later run starts from (the hotstarts): each
// value with six decimals when they give it back exactly, otherwise with
// the fewest decimals that do, so that the run started from it holds the
// water this run ended with.
void write_hotstart_ascii_grid(std::FILE* fp, const imat& mask, double north, double south, double east,
                               double west, int rows, int cols, const double* values);

// The ESRI ASCII raster layout, with -9999.99 outside the watershed.
void write_esri_ascii_grid(std::FILE* fp, const imat& mask, double north, double south, double east,
                           double west, int rows, int cols, const double* values, double cell_size);
