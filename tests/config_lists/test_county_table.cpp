// CountyTable: range rules, the editor operations, the texts, the two unit
// forms and the older file's "COUNTIES".
#include "config/config_file.h"
#include "config/county_config.h"
#include "list_bytes.h"
#include "support/file_builders.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <array>
#include <cstdint>

using namespace tempesta::config;
using listtest::Image;
using listtest::vec;

namespace {

// An entry holds a little-endian location number at byte 0, a 16-bit state number at 4 and a
// 16-bit parts mask at 6. Bytes 8 to 17 are reserved and 18 to 23 are carried along. Entry i
// starts at i * E, so 64 entries fill the table's 1536 bytes.
constexpr size_t E = 24;  // entry size

Image emptyTable() { return Image(1536); }

}  // namespace

// The whole 1536 bytes are compared, so a rule that wrote into a neighbour of entry 7 would fail
// here too.
TEST(CountyTable, SanitizeForcesEachEntryIntoItsRules)
{
    struct Case {
        const char* what;
        std::string_view entryIn;  // 24 bytes as hex
        std::string_view entryOut;
    };
    // The state number is the location number divided by 1000, whatever the entry held before:
    // 99999 gives 99 (0x63), 6037 (0x1795) gives 6. The parts mask keeps its low nine bits. An
    // entry outside 1000 to 99999 loses its carried bytes as well, while a valid one keeps them.
    const Case cases[] = {
        {"999 is below the range: whole entry zero", "E7030000 0300 FF01 00000000000000000000 AABBCCDDEEFF",
         "00000000 0000 0000 00000000000000000000 000000000000"},
        {"100000 is above the range: whole entry zero", "A0860100 6400 FF01 00000000000000000000 000000000000",
         "00000000 0000 0000 00000000000000000000 000000000000"},
        {"1000 stays, state from the number", "E8030000 0000 0100 00000000000000000000 000000000000",
         "E8030000 0100 0100 00000000000000000000 000000000000"},
        {"99999 stays", "9F860100 0000 0000 00000000000000000000 000000000000",
         "9F860100 6300 0000 00000000000000000000 000000000000"},
        {"parts 0x3FF become 0x1FF, a wrong state is recomputed",
         "E9030000 0700 FF03 00000000000000000000 000000000000",
         "E9030000 0100 FF01 00000000000000000000 000000000000"},
        {"reserved bytes 8-17 cleared, bytes 18-23 carried", "95170000 0600 1100 01020304050607080910 AABBCCDDEEFF",
         "95170000 0600 1100 00000000000000000000 AABBCCDDEEFF"},
    };
    for (const Case& c : cases) {
        Image t = emptyTable();
        t.at(7 * E, c.entryIn);
        county_table::sanitize(t);
        Image want = emptyTable();
        want.at(7 * E, c.entryOut);
        EXPECT_EQ(t.bytes(), want.bytes()) << c.what;
    }
}

// put() returns the index of the entry it wrote, or -1 when the number is out of range or no entry
// is left.
TEST(CountyTable, PutReplacesTheSameLocationOrTakesTheFirstFreeEntry)
{
    Image t = emptyTable();
    t.at(0 * E, "E9030000 0100 FF01");  // 1001
    t.at(2 * E, "EB030000 0100 0100");  // 1003; entry 1 is free
    // 1005 is not in the table yet, so it fills the gap at entry 1 instead of going behind entry
    // 2. The mask is clipped on the way in: 0x3FF becomes 0x1FF.
    EXPECT_EQ(county_table::put(t, 1005, 0x3FF), 1);
    EXPECT_EQ(county_table::parts(t, 1), 0x1FF);
    EXPECT_EQ(county_table::put(t, 1003, 0x010), 2);  // replaced in place
    EXPECT_EQ(county_table::parts(t, 2), 0x010);
    // Three entries are 1001, 1005 and 1003; the second put of 1003 changed its mask without
    // adding an entry.
    EXPECT_EQ(county_table::countInUse(t), 3u);
    EXPECT_EQ(county_table::put(t, 999, 0x1FF), -1);
    EXPECT_EQ(county_table::put(t, 100000, 0x1FF), -1);

    Image full = emptyTable();
    // A parts mask of 0 still occupies its entry, since the location number decides whether one is
    // in use. Otherwise each of these calls would return 0 again.
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ(county_table::put(full, uint32_t(2000 + i), 0), int(i));
    // With 2000 to 2063 in the 64 entries a new number has no place, and the refused call must not
    // push out an existing county.
    EXPECT_EQ(county_table::put(full, 1001, 0x1FF), -1);
    EXPECT_EQ(county_table::find(full, 1001), -1);
}

