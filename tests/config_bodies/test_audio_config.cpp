// AudioConfig: defaults, range rules, the program payload with its
// leave-unchanged marks, and the older sources.
#include "body_bytes.h"
#include "config/audio_config.h"
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace tempesta::config;
using bodytest::Bytes;
using bodytest::Image;

namespace {

// Bytes 0 to 10 hold the general settings, and four receivers of 8 bytes each start at 32: board,
// band, station, a byte fixed at 4, and a u32. The places not written here are zero.
Image defaultRecord()
{
    Image r(64);
    r.at(0, "0F 0F 09 09 1C 1C 30 30 0D 09 18")
        .at(32, "00 00 00 04 00 00 00 00")
        .at(40, "00 00 00 04 00 00 00 00")
        .at(48, "00 00 00 04 00 00 00 00")
        .at(56, "00 00 00 04 00 00 00 00");
    return r;
}

// Channel 3 on the speaker, the microphone on the output, two radio boards.
Image sampleRecord()
{
    Image r(64);
    r.at(0, "02 06 14 1F 20 21 40 41 05 0C 30")
        .shortString(11, "spare")
        .at(32, "02 01 64 04 78 56 34 12")  // FM station 100, a u32 the unit keeps
        .at(40, "02 02 03 04 00 00 00 00")  // NOAA 162.475 MHz
        .at(48, "01 00 78 04 00 00 00 00")  // baseband board, AM 120
        .at(56, "01 00 00 04 00 00 00 00");
    return r;
}

}  // namespace

TEST(AudioConfig, Defaults)
{
    // The fill value shows up wherever defaults() fails to write a byte, including those that
    // should be zero.
    Image r(64, 0xEE);
    audio_info::defaults(r);
    EXPECT_EQ(r.bytes(), defaultRecord().bytes());
}

TEST(AudioConfig, EncodeIsTheRecord)
{
    // Both records already keep to the range rules, so the sanitizing inside encode has nothing to
    // change.
    EXPECT_EQ(audio_info::encode(sampleRecord()), sampleRecord().qbytes());
    EXPECT_EQ(audio_info::encode(defaultRecord()), defaultRecord().qbytes());
}

TEST(AudioConfig, EncodeMarksPartsLeftUnchangedAfterSanitizing)
{
    Image r = sampleRecord();
    r.at(0, "06");   // the microphone cannot feed the speaker: becomes 15
    r.at(41, "07");  // no such band: becomes AM
    // Kept to show at the end that encode corrects a copy and leaves the caller's record with its
    // invalid values.
    const auto before = r.bytes();

    Image general = sampleRecord();
    general.at(0, "0F").at(41, "00");
    EXPECT_EQ(audio_info::encode(r), general.qbytes());

    Image keepGeneral = general;
    // An unchanged part is marked by 0xFF in its first byte alone; the other bytes still carry the
    // sanitized values. For the receivers that is byte 32, the first one's board.
    keepGeneral.at(0, "FF");
    EXPECT_EQ(audio_info::encode(r, {.general = true}), keepGeneral.qbytes());

    Image keepReceivers = general;
    keepReceivers.at(32, "FF");
    EXPECT_EQ(audio_info::encode(r, {.receivers = true}), keepReceivers.qbytes());

    // With both parts left unchanged there is nothing to send, so the payload is empty, not a
    // record with two marks.
    EXPECT_TRUE(audio_info::encode(r, {.general = true, .receivers = true}).isEmpty());
    EXPECT_EQ(r.bytes(), before);
}

TEST(AudioConfig, Decode)
{
    Image r(64);
    ASSERT_TRUE(audio_info::decode(r, sampleRecord().qbytes()));
    EXPECT_EQ(r.bytes(), sampleRecord().bytes());

    // A leave-unchanged mark coming back from a unit is not a source.
    Image marked = sampleRecord();
    marked.at(0, "FF");
    ASSERT_TRUE(audio_info::decode(r, marked.qbytes()));
    // 0xFF is no valid source, so it is corrected to 15 like other values out of range.
    EXPECT_EQ(r.bytes()[0], 15);
}

