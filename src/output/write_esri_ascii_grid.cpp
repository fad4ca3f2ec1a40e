// Writes a cell array as an ESRI ASCII grid.
#include "output/grid_writers.h"
#include "output/text_writer.h"

void write_esri_ascii_grid(std::FILE* fp, const imat& mask, double north, double south, double east,
                           double west, int rows, int cols, const double* values, double cell_size)
{
    const double nodata = -9999.99;
    // Lower-left centre is the smaller edge plus half a cell, so west 1000, east 2000 and cellsize
    // 30 give xllcenter 1015.
    const double xll = (east < west ? east : west) + 0.5 * cell_size;
    const double yll = (north < south ? north : south) + 0.5 * cell_size;
    std::fprintf(fp, "ncols \t%d\n", cols);
    std::fprintf(fp, "nrows \t%d\n", rows);
    write_grid_header_real(fp, "xllcenter", xll);
    write_grid_header_real(fp, "yllcenter", yll);
    write_grid_header_real(fp, "cellsize", cell_size);
    std::fprintf(fp, "NODATA_value -9999.99\n");
    // Each value as "%6.4lf ".
    text_writer out(fp);
    int k = 0;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            // Active cells take values from index 1 in row-major order; inactive ones print the
            // nodata value, each with 4 decimals in a field of 6.
            out.put_fixed(grid_cell_active(mask, r, c) ? values[++k] : nodata, 4, 6);
            out.put(' ');
        }
        out.put('\n');
    }
}