// Nothing here keeps a number unique, so lookups have to settle which duplicate counts: the lowest
// index wins, by number and by text alike.
TEST(CountyTable, FindByNumberOrLocationTextAndRemove)
{
    Image t = emptyTable();
    t.at(3 * E, "EB030000 0100 FF01");  // 1003 Baldwin, AL
    t.at(5 * E, "EB030000 0100 0100");  // the same number again
    EXPECT_EQ(county_table::find(t, 1003), 3);
    // The text is matched with or without the state abbreviation. An unknown name gives -1, just
    // as an absent number does.
    EXPECT_EQ(county_table::find(t, std::string_view("Baldwin, AL")), 3);
    EXPECT_EQ(county_table::find(t, std::string_view("Baldwin")), 3);
    EXPECT_EQ(county_table::find(t, std::string_view("Nowhere, ZZ")), -1);
    EXPECT_EQ(county_table::find(t, 1001), -1);

    // One call clears one entry and leaves the others where they are, so a number stored twice is
    // still found afterwards, now at entry 5.
    EXPECT_TRUE(county_table::remove(t, 1003));
    EXPECT_FALSE(county_table::inUse(t, 3));
    EXPECT_EQ(county_table::find(t, 1003), 5);  // only the first went
    EXPECT_FALSE(county_table::remove(t, 1001));
}

// Entry 0 is the county of license. Choosing another one exchanges the two entries, so the old one
// moves to the index that became vacant and the entries between keep theirs.
TEST(CountyTable, CountyOfLicenseSwapsIntoEntryZero)
{
    Image t = emptyTable();
    t.at(0 * E, "E9030000 0100 FF01");
    t.at(4 * E, "EB030000 0100 0100");
    EXPECT_TRUE(county_table::setCountyOfLicense(t, 4));
    EXPECT_EQ(county_table::locationNumber(t, 0), 1003u);
    EXPECT_EQ(county_table::locationNumber(t, 4), 1001u);
    // The result tells whether a swap took place: entry 0 is already the county of license, and 64
    // is one past the last index.
    EXPECT_FALSE(county_table::setCountyOfLicense(t, 0));
    EXPECT_FALSE(county_table::setCountyOfLicense(t, 9));  // not in use
    EXPECT_FALSE(county_table::setCountyOfLicense(t, 64));
}

TEST(CountyTable, LocationListText)
{
    // Names come without the state. 500 lies below 1000, the lowest location number, so it is
    // dropped from the text without leaving an empty place between commas.
    const std::array<uint32_t, 3> named = {1001, 1003, 500};  // a user number adds nothing
    EXPECT_EQ(county_table::locationListText(named), "Autauga, Baldwin");
    // A number in the valid range that has no name is written as digits, so it does not vanish
    // from the list. 1000 is state 1 with county part 0 and gets the state's own text.
    const std::array<uint32_t, 2> unknown = {1002, 1000};  // 1002 is not in the location table
    EXPECT_EQ(county_table::locationListText(unknown), "1002, State of Alabama");
    EXPECT_EQ(county_table::locationListText({}), "All Locations");
    // When every number is dropped the text is the same as for an empty list, so a reader of the
    // text cannot tell the two apart.
    const std::array<uint32_t, 2> none = {0, 700};
    EXPECT_EQ(county_table::locationListText(none), "All Locations");
}

