// SystemConfig: defaults, range rules, the unit's byte forms and the older
// sources.
#include "body_bytes.h"
#include "config/config_file.h"
#include "config/system_config.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace tempesta::config;
using bodytest::Bytes;
using bodytest::Image;

namespace {

// The default record as the file holds it.
Image defaultRecord()
{
    // Bytes not set here stay 0. Byte 19 is one of them: the automatic RWT is off, yet its window
    // at 20-23 still holds 1, 7, 0, 23, because sanitize puts those values back whenever RWT is
    // disabled.
    Image r(176);
    r.at(6, "01 00")            // time zone 1
        .at(15, "78 08 00 00")  // fixed
        .at(20, "01 07 00 17")  // RWT window 1, 7, 0, 23
        .at(28, "01")           // English
        .at(31, "06")           // EAN channel 6
        .at(32, "01 00")        // fixed
        .at(34, "03 01")        // reserved, carried
        .shortString(59, "0")
        .shortString(68, "EAS")
        .shortString(72, "Tempesta");
    return r;
}

// A record with every kind of field set, in file form ...
Image sampleRecord()
{
    // Words are little-endian and signed where needed: D4 FE is 0xFED4 = -300. The 0x77 at the end
    // of the run from 34 lands on byte 58, the last reserved byte before the unit number, and so
    // shows that the whole run is carried.
    Image r(176);
    r.at(0, "02 00")           // manual mode during manned hours
        .at(2, "02 06 08 11")  // Monday-Friday, 8-17
        .at(6, "05 00")        // Pacific
        .at(8, "D4 FE")        // clock correction -300
        .at(12, "03 00")       // both log options
        .at(14, "3C")          // printer 60 lines
        .at(15, "78 08 00 00")
        .at(19, "01 02 06 09 0F")  // RWT with the county of license, Mon-Fri, 9-15
        .at(24, "AB 0A 01 00 03 01 02 03")
        .at(32, "01 00")
        .at(34, "03 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 77")
        .shortString(59, "1234")
        .shortString(68, "WXR")
        .shortString(72, "KABC/TV1")
        .shortString(81, "Lake County")
        .shortString(144, "Studio A");
    return r;
}

// ... and as the unit exchanges it.
Image sampleUnitData()
{
    // The offsets match the file form, with two differences. Words are big-endian, so -300 is FE
    // D4. Texts have no length byte: "1234" starts at 59 itself, where the record has the length 4
    // and starts the text at 60.
    Image d(176);
    d.at(0, "00 02")
        .at(2, "02 06 08 11")
        .at(6, "00 05")
        .at(8, "FE D4")
        .at(12, "00 03")
        .at(14, "3C 78 08 00 00 01 02 06 09 0F")
        .at(24, "AB 0A 01 00 03 01 02 03")
        .at(32, "00 01")
        .at(34, "03 01")
        .at(58, "77")
        .chars(59, "1234")
        .chars(68, "WXR")
        .chars(72, "KABC/TV1")
        .chars(81, "Lake County")
        .chars(144, "Studio A");
    return d;
}

}  // namespace

TEST(SystemConfig, Defaults)
{
    // The record is filled with 0xEE so that a byte left unwritten by defaults cannot pass for a
    // default of 0.
    Image r(176, 0xEE);
    system_info::defaults(r);
    EXPECT_EQ(r.bytes(), defaultRecord().bytes());
}

// Two records are encoded: one with most fields set, and the defaults, whose short texts must be
// followed by zeros in the payload.
TEST(SystemConfig, EncodeGolden)
{
    EXPECT_EQ(system_info::encode(sampleRecord()), sampleUnitData().qbytes());
    EXPECT_EQ(system_info::encode(defaultRecord()), Image(176)
                                                        .at(6, "00 01")
                                                        .at(15, "78 08 00 00 00 01 07 00 17")
                                                        .at(28, "01 00 00 06 00 01 03 01")
                                                        .chars(59, "0")
                                                        .chars(68, "EAS")
                                                        .chars(72, "Tempesta")
                                                        .qbytes());
}

