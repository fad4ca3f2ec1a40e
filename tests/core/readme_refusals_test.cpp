// The README's list of what the program does not do names every process
// and card that a project is refused for by name: each card of the table of
// processes not yet built and each exchange grid that the co-run check
// refuses, read from their source tables, stands in the list of refusals
// (before its list of what is read without effect). A row added to either
// table without the README fails here.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

using namespace torva_test;

namespace
{

std::string source(const std::string& file)
{
    return read_file(std::string(TORVA_SOURCE_DIR) + "/" + file);
}

// The README's refusals: from the section's title to its list of what is
// read without effect.
std::string readme_refusals()
{
    const std::string readme = source("README.md");
    const std::size_t from = readme.find("## What torva does not do");
    const std::size_t to = readme.find("Read, and without effect:", from);
    EXPECT_NE(from, std::string::npos);
    EXPECT_NE(to, std::string::npos);
    if (from == std::string::npos || to == std::string::npos)
        return std::string();
    // Lines are wrapped: a name may be split at no space, but phrases are
    // compared with single spaces.
    std::string text = readme.substr(from, to - from);
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return std::regex_replace(text, std::regex(" +"), " ");
}

std::vector<std::string> matches(const std::string& text, const std::regex& row)
{
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

} // namespace

TEST(ReadmeRefusals, EveryProcessAndCardRefusedByNameIsListed)
{
    const std::string listed = readme_refusals();
    ASSERT_FALSE(listed.empty());

    // {"CARD", "Process", ON(...)}: a card, a card with its value, or "A
    // with B" (both named).
    const std::vector<std::string> pending = matches(source("src/core/pending_processes.cpp"),
                                                     std::regex("\\{\"([^\"]+)\", \"[^\"]+\",\\s*ON\\("));
    EXPECT_FALSE(pending.empty()) << "the table of processes not yet built was not found";
    for (const std::string& card : pending) {
        const std::size_t with = card.find(" with ");
        const std::vector<std::string> names =
            with == std::string::npos ? std::vector<std::string>{card}
                                      : std::vector<std::string>{card.substr(0, with), card.substr(with + 6)};
        for (const std::string& name : names)
            EXPECT_NE(listed.find(name), std::string::npos) << name << " (refused as \"" << card << "\")";
    }

    // {s.flag, "CARD", "write" or "read"}: the exchange grids refused.
    const std::vector<std::string> grids =
        matches(source("src/core/validate_options.cpp"),
                std::regex("\\{s\\.\\w+, \"([A-Z_]+)\", \"(?:write|read)\"\\}"));
    EXPECT_EQ(grids.size(), 6u) << "the table of exchange grids refused was not found";
    for (const std::string& card : grids)
        EXPECT_NE(listed.find(card), std::string::npos) << card;
}
