// Julian dates and calendar dates, each converted to the other, and their
// checks.
#include "core/julian.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double julian_date(int year, int month, int day, int hour, int minute, double seconds)
{
    // Seconds since midnight; they are re-based to noon below, since a Julian day begins at noon.
    double s = minute * 60.0 + hour * 3600.0 + seconds;
    int m, y;
    // The year is counted from March, so February's leap day falls last and month offsets need no
    // leap correction. January and February become months 10 and 11 of the previous year.
    if (month > 2) {
        m = month - 3;
        y = year;
    } else {
        m = month + 9;
        y = year - 1;
    }
    const long c = y / 100;
    const long r = y - 100 * c;
    // Adds whole days for centuries (146097 per four), for years in the century (1461 per four)
    // and for months since March (153 per five). E.g. 2000-01-01 gives c 19, r 99, m 10, so n =
    // 2451545.
    long n = (146097L * c) / 4 + (1461L * r) / 4 + (153L * m + 2) / 5 + day + 1721119L;
    // A morning time belongs to the Julian day that began the previous noon. E.g. 06:00 gives 0.75
    // day after n - 1.
    if (s < 43200.0) {
        n -= 1;
        s += 43200.0;
    } else {
        s -= 43200.0;
    }
    return s / 3600.0 / 24.0 + static_cast<double>(n);
}

bool hour_end_after(double jd, double tol, double& hour_end)
{
    // Whole hours are whole numbers of hours since the Julian epoch (noon).
    const double hours = jd * 24.0;
    const double below = std::floor(hours);
    // The gaps are in hours; dividing by 24 compares them with tol in days.
    if ((hours - below) / 24.0 <= tol || (below + 1.0 - hours) / 24.0 <= tol)
        return false;
    hour_end = (below + 1.0) / 24.0;
    return true;
}

void calendar_from_julian(double jd, int& year, int& month, int& day, int& hour, int& minute,
                          double& seconds)
{
    const double x = jd + 1.1574074074074074e-07;
    long n = static_cast<long>(x);
    double f = x - static_cast<double>(n);
    // The Julian day starts at noon, so a fraction of 0.5 or more lies after the next civil
    // midnight.
    if (f >= 0.5) {
        n += 1;
        f -= 0.5;
    } else {
        f += 0.5;
    }
    // Undoes julian_date's count: c is centuries, y is the year within the century, m is the month
    // since March.
    const long j = 4 * (n - 1721119L);
    const long c = (j - 1) / 146097L;
    long d = (j - 1 - 146097L * c) / 4;
    const long y = (4 * d + 3) / 1461;
    d = (4 * d + 7 - 1461 * y) / 4;
    const long m = (5 * d - 3) / 153;
    day = static_cast<int>((5 * d - 153 * m + 2) / 5);
    year = static_cast<int>(100 * c + y);
    // An m of 10 or 11 is January or February of the following calendar year.
    if (m < 10) {
        month = static_cast<int>(m + 3);
    } else {
        month = static_cast<int>(m - 9);
        year += 1;
    }
    double t = f * 24.0 * 3600.0;
    hour = static_cast<int>(t / 3600.0);
    t -= 3600.0 * hour;
    minute = static_cast<int>(t / 60.0);
    seconds = t - 60.0 * minute;
}

bool gregorian_leap_year(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

void find_gnum_location(const imat& mask, int rows, int cols, const ivec& row_list,
                        const ivec& col_list, ivec& numbers, int k)
{
    if (k < 0 || k > row_list.size() || k > col_list.size() || k > numbers.size()) return;
    const int want_row = row_list[k];
    const int want_col = col_list[k];
    // Never walk past the grid that is actually there.
    rows = std::min(rows, mask.rows());
    cols = std::min(cols, mask.cols());
    int count = 0;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            // Only non-zero cells are counted, so a cell's number is its row-major rank among
            // active cells, from 1.
            if (mask[r][c] == 0) continue;
            ++count;
            if (r == want_row && c == want_col) {
                numbers[k] = count;
                std::printf("%d  %d   %d \n", r, c, count);
                return;
            }
        }
    }
}

bool calendar_date_ok(int year, int month, int day)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // February has 29 days in a leap year, e.g. 2000 but not 1900.
    const int last = days[month - 1] + (month == 2 && gregorian_leap_year(year) ? 1 : 0);
    return day <= last;
}

bool time_of_day_ok(int hour, int minute)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}