// Encoding must send only values within range but leave the caller's record as it was, bad bytes
// included.
TEST(SystemConfig, EncodeSanitizesACopy)
{
    Image r = sampleRecord();
    r.at(0, "09 00");  // no such mode
    r.byte(27, 0x44);  // reserved, always 0
    // This is a real copy, as auto drops a reference; it can therefore show whether encode touched
    // the record.
    const auto before = r.bytes();
    const QByteArray payload = system_info::encode(r);
    EXPECT_EQ(r.bytes(), before);
    ASSERT_EQ(payload.size(), 176);
    // Modes are sent high byte first, so the mode is in byte 1. Mode 9 becomes 0, and because
    // manned hours count only in modes 2 and 3, the Monday at byte 2 is cleared as well.
    EXPECT_EQ(uint8_t(payload[1]), 0);  // automatic; the manned hours go with it
    EXPECT_EQ(uint8_t(payload[2]), 0);
    EXPECT_EQ(uint8_t(payload[27]), 0);
}

TEST(SystemConfig, DecodeGolden)
{
    // The reverse of the encode test: the same pair of images must convert back exactly, with
    // length bytes rebuilt from the bare texts.
    Image r(176);
    ASSERT_TRUE(system_info::decode(r, sampleUnitData().qbytes()));
    EXPECT_EQ(r.bytes(), sampleRecord().bytes());
}

// The unit sends no lengths, so the decoder finds the end of a text by its first unprintable byte.
// Whatever follows is dropped, even if it is printable.
TEST(SystemConfig, DecodeReadsTextsUpToTheFirstUnprintableByte)
{
    // Only the start of each text is overwritten. The rest of "Lake County" still stands behind
    // the DEL, and must not come back.
    Image d = sampleUnitData();
    d.at(59, "39 01 39 39")     // unit number "9", then junk
        .at(68, "43 49 56 00")  // "CIV"
        .at(72, "4B 42 0A 43 44 45 46 47")
        .at(81, "41 7F 42");  // DEL ends the area name
    Image r(176);
    ASSERT_TRUE(system_info::decode(r, d.qbytes()));
    EXPECT_EQ(system_info::unitNumber(r), "9");
    EXPECT_EQ(system_info::originator(r), "CIV");
    // The station identifier is the one text padded with spaces to its full eight characters; the
    // unit number and area name stay short.
    EXPECT_EQ(system_info::stationId(r), "KB      ");
    EXPECT_EQ(system_info::localArea(r), "A");
}

// One byte less than the 176 needed must be refused before anything is written, so the old record
// survives.
TEST(SystemConfig, ShortDataFailsAndLeavesTheRecord)
{
    Image r = sampleRecord();
    EXPECT_FALSE(system_info::decode(r, sampleUnitData().qbytes().left(175)));
    EXPECT_EQ(r.bytes(), sampleRecord().bytes());
}

// Older units send two replies, which are merged into one record. The numbers are big-endian: 04
// D2 is 1234, stored as the text "1234", and FF 38 is -200, stored as 38 FF.
TEST(SystemConfig, DecodeOlderUnits)
{
    const QByteArray systemReply = Image(19).at(5, "04 D2").at(16, "03 FF 38").qbytes();  // 1234, zone 3, -200
    Image station(32);
    // From byte 27 the RWT settings come as mode, first day, first hour, last day, last hour: 2,
    // 2, 4, 6, 20. The record wants both days before both hours, so they become 02 02 06 04 14.
    // The pair 07 42 at 6 is also swapped on its way to bytes 24-25.
    station.at(0, "01").at(6, "07 42").chars(8, "WXR").chars(12, "KLMN\x01XYZ").at(27, "02 02 04 06 14");
    Image r = sampleRecord();
    ASSERT_TRUE(system_info::decodeOlder(r, systemReply, station.qbytes()));

    // The expectation builds on the defaults and not on sampleRecord: what the replies do not
    // carry, such as the printer lines or the area name, is reset and not kept from before.
    Image expected = defaultRecord();
    expected.at(0, "01 00")
        .at(6, "03 00")
        .at(8, "38 FF")
        .at(19, "02 02 06 04 14 42 07")
        .shortString(59, "1234")
        .shortString(68, "WXR")
        .shortString(72, "KLMN    ");
    EXPECT_EQ(r.bytes(), expected.bytes());
}

