/*
 * Builds and checks variants of example projects. run_example_variant copies an example into a
 * scratch folder, applies the file edits in order, runs the program there with both output streams
 * merged, and reads back the named files. expect_variant runs one table entry and checks its
 * status, its messages in order, the absence of sanitizer reports and, for a refused run, the
 * refusal checks. The other functions return text_edit closures that capture their arguments by
 * value, so tables can be built in advance and each edit later applied to the file's text at that
 * time.
 */
#include "support/example_variant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <utility>

#include "support/example_copy.h"
#include "support/test_support.h"

namespace torva_test
{

namespace fs = std::filesystem;

example_result run_example_variant(const std::string& example, const std::string& args,
                                   const file_edits& edits, const std::vector<std::string>& keep,
                                   long long file_size_limit)
{
    scratch_dir dir("variant");
    copy_example(std::string(TORVA_EXAMPLES) + "/" + example, dir.path());
    // Edits run in list order, so a later edit of the same file sees the text an earlier one left.
    for (const file_edit& e : edits) {
        const std::string path = dir.file(e.file);
        if (e.discard) {
            fs::remove(path);
            // The existing file is removed first because create_symlink fails on a path that
            // already exists.
            fs::create_symlink("/dev/null", path);
            continue;
        }
        if (!e.edit) {
            fs::remove(path);
            continue;
        }
        // A missing file gives the edit empty text, so whole or appended can create new files.
        const std::string text = file_exists(path) ? read_file(path) : std::string();
        fs::create_directories(fs::path(path).parent_path());
        write_file(path, e.edit(text));
    }
    example_result r{};
    {
        std::optional<torva_test::file_size_limit> limit;
        if (file_size_limit >= 0) {
            limit.emplace(file_size_limit);
            // A limit that cannot be set fails the test, but the run still goes ahead.
            EXPECT_TRUE(limit->active()) << "the file size limit cannot be set";
        }
        // The paths are quoted; args are not, so they can hold several words. 2>&1 merges standard
        // error into the captured output.
        r.status = run_command(
            "cd '" + dir.path() + "' && OMP_NUM_THREADS=1 '" + torva_exe() + "' " + args + " 2>&1", r.output);
    }
    // Files the run did not leave get no entry, so files.count tells written from absent.
    for (const std::string& name : keep)
        if (file_exists(dir.file(name)))
            r.files[name] = read_file(dir.file(name));
    return r;
}

file_edit removed(const std::string& file)
{
    // A null edit means removal when the edits are applied.
    return {file, nullptr};
}

file_edit discarded(const std::string& file)
{
    return {file, nullptr, true};
}

void expect_variant(const example_variant& v, const refusal_checks& refused)
{
    // The no_files list is passed as `keep`, so those files are read back if present and their
    // absence can be checked.
    const example_result r =
        run_example_variant(v.example, v.args, v.edits, refused.no_files, v.file_size_limit);
    const std::string& out = r.output;
    EXPECT_EQ(r.status, v.status) << v.label << "\n" << out;
    // Each message is searched for from the end of the previous match, which enforces their order.
    // A message that is not found is reported, and the next search starts from the same place.
    // `first` marks where the first found message begins.
    std::size_t first = std::string::npos, from = 0;
    for (const std::string& m : v.messages) {
        const std::size_t at = out.find(m, from);
        EXPECT_NE(at, std::string::npos) << v.label << ": " << m << "\n" << out;
        if (at == std::string::npos)
            continue;
        if (first == std::string::npos)
            first = at;
        from = at + m.size();
    }
    // A sanitized build's own reports also end in status 1.
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << v.label << "\n" << out;
    EXPECT_EQ(out.find("runtime error:"), std::string::npos) << v.label << "\n" << out;
    // A run that succeeds skips the refusal checks.
    if (v.status == 0)
        return;
    for (const std::string& line : refused.never)
        EXPECT_EQ(out.find(line), std::string::npos) << v.label << ": \"" << line << "\"\n" << out;
    // not_after is checked only from the first message found; if no message was found, it is
    // skipped.
    if (first != std::string::npos) {
        for (const std::string& line : refused.not_after)
            EXPECT_EQ(out.find(line, first), std::string::npos) << v.label << ": \"" << line << "\" after\n"
                                                                << out;
    }
    for (const std::string& name : refused.no_files)
        EXPECT_EQ(r.files.count(name), 0u) << v.label << ": " << name << " was written";
}

void expect_variants(const std::vector<example_variant>& variants, const refusal_checks& refused)
{
    for (const example_variant& v : variants)
        expect_variant(v, refused);
}

text_edit replaced(const std::string& from, const std::string& to)
{
    return [from, to](std::string text) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    };
}

