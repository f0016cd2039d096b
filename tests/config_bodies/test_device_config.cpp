// DeviceConfig: defaults, range rules, the unit's byte form (part D differs)
// and the older sources.
#include "body_bytes.h"
#include "config/config_file.h"
#include "config/device_config.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace tempesta::config;
using bodytest::Bytes;
using bodytest::Image;

namespace {

// Expected record after a reset, written out by hand so that it does not lean on the code under
// test. Bytes not listed stay zero. At 90 the values are 0x78 = 120 telephone idle seconds, 5 for
// the MODEM and 1 ring.
Image defaultRecord()
{
    Image r(176);
    r.at(4, "02 03 01 00 00 00 00 00 00 00 02 03 01 00")
        .at(64, "01 00 03 02 01 01 01 02")
        .at(90, "78 05 01")
        .at(114, "05 05");
    return r;
}

// Log text on COM2 at 19200 baud, framed by tags.
Image sampleRecord()
{
    // The protocol word at 112 is stored low byte first, so 06 00 is protocol 6. Each tag is a
    // short string: a length byte at 116 or 140, then its characters from the next byte on.
    Image r(176);
    r.at(4, "00 01 02 03 03 02 01 00 00 01 02 03 01 00")
        .at(23, "01")
        .at(30, "01 02")
        .at(64, "03 02 04 0B 09 01 01 09")
        .at(88, "01 01 2D 1E 09")
        .at(112, "06 00 05 06")
        .shortString(116, "<LOG>")
        .shortString(140, "</LOG>");
    return r;
}

// The same settings as sampleRecord() in the unit's form. Two things differ: the protocol word has
// its high byte first (00 06), and the tags are bare characters starting right at 116 and 140,
// with no length byte. Keep both helpers in step, since the encode and decode tests turn one into
// the other.
Image sampleUnitData()
{
    Image d(176);
    d.at(4, "00 01 02 03 03 02 01 00 00 01 02 03 01 00")
        .at(23, "01")
        .at(30, "01 02")
        .at(64, "03 02 04 0B 09 01 01 09")
        .at(88, "01 01 2D 1E 09")
        .at(112, "00 06 05 06")
        .chars(116, "<LOG>")
        .chars(140, "</LOG>");
    return d;
}

}  // namespace

TEST(DeviceConfig, Defaults)
{
    // The 0xEE fill shows that defaults() writes the zero bytes too. A byte it skipped would still
    // read EE.
    Image r(176, 0xEE);
    device_info::defaults(r);
    EXPECT_EQ(r.bytes(), defaultRecord().bytes());
}

TEST(DeviceConfig, EncodeGolden)
{
    EXPECT_EQ(device_info::encode(sampleRecord()), sampleUnitData().qbytes());
    Image defaults = defaultRecord();
    // Protocol 0 looks the same in either byte order, so the default record and its unit form are
    // equal.
    defaults.at(112, "00 00 05 05");
    EXPECT_EQ(device_info::encode(defaultRecord()), defaults.qbytes());
}

TEST(DeviceConfig, EncodeLeavesTagsOutForOtherProtocols)
{
    Image r = sampleRecord();
    // Protocol 3 carries no tags, yet the record still holds both. They must be missing from the
    // output, where bytes 116 to 175 are zero.
    r.at(112, "03 00");  // alert text
    const auto before = r.bytes();
    Image expected = sampleUnitData();
    for (size_t i = 116; i < 176; ++i)
        expected.byte(i, 0);
    expected.at(112, "00 03");
    EXPECT_EQ(device_info::encode(r), expected.qbytes());
    // Encoding drops the tags from its output only. The caller's record keeps them.
    EXPECT_EQ(r.bytes(), before);
}

TEST(DeviceConfig, DecodeGolden)
{
    Image r(176);
    ASSERT_TRUE(device_info::decode(r, sampleUnitData().qbytes()));
    EXPECT_EQ(r.bytes(), sampleRecord().bytes());
}

