// Counts read from a file checked against their range and the bytes left in
// the file before they size anything.
#include "core/check_count.h"

#include "core/error_state.h"

// Saves the position, seeks to the end to read its offset, then seeks back. Gives -1 for a null
// stream, a failing ftell or fseek, or an end before the saved position.
long long stream_bytes_left(std::FILE* fp)
{
    if (!fp)
        return -1;
    const long here = std::ftell(fp);
    if (here < 0 || std::fseek(fp, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(fp);
    std::fseek(fp, here, SEEK_SET);
    return end < here ? -1 : static_cast<long long>(end - here);
}

// The range test comes first; the byte test runs only with a stream and a positive minimum per
// item. For example, with 100 characters left and 4 per item, any count above 25 is refused. An
// unmeasurable stream (-1) skips the byte test.
bool check_count(long long count, const count_field& field, const std::string& file, int line,
                 std::FILE* fp)
{
    char cause[160] = {};
    if (count < field.low || count > field.high) {
        std::snprintf(cause, sizeof cause, "lies outside %lld to %lld", field.low, field.high);
    } else if (fp && field.min_bytes_per_item > 0) {
        const long long left = stream_bytes_left(fp);
        if (left >= 0 && count > left / field.min_bytes_per_item)
            std::snprintf(cause, sizeof cause, "is more than the %lld characters left in the file can hold", left);
    }
    if (!cause[0])
        return true;
    end_open_screen_line();
    std::printf("Error: file %s, line %d: the %s %lld %s.\n", file.c_str(), line, field.name, count, cause);
    error_set(err_stop);
    report_error(error_state);
    return false;
}
