// The threshold tests of the analyzers: every node of every channel link is
// compared with the threshold, one pass flag kept per node, and the report
// of the last test printed to the analyzer's file and/or the screen.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/containers.h"
#include "core/julian.h"
#include "core/model_state.h"
#include "output/analyzer.h"

namespace
{

// The streams a report goes to: the analyzer's file and/or the screen. The
// text is written as it is made, each item through a bounded buffer, so a
// report made in the time loop allocates nothing.
struct report_out {
    // Slot 0 is the analyzer's file and slot 1 the screen; a null slot is skipped, so one report
    // can go to either stream, to both or to neither.
    std::FILE* to[2] = {nullptr, nullptr};

    // Writes the text to each stream that is set, the file before the screen.
    void put(const char* text) const
    {
        for (std::FILE* f : to)
            if (f)
                std::fputs(text, f);
    }
    // The format attribute lets the compiler check the arguments of every print call against its
    // format string.
    void print(const char* format, ...) const __attribute__((format(printf, 2, 3)));
};

void report_out::print(const char* format, ...) const
{
    // Each item is formatted into this fixed buffer; vsnprintf cuts any longer text at 511
    // characters, so nothing is allocated.
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    put(buf);
}

// The links a test visits and their node counts.
int link_count(const model_state& s)
{
    // A link count larger than nx's size is cut down to that size, so the loops that index nx[i]
    // for i from 1 to this count stay within it.
    return std::min(s.num_links, s.nx.size());
}

} // namespace

// ---- logical_OP -----------------------------------------------------------

template <class Pass> bool logical_OP::run(Pass pass, const char* format, double t)
{
    // The test text is kept for the report header even when nothing is bound; for example
    // test_gt(2.5) stores "> 2.500000".
    std::snprintf(desc, sizeof desc, format, t);
    bool any = false;
    // Without a state or a bound array no flag changes and the result is false.
    if (state && bound()) {
        // The flags are cleared first, so flag slots that no node visits read 0.
        clear_flags();
        const int links = link_count(*state);
        for (int i = 1; i <= links; ++i)
            for (int j = 1; j <= state->nx[i]; ++j) {
                const double v = tested_value(i, j);
                // A NaN passes no test.
                const bool passed = !std::isnan(v) && pass(v);
                flag(i, j) = passed ? 1 : 0;
                any = any || passed;
            }
    }
    // The test time is recorded whenever a state is set, even when the array was unbound and
    // nothing was tested.
    if (state)
        eval_time = state->current_time;
    return any;
}

bool logical_OP::test_lt(double t)
{
    return run([t](double v) { return v < t; }, "< %4.6lf", t);
}
bool logical_OP::test_le(double t)
{
    return run([t](double v) { return v <= t; }, "<= %4.6lf", t);
}
bool logical_OP::test_gt(double t)
{
    return run([t](double v) { return v > t; }, "> %4.6lf", t);
}
bool logical_OP::test_ge(double t)
{
    return run([t](double v) { return v >= t; }, ">= %4.6lf", t);
}
bool logical_OP::test_eq(double t)
{
    return run([t](double v) { return v == t; }, "== %4.6lf", t);
}

// p chooses where the report goes and its layout; mask names the moment. The flags of the last
// test are read, and no node is tested again.
void logical_OP::report(unsigned p, int mask, std::FILE* file) const
{
    const bool to_file = (p & print_file) && file;
    const bool to_screen = (p & print_screen) != 0;
    // Nothing is printed without a destination, a state or a bound array.
    if ((!to_file && !to_screen) || !state || !bound())
        return;

    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double seconds = 0.0;
    calendar_from_julian(state->current_time, year, month, day, hour, minute, seconds);
    char date[96];
    // For example, 7 March 2020 at 14:30:12 gives "03-07-2020, 14:30:12".
    std::snprintf(date, sizeof date, "%02d-%02d-%4d, %d:%d:%2.0lf", month, day, year, hour, minute, seconds);
    const char* when = "";
    // The first matching bit wins, so a mask that has analyzer_step_end set prints the date alone.
    if (mask & analyzer_step_end)
        when = ""; // the date alone
    else if (mask & analyzer_rain_start)
        when = "the beginning of an event at ";
    else if (mask & analyzer_event_end)
        when = "the end of an event at ";
    else if (mask & analyzer_init_done)
        when = "the beginning of the simulation at ";
    else if (mask & analyzer_run_done)
        when = "the end of simulation at ";
    else if (mask & analyzer_run_error)
        when = "the program crash point at ";
    else
        date[0] = '\0'; // no moment named

    report_out out;
    out.to[0] = to_file ? file : nullptr;
    out.to[1] = to_screen ? stdout : nullptr;
    out.put((p & print_summary) ? "\n\nResults for logic test of the 2D stream array "
                                : "\n\nValues in the 2D stream array ");
    out.put(array_name.c_str());
    out.put(" at ");
    out.put(when);
    out.put(date);
    if (p & print_summary) {
        out.put(".  Nodes with values ");
        out.put(desc);
        out.put(":\n");
    } else {
        out.put(": \n");
    }
    // passed and visited feed the summary line at the end.
    int passed = 0, visited = 0;
    const int links = link_count(*state);
    for (int i = 1; i <= links; ++i) {
        if (p & print_rows)
            out.print("%4d:", i);
        for (int j = 1; j <= state->nx[i]; ++j) {
            ++visited;
            const bool f = flag_at(i, j) != 0;
            passed += f ? 1 : 0;
            const double v = reported_value(i, j);
            // In list mode only the nodes that passed are written, one per line.
            if (p & print_list) {
                if (!f)
                    continue;
                out.print("Link %3d, Node %3d", i, j);
                if (p & print_values)
                    out.print(":  %14.6lf\n", v);
                else
                    out.put("\n");
            } else if (p & (print_summary | print_values)) {
                // In summary or values mode each node is written as, for example, "[T, 0.1234]".
                out.print(f ? "[T, %6.4lf]" : "[F, %6.4lf]", v);
            } else {
                out.put(f ? "T" : "F");
            }
        }
        if (p & print_rows)
            out.put("\n");
    }
    // For example "====> 3 out of 40 nodes passed the logic test."
    if (p & print_summary)
        out.print("====> %d out of %d nodes passed the logic test.\n", passed, visited);
}