// Zone and clock correction are taken together or not at all. The correction needs bytes 17-18, so
// in a reply of 18 bytes the zone 9 at byte 16 is ignored and the default 1 stands. The unit
// number at 5-6 is still used.
TEST(SystemConfig, DecodeOlderUnitsShortSystemReplyKeepsZoneDefaults)
{
    const QByteArray systemReply = Image(18).at(5, "00 07").at(16, "09 00").qbytes();
    Image r(176);
    ASSERT_TRUE(system_info::decodeOlder(r, systemReply, Image(32).qbytes()));
    EXPECT_EQ(r.bytes()[6], 1);  // time zone default
    EXPECT_EQ(system_info::unitNumber(r), "7");
}

// Either reply being too short fails the whole call, and the record is left untouched rather than
// half filled.
TEST(SystemConfig, DecodeOlderUnitsNeedsBothReplies)
{
    Image r = sampleRecord();
    EXPECT_FALSE(system_info::decodeOlder(r, Image(15).qbytes(), Image(32).qbytes()));
    EXPECT_FALSE(system_info::decodeOlder(r, Image(16).qbytes(), Image(31).qbytes()));
    EXPECT_EQ(r.bytes(), sampleRecord().bytes());
}

// Manned hours follow an order of repair. A last day above 7 is first cut to 7, so days 3-9 become
// 3-7. If the first day is then outside 1-7 or after the last, all four bytes are cleared and the
// mode drops to 1. Hours above 23 become 0, and only then is a first hour after the last lowered
// to it: 18 and 10 give 10 and 10.
TEST(SystemConfig, SanitizeByteRules)
{
    struct Case {
        const char* rule;
        Bytes in;
        Bytes out;
    };
    const Case cases[] = {
        // Manned hours: mode at 0, days at 2-3, hours at 4-5.
        {"manned hours kept", {{0, 2}, {2, 2}, {3, 6}, {4, 8}, {5, 17}}, {{0, 2}, {2, 2}, {3, 6}, {4, 8}, {5, 17}}},
        {"last day above 7 becomes 7",
         {{0, 3}, {2, 3}, {3, 9}, {4, 1}, {5, 2}},
         {{0, 3}, {2, 3}, {3, 7}, {4, 1}, {5, 2}}},
        {"first day 0: defaults, manual",
         {{0, 2}, {2, 0}, {3, 6}, {4, 8}, {5, 17}},
         {{0, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {"first day 8: defaults, manual",
         {{0, 3}, {2, 8}, {3, 9}, {4, 8}, {5, 17}},
         {{0, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {"first day after last", {{0, 2}, {2, 5}, {3, 3}, {4, 8}, {5, 17}}, {{0, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {"hours above 23 become 0", {{0, 2}, {2, 1}, {3, 7}, {4, 25}, {5, 30}}, {{0, 2}, {4, 0}, {5, 0}}},
        {"first hour after last", {{0, 2}, {2, 1}, {3, 7}, {4, 18}, {5, 10}}, {{4, 10}, {5, 10}}},
        {"first hour 24 is 0 before the order check", {{0, 2}, {2, 1}, {3, 7}, {4, 24}, {5, 5}}, {{4, 0}, {5, 5}}},
        {"automatic: manned defaults",
         {{0, 0}, {2, 2}, {3, 6}, {4, 8}, {5, 17}},
         {{0, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {"manual: manned defaults",
         {{0, 1}, {2, 2}, {3, 6}, {4, 8}, {5, 17}},
         {{0, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {"mode 4 becomes 0", {{0, 4}, {2, 2}, {3, 6}}, {{0, 0}, {2, 0}, {3, 0}}},
        {"mode high byte", {{0, 2}, {1, 1}, {2, 2}, {3, 6}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        // Automatic RWT: mode at 19, days at 20-21, hours at 22-23.
        {"RWT days 5..6 become 4..6", {{19, 1}, {20, 5}, {21, 6}, {22, 0}, {23, 23}}, {{20, 4}, {21, 6}}},
        {"RWT hours 20..21 become 18..21", {{19, 1}, {22, 20}, {23, 21}}, {{22, 18}, {23, 21}}},
        {"RWT days 3..4 become 2..4", {{19, 2}, {20, 3}, {21, 4}}, {{20, 2}, {21, 4}}},
        {"RWT hours 10..12 become 9..12", {{19, 2}, {22, 10}, {23, 12}}, {{22, 9}, {23, 12}}},
        {"RWT narrowest window kept",
         {{19, 1}, {20, 1}, {21, 3}, {22, 0}, {23, 3}},
         {{20, 1}, {21, 3}, {22, 0}, {23, 3}}},
        {"RWT earliest day 6 takes its default", {{19, 1}, {20, 6}, {21, 7}}, {{20, 1}, {21, 7}}},
        {"RWT latest day 2 takes its default", {{19, 1}, {20, 1}, {21, 2}}, {{20, 1}, {21, 7}}},
        {"RWT earliest hour 21 takes its default", {{19, 1}, {22, 21}, {23, 23}}, {{22, 0}, {23, 23}}},
        {"RWT latest hour 2 takes its default", {{19, 1}, {22, 0}, {23, 2}}, {{22, 0}, {23, 23}}},
        {"RWT latest hour 24 takes its default", {{19, 1}, {22, 5}, {23, 24}}, {{22, 5}, {23, 23}}},
        {"RWT disabled: window defaults",
         {{19, 0}, {20, 3}, {21, 5}, {22, 4}, {23, 9}},
         {{20, 1}, {21, 7}, {22, 0}, {23, 23}}},
        {"RWT 3 becomes disabled",
         {{19, 3}, {20, 3}, {21, 5}, {22, 4}, {23, 9}},
         {{19, 0}, {20, 1}, {21, 7}, {22, 0}, {23, 23}}},
        // Single fields.
        {"time zone 16 kept", {{6, 16}}, {{6, 16}}},
        {"time zone 17 becomes 1", {{6, 17}}, {{6, 1}}},
        {"time zone high byte", {{6, 2}, {7, 1}}, {{6, 1}, {7, 0}}},
        {"clock correction 900 kept", {{8, 0x84}, {9, 0x03}}, {{8, 0x84}, {9, 0x03}}},
        {"clock correction 901 becomes 0", {{8, 0x85}, {9, 0x03}}, {{8, 0}, {9, 0}}},
        {"clock correction -900 kept", {{8, 0x7C}, {9, 0xFC}}, {{8, 0x7C}, {9, 0xFC}}},
        {"clock correction -901 becomes 0", {{8, 0x7B}, {9, 0xFC}}, {{8, 0}, {9, 0}}},
        {"reserved word cleared", {{10, 5}, {11, 6}}, {{10, 0}, {11, 0}}},
        {"log options keep bits 0-1", {{12, 0xFF}, {13, 0xFF}}, {{12, 0x03}, {13, 0}}},
        {"printer 0 kept", {{14, 0}}, {{14, 0}}},
        {"printer 1 kept", {{14, 1}}, {{14, 1}}},
        {"printer 59 becomes 1", {{14, 59}}, {{14, 1}}},
        {"printer 60 kept", {{14, 60}}, {{14, 60}}},
        {"printer 80 kept", {{14, 80}}, {{14, 80}}},
        {"printer 120 kept", {{14, 120}}, {{14, 120}}},
        {"printer 121 becomes 1", {{14, 121}}, {{14, 1}}},
        {"fixed bytes 15-18", {{15, 0}, {16, 0}, {17, 9}, {18, 9}}, {{15, 120}, {16, 8}, {17, 0}, {18, 0}}},
        {"reserved 24 carried", {{24, 0x5A}}, {{24, 0x5A}}},
        {"analog delay carried", {{25, 200}}, {{25, 200}}},
        {"reserved 27 cleared", {{27, 1}}, {{27, 0}}},
        {"language 0 becomes English", {{28, 0}}, {{28, 1}}},
        {"language 3 kept", {{28, 3}}, {{28, 3}}},
        {"language 4 becomes English", {{28, 4}}, {{28, 1}}},
        {"EAN text 2 kept", {{30, 2}}, {{30, 2}}},
        {"EAN text 3 becomes 0", {{30, 3}}, {{30, 0}}},
        {"EAN channel 0 becomes 6", {{31, 0}}, {{31, 6}}},
        {"EAN channel 1 kept", {{31, 1}}, {{31, 1}}},
        {"EAN channel 7 becomes 6", {{31, 7}}, {{31, 6}}},
        {"fixed word 32", {{32, 7}, {33, 1}}, {{32, 1}, {33, 0}}},
        {"reserved 34-58 carried", {{34, 9}, {58, 0xCC}}, {{34, 9}, {58, 0xCC}}},
    };
    for (const auto& c : cases) {
        // The defaults have mode 0 and RWT off, and both make sanitize reset the related bytes.
        // Cases about days or hours must therefore set byte 0 or 19 as well.
        Image r = defaultRecord();
        bodytest::put(r, c.in);
        system_info::sanitize(r);
        // Only the bytes listed in the case are compared, so a side effect of a rule is caught
        // only where the case names it.
        for (const auto& [off, v] : c.out)
            EXPECT_EQ(int(r.bytes()[off]), int(v)) << c.rule << " at byte " << off;
    }
}

TEST(SystemConfig, SanitizeTextRules)
{
    struct Case {
        // Points at the length byte of the field, not at its first character.
        size_t offset;
        // The longest text the field can hold; with the length byte the field takes max + 1 bytes.
        size_t max;
        std::string in;
        std::string out;
    };
    // The originator must match exactly, in capitals, or it becomes EAS. In the station identifier
    // the characters from the double quote to the full stop (0x22-0x2E) turn into spaces, while
    // the exclamation mark and the slash beside that range stay. An unprintable byte such as 0x01
    // or 0x80 ends the text. The literals are split after such a byte because a hex escape would
    // otherwise swallow the following 3 or CD as further digits.
    const Case cases[] = {
        // Unit number.
        {59, 8, "", "0"},
        {59, 8, "4711", "4711"},
        {59, 8,
         std::string("12\x01"
                     "3",
                     4),
         "12"},
        // Originator.
        {68, 3, "CIV", "CIV"},
        {68, 3, "WXR", "WXR"},
        {68, 3, "PEP", "EAS"},
        {68, 3, "wxr", "EAS"},
        {68, 3, "", "EAS"},
        // Station identifier.
        {72, 8, "AB", "AB      "},
        {72, 8, "K(BC", "K BC    "},
        {72, 8, "A\"#$%&'(", "A       "},
        {72, 8, ")*+,-./0", "      /0"},
        {72, 8, "K/Z!", "K/Z!    "},
        {72, 8, "ABCDEFGH", "ABCDEFGH"},
        {72, 8,
         std::string("AB\x01"
                     "CD",
                     5),
         "AB      "},
        {72, 8,
         std::string("AB\x80"
                     "CD",
                     5),
         "AB      "},
        {72, 8, "", "        "},
        // Other texts are kept.
        {81, 62, "Lake County", "Lake County"},
        {144, 31, "Studio A", "Studio A"},
    };
    for (const auto& c : cases) {
        Image r = defaultRecord();
        // The default text is wiped first, or its tail could remain behind a shorter input and
        // blur the result.
        for (size_t i = 0; i <= c.max; ++i)
            r.bytes()[c.offset + i] = 0;
        r.shortString(c.offset, c.in);
        system_info::sanitize(r);
        Image expected(c.max + 1);
        expected.shortString(0, c.out);
        // The comparison covers the length byte, the text and the bytes behind it, so padding and
        // zeroing are checked along with the text.
        const std::vector<uint8_t> field(r.bytes().begin() + long(c.offset),
                                         r.bytes().begin() + long(c.offset + c.max + 1));
        EXPECT_EQ(field, expected.bytes()) << "'" << c.in << "' at " << c.offset;
    }
}

// Two kinds of damaged text: a length larger than its field, and stray bytes beyond a correct
// length.
TEST(SystemConfig, SanitizeCutsOverlongShortStrings)
{
    Image r = defaultRecord();
    // 0x2A is a length of 42; taken as it is, it would run through the fields that follow. It is
    // cut to the 8 characters the field can hold.
    r.at(59, "2A 31 32 33 34 35 36 37 38");  // length 42 in a field of 8
    // The length 3 covers 41 42 43 at bytes 145-147. The 44 and 45 at 148-149 lie outside the text
    // and must be zeroed.
    r.at(144, "03 41 42 43 44 45");          // bytes after the text
    system_info::sanitize(r);
    EXPECT_EQ(system_info::unitNumber(r), "12345678");
    EXPECT_EQ(r.bytes()[148], 0);
    EXPECT_EQ(r.bytes()[149], 0);
    EXPECT_EQ(system_info::siteName(r), "ABC");
}

TEST(SystemConfig, LegacyConversion)
{
    Image systemrc(57);
    // Unlike the replies of older units, the legacy entries are little-endian: D2 04 is 1234 and
    // 88 FF is -120.
    systemrc.at(10, "D2 04").at(24, "03 00 88 FF");  // unit 1234, zone 3, -120
    Image eas(33);
    // Both texts are one character too long for the record, so "WXRA" is cut to "WXR" and the
    // station identifier to its first eight letters. The RWT bytes at 28 have the same mixed order
    // of days and hours as in the older station reply.
    eas.at(0, "01").at(6, "07 42").shortString(8, "WXRA").shortString(13, "KLMNOPQRS").at(28, "01 02 04 06 14");
    const auto file =
        LegacyConfigFile::parse(bodytest::legacyFile({{"SYSTEMRC", systemrc.qbytes()}, {"EAS CNFG", eas.qbytes()}}));
    ASSERT_TRUE(file);
    // The new image starts at the defaults, which also supply the fields that the two entries do
    // not hold.
    ConfigImage image;
    ASSERT_TRUE(importLegacy(image, *file));

    Image expected = defaultRecord();
    expected.at(0, "01 00")
        .at(6, "03 00 88 FF")
        .at(19, "01 02 06 04 14 42 07")
        .shortString(59, "1234")
        .shortString(68, "WXR")
        .shortString(72, "KLMNOPQR");
    const auto r = image.record(Section::SystemConfig);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), expected.bytes());
}

// SYSTEMRC alone is not used even in part. The result has neither its zone 5 nor the 9 set
// beforehand but the default 1, and the import still reports success.
TEST(SystemConfig, LegacyConversionNeedsBothEntries)
{
    Image systemrc(57);
    systemrc.at(24, "05 00");
    const auto file = LegacyConfigFile::parse(bodytest::legacyFile({{"SYSTEMRC", systemrc.qbytes()}}));
    ASSERT_TRUE(file);
    ConfigImage image;
    image.record(Section::SystemConfig)[6] = 9;
    ASSERT_TRUE(importLegacy(image, *file));
    const auto r = image.record(Section::SystemConfig);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), defaultRecord().bytes());
}

// Versions 1 and 3 are read and repaired by sanitize; version 4 is not accepted, which leaves the
// section at its defaults.
TEST(SystemConfig, FileVersionOneIsReadAndSanitized)
{
    Image block = sampleRecord();
    // Both bytes have one permitted value, so sanitize restores 120 and 0, and the result equals
    // sampleRecord again.
    block.byte(15, 0).byte(27, 9);  // fixed bytes a version 1 writer left wrong
    for (uint32_t version : {1u, 3u, 4u}) {
        // Container and image are new in each pass, so a record read in an earlier pass cannot
        // hide a refused version.
        ContainerBytes file = ContainerBytes::create();
        file.appendBlock(0x456D2B49, 0x53597374, version, block.bytes());
        ConfigImage image;
        readSection(image, file, Section::SystemConfig);
        const auto r = image.record(Section::SystemConfig);
        const std::vector<uint8_t> got(r.begin(), r.end());
        EXPECT_EQ(got, version == 4 ? defaultRecord().bytes() : sampleRecord().bytes()) << "version " << version;
    }
}

TEST(SystemConfig, Fields)
{
    // Numbers are given as values and not as raw bytes: the clock correction keeps its sign, and
    // the 0x0F at byte 23 is hour 15. Texts come without their length bytes.
    const QJsonObject f = system_info::fields(sampleRecord());
    EXPECT_EQ(f["operatingMode"].toInt(), 2);
    EXPECT_EQ(f["clockCorrection"].toInt(), -300);
    EXPECT_EQ(f["stationIdentifier"].toString(), "KABC/TV1");
    EXPECT_EQ(f["originator"].toString(), "WXR");
    EXPECT_EQ(f["rwtLatestHour"].toInt(), 15);
    EXPECT_EQ(f["localAreaName"].toString(), "Lake County");
    EXPECT_TRUE(f["logNetworkDevices"].toBool());
}
