/*
 * Checks how platform::splitCommandLine cuts a line into arguments and that
 * platform::quoteArgument writes text the splitter reads back unchanged. A table of lines with
 * their expected arguments pins the splitting rules one by one. The round trip then uses the
 * splitter as the inverse of the quoting.
 */
#include "platform/CommandLineSyntax.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    // Becomes part of the test's name, so it must be unique within the table and free of blanks.
    const char* name;
    std::string line;
    std::vector<std::string> arguments;
};

class SplitCommandLine : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, GivesTheArgumentsTheRunTimeWouldGive)
{
    EXPECT_EQ(platform::splitCommandLine(GetParam().line), GetParam().arguments);
}

// Backslashes are special only in front of a quote. In "C:\dir\\" the last two give one backslash
// and the quote closes, while in a\"b the single one keeps the quote as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLine,
    testing::Values(
        SplitCase{"Empty", "", {}}, SplitCase{"OnlyBlanks", "  \t ", {}},
        SplitCase{"BlanksAndTabsSeparate", "/A=1  /B=2\t-C", {"/A=1", "/B=2", "-C"}},
        SplitCase{"QuotesGroupAndVanish", "\"two words\" x", {"two words", "x"}},
        SplitCase{"QuoteInsideAWord", "/SCHEMA=\"A B\"C", {"/SCHEMA=A BC"}},
        SplitCase{"EmptyQuotesGiveAnEmptyArgument", "a \"\" b", {"a", "", "b"}},
        SplitCase{"BackslashesWithoutQuoteStay", "C:\\dir\\file.exe", {"C:\\dir\\file.exe"}},
        SplitCase{"EvenBackslashesBeforeQuote", "\"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}},
        SplitCase{"OddBackslashesEscapeQuote", "a\\\"b", {"a\"b"}},
        SplitCase{"DoubledQuoteInsideQuotes", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
        SplitCase{"UnclosedQuoteRunsToTheEnd", "\"open ended", {"open ended"}},
        SplitCase{"NonAsciiIsKept", "/SCHEMA=ÑANDÚ", {"/SCHEMA=ÑANDÚ"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(QuoteArgument, EveryArgumentComesBackThroughTheSplitter)
{
    const std::vector<std::string> arguments = {
        "plain",         "",           "two words",         "tab\there",
        "quote\"inside", "trailing\\", "dir with\\",        "\\\\server\\share\\",
        "a\\\\\"b",      "ÑANDÚ",      "\"already quoted\""};
    std::string line;
    for (const std::string& argument : arguments) {
        line += platform::quoteArgument(argument) + " ";
    }
    EXPECT_EQ(platform::splitCommandLine(line), arguments);
}

TEST(QuoteArgument, LeavesPlainArgumentsAlone)
{
    EXPECT_EQ(platform::quoteArgument("/SCHEMA=ERP"), "/SCHEMA=ERP");
    // Without a blank or a quote, a trailing backslash needs no quoting.
    EXPECT_EQ(platform::quoteArgument("C:\\dir\\"), "C:\\dir\\");
}

} // namespace