// ---- st1d_logical_OP --------------------------------------------------------

void st1d_logical_OP::bind(const model_state& s, const row_array<double>* rows, int k,
                           const std::string& name)
{
    state = &s;
    rows_ = rows;
    matrix_ = nullptr;
    k_ = k;
    stride_ = s.node_dim;
    array_name = name;
    // Flags are stored flat at link * node_dim + node. With node_dim 10 and 3 links there are 40
    // slots, and link 3, node 9 is slot 39.
    flags_.assign(static_cast<std::size_t>(stride_) * (static_cast<std::size_t>(link_count(s)) + 1), 0);
}

void st1d_logical_OP::bind(const model_state& s, const dmat* matrix, int k, const std::string& name)
{
    // Reuses the row binding with no rows and then sets the matrix, which values() checks first.
    bind(s, static_cast<const row_array<double>*>(nullptr), k, name);
    matrix_ = matrix;
}

const double* st1d_logical_OP::values() const
{
    // This is the highest flat index a test reads, 39 in the example above. The matrix or the row
    // array must be at least that wide, or nothing counts as bound.
    const int width = stride_ * (link_count(*state) + 1) - 1; // the last flat node index
    if (matrix_)
        return k_ >= 1 && k_ <= matrix_->rows() && matrix_->cols() >= width ? (*matrix_)[k_] : nullptr;
    if (!rows_ || rows_->width < width)
        return nullptr;
    return row_array_get(*rows_, k_);
}

bool st1d_logical_OP::bound() const
{
    // bound() is true only when values() returns a row, which tested_value and reported_value then
    // read without checking it again.
    return state && values() != nullptr;
}
double st1d_logical_OP::tested_value(int link, int node)
{
    return values()[link * stride_ + node];
}
double st1d_logical_OP::reported_value(int link, int node) const
{
    return values()[link * stride_ + node];
}
unsigned char& st1d_logical_OP::flag(int link, int node)
{
    return flags_[static_cast<std::size_t>(link) * stride_ + node];
}
unsigned char st1d_logical_OP::flag_at(int link, int node) const
{
    return flags_[static_cast<std::size_t>(link) * stride_ + node];
}
void st1d_logical_OP::clear_flags()
{
    std::fill(flags_.begin(), flags_.end(), 0);
}

// ---- st2d_logical_OP --------------------------------------------------------

void st2d_logical_OP::bind(const model_state& s, const dnode_mat* values, const std::string& name)
{
    state = &s;
    values_ = values;
    array_name = name;
    // Both grids are indexed [node][link], with node_dim rows and one column per link.
    flags_.assign(s.node_dim, link_count(s), 0);
    combined_.assign(s.node_dim, link_count(s), 0.0);
}

void st2d_logical_OP::set_operand(int op, const dnode_mat* operand)
{
    // op_other, or a null operand, makes the tested value the bound array alone.
    operand_op_ = op;
    operand_ = operand;
}

bool st2d_logical_OP::bound() const
{
    if (!state || !values_ || values_->empty())
        return false;
    const int links = link_count(*state);
    // A matrix holds the links only if every link's node count fits its rows and every link index
    // fits its columns.
    const auto holds = [&](const dnode_mat& m) {
        for (int i = 1; i <= links; ++i)
            if (state->nx[i] > m.rows() || i > m.cols())
                return false;
        return true;
    };
    if (!holds(*values_) || !holds(combined_))
        return false;
    // The operand is checked only when it takes part in the combination.
    return operand_op_ == op_other || !operand_ || (!operand_->empty() && holds(*operand_));
}

double st2d_logical_OP::combined_value(int link, int node)
{
    const double b = (*values_)[node][link];
    double v = b;
    if (operand_ && operand_op_ != op_other) {
        const double o = (*operand_)[node][link];
        switch (operand_op_) {
        case op_plus:
            v = b + o;
            break;
        case op_minus:
            v = b - o;
            break;
        case op_times:
            v = b * o;
            break;
        case op_divide:
            // A zero divisor gives 9999.99 instead of an infinity.
            v = o == 0.0 ? 9999.99 : b / o;
            break;
        default:
            break;
        }
    }
    // The tested value is kept so that the report prints exactly what was compared.
    combined_[node][link] = v;
    return v;
}

double st2d_logical_OP::tested_value(int link, int node)
{
    return combined_value(link, node);
}
double st2d_logical_OP::reported_value(int link, int node) const
{
    // Before any test this reads the 0.0 that bind stored.
    return combined_[node][link];
}
unsigned char& st2d_logical_OP::flag(int link, int node)
{
    return flags_[node][link];
}
unsigned char st2d_logical_OP::flag_at(int link, int node) const
{
    return flags_[node][link];
}
void st2d_logical_OP::clear_flags()
{
    // Refills the flags with zeros at the same size.
    flags_.assign(flags_.rows(), flags_.cols(), 0);
}