TEST(AudioConfig, ShortDataFailsAndLeavesTheRecord)
{
    Image r = sampleRecord();
    // The data is one byte short and differs from the record, so a partial copy made before the
    // length check would show.
    EXPECT_FALSE(audio_info::decode(r, defaultRecord().qbytes().left(63)));
    EXPECT_EQ(r.bytes(), sampleRecord().bytes());
}

TEST(AudioConfig, DecodeOlderUnits)
{
    // Only the first 8 bytes of this reply are used. Bytes 8 to 10 of the record come out as the
    // defaults 0D 09 18, not as the 1E values sent here.
    const QByteArray audioReply = Image(18).at(0, "03 07 0A 0B 1C 1D 2E 2F 1E 1E 1E 41 42 43 44 45 46 47").qbytes();
    // Four groups of 4 bytes are spread over the 8-byte receivers. The u32 of each becomes 0, even
    // where the record held one before.
    const QByteArray expansionReply = Image(16).at(0, "02 01 05 04 02 00 09 04 00 00 00 04 00 00 00 04").qbytes();
    Image r = sampleRecord();
    ASSERT_TRUE(audio_info::decodeOlder(r, audioReply, expansionReply));
    Image expected(64);
    expected.at(0, "03 07 0A 0B 1C 1D 2E 2F 0D 09 18")
        .at(32, "02 01 05 04 00 00 00 00")
        .at(40, "02 00 09 04 00 00 00 00")
        .at(48, "00 00 00 04 00 00 00 00")
        .at(56, "00 00 00 04 00 00 00 00");
    EXPECT_EQ(r.bytes(), expected.bytes());
}

TEST(AudioConfig, DecodeOlderUnitsNeedsBothReplies)
{
    Image r = sampleRecord();
    // Each call has one reply a byte too short, and either is enough to refuse both.
    EXPECT_FALSE(audio_info::decodeOlder(r, Image(17).qbytes(), Image(16).qbytes()));
    EXPECT_FALSE(audio_info::decodeOlder(r, Image(18).qbytes(), Image(15).qbytes()));
    EXPECT_EQ(r.bytes(), sampleRecord().bytes());
}

TEST(AudioConfig, SanitizeRules)
{
    // Both columns are pairs of offset and value. Only the offsets listed in out are compared, so
    // a row says nothing about the other bytes.
    struct Case {
        const char* rule;
        Bytes in;
        Bytes out;
    };
    // For the volumes bit 7 is dropped before the range check: 0x85 becomes 5, while 0xA0 becomes
    // 32, which is over 31 and so turns into 9. Receivers go in pairs, and the second of a pair
    // takes the board of the first: boards 2, 1, 0, 2 become 2, 2, 0, 0. The highest station
    // depends on the band: 120 for AM, 205 for FM and 6 for NOAA.
    const Case cases[] = {
        {"speaker channel 6 kept", {{0, 5}}, {{0, 5}}},
        {"speaker microphone becomes DSP", {{0, 6}}, {{0, 15}}},
        {"speaker telephone kept", {{0, 7}}, {{0, 7}}},
        {"speaker 8 becomes DSP", {{0, 8}}, {{0, 15}}},
        {"speaker DSP kept", {{0, 15}}, {{0, 15}}},
        {"output microphone kept", {{1, 6}}, {{1, 6}}},
        {"output 8 becomes DSP", {{1, 8}}, {{1, 15}}},
        {"output 255 becomes DSP", {{1, 255}}, {{1, 15}}},
        {"speaker volume bit 7 cleared", {{2, 0x85}}, {{2, 5}}},
        {"speaker volume 31 kept", {{2, 31}}, {{2, 31}}},
        {"speaker volume 32 becomes 9", {{2, 32}}, {{2, 9}}},
        {"balanced volume 0xA0 becomes 9", {{3, 0xA0}}, {{3, 9}}},
        {"tone levels lose bit 7",
         {{4, 0x9C}, {5, 0xFF}, {6, 0x80}, {7, 0x7F}},
         {{4, 0x1C}, {5, 0x7F}, {6, 0}, {7, 0x7F}}},
        {"reserved level 32 becomes 13", {{8, 32}}, {{8, 13}}},
        {"telephone volume 32 becomes 9", {{9, 32}}, {{9, 9}}},
        {"AES-EBU 48 kept", {{10, 48}}, {{10, 48}}},
        {"AES-EBU 49 becomes 24", {{10, 49}}, {{10, 24}}},
        {"board 3 becomes none", {{32, 3}, {40, 3}}, {{32, 0}, {40, 0}}},
        {"second receiver follows the first",
         {{32, 2}, {40, 1}, {48, 0}, {56, 2}},
         {{32, 2}, {40, 2}, {48, 0}, {56, 0}}},
        {"band 3 becomes AM", {{33, 3}}, {{33, 0}}},
        {"AM station 120 kept", {{33, 0}, {34, 120}}, {{34, 120}}},
        {"AM station 121 cleared", {{33, 0}, {34, 121}}, {{34, 0}}},
        {"FM station 205 kept", {{41, 1}, {42, 205}}, {{42, 205}}},
        {"FM station 206 cleared", {{41, 1}, {42, 206}}, {{42, 0}}},
        {"NOAA station 6 kept", {{49, 2}, {50, 6}}, {{50, 6}}},
        {"NOAA station 7 cleared", {{49, 2}, {50, 7}}, {{50, 0}}},
        {"receiver fixed byte", {{35, 0}, {59, 9}}, {{35, 4}, {59, 4}}},
        {"receiver u32 carried", {{60, 1}, {63, 2}}, {{60, 1}, {63, 2}}},
    };
    for (const auto& c : cases) {
        // Each row starts from fresh defaults, so no row depends on the one before it.
        Image r = defaultRecord();
        bodytest::put(r, c.in);
        audio_info::sanitize(r);
        for (const auto& [off, v] : c.out)
            EXPECT_EQ(int(r.bytes()[off]), int(v)) << c.rule << " at byte " << off;
    }
}