TEST(CountyTable, PartsText)
{
    Image t = emptyTable();
    t.at(0 * E, "E9030000 0100 FF01");
    // The bytes 11 00 are the mask 0x0011, bits 0 and 4, which gives two names. A full mask of
    // 0x1FF does not list its nine names but becomes one phrase.
    t.at(1 * E, "EB030000 0100 1100");  // Northwest and Central
    t.at(2 * E, "ED030000 0100 0000");
    EXPECT_EQ(county_table::partsText(t, 1001), "All subdivisions");
    EXPECT_EQ(county_table::partsText(t, 1003), "Northwest, Central");
    // A county with mask 0 and a number missing from the table both give an empty text; find() is
    // needed to tell them apart.
    EXPECT_EQ(county_table::partsText(t, 1005), "");
    EXPECT_EQ(county_table::partsText(t, 1007), "");  // not in the table
}

// encode() applies the entry rules to what it sends: entry 5 goes out with state 1 and parts 0x1FF
// although the table holds 0 and 0x3FF.
TEST(CountyTable, EncodePacksTheEntriesInUseBigEndian)
{
    Image t = emptyTable();
    t.at(0 * E, "95170000 0600 1100 00000000000000000000 AABBCCDDEEFF");  // 6037, carried bytes stay home
    t.at(2 * E, "E7030000 0000 FF01");                                    // 999, not sent
    t.at(5 * E, "E9030000 0000 FF03");                                    // 1001, parts clipped
    const QByteArray got = county_table::encode(t);

    // The payload is a 4-byte header and 64 slots of 24 bytes, 1540 in all. Header byte 1 is the
    // count of slots in use. Entries 0 and 5 land in slots 0 and 1, because free and invalid
    // entries leave no gap.
    Image want(1540);
    want.at(0, "00 02 00 00").at(4, "00 00 17 95  00 06  00 11").at(4 + E, "00 00 03 E9  00 01  01 FF");
    EXPECT_EQ(vec(got), want.bytes());
    // The record itself is not touched by encoding.
    EXPECT_EQ(county_table::parts(t, 5), 0x3FF);
}

TEST(CountyTable, EncodeOfAnEmptyTableAnnouncesOneEmptySlot)
{
    // The count is 1 although no county is in use, and the slot it announces stays zero.
    Image want(1540);
    want.at(0, "00 01 00 00");
    EXPECT_EQ(vec(county_table::encode(emptyTable())), want.bytes());
}

TEST(CountyTable, DecodeTakesValidSlotsInOrderAndMovesTheLicenseFirst)
{
    // The header announces five slots and license index 3. Since 999 is skipped, the entries taken
    // are 1001, 1003, 1005 and 6037, and index 3 means 6037, not slot 3 with 1005. Swapping it
    // with entry 0 leaves 1001 in entry 3. The index can therefore be applied only after the
    // invalid slots are dropped.
    Image d(1540);
    d.at(0, "00 05 00 03")
        .at(4 + 0 * E, "00 00 03 E9  00 01  01 FF")   // 1001
        .at(4 + 1 * E, "00 00 03 EB  00 01  00 01")   // 1003
        .at(4 + 2 * E, "00 00 03 E7  00 00  01 FF")   // 999: skipped
        .at(4 + 3 * E, "00 00 03 ED  00 01  00 02")   // 1005
        .at(4 + 4 * E, "00 00 17 95  00 06  03 FF");  // 6037
    Image t = emptyTable();
    t.at(40 * E, "E9030000 0100 FF01 00000000000000000000 AABBCCDDEEFF");  // cleared by the decode
    ASSERT_TRUE(county_table::decode(t, d.qbytes()));

    Image want = emptyTable();
    want.at(0 * E, "95170000 0600 FF01")  // license index 3 names the fourth entry taken
        .at(1 * E, "EB030000 0100 0100")
        .at(2 * E, "ED030000 0100 0200")
        .at(3 * E, "E9030000 0100 FF01");
    EXPECT_EQ(t.bytes(), want.bytes());
}

