// StationMessages and EventTable: defaults, range rules, the unit's byte
// forms and the older sources.
#include "body_bytes.h"
#include "config/config_file.h"
#include "config/eas_config.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace tempesta::config;
using bodytest::Bytes;
using bodytest::Image;

namespace {

Image defaultMessages()
{
    Image r(256);
    r.at(2, "0C").at(4, "1E");
    return r;
}

Image sampleMessages()
{
    Image r(256);
    r.at(0, "02 04 0B 01 3C").shortString(12, "WKRP in Cincinnati");
    return r;
}

// Copies one 24-byte entry out of a table: entry 2 is bytes 48 to 71. The index is not checked, so
// the table must hold at least (i + 1) * 24 bytes.
std::vector<uint8_t> entryOf(std::span<const uint8_t> table, size_t i)
{
    return std::vector<uint8_t>(table.begin() + long(i * 24), table.begin() + long(i * 24 + 24));
}
// The same for an encoded payload. The entry is copied out, so the result does not depend on the
// converted table.
std::vector<uint8_t> entryOf(const QByteArray& table, size_t i) { return entryOf(bodytest::vec(table), i); }

// Expected entry from its leading bytes. Whatever is left off the end is zero, and an empty text
// stands for a fully cleared entry.
std::vector<uint8_t> entryBytes(std::string_view hex)
{
    Image e(24);
    e.at(0, hex);
    return e.bytes();
}

// This calls the code under test, so every test that starts here relies on DefaultEntries, which
// checks the result against bytes written by hand.
Image defaultEvents()
{
    Image r(1536);
    event_table::defaults(r);
    return r;
}

}  // namespace

// ---- StationMessages ----------------------------------------------------------

TEST(StationMessages, Defaults)
{
    Image r(256, 0xEE);
    station_messages::defaults(r);
    EXPECT_EQ(r.bytes(), defaultMessages().bytes());
}

TEST(StationMessages, EncodeAndDecodeAsTheRecord)
{
    // Unlike the device settings, this section has the same bytes in the record and in the unit's
    // form, so one image serves both directions.
    EXPECT_EQ(station_messages::encode(sampleMessages()), sampleMessages().qbytes());
    Image r(256);
    ASSERT_TRUE(station_messages::decode(r, sampleMessages().qbytes()));
    EXPECT_EQ(r.bytes(), sampleMessages().bytes());
}

TEST(StationMessages, ShortDataFailsAndLeavesTheRecord)
{
    // The data comes from the default messages and the record from the sample, so even a partial
    // copy would show.
    Image r = sampleMessages();
    EXPECT_FALSE(station_messages::decode(r, defaultMessages().qbytes().left(255)));
    EXPECT_EQ(r.bytes(), sampleMessages().bytes());
}

TEST(StationMessages, SanitizeRules)
{
    struct Case {
        const char* rule;
        Bytes in;
        Bytes out;
    };
    const Case cases[] = {
        {"line 11 kept", {{0, 1}, {2, 11}}, {{2, 11}}},
        {"line 0 becomes 12", {{0, 1}, {2, 0}}, {{2, 12}}},
        {"line 13 becomes 12", {{0, 2}, {2, 13}}, {{2, 12}}},
        {"line 12 kept", {{0, 2}, {2, 12}}, {{2, 12}}},
        {"colour 4 kept", {{0, 1}, {1, 4}}, {{1, 4}}},
        {"colour 5 becomes 0", {{0, 1}, {1, 5}}, {{1, 0}}},
        {"justification 3 becomes left", {{0, 1}, {3, 3}}, {{3, 0}}},
        {"duration 0 becomes 30", {{0, 1}, {4, 0}}, {{4, 30}}},
        {"duration 240 kept", {{0, 1}, {4, 240}}, {{4, 240}}},
        {"duration 241 becomes 30", {{0, 1}, {4, 241}}, {{4, 30}}},
        {"reserved cleared", {{0, 1}, {5, 1}, {11, 1}}, {{5, 0}, {11, 0}}},
        {"disabled: everything to defaults",
         {{0, 0}, {1, 3}, {2, 5}, {4, 60}, {12, 2}, {13, 0x41}},
         {{1, 0}, {2, 12}, {4, 30}, {12, 0}, {13, 0}}},
        {"mode 3 becomes disabled", {{0, 3}, {2, 5}, {3, 1}}, {{0, 0}, {2, 12}, {3, 0}}},
    };
    for (const auto& c : cases) {
        Image r = defaultMessages();
        bodytest::put(r, c.in);
        station_messages::sanitize(r);
        for (const auto& [off, v] : c.out)
            EXPECT_EQ(int(r.bytes()[off]), int(v)) << c.rule << " at byte " << off;
    }
}