TEST(AudioConfig, LegacyConversion)
{
    // Bytes 0 to 7 are taken over, AA to 22 are skipped, and the last two, 0E and 0F, move to
    // bytes 8 and 9. The old entry has no source for byte 10, which gets its default 0x18.
    const QByteArray audiodat = Image(18).at(0, "01 02 03 04 05 06 07 08 AA BB CC DD EE FF 11 22 0E 0F").qbytes();
    // The fourth byte of each group is 0 here and comes out as the fixed value 4.
    const QByteArray expaudio = Image(16).at(0, "02 01 10 00 02 02 01 00 01 00 05 00 01 00 06 00").qbytes();
    const auto file = LegacyConfigFile::parse(bodytest::legacyFile({{"AUDIODAT", audiodat}, {"EXPAUDIO", expaudio}}));
    ASSERT_TRUE(file);
    ConfigImage image;
    ASSERT_TRUE(importLegacy(image, *file));
    Image expected(64);
    expected.at(0, "01 02 03 04 05 06 07 08 0E 0F 18")
        .at(32, "02 01 10 04 00 00 00 00")
        .at(40, "02 02 01 04 00 00 00 00")
        .at(48, "01 00 05 04 00 00 00 00")
        .at(56, "01 00 06 04 00 00 00 00");
    const auto r = image.record(Section::AudioConfig);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), expected.bytes());
}

TEST(AudioConfig, LegacyConversionNeedsBothEntries)
{
    // The import as a whole still succeeds, but the section stays at its defaults; the 1s of the
    // single entry must not be taken over in part.
    const auto file = LegacyConfigFile::parse(bodytest::legacyFile({{"AUDIODAT", Image(18, 1).qbytes()}}));
    ASSERT_TRUE(file);
    ConfigImage image;
    ASSERT_TRUE(importLegacy(image, *file));
    const auto r = image.record(Section::AudioConfig);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), defaultRecord().bytes());
}

TEST(AudioConfig, Fields)
{
    const QJsonObject f = audio_info::fields(sampleRecord());
    EXPECT_EQ(f["speakerSource"].toInt(), 2);
    EXPECT_EQ(f["aesEbuAmplitude"].toInt(), 48);
    const QJsonArray receivers = f["radioReceivers"].toArray();
    // Asserted, not just expected, because the lines below index into the array.
    ASSERT_EQ(receivers.size(), 4);
    EXPECT_EQ(receivers[0].toObject()["stationIndex"].toInt(), 100);
    EXPECT_EQ(receivers[1].toObject()["band"].toInt(), 2);
}
