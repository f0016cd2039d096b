// The pieces of the transfer runs that need no unit: pages, range heads and
// the field-by-field comparison.
#include "config/county_config.h"
#include "config/sections.h"
#include "transfer/compare.h"
#include "transfer/transfer_run.h"

#include <gtest/gtest.h>

using namespace tempesta;
using namespace tempesta::transfer;

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

TEST(TransferPages, CoverEveryEntryInPagesOfTheGivenSize)
{
    using P = std::vector<std::pair<size_t, size_t>>;
    EXPECT_EQ(Pages(5, 4), (P{{0, 4}, {4, 1}}));
    EXPECT_EQ(Pages(7, 2), (P{{0, 2}, {2, 2}, {4, 2}, {6, 1}}));
    EXPECT_EQ(Pages(8, 4), (P{{0, 4}, {4, 4}}));
    EXPECT_EQ(Pages(0, 4), P{});
    EXPECT_EQ(Pages(0, 4, true), (P{{0, 0}}));
}

TEST(TransferRange, HeadComesAlongOnlyFromEntryZero)
{
    // Four overlay devices of 864 bytes from entry 0: 4 * 864 + 8 = 3464 bytes at 0.
    EXPECT_EQ(RangeRequest(864, 0, 4), Hex("00000D8800000000"));
    // Entries 4-6: 3 * 864 = 2592 bytes at 4 * 864 + 8 = 3464.
    EXPECT_EQ(RangeRequest(864, 4, 3), Hex("00000A2000000D88"));
    // Middleware: one read of 8 * 180 + 8 = 1448 bytes at 0.
    EXPECT_EQ(RangeRequest(180, 0, 8), Hex("000005A800000000"));
}

TEST(TransferRange, ABoardPartIsReadWithOrWithoutItsHead)
{
    const std::vector<uint8_t> body{1, 2, 3, 4};
    EXPECT_EQ(WithoutRangeHead(body, 4), Hex("01020304"));
    const std::vector<uint8_t> headed{0, 0, 0, 4, 0, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(WithoutRangeHead(headed, 4), Hex("01020304"));
    // A body whose first bytes only look like a head for another length stays whole.
    const std::vector<uint8_t> other{0, 0, 0, 9, 0, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(WithoutRangeHead(other, 4), QByteArray(reinterpret_cast<const char*>(other.data()), 12));
}

TEST(TransferCompare, NamesTheSectionAndFieldThatDiffer)
{
    config::ConfigImage file, unit;
    file.setAllDefaults();
    unit.setAllDefaults();
    EXPECT_TRUE(Compare(file, unit, UnitSections()).empty());

    auto counties = file.record(config::Section::CountyTable);
    auto entry = config::county_table::entry(counties, 0);
    entry[0] = 0x51;  // location 18001 little-endian: 0x4651
    entry[1] = 0x46;
    const auto differences = Compare(file, unit, UnitSections());
    ASSERT_FALSE(differences.empty());
    for (const Difference& d : differences)
        EXPECT_EQ(d.section, "CountyTable");
    EXPECT_TRUE(std::any_of(differences.begin(), differences.end(),
                            [](const Difference& d) { return d.file.contains("18001"); }))
        << differences.front().field.toStdString() << " " << differences.front().file.toStdString();
}

}  // namespace
