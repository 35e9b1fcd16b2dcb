/*
 * Checks the conversion between a list of environment entries and one block, in which a null ends
 * each entry and a further null ends the whole. One table serves both directions: making the block
 * from the entries, and parsing the block back into them.
 */
#include "platform/EnvironmentBlock.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;
using Entries = std::vector<std::wstring>;

struct BlockCase {
    const char* name;
    Entries entries;
    // Needs the s suffix on its literals; without it the string would stop at the first embedded
    // null.
    std::wstring block;
};

class EnvironmentBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(EnvironmentBlock, IsMadeFromTheEntriesInTheirOrder)
{
    EXPECT_EQ(platform::makeEnvironmentBlock(GetParam().entries), GetParam().block);
}

TEST_P(EnvironmentBlock, GivesBackTheEntriesItWasMadeFrom)
{
    Entries expected = GetParam().entries;
    // Empty entries are left out of the block, so they cannot come back: A=1, an empty entry and
    // B=2 return as A=1 and B=2.
    std::erase(expected, std::wstring());
    EXPECT_EQ(platform::parseEnvironmentBlock(GetParam().block.c_str()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentBlock,
    testing::Values(BlockCase{"NoEntriesStillEndTwice", {}, L"\0\0"s},
                    BlockCase{"OneEntry", {L"PATH=C:\\Windows"}, L"PATH=C:\\Windows\0\0"s},
                    BlockCase{"OrderKept", {L"Z=1", L"A=2"}, L"Z=1\0A=2\0\0"s},
                    BlockCase{"HiddenAndEmptyValuesKept",
                              {L"=C:=C:\\work", L"EMPTY=", L"A==B", L"\u00d1AND\u00da=S\u00e3o"},
                              L"=C:=C:\\work\0EMPTY=\0A==B\0\u00d1AND\u00da=S\u00e3o\0\0"s},
                    BlockCase{
                        "EmptyEntryWouldEndTheBlock", {L"A=1", L"", L"B=2"}, L"A=1\0B=2\0\0"s}),
    [](const testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

TEST(EnvironmentBlockReading, StopsAtTheFirstEmptyEntryAndReadsNothingFromNull)
{
    // LEFT=out lies behind the double null and must not be read.
    const std::wstring block =
        L"=C:=C:\\work\0PATH=C:\\Windows\0=ExitCode=00000000\0\0LEFT=out\0\0"s;
    EXPECT_EQ(platform::parseEnvironmentBlock(block.c_str()),
              (Entries{L"=C:=C:\\work", L"PATH=C:\\Windows", L"=ExitCode=00000000"}));
    EXPECT_TRUE(platform::parseEnvironmentBlock(nullptr).empty());
}

} // namespace