text_edit cut_after(const std::string& last)
{
    return [last](const std::string& text) {
        const std::size_t at = text.find(last);
        EXPECT_NE(at, std::string::npos) << last;
        // cut_after("END") on "a END b" gives "a END".
        return at == std::string::npos ? text : text.substr(0, at + last.size());
    };
}

text_edit whole(const std::string& text)
{
    return [text](const std::string&) { return text; };
}

text_edit appended(const std::string& more)
{
    return [more](const std::string& text) { return text + more; };
}

text_edit made_from(const std::string& base, const text_edit& edit)
{
    // The file's own text is ignored, and the edit always sees `base`.
    return [base, edit](const std::string&) { return edit(base); };
}

text_edit on_line(int n, const text_edit& edit)
{
    return [n, edit](std::string text) {
        std::size_t at = 0;
        // Skips n-1 newlines. For n=3 on "a\nb\nc", `at` ends at 4, the start of "c". Text with
        // fewer lines leaves npos.
        for (int k = 1; k < n && at != std::string::npos; ++k) {
            at = text.find('\n', at);
            at = at == std::string::npos ? at : at + 1;
        }
        EXPECT_NE(at, std::string::npos) << "the text has no line " << n;
        if (at == std::string::npos)
            return text;
        const std::size_t end = text.find('\n', at);
        // A last line with no newline runs to the end of the text.
        const std::size_t length = end == std::string::npos ? std::string::npos : end - at;
        return text.replace(at, length, edit(text.substr(at, length)));
    };
}

text_edit crlf_from(int n)
{
    return [n](const std::string& text) {
        std::string out;
        int line = 1;
        for (char c : text) {
            // The newline ending line k gets a CR when k >= n. For n=2, "a\nb\nc\n" becomes
            // "a\nb\r\nc\r\n".
            if (c == '\n' && line++ >= n)
                out += '\r';
            out += c;
        }
        return out;
    };
}

namespace
{

// Where the line of the card begins and ends (after its newline).
std::pair<std::size_t, std::size_t> find_card_line(const std::string& prj, const std::string& card)
{
    // The card must follow a newline. A match whose next character is not a blank is only a
    // prefix, so searching for "TOPO" skips "TOPO_INDEX".
    std::size_t at = prj.find("\n" + card);
    while (at != std::string::npos && prj.find_first_of(" \t\r\n", at + 1) != at + 1 + card.size())
        at = prj.find("\n" + card, at + 1);
    EXPECT_NE(at, std::string::npos) << "no card " << card;
    if (at == std::string::npos)
        return {std::string::npos, std::string::npos};
    const std::size_t end = prj.find('\n', at + 1);
    // The end includes the line's newline, or is the end of the text.
    return {at + 1, end == std::string::npos ? prj.size() : end + 1};
}

} // namespace

text_edit set_card(const std::string& card, const std::string& value)
{
    return [card, value](std::string prj) {
        const auto [at, end] = find_card_line(prj, card);
        if (at != std::string::npos)
            prj.replace(at, end - at, (value.empty() ? card : card + " " + value) + "\n");
        return prj;
    };
}

text_edit drop_card(const std::string& card)
{
    return [card](std::string prj) {
        const auto [at, end] = find_card_line(prj, card);
        if (at != std::string::npos)
            prj.erase(at, end - at);
        return prj;
    };
}

text_edit lowered(const std::string& label, double drop)
{
    return [label, drop](std::string text) {
        std::istringstream in(text);
        std::string result;
        int line_no = 0, changed = 0;
        for (std::string line; std::getline(in, line); ++line_no) {
            // line_no counts from 0, so with an empty label the seventh line and every line after
            // it count as grid rows.
            const bool grid_row = label.empty() && line_no >= 6;
            if (!grid_row && (label.empty() || line.rfind(label, 0) != 0)) {
                result += line + "\n";
                continue;
            }
            ++changed;
            std::istringstream words(grid_row ? line : line.substr(label.size()));
            result += grid_row ? "" : label;
            // Numbers are read until the first word that is not one, and the rest of the line is
            // dropped. "elev 10 20" lowered by 0.5 gives "elev 9.50 19.50".
            for (double v = 0.0; words >> v;) {
                char number[64];
                std::snprintf(number, sizeof number, " %.2f", v - drop);
                result += number;
            }
            result += "\n";
        }
        EXPECT_GT(changed, 0) << "no line to lower (" << label << ")";
        return result;
    };
}

std::string noise_bytes(std::size_t n, unsigned seed)
{
    std::string bytes;
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < n; ++i) {
        // A linear congruential step, taken modulo 2^32 by unsigned wraparound. Its top byte is
        // kept because those bits vary the most.
        x = x * 1664525u + 1013904223u;
        bytes += static_cast<char>(x >> 24);
    }
    return bytes;
}

} // namespace torva_test