TEST(StationMessages, TextLengthFollowsTheMode)
{
    struct Case {
        uint8_t mode;
        size_t length;
        size_t kept;
    };
    // Mode 1 keeps at most 25 characters and mode 2 at most 242. The pairs sit on and just past
    // each limit. 30 characters are cut in mode 1 but kept in mode 2.
    const Case cases[] = {{1, 30, 25}, {1, 25, 25}, {2, 30, 30}, {2, 242, 242}, {2, 243, 242}};
    for (const auto& c : cases) {
        Image r = defaultMessages();
        // The characters start at byte 13, so a text of 243 runs to byte 255, the last one of the
        // record.
        r.byte(0, c.mode).shortString(12, std::string(c.length, 'x'));
        station_messages::sanitize(r);
        EXPECT_EQ(station_messages::text(r), std::string(c.kept, 'x')) << int(c.mode) << "/" << c.length;
        // Cutting has to clear the dropped characters as well as lower the length. With 242 kept,
        // byte 13 + 242 = 255 must be zero again.
        EXPECT_EQ(r.bytes()[13 + c.kept], c.kept < 243 ? 0 : 'x');
    }
}

TEST(StationMessages, LegacyImportGivesDefaults)
{
    // The file parses but has nothing for this section.
    const auto file = LegacyConfigFile::parse(bodytest::legacyFile({{"UNUSED", QByteArray(1, 0)}}));
    ASSERT_TRUE(file);
    ConfigImage image;
    const Image sample = sampleMessages();
    // The sample is put in place first, so the import must really write the defaults. An import
    // that left the section alone would fail here.
    std::copy(sample.bytes().begin(), sample.bytes().end(), image.record(Section::StationMessages).begin());
    ASSERT_TRUE(importLegacy(image, *file));
    const auto r = image.record(Section::StationMessages);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), defaultMessages().bytes());
}

TEST(StationMessages, Fields)
{
    const QJsonObject f = station_messages::fields(sampleMessages());
    EXPECT_EQ(f["mode"].toInt(), 2);
    EXPECT_EQ(f["durationSeconds"].toInt(), 60);
    EXPECT_EQ(f["text"].toString(), "WKRP in Cincinnati");
}

// ---- EventTable ----------------------------------------------------------------