TEST(CountyTable, DecodeLicenseIndexFourthOfFourSwapsFirstAndFourth)
{
    // No slot is skipped here, so slot and entry numbers agree. The two in the middle keep their
    // order, which shows a swap and not a shift.
    Image d(1540);
    d.at(0, "00 04 00 03")
        .at(4 + 0 * E, "00 00 03 E9 00 01 01 FF")
        .at(4 + 1 * E, "00 00 03 EB 00 01 01 FF")
        .at(4 + 2 * E, "00 00 03 ED 00 01 01 FF")
        .at(4 + 3 * E, "00 00 03 EF 00 01 01 FF");
    Image t = emptyTable();
    ASSERT_TRUE(county_table::decode(t, d.qbytes()));
    EXPECT_EQ(county_table::locationNumber(t, 0), 1007u);
    EXPECT_EQ(county_table::locationNumber(t, 1), 1003u);
    EXPECT_EQ(county_table::locationNumber(t, 2), 1005u);
    EXPECT_EQ(county_table::locationNumber(t, 3), 1001u);
}

TEST(CountyTable, DecodeIgnoresALicenseIndexOutsideTheEntriesTaken)
{
    // Two entries are taken, so 2 is the first index outside them; 64 lies past the table and 255
    // is the largest value of the byte. The decode still succeeds and the order of the slots
    // stands.
    for (uint8_t license : {uint8_t(2), uint8_t(64), uint8_t(255)}) {
        Image d(1540);
        d.at(0, "00 02 00 00").byte(3, license);
        d.at(4, "00 00 03 E9 00 01 01 FF").at(4 + E, "00 00 03 EB 00 01 01 FF");
        Image t = emptyTable();
        ASSERT_TRUE(county_table::decode(t, d.qbytes()));
        EXPECT_EQ(county_table::locationNumber(t, 0), 1001u) << int(license);
        EXPECT_EQ(county_table::locationNumber(t, 1), 1003u) << int(license);
    }
}

TEST(CountyTable, ShortRepliesFailAndLeaveTheTable)
{
    Image t = emptyTable();
    t.at(0, "E9030000 0100 FF01");
    const auto before = t.bytes();
    // Each length is one byte short of the full form, 1540 and 96. The fill is not zero, so a
    // partial copy made before the length check would show in the table.
    EXPECT_FALSE(county_table::decode(t, QByteArray(1539, '\x11')));
    EXPECT_FALSE(county_table::decodeOlderEntry(t, 0, QByteArray(95, '\x11')));
    // The data is long enough here, so it is the index 64 that is refused.
    EXPECT_FALSE(county_table::decodeOlderEntry(t, 64, QByteArray(200, '\0')));
    EXPECT_EQ(t.bytes(), before);
}

TEST(CountyTable, OlderUnitsEntryData)
{
    // These ten bytes are a big-endian number, four bytes that are ignored and a big-endian parts
    // mask: 01 10 is 0x0110, stored as 10 01. No state is sent; it is derived from the number.
    Image t = emptyTable();
    Image first(96);
    first.at(7, "00 00 03 EB  AA BB CC DD  01 10");  // entry 0 starts at byte 7
    ASSERT_TRUE(county_table::decodeOlderEntry(t, 0, first.qbytes()));
    Image other(96);
    other.at(0, "00 00 17 95  00 00 00 00  00 05");
    ASSERT_TRUE(county_table::decodeOlderEntry(t, 9, other.qbytes()));

    Image want = emptyTable();
    want.at(0 * E, "EB030000 0100 1001").at(9 * E, "95170000 0600 0500");
    EXPECT_EQ(t.bytes(), want.bytes());
}