TEST(DeviceConfig, DecodeTagsEndAtTheFirstUnprintableByte)
{
    Image d = sampleUnitData();
    // "<LOG>" fills bytes 116 to 120 and "</LOG>" 140 to 145, so 0D at 121 and FF at 146 come
    // straight after the text. The letters behind them must not join the tags. Protocol 7 uses
    // tags just as 6 does.
    d.at(112, "00 07").at(121, "0D 41 42").at(146, "FF 43");
    d.at(164, "11 22 33");  // reserved bytes a unit might fill
    Image r(176);
    ASSERT_TRUE(device_info::decode(r, d.qbytes()));
    EXPECT_EQ(device_info::startTag(r), "<LOG>");
    EXPECT_EQ(device_info::endTag(r), "</LOG>");
    EXPECT_EQ(r.bytes()[164], 0);

    // The record still holds the tags of the decode above, so this also shows that decoding clears
    // old tags. The 60 zero bytes are 176 - 116.
    d.at(112, "00 02");  // Star-8 has no tags
    ASSERT_TRUE(device_info::decode(r, d.qbytes()));
    EXPECT_EQ(r.bytes()[112], 2);
    EXPECT_EQ(std::vector<uint8_t>(r.bytes().begin() + 116, r.bytes().end()), std::vector<uint8_t>(60, 0));
}

TEST(DeviceConfig, ShortDataFailsAndLeavesTheRecord)
{
    Image r = sampleRecord();
    // One byte short of 176. The length has to be checked before anything is written, or the
    // record would end up half replaced.
    EXPECT_FALSE(device_info::decode(r, sampleUnitData().qbytes().left(175)));
    EXPECT_EQ(r.bytes(), sampleRecord().bytes());
}

TEST(DeviceConfig, DecodeOlderUnits)
{
    // The layout differs from the record. In the telephone reply the first two bytes change places
    // (01 00 becomes 00 01 at 88), 0x37 = 55 and 0x0A follow, byte 4 is skipped and byte 5 gives
    // the rings. In the generator reply 0x13 keeps only its low 4 bits, which is 3.
    const QByteArray cg = Image(5).at(0, "02 01 04 05 13").qbytes();
    const QByteArray phone = Image(10).at(0, "01 00 37 0A 00 04").qbytes();
    Image r = sampleRecord();
    ASSERT_TRUE(device_info::decodeOlder(r, cg, phone));

    // Settings that the two replies do not carry go back to defaults, even though the record
    // started as the sample. The speed at byte 71 is the exception and keeps the sample's 9.
    Image expected = defaultRecord();
    expected
        .at(64, "02 01 04 05 03 01 01 09")  // repeat keeps its low 4 bits; speed stays as it was
        .at(88, "00 01 37 0A 04");
    EXPECT_EQ(r.bytes(), expected.bytes());
}

TEST(DeviceConfig, DecodeOlderUnitsNeedsBothReplies)
{
    Image r = sampleRecord();
    // Each call has one reply a byte short, 4 of 5 and then 9 of 10, while the other is long
    // enough. Either one alone must make the whole decode fail.
    EXPECT_FALSE(device_info::decodeOlder(r, Image(4).qbytes(), Image(10).qbytes()));
    EXPECT_FALSE(device_info::decodeOlder(r, Image(5).qbytes(), Image(9).qbytes()));
    EXPECT_EQ(r.bytes(), sampleRecord().bytes());
}