TEST(EventTable, DefaultEntries)
{
    const Image r = defaultEvents();
    struct Case {
        size_t entry;
        const char* bytes;
    };
    // An entry holds the code's length and three letters, then flags, class, delay and level in
    // bytes 4 to 7, and the priority in byte 11. EAN and EAT have delay 1 where the other rows
    // have 0x0F = 15. The table has 64 entries but only 62 events, so the last two stay empty.
    const Case cases[] = {
        {0, "03 45 41 4E 03 3F 01 03 00 00 00 0F"},   // EAN
        {1, "03 45 41 54 03 3F 01 03 00 00 00 0F"},   // EAT
        {2, "03 52 4D 54 03 0F 0F 02 00 00 00 0C"},   // RMT
        {3, "03 52 57 54 03 0F 0F 02 00 00 00 0C"},   // RWT
        {4, "03 41 44 52 02 19 0F 02 00 00 00 0D"},   // ADR
        {5, "03 41 56 41 02 0D 0F 00 00 00 00 0D"},   // AVA
        {8, "03 43 41 45 02 37 0F 03 00 00 00 0E"},   // CAE
        {43, "03 54 4F 45 02 2D 0F 03 00 00 00 0E"},  // TOE
        {45, "03 54 4F 52 02 2D 0F 01 00 00 00 0E"},  // TOR
        {53, "03 4C 41 31 02 2D 0F 01 00 00 00 0E"},  // LA1
        {61, "03 4C 41 39 02 2D 0F 01 00 00 00 0E"},  // LA9
        {62, ""},
        {63, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entryOf(r, c.entry), entryBytes(c.bytes)) << "entry " << c.entry;
}

TEST(EventTable, EncodePutsTheCodesCharactersFirst)
{
    Image r = defaultEvents();
    // Byte 12 is the custom code flag. Without it the letters ABC would not count as a code for
    // this entry.
    r.at(60 * 24, "03 41 42 43").at(60 * 24 + 12, "01");  // custom code on LA8
    const QByteArray payload = event_table::encode(r);
    ASSERT_EQ(payload.size(), 1536);
    // The unit's form has no length byte: the letters move to bytes 0 to 2 and byte 3 is zero.
    // From byte 4 on, the entry is the same as in the record.
    EXPECT_EQ(entryOf(payload, 0), entryBytes("45 41 4E 00 03 3F 01 03 00 00 00 0F"));
    EXPECT_EQ(entryOf(payload, 2), entryBytes("52 4D 54 00 03 0F 0F 02 00 00 00 0C"));
    EXPECT_EQ(entryOf(payload, 43), entryBytes("54 4F 45 00 02 2D 0F 03 00 00 00 0E"));
    EXPECT_EQ(entryOf(payload, 60), entryBytes("41 42 43 00 02 2D 0F 01 00 00 00 0E 01"));
    EXPECT_EQ(entryOf(payload, 61), entryBytes("4C 41 39 00 02 2D 0F 01 00 00 00 0E"));
    EXPECT_EQ(entryOf(payload, 62), entryBytes(""));
    EXPECT_EQ(entryOf(payload, 63), entryBytes(""));
}

TEST(EventTable, Decode)
{
    Image d(1536);
    d.at(0, "45 41 4E 00 01 00 05 00");                       // EAN: delay forced to 1
    // The values cover several rules at once: class 99 is replaced by the row's 2D, delay 0x3C =
    // 60 is the highest allowed, F3 keeps its low 4 bits, and the 07 on either side of it is
    // cleared.
    d.at(6 * 24, "41 56 57 00 03 99 3C 02 07 F3 07 05");      // AVW
    d.at(7 * 24, "58 59 5A 00 02");                           // wrong code on BZW's entry
    d.at(60 * 24, "41 42 43 00 01 00 00 00 00 00 00 00 01");  // custom LA8
    d.at(61 * 24, "41 42 00 00 01 00 00 00 00 00 00 00 01");  // two letters are not a code
    d.at(62 * 24, "41 42 43 00 01");
    Image r = defaultEvents();
    ASSERT_TRUE(event_table::decode(r, d.qbytes()));
    EXPECT_EQ(entryOf(r, 0), entryBytes("03 45 41 4E 01 3F 01 00"));
    EXPECT_EQ(entryOf(r, 6), entryBytes("03 41 56 57 03 2D 3C 02 00 03 00 05"));
    // The code always comes from the entry's position, so XYZ turns back into BZW. The other
    // values are still taken from the data, and zeros replace the defaults the record held before.
    EXPECT_EQ(entryOf(r, 7), entryBytes("03 42 5A 57 02 2D 00 00"));
    EXPECT_EQ(entryOf(r, 60), entryBytes("03 41 42 43 01 2D 00 00 00 00 00 00 01"));
    // Two letters are not enough for a custom code, so the entry returns to LA9 and its custom
    // flag is cleared with it.
    EXPECT_EQ(entryOf(r, 61), entryBytes("03 4C 41 39 01 2D 00 00 00 00 00 00 00"));
    EXPECT_EQ(entryOf(r, 62), entryBytes(""));
}

TEST(EventTable, ShortDataFailsAndLeavesTheRecord)
{
    Image r = defaultEvents();
    // Makes the record differ from the defaults, so a failed decode that reset the table would be
    // noticed.
    r.byte(4, 0);
    const auto before = r.bytes();
    EXPECT_FALSE(event_table::decode(r, QByteArray(1535, '\0')));
    EXPECT_EQ(r.bytes(), before);
}

TEST(EventTable, SanitizeEntryRules)
{
    // Offsets count from the start of the entry; the loop below adds entry * 24. "The row" in the
    // rule texts is the event table's row with the same index.
    struct Case {
        const char* rule;
        size_t entry;
        Bytes in;  // offsets within the entry
        Bytes out;
    };
    // A custom code survives only if everything fits: entry 60 or 61, length 3, printable
    // characters and a flag of exactly 1. If one condition fails, the row's own code comes back
    // and the flag is cleared. A level or priority out of range takes the row's value, so level 4
    // becomes 0 on a watch but 3 on TOE.
    const Case cases[] = {
        {"flags keep bits 0-1", 5, {{4, 0xFF}}, {{4, 3}}},
        {"class is the row's", 5, {{5, 0x99}}, {{5, 0x0D}}},
        {"delay 60 kept", 5, {{6, 60}}, {{6, 60}}},
        {"delay 61 becomes 15", 5, {{6, 61}}, {{6, 15}}},
        {"delay always 1 for EAN", 0, {{6, 30}}, {{6, 1}}},
        {"delay always 1 for EAT", 1, {{6, 0}}, {{6, 1}}},
        {"delay for RMT kept", 2, {{6, 0}}, {{6, 0}}},
        {"level 3 kept", 5, {{7, 3}}, {{7, 3}}},
        {"level 4 takes the row's (watch)", 5, {{7, 4}}, {{7, 0}}},
        {"level 4 takes the row's (TOE)", 43, {{7, 4}}, {{7, 3}}},
        {"fixed bytes 8 and 10", 5, {{8, 1}, {10, 1}}, {{8, 0}, {10, 0}}},
        {"byte 9 keeps its low 4 bits", 5, {{9, 0xF5}}, {{9, 0x05}}},
        {"priority 15 kept", 5, {{11, 15}}, {{11, 15}}},
        {"priority 16 takes the row's", 2, {{11, 16}}, {{11, 0x0C}}},
        {"custom code flag cleared on standard events", 5, {{12, 1}}, {{12, 0}}},
        {"fixed text cleared", 5, {{13, 2}, {14, 0x41}, {23, 1}}, {{13, 0}, {14, 0}, {23, 0}}},
        {"code forced to the row's", 5, {{0, 3}, {1, 'X'}, {2, 'Y'}, {3, 'Z'}}, {{0, 3}, {1, 'A'}, {2, 'V'}, {3, 'A'}}},
        {"custom code kept on LA8",
         60,
         {{0, 3}, {1, 'A'}, {2, 'B'}, {3, 'C'}, {12, 1}},
         {{1, 'A'}, {2, 'B'}, {3, 'C'}, {12, 1}}},
        {"custom code kept on LA9", 61, {{0, 3}, {1, 'X'}, {2, 'Y'}, {3, 'Z'}, {12, 1}}, {{1, 'X'}, {12, 1}}},
        {"two letters: LA8 back",
         60,
         {{0, 2}, {1, 'A'}, {2, 'B'}, {3, 0}, {12, 1}},
         {{0, 3}, {1, 'L'}, {2, 'A'}, {3, '8'}, {12, 0}}},
        {"code without the flag",
         60,
         {{0, 3}, {1, 'A'}, {2, 'B'}, {3, 'C'}, {12, 0}},
         {{1, 'L'}, {2, 'A'}, {3, '8'}, {12, 0}}},
        {"flag 2 is not 1", 61, {{0, 3}, {1, 'A'}, {2, 'B'}, {3, 'C'}, {12, 2}}, {{1, 'L'}, {3, '9'}, {12, 0}}},
        {"unprintable custom code",
         60,
         {{0, 3}, {1, 'A'}, {2, 1}, {3, 'C'}, {12, 1}},
         {{1, 'L'}, {2, 'A'}, {3, '8'}, {12, 0}}},
        {"custom flag elsewhere in local access",
         59,
         {{0, 3}, {1, 'A'}, {2, 'B'}, {3, 'C'}, {12, 1}},
         {{1, 'L'}, {3, '7'}, {12, 0}}},
        {"entry 62 cleared", 62, {{0, 3}, {1, 'A'}, {4, 1}, {11, 3}}, {{0, 0}, {1, 0}, {4, 0}, {11, 0}}},
        {"entry 63 cleared", 63, {{23, 1}}, {{23, 0}}},
    };
    for (const auto& c : cases) {
        Image r = defaultEvents();
        for (const auto& [off, v] : c.in)
            r.byte(c.entry * 24 + off, v);
        event_table::sanitize(r);
        for (const auto& [off, v] : c.out)
            EXPECT_EQ(int(r.bytes()[c.entry * 24 + off]), int(v)) << c.rule << " at byte " << off;
    }
}

TEST(EventTable, DecodeOlderEntry)
{
    Image reply(84);
    // An older unit sends each event as a separate reply, with the code at 0, flags at 46, delay
    // at 50 and priority at 55. Of the delay only the second byte counts: 01 2C gives 0x2C = 44.
    reply.chars(0, "RMT").at(46, "05").at(50, "01 2C").at(55, "02");
    Image r = defaultEvents();
    // Both bytes must come back as zero. Sanitizing alone would keep the 07 in byte 9, because it
    // fits in the low 4 bits.
    r.at(2 * 24 + 8, "07 07");
    ASSERT_TRUE(event_table::decodeOlderEntry(r, 2, reply.qbytes()));
    // The flags are converted rather than copied: 05 becomes 03. Priority 2 is not accepted and
    // gives way to the row's 0x0C, while the 9 and 3 used further down are kept.
    EXPECT_EQ(entryOf(r, 2), entryBytes("03 52 4D 54 03 0F 2C 02 00 00 00 0C"));

    // Flags 04 become 00: the higher bit counts for nothing when bit 0 is not set.
    reply.at(46, "04").at(55, "09");
    ASSERT_TRUE(event_table::decodeOlderEntry(r, 2, reply.qbytes()));
    EXPECT_EQ(entryOf(r, 2), entryBytes("03 52 4D 54 00 0F 2C 02 00 00 00 09"));

    // A reply longer than 84 bytes is accepted too. The entry holds the custom code ABC
    // beforehand, and the reply brings back LA8 with the flag cleared.
    Image la8(90);
    la8.chars(0, "LA8").at(46, "01").at(50, "00 3D").at(55, "03");
    r.at(60 * 24, "03 41 42 43").at(60 * 24 + 12, "01");
    ASSERT_TRUE(event_table::decodeOlderEntry(r, 60, la8.qbytes()));
    EXPECT_EQ(entryOf(r, 60), entryBytes("03 4C 41 38 01 2D 0F 01 00 00 00 03"));  // delay 61 becomes 15
}

TEST(EventTable, DecodeOlderEntryFailures)
{
    Image reply(84);
    reply.chars(0, "RWT").at(46, "03");
    Image r = defaultEvents();
    const auto before = r.bytes();
    // The code in the reply has to match the row it is meant for, so a reply that arrives for the
    // wrong event changes nothing.
    EXPECT_FALSE(event_table::decodeOlderEntry(r, 2, reply.qbytes()));  // RWT is entry 3
    EXPECT_FALSE(event_table::decodeOlderEntry(r, 3, reply.qbytes().left(83)));
    // Entry 62 has no row in the event table and can never be filled.
    EXPECT_FALSE(event_table::decodeOlderEntry(r, 62, reply.qbytes()));
    EXPECT_EQ(r.bytes(), before);
    // The same reply works for its own entry, so the failures above came from the wrong entry or
    // the missing byte.
    EXPECT_TRUE(event_table::decodeOlderEntry(r, 3, reply.qbytes()));
}

TEST(EventTable, LegacyConversion)
{
    // The old table has 62 rows of 98 bytes, 6076 in all. In each row the flags are at 48, the
    // delay at 52 and the priority at 57.
    Image rows(6076, 0);
    rows.shortString(0, "EAN").at(48, "03").at(52, "05").at(57, "0F");
    rows.shortString(7 * 98, "BZW").at(7 * 98 + 48, "05").at(7 * 98 + 52, "1E").at(7 * 98 + 57, "09");
    // The row's position decides, not its code: ZZZ in row 60 becomes LA8. Delay 0x50 = 80 and
    // priority 0x20 = 32 are both out of range and become 15 and 0x0E.
    rows.shortString(60 * 98, "ZZZ").at(60 * 98 + 48, "01").at(60 * 98 + 52, "50").at(60 * 98 + 57, "20");
    const auto file = LegacyConfigFile::parse(bodytest::legacyFile({{"EVENTSDB", rows.qbytes()}}));
    ASSERT_TRUE(file);
    ConfigImage image;
    ASSERT_TRUE(importLegacy(image, *file));
    const auto r = image.record(Section::EventTable);
    EXPECT_EQ(entryOf(r, 0), entryBytes("03 45 41 4E 03 3F 01 03 00 00 00 0F"));
    EXPECT_EQ(entryOf(r, 7), entryBytes("03 42 5A 57 03 2D 1E 01 00 00 00 09"));
    EXPECT_EQ(entryOf(r, 60), entryBytes("03 4C 41 38 01 2D 0F 01 00 00 00 0E"));
    // An empty old row does not bring the defaults back. The code and class come from the event
    // table, but flags, delay and priority stay zero.
    EXPECT_EQ(entryOf(r, 5), entryBytes("03 41 56 41 00 0D 00 00 00 00 00 00"));
    EXPECT_EQ(entryOf(r, 63), entryBytes(""));
}

TEST(EventTable, LegacyWithoutEntryGivesDefaults)
{
    // One byte less than 62 * 98, so the entry is treated as if it were missing. The import itself
    // still succeeds.
    const auto file = LegacyConfigFile::parse(bodytest::legacyFile({{"EVENTSDB", Image(6075, 1).qbytes()}}));
    ASSERT_TRUE(file);
    ConfigImage image;
    // Spoils the flags of the first entry, so the defaults have to be written again for the
    // comparison to hold.
    image.record(Section::EventTable)[4] = 0;
    ASSERT_TRUE(importLegacy(image, *file));
    const auto r = image.record(Section::EventTable);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), defaultEvents().bytes());
}

TEST(EventTable, Fields)
{
    const QJsonArray events = event_table::fields(defaultEvents())["events"].toArray();
    // The two empty entries at the end are left out of the JSON.
    ASSERT_EQ(events.size(), 62);
    EXPECT_EQ(events[43].toObject()["code"].toString(), "TOE");
    EXPECT_EQ(events[43].toObject()["scte18Priority"].toInt(), 14);
    EXPECT_TRUE(events[0].toObject()["sendAutomatically"].toBool());
    // AVA has flags 02 by default, so bit 1 alone does not make an event enabled.
    EXPECT_FALSE(events[5].toObject()["enabled"].toBool());
}