TEST(CountyTable, LegacyCountiesMoveTheLicenseFirstAndHandOverRowNumbers)
{
    // A row has 98 bytes: the number at 0, the parts at 8 and the license mark at 96. The words
    // are little-endian, unlike those of the units.
    QByteArray rows(64 * 98, '\0');
    auto row = [&](int i, uint32_t location, uint16_t parts, uint8_t license) {
        testsupport::Bytes b;
        b.u32(location).u32(0).u16(parts);
        // As many bytes are replaced as are put in, so the array keeps its length and later rows
        // their offsets.
        rows.replace(i * 98, b.d.size(), b.d);
        rows[i * 98 + 96] = char(license);
    };
    row(0, 1001, 0x1FF, 0);
    row(1, 999, 0x1FF, 0);   // invalid: zeroed, but handed over as it is
    row(2, 6037, 0x3FF, 1);  // the county of license
    row(3, 1003, 0x001, 1);  // a second mark does not count
    row(63, 123456, 0x1, 0);

    testsupport::Bytes f = testsupport::legacyHeader("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, 0x50, 2);
    testsupport::Bytes mainInfo;
    mainInfo.u16(6).u16(0x50).fill(265);
    testsupport::legacyEntry(f, "MAININFO", mainInfo.d);
    testsupport::legacyEntry(f, "COUNTIES", rows);
    const auto file = LegacyConfigFile::parse(f.d);
    ASSERT_TRUE(file);

    ConfigImage image;
    LegacySideData side;
    county_table::convertLegacy(image, *file, 0x00060050, side);
    const auto t = image.record(Section::CountyTable);
    // Row 2 is swapped with row 0, so 1001 ends in entry 2. The invalid row 1 stays as a free
    // entry; the table is not compacted.
    EXPECT_EQ(county_table::locationNumber(t, 0), 6037u);
    EXPECT_EQ(county_table::parts(t, 0), 0x1FF);
    EXPECT_EQ(county_table::locationNumber(t, 1), 0u);
    EXPECT_EQ(county_table::locationNumber(t, 2), 1001u);
    EXPECT_EQ(county_table::locationNumber(t, 3), 1003u);
    EXPECT_EQ(county_table::locationNumber(t, 63), 0u);

    // Row order, numbers as the file holds them, little-endian words.
    Image sideWant(256);
    // Each of the 64 rows has a 4-byte word here, so row 63 is at 252, where 123456 (0x1E240)
    // survives although the table rejected it.
    sideWant.at(0, "E9030000 E7030000 95170000 EB030000").at(252, "40E20100");
    EXPECT_EQ(std::vector<uint8_t>(side.fromCounties.begin(), side.fromCounties.end()), sideWant.bytes());
    // The side data keeps the file's numbering: row 2 is still 6037 here, although that county now
    // sits in entry 0 of the table.
    EXPECT_EQ(county_table::legacyRowLocation(side, 2), 6037u);
    EXPECT_EQ(county_table::legacyRowLocation(side, 64), 0u);
}

TEST(CountyTable, LegacyWithoutCountiesLeavesAnEmptyTable)
{
    testsupport::Bytes f = testsupport::legacyHeader("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, 0x50, 2);
    testsupport::Bytes mainInfo;
    mainInfo.u16(6).u16(0x50).fill(265);
    testsupport::legacyEntry(f, "MAININFO", mainInfo.d);
    // A full entry is 64 * 98 = 6272 bytes. A shorter one is treated like a missing one, not read
    // as far as it goes.
    testsupport::legacyEntry(f, "COUNTIES", QByteArray(6271, '\x01'));  // one byte short
    const auto file = LegacyConfigFile::parse(f.d);
    ASSERT_TRUE(file);
    ConfigImage image;
    // A county already in the image must not survive the import, even when the file supplies none
    // to replace it.
    county_table::put(image.record(Section::CountyTable), 1001, 0x1FF);
    LegacySideData side;
    county_table::convertLegacy(image, *file, 0x00060050, side);
    EXPECT_EQ(county_table::countInUse(image.record(Section::CountyTable)), 0u);
    EXPECT_EQ(county_table::legacyRowLocation(side, 0), 0u);
}

TEST(CountyTable, FieldsNameTheCountiesInUse)
{
    Image t = emptyTable();
    t.at(0 * E, "EB030000 0100 FF01").at(6 * E, "E9030000 0100 1100");
    const QJsonObject o = county_table::fields(t);
    EXPECT_EQ(o["countyOfLicense"].toInteger(), 1003);
    const QJsonArray c = o["counties"].toArray();
    // The array holds just the entries in use, so its position differs from the table: the second
    // element carries index 6.
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c[0].toObject()["name"].toString(), "Baldwin");
    EXPECT_EQ(c[1].toObject()["index"].toInt(), 6);
    EXPECT_EQ(c[1].toObject()["locationNumber"].toInteger(), 1001);
    EXPECT_EQ(c[1].toObject()["partsText"].toString(), "Northwest, Central");
}