TEST(DeviceConfig, SanitizeRules)
{
    // The bytes of "in" are laid over a default record and only the offsets in "out" are compared,
    // so a row says nothing about side effects elsewhere.
    struct Case {
        const char* rule;
        Bytes in;
        Bytes out;
    };
    // A value out of range takes the default of its own byte, not the nearest limit: telephone
    // idle 29 gives 120, not 30. Within 30 to 240 it is rounded down to a multiple of 5, so 127
    // gives 125. The protocol is judged as a whole word: 06 01 is 0x0106 = 262 and becomes 0,
    // although its low byte alone would be valid.
    const Case cases[] = {
        {"fixed words cleared", {{0, 1}, {3, 1}}, {{0, 0}, {3, 0}}},
        {"function code 3 kept", {{4, 3}}, {{4, 3}}},
        {"function code 4 takes its default", {{4, 4}, {5, 9}, {17, 0xFF}}, {{4, 2}, {5, 3}, {17, 0}}},
        {"fixed bytes 18-29 cleared, byte 23 kept", {{18, 1}, {23, 1}, {29, 1}}, {{18, 0}, {23, 1}, {29, 0}}},
        {"byte 23 above 1 cleared", {{23, 2}}, {{23, 0}}},
        {"input 3 mode 2 becomes 0", {{30, 2}}, {{30, 0}}},
        {"input 4 mode 1 becomes 0", {{31, 1}}, {{31, 0}}},
        {"input 4 mode 2 kept", {{31, 2}}, {{31, 2}}},
        {"fixed bytes 32-63 cleared", {{32, 5}, {63, 5}}, {{32, 0}, {63, 0}}},
        {"generator flags keep bits 0-1", {{64, 0xFE}}, {{64, 0x02}}},
        {"display mode 3 becomes 0", {{65, 3}}, {{65, 0}}},
        {"colour 4 kept", {{66, 4}}, {{66, 4}}},
        {"colour 5 becomes 3", {{66, 5}}, {{66, 3}}},
        {"crawl line 11 kept", {{67, 11}}, {{67, 11}}},
        {"crawl line 0 becomes 2", {{67, 0}}, {{67, 2}}},
        {"crawl line 12 becomes 2", {{67, 12}}, {{67, 2}}},
        {"repeat 10 becomes 1", {{68, 10}}, {{68, 1}}},
        {"fixed 1, 1", {{69, 0}, {70, 7}}, {{69, 1}, {70, 1}}},
        {"speed 0 becomes 2", {{71, 0}}, {{71, 2}}},
        {"speed 9 kept", {{71, 9}}, {{71, 9}}},
        {"fixed generator text cleared", {{72, 1}, {73, 3}, {74, 0x41}, {87, 1}}, {{72, 0}, {73, 0}, {74, 0}, {87, 0}}},
        {"DTMF and MODEM carried", {{88, 1}, {89, 1}}, {{88, 1}, {89, 1}}},
        {"telephone idle 127 becomes 125", {{90, 127}}, {{90, 125}}},
        {"telephone idle 30 kept", {{90, 30}}, {{90, 30}}},
        {"telephone idle 29 becomes 120", {{90, 29}}, {{90, 120}}},
        {"telephone idle 240 kept", {{90, 240}}, {{90, 240}}},
        {"telephone idle 241 becomes 120", {{90, 241}}, {{90, 120}}},
        {"telephone idle 239 becomes 235", {{90, 239}}, {{90, 235}}},
        {"MODEM idle 0 becomes 5", {{91, 0}}, {{91, 5}}},
        {"MODEM idle 30 kept", {{91, 30}}, {{91, 30}}},
        {"MODEM idle 31 becomes 5", {{91, 31}}, {{91, 5}}},
        {"rings 0 becomes 1", {{92, 0}}, {{92, 1}}},
        {"rings 10 becomes 1", {{92, 10}}, {{92, 1}}},
        {"fixed telephone text cleared", {{93, 2}, {111, 9}}, {{93, 0}, {111, 0}}},
        {"protocol 8 kept", {{112, 8}}, {{112, 8}}},
        {"protocol 9 becomes none", {{112, 9}}, {{112, 0}}},
        {"protocol high byte", {{112, 6}, {113, 1}}, {{112, 0}, {113, 0}}},
        {"fixed 5", {{114, 0}}, {{114, 5}}},
        {"baud 1 becomes 9600", {{115, 1}}, {{115, 5}}},
        {"baud 7 kept", {{115, 7}}, {{115, 7}}},
        {"baud 8 becomes 9600", {{115, 8}}, {{115, 5}}},
        {"tags cleared without a tag protocol",
         {{112, 5}, {116, 1}, {117, 0x41}, {175, 1}},
         {{116, 0}, {117, 0}, {175, 0}}},
        {"tags kept for news feed", {{112, 7}, {116, 1}, {117, 0x41}, {164, 3}}, {{116, 1}, {117, 0x41}, {164, 0}}},
    };
    for (const auto& c : cases) {
        // A fresh record for each case, so that no case depends on the ones before it.
        Image r = defaultRecord();
        bodytest::put(r, c.in);
        device_info::sanitize(r);
        // The casts to int make a failure print numbers instead of characters.
        for (const auto& [off, v] : c.out)
            EXPECT_EQ(int(r.bytes()[off]), int(v)) << c.rule << " at byte " << off;
    }
}

