// A buffered writer for the large grids and dataset steps: numbers are
// formatted into a fixed buffer (std::to_chars gives exactly the text of the
// matching printf format in the C locale) and the buffer goes to the stream
// in large blocks. Nothing is allocated.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

// The text of v that reads back to v exactly: six decimals ("%lf") when
// they do, otherwise the fewest decimals that do. A value within rounding
// noise (1e-12 of its size) of its six decimals takes them, so that a
// content at a porosity or residual given with six decimals or fewer reads
// back at that bound, which the readers hold it to; a negative value that
// six decimals write as -0.000000 keeps that text, as it is a depth or a
// content at zero by rounding, which the readers refuse below zero. Returns
// the length (0 when cap is too small); nothing is allocated.
inline std::size_t exact_fixed_text(char* buf, std::size_t cap, double v)
{
    std::to_chars_result r = std::to_chars(buf, buf + cap, v, std::chars_format::fixed, 6);
    if (r.ec != std::errc())
        return 0;
    const std::size_t six = static_cast<std::size_t>(r.ptr - buf);
    if (six == 9 && std::memcmp(buf, "-0.000000", 9) == 0)
        return six;
    double back = 0.0;
    if (std::from_chars(buf, r.ptr, back).ec == std::errc() &&
        std::fabs(back - v) <= 1e-12 * std::max(1.0, std::fabs(v)))
        return six;
    // The shortest fixed text that reads back to v (up to 17 significant
    // digits; a subnormal takes some 330 characters).
    char tmp[400];
    r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed);
    if (r.ec != std::errc())
        return six;
    const std::size_t n = static_cast<std::size_t>(r.ptr - tmp);
    if (n > cap)
        return six;
    std::memcpy(buf, tmp, n);
    return n;
}

class text_writer
{
  public:
    explicit text_writer(std::FILE* fp) : fp_(fp) {}
    ~text_writer() { flush(); }
    text_writer(const text_writer&) = delete;
    text_writer& operator=(const text_writer&) = delete;

    void flush()
    {
        if (fp_ && used_ > 0)
            std::fwrite(buf_, 1, used_, fp_);
        used_ = 0;
    }

    void put(const char* text, std::size_t n)
    {
        if (n > room())
            flush();
        if (n > room()) {
            if (fp_)
                std::fwrite(text, 1, n, fp_);
            return;
        }
        std::memcpy(buf_ + used_, text, n);
        used_ += n;
    }

    void put(char c)
    {
        if (room() < 1)
            flush();
        buf_[used_++] = c;
    }

    // "%<width>.<precision>lf"
    void put_fixed(double v, int precision, int width = 0)
    {
        char tmp[max_number];
        const std::to_chars_result r =
            std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, precision);
        if (r.ec != std::errc()) {
            // Longer than any double in fixed notation should be: printf writes it.
            flush();
            if (fp_)
                std::fprintf(fp_, "%*.*f", width, precision, v);
            return;
        }
        const std::size_t n = static_cast<std::size_t>(r.ptr - tmp);
        for (std::size_t i = n; i < static_cast<std::size_t>(width > 0 ? width : 0); ++i)
            put(' ');
        put(tmp, n);
    }

    // v as exact_fixed_text gives it.
    void put_exact(double v)
    {
        char tmp[max_number];
        const std::size_t n = exact_fixed_text(tmp, sizeof tmp, v);
        if (n == 0) {
            flush();
            if (fp_)
                std::fprintf(fp_, "%.17g", v);
            return;
        }
        put(tmp, n);
    }

  private:
    // Room for the longest fixed-point double (309 digits and the decimals).
    static constexpr std::size_t max_number = 400;

    std::size_t room() const { return sizeof buf_ - used_; }

    std::FILE* fp_;
    std::size_t used_ = 0;
    char buf_[1 << 16] = {}; // zeroed once per writer: keeps the compiler sure no unset byte is written
};
