// Writes a cell array as an ASCII grid of the kind the model reads.
#include <charconv>
#include <cstdlib>

#include "output/grid_writers.h"
#include "output/text_writer.h"

void write_grid_header_real(std::FILE* fp, const char* label, double value)
{
    char text[400];
    std::snprintf(text, sizeof text, "%.2f", value);
    // Two decimals are kept only when they read back as the same double; 0.125 prints "0.12" under
    // "%.2f", fails this test, and is rewritten as "0.125".
    if (std::strtod(text, nullptr) != value) {
        // One byte is held back for the terminator; if to_chars fails, the two-decimal text stays.
        const std::to_chars_result r =
            std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed);
        if (r.ec == std::errc())
            *r.ptr = '\0';
    }
    std::fprintf(fp, "%s %9s\n", label, text);
}

namespace
{

void write_grid(std::FILE* fp, const imat& mask, double north, double south, double east, double west,
                int rows, int cols, const double* values, bool exact)
{
    write_grid_header_real(fp, "north:", north);
    write_grid_header_real(fp, "south:", south);
    write_grid_header_real(fp, "east:", east);
    write_grid_header_real(fp, "west:", west);
    std::fprintf(fp, "rows: %5d\n", rows);
    std::fprintf(fp, "cols: %5d\n", cols);
    // Each value as "%lf ", or with the decimals that give it back.
    text_writer out(fp);
    int k = 0;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            // Values are numbered from 1 and only active cells take one, so the first active cell
            // reads values[1]; inactive cells print 0 without moving k.
            const double v = grid_cell_active(mask, r, c) ? values[++k] : 0.0;
            if (exact)
                out.put_exact(v);
            else
                out.put_fixed(v, 6);
            out.put(' ');
        }
        out.put('\n');
    }
}

} // namespace

void write_grass_ascii_grid(std::FILE* fp, const imat& mask, double north, double south, double east,
                            double west, int rows, int cols, const double* values)
{
    // Six fixed decimals, which can round values away.
    write_grid(fp, mask, north, south, east, west, rows, cols, values, false);
}

void write_hotstart_ascii_grid(std::FILE* fp, const imat& mask, double north, double south, double east,
                               double west, int rows, int cols, const double* values)
{
    // Exact decimals, so reading the grid back gives every active value unchanged.
    write_grid(fp, mask, north, south, east, west, rows, cols, values, true);
}