TEST(DeviceConfig, LegacyConversion)
{
    // The old entries follow the same rules as the replies of older units: 0x25 keeps its low 4
    // bits, 5, and the idle time 0x2F = 47 is rounded down to 45 (0x2D). The speed is not in the
    // entry, so the default 2 remains.
    const QByteArray chargenr = Image(5).at(0, "01 02 00 0B 25").qbytes();
    const QByteArray galenet = Image(10).at(0, "01 01 2F 0A 00 03 00 00 01 00").qbytes();
    const auto file = LegacyConfigFile::parse(bodytest::legacyFile({{"CHARGENR", chargenr}, {"Gale NET", galenet}}));
    ASSERT_TRUE(file);
    ConfigImage image;
    ASSERT_TRUE(importLegacy(image, *file));

    Image expected = defaultRecord();
    expected.at(64, "01 02 00 0B 05").at(88, "01 01 2D 0A 03");
    const auto r = image.record(Section::DeviceConfig);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), expected.bytes());
    // The import reaches beyond DeviceConfig. This byte becomes 1 here but stays 0 in the next
    // test, where the generator entry is missing.
    EXPECT_EQ(image.record(Section::SystemConfig)[26], 1);  // custom messages
}

TEST(DeviceConfig, LegacyTelephoneEntryCountsOnlyWithTheGeneratorEntry)
{
    // These are the same bytes as in the test above, so the only difference is the missing
    // CHARGENR entry. The import still succeeds and the telephone values are ignored as a whole.
    const QByteArray galenet = Image(10).at(0, "01 01 2F 0A 00 03 00 00 01 00").qbytes();
    const auto file = LegacyConfigFile::parse(bodytest::legacyFile({{"Gale NET", galenet}}));
    ASSERT_TRUE(file);
    ConfigImage image;
    ASSERT_TRUE(importLegacy(image, *file));
    const auto r = image.record(Section::DeviceConfig);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), defaultRecord().bytes());
    EXPECT_EQ(image.record(Section::SystemConfig)[26], 0);
}

TEST(DeviceConfig, Fields)
{
    // The JSON holds plain values rather than raw bytes: 0x2D reads as 45 seconds, and the tags
    // come without their length byte. The 14 function codes are bytes 4 to 17.
    const QJsonObject f = device_info::fields(sampleRecord());
    EXPECT_EQ(f["com2Protocol"].toInt(), 6);
    EXPECT_EQ(f["startTag"].toString(), "<LOG>");
    EXPECT_EQ(f["endTag"].toString(), "</LOG>");
    EXPECT_EQ(f["telephoneIdleSeconds"].toInt(), 45);
    EXPECT_EQ(f["ioFunctionCodes"].toArray().size(), 14);
    EXPECT_TRUE(f["characterGeneratorsEnabled"].toBool());
}
