// NetworkBoardConfig: defaults, range rules, the IP configuration check, the
// unit's range payloads of each part, the older units' reply and the older
// file's "DIGTLEAS" and "LBAYMAIN".
#include "common/bytes.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/main_config.h"
#include "config/nic_config.h"
#include "config/system_config.h"
#include "list_bytes.h"
#include "support/file_builders.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <algorithm>
#include <utility>
#include <vector>

using namespace tempesta;
using namespace tempesta::config;
using listtest::Image;
using listtest::vec;

namespace {

// The record has four parts: communications in bytes 0 to 243, network settings from 244, SNTP
// from 400 and digital audio from 424 to 435. Numbers are little-endian, so 07 EA 00 00 is 0xEA07
// = 59911, while addresses stand in the order they are written. Bytes not set here default to
// zero.
Image defaultRecord()
{
    Image r(436);
    r.at(0, "80 25 00 00  01 00 00 00  07 EA 00 00  0F EA 00 00  08 EA 00 00")  // 9600, 1, 59911, 59919, 59912
        .at(24, "1E 00 00 00  7F 00 00 00  20 00 00 00")                        // 30 s, TTL 127, 32
        .at(108, "05 EA 00 00")                                                 // 59909
        .at(248, "FF FF FF 00")                                                 // 255.255.255.0
        .at(256, "01 00 00 00")
        .at(416, "80 51 01 00  01 00 00 00")                // 86400 s, zone 1
        .at(424, "40 1F 00 00  02 00 00 00  9A 01 00 00");  // 8000 Hz, 16 bits, 410
    return r;
}

using Spots = std::vector<std::pair<size_t, std::string_view>>;

// Gives the bytes in the same form as spaced(), so both sides of a comparison are strings and a
// failure prints readable hex.
std::string hexAt(std::span<const uint8_t> r, size_t off, size_t n)
{
    return QByteArray(reinterpret_cast<const char*>(r.data() + off), qsizetype(n)).toHex(' ').toUpper().toStdString();
}

// Parsing the text and printing it again removes differences of spacing and case in the tables
// below.
std::string spaced(std::string_view h) { return listtest::hex(h).toHex(' ').toUpper().toStdString(); }

uint32_t ip(const char* dotted) { return text::ipv4FromText(dotted); }

}  // namespace

TEST(NetworkBoard, DefaultsAreTheDefaultImage)
{
    // The fill of 0x5A exposes any byte that defaults() fails to set. The defaults must also
    // satisfy the range rules, hence sanitize() afterwards has to change nothing.
    Image r(436, 0x5A);
    network_board::defaults(r);
    EXPECT_EQ(r.bytes(), defaultRecord().bytes());
    network_board::sanitize(r);
    EXPECT_EQ(r.bytes(), defaultRecord().bytes());
}

TEST(NetworkBoard, SanitizeRules)
{
    struct Case {
        const char* what;
        // Bytes laid over the default record, so a case breaks just the rules it is about.
        Spots in;
        // Offsets compared afterwards; bytes outside these are not looked at.
        Spots out;
    };
    // A value out of range goes back to its default and is not clamped to the nearest limit: an
    // update interval of 604801 (81 3A 09 00) becomes 86400, not 604800. Limits themselves are
    // allowed, as with 3600 seconds, volume 512 and address 223.0.0.0. Text carries its length in
    // the first byte, so 02 70 63 is a name of two characters, enough to displace the operator
    // address, and 01 70 is not.
    const Case cases[] = {
        {"a machine name of two characters clears the operator address",
         {{112, "0A 00 00 05"}, {116, "02 70 63"}},
         {{112, "00 00 00 00"}, {116, "02 70 63"}}},
        {"a one-letter machine name keeps it", {{112, "0A 00 00 05"}, {116, "01 70"}}, {{112, "0A 00 00 05"}}},
        {"an operator address above 223.0.0.0 is cleared", {{112, "DF 00 00 01"}}, {{112, "00 00 00 00"}}},
        {"223.0.0.0 itself stays", {{112, "DF 00 00 00"}}, {{112, "DF 00 00 00"}}},
        {"TCP port 0", {{8, "00 00 00 00"}}, {{8, "07 EA 00 00"}}},
        {"TCP port 65536", {{8, "00 00 01 00"}}, {{8, "07 EA 00 00"}}},
        {"TCP port 65535 stays", {{8, "FF FF 00 00"}}, {{8, "FF FF 00 00"}}},
        {"audio port above 65535", {{12, "00 00 01 00"}}, {{12, "0F EA 00 00"}}},
        {"audio port 0 stays", {{12, "00 00 00 00"}}, {{12, "00 00 00 00"}}},
        {"receiver port above 65535", {{16, "01 00 01 00"}}, {{16, "08 EA 00 00"}}},
        {"flags become 1",
         {{20, "05 00 00 00"}, {104, "00 01 00 00"}, {240, "FF 00 00 00"}},
         {{20, "01 00 00 00"}, {104, "01 00 00 00"}, {240, "01 00 00 00"}}},
        {"timeout 1 and 256", {{24, "01 00 00 00"}}, {{24, "1E 00 00 00"}}},
        {"timeout 2 stays", {{24, "02 00 00 00"}}, {{24, "02 00 00 00"}}},
        {"time to live 0, multicast 256",
         {{28, "00 00 00 00"}, {32, "00 01 00 00"}},
         {{28, "7F 00 00 00"}, {32, "20 00 00 00"}}},
        {"fixed words and text",
         {{0, "01 00 00 00"}, {4, "00 00 00 00"}, {36, "07 00 00 00"}, {40, "03 61 62 63"}},
         {{0, "80 25 00 00"}, {4, "01 00 00 00"}, {36, "00 00 00 00"}, {40, "00 00 00 00"}}},
        {"operator port above 65535", {{108, "00 00 01 00"}}, {{108, "05 EA 00 00"}}},
        {"board address, gateway and DNS above 223.0.0.0",
         {{244, "F0 01 01 01"}, {252, "FF FF FF FF"}, {388, "E0 00 00 00"}, {392, "08 08 08 08"}},
         {{244, "00 00 00 00"}, {252, "00 00 00 00"}, {388, "00 00 00 00"}, {392, "08 08 08 08"}}},
        {"subnet mask 0", {{248, "00 00 00 00"}}, {{248, "FF FF FF 00"}}},
        {"fixed network words and text",
         {{256, "00 00 00 00"}, {260, "02 41 42"}, {396, "09 00 00 00"}},
         {{256, "01 00 00 00"}, {260, "00 00 00"}, {396, "00 00 00 00"}}},
        {"SNTP enabled with both servers 0 is disabled", {{400, "01 00 00 00"}}, {{400, "00 00 00 00"}}},
        {"SNTP flag 7 with a server becomes 1",
         {{400, "07 00 00 00"}, {412, "0A 00 00 01"}},
         {{400, "01 00 00 00"}, {412, "0A 00 00 01"}}},
        {"loopback, reversed loopback and broadcast servers",
         {{400, "01 00 00 00"}, {408, "7F 00 00 01"}, {412, "00 00 00 7F"}},
         {{400, "00 00 00 00"}, {408, "00 00 00 00"}, {412, "00 00 00 00"}}},
        {"broadcast server", {{408, "FF FF FF FF"}}, {{408, "00 00 00 00"}}},
        {"update interval 3599", {{416, "0F 0E 00 00"}}, {{416, "80 51 01 00"}}},
        {"update interval 604801", {{416, "81 3A 09 00"}}, {{416, "80 51 01 00"}}},
        {"update interval 3600 stays", {{416, "10 0E 00 00"}}, {{416, "10 0E 00 00"}}},
        {"time zone outside the table", {{420, "11 00 00 00"}}, {{420, "01 00 00 00"}}},
        {"sample rate 6000 stays", {{424, "70 17 00 00"}}, {{424, "70 17 00 00"}}},
        {"sample rate 5000", {{424, "88 13 00 00"}}, {{424, "40 1F 00 00"}}},
        {"sample size 3, volume 513",
         {{428, "03 00 00 00"}, {432, "01 02 00 00"}},
         {{428, "02 00 00 00"}, {432, "9A 01 00 00"}}},
        {"volume 512 stays", {{432, "00 02 00 00"}}, {{432, "00 02 00 00"}}},
    };
    for (const Case& c : cases) {
        Image r = defaultRecord();
        for (const auto& [off, h] : c.in)
            r.at(off, h);
        network_board::sanitize(r);
        for (const auto& [off, h] : c.out)
            EXPECT_EQ(hexAt(r, off, listtest::hex(h).size()), spaced(h)) << c.what << " at " << off;
    }
}

TEST(NetworkBoard, IpConfigurationCheck)
{
    struct Case {
        const char* address;
        const char* mask;
        bool valid;
    };
    const Case cases[] = {
        {"192.168.1.255", "255.255.255.0", false},  // host part all ones
        {"192.168.1.0", "255.255.255.0", false},    // host part zero
        {"192.168.1.10", "255.255.255.0", true},
        {"192.168.1.10", "255.0.255.0", false},  // not a run of ones
        {"10.1.2.3", "255.0.0.0", true},
        {"10.1.2.2", "255.255.255.252", true},
        {"10.1.2.3", "255.255.255.252", false},  // the last host of a /30 is its broadcast
        {"10.1.2.3", "255.255.255.255", false},
        {"255.255.255.10", "255.255.255.0", false},  // mask below the address
        {"0.0.0.0", "255.255.255.0", false},
        {"192.168.1.10", "0.0.0.0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(network_board::ipConfigurationValid(ip(c.address), ip(c.mask)), c.valid)
            << c.address << " / " << c.mask;
}

TEST(NetworkBoard, CommunicationsPayload)
{
    Image r = defaultRecord();
    r.at(20, "01 00 00 00").at(104, "01 00 00 00").at(112, "C0 A8 01 14").at(240, "01 00 00 00");
    // The payload starts with two big-endian words, the body length 0xF4 = 244 and a zero. The
    // body has the offsets of the record, so each position below is 8 plus the record offset.
    // Numbers are turned to big-endian, but the address at 112 keeps its byte order.
    Image want(8 + 244);
    want.at(0, "00 00 00 F4 00 00 00 00")
        .at(8 + 0, "00 00 25 80  00 00 00 01  00 00 EA 07  00 00 EA 0F  00 00 EA 08  00 00 00 01")
        .at(8 + 24, "00 00 00 1E  00 00 00 7F  00 00 00 20")
        .at(8 + 104, "00 00 00 01  00 00 EA 05  C0 A8 01 14")
        .at(8 + 240, "00 00 00 01");
    EXPECT_EQ(vec(network_board::encodeCommunications(r)), want.bytes());

    // A machine name goes out as plain characters and the address as 0.
    r.shortString(116, "ops-desk");
    // The record stores the name with a length byte at 116; the payload has no such byte, so the
    // first character stands at 116 itself. Name and address exclude each other, and the name
    // wins.
    want.at(8 + 112, "00 00 00 00").chars(8 + 116, "ops-desk");
    EXPECT_EQ(vec(network_board::encodeCommunications(r)), want.bytes());
}

TEST(NetworkBoard, CommunicationsDecode)
{
    // Replies are decoded from a body without the 8-byte header. This one mixes good values with
    // ones the rules must repair: 65536 as the audio port, 2 as a flag, and text at byte 40, where
    // the record keeps none.
    Image body(244);
    body.at(0, "00 00 00 01  00 00 00 00  00 00 EA 10  00 01 00 00  00 00 EA 08  00 00 00 02")
        .at(24, "00 00 00 3C  00 00 00 40  00 00 00 10")
        .chars(40, "junk")
        .at(104, "00 00 00 00  00 00 EA 05  0A 00 00 07")
        .chars(116, std::string(70, 'm'));  // the unit reports at most 63 characters
    Image r = defaultRecord();
    // These bytes belong to the SNTP part and show that decoding one part does not reset or
    // rewrite another.
    r.at(400, "01 00 00 00").at(408, "0A 00 00 01");  // other parts untouched
    ASSERT_TRUE(network_board::decodeCommunications(r, body.qbytes()));

    Image want = defaultRecord();
    want.at(400, "01 00 00 00").at(408, "0A 00 00 01");
    // The good values come through in little-endian: port 59920, timeout 60, times to live 64 and
    // 16. The flag 2 at byte 20 becomes 1.
    want.at(8, "10 EA 00 00")  // 65536 for the audio port goes back to its default
        .at(20, "01 00 00 00  3C 00 00 00  40 00 00 00  10 00 00 00")
        .shortString(116, std::string(63, 'm'));  // and so the operator address is cleared
    EXPECT_EQ(r.bytes(), want.bytes());

    // One byte less than the 244 of the body is refused.
    EXPECT_FALSE(network_board::decodeCommunications(r, body.qbytes().left(243)));
}

TEST(NetworkBoard, NetworkSettingsPayloadAndDecode)
{
    Image r = defaultRecord();
    r.at(244, "C0 A8 01 0A  FF FF FF 00  C0 A8 01 01").at(388, "08 08 08 08  08 08 04 04");
    // This part starts at record offset 244, so a body offset is the record offset less 244: the
    // DNS servers at 388 go out at 144. The length word is 0x9C = 156.
    Image want(8 + 156);
    want.at(0, "00 00 00 9C 00 00 00 00")
        .at(8, "C0 A8 01 0A  FF FF FF 00  C0 A8 01 01  00 00 00 01")
        .at(8 + 144, "08 08 08 08  08 08 04 04  00 00 00 00");
    EXPECT_EQ(vec(network_board::encodeNetwork(r)), want.bytes());

    Image body(156);
    body.at(0, "0A 00 00 05  FF 00 00 00  0A 00 00 01  00 00 00 09").chars(16, "x").at(144, "01 01 01 01 E0 00 00 01");
    Image s = defaultRecord();
    ASSERT_TRUE(network_board::decodeNetwork(s, body.qbytes()));
    Image expect = defaultRecord();
    expect.at(244, "0A 00 00 05  FF 00 00 00  0A 00 00 01").at(388, "01 01 01 01");
    EXPECT_EQ(s.bytes(), expect.bytes());
    EXPECT_FALSE(network_board::decodeNetwork(s, body.qbytes().left(155)));

    // The short form has no header, just address, mask and gateway as 12 bytes.
    EXPECT_EQ(vec(network_board::encodeIpAddress(r)), vec(listtest::hex("C0A8010A FFFFFF00 C0A80101")));
}

TEST(NetworkBoard, SntpPayloadCarriesALoneServerTwiceAndTheGivenTimeZone)
{
    Image r = defaultRecord();
    // Only the second server is set. In the payload it fills both places, so the unit gets the
    // same address whichever of the two it reads.
    r.at(400, "01 00 00 00").at(412, "0A 00 00 01").at(416, "10 0E 00 00");
    Image want(8 + 24);
    want.at(0, "00 00 00 18 00 00 00 00")
        .at(8, "00 00 00 01  00 00 00 00  0A 00 00 01  0A 00 00 01  00 00 0E 10  00 00 00 05");
    // The zone 5 is the argument of the call; the record's own zone is still the default 1. A
    // caller has to pass the zone it wants sent.
    EXPECT_EQ(vec(network_board::encodeSntp(r, 5)), want.bytes());
    EXPECT_EQ(hexAt(r, 408, 4), "00 00 00 00");  // the record keeps its own servers

    // Now the first server is the lone one, and it is repeated in the same way.
    r.at(408, "C0 A8 00 01").at(412, "00 00 00 00");
    want.at(8 + 8, "C0 A8 00 01 C0 A8 00 01").at(8 + 20, "00 00 00 03");
    EXPECT_EQ(vec(network_board::encodeSntp(r, 3)), want.bytes());

    // Enabled without servers goes out disabled.
    Image none = defaultRecord();
    // The flag has no server behind it. The payload is built by the same rules as the record, so
    // the flag goes out as 0 while interval and zone keep their values, 86400 (0x15180) and 1.
    none.at(400, "01 00 00 00");
    Image off(8 + 24);
    off.at(0, "00 00 00 18 00 00 00 00").at(8 + 16, "00 01 51 80  00 00 00 01");
    EXPECT_EQ(vec(network_board::encodeSntp(none, 1)), off.bytes());
}

TEST(NetworkBoard, SntpDecode)
{
    Image body(24);
    body.at(0, "00 00 00 01  00 00 00 05  7F 00 00 01  0A 00 00 02  00 00 1C 20  00 00 00 04");
    Image r = defaultRecord();
    ASSERT_TRUE(network_board::decodeSntp(r, body.qbytes()));
    Image want = defaultRecord();
    want.at(400, "01 00 00 00  00 00 00 00  00 00 00 00  0A 00 00 02  20 1C 00 00  04 00 00 00");
    EXPECT_EQ(r.bytes(), want.bytes());
    EXPECT_FALSE(network_board::decodeSntp(r, body.qbytes().left(23)));
}

TEST(NetworkBoard, DigitalAudioPayloadAndDecode)
{
    Image r = defaultRecord();
    // None of these are defaults, so the payload must come from the record. 5500 is an accepted
    // rate, 0x157C on the wire, and the header gives a body length of 12.
    r.at(424, "7C 15 00 00  01 00 00 00  2C 01 00 00");  // 5500 Hz, 8 bits, 300
    EXPECT_EQ(vec(network_board::encodeDigitalAudio(r)),
              vec(listtest::hex("0000000C 00000000 0000157C 00000001 0000012C")));

    Image s = defaultRecord();
    // The rate 5000 and the size 0 are not accepted and go back to 8000 Hz and 16 bits, while the
    // volume 512 is exactly the upper limit and stays.
    ASSERT_TRUE(network_board::decodeDigitalAudio(s, listtest::hex("00001388 00000000 00000200")));
    EXPECT_EQ(hexAt(s, 424, 12), spaced("40 1F 00 00  02 00 00 00  00 02 00 00"));
    // The body needs 12 bytes; this text gives 11.
    EXPECT_FALSE(network_board::decodeDigitalAudio(s, listtest::hex("00001388 00000000 000002")));
}

TEST(NetworkBoard, OlderUnitsReplyResetsPartsAAndB)
{
    // The 26-byte reply has the address at 0, a big-endian port at 6 (EA 60 is 60000), mask and
    // gateway from 8, and one byte for each time to live at 24 and 25. The bytes 11 22 are not
    // used.
    Image reply(26);
    reply.at(0, "C0 A8 05 09  11 22  EA 60  FF FF 00 00  C0 A8 05 01").at(24, "40 00");
    Image r = defaultRecord();
    // These values are not in the reply. They have to disappear, since the parts are rebuilt from
    // defaults before the reply is filled in.
    r.at(20, "01 00 00 00").at(392, "08 08 08 08");   // parts A and B back to defaults
    r.at(400, "01 00 00 00").at(408, "0A 00 00 01");  // part C untouched
    ASSERT_TRUE(network_board::decodeOlder(r, reply.qbytes()));
    Image want = defaultRecord();
    // Time to live 0x40 arrives as 64. The multicast byte is 0, which is out of range, so that
    // word shows its default of 32.
    want.at(8, "60 EA 00 00")
        .at(28, "40 00 00 00")
        .at(244, "C0 A8 05 09  FF FF 00 00  C0 A8 05 01")
        .at(400, "01 00 00 00")
        .at(408, "0A 00 00 01");
    EXPECT_EQ(r.bytes(), want.bytes());
    EXPECT_FALSE(network_board::decodeOlder(r, reply.qbytes().left(25)));
}

namespace {

// An empty array leaves its entry out of the file, which is how the tests below build a file that
// lacks one of the two records.
QByteArray legacyFile(uint16_t minor, const QByteArray& digital, const QByteArray& linkbay)
{
    testsupport::Bytes mainInfo;
    mainInfo.u16(6).u16(minor).fill(265);
    // The header states at least two entries, and when the real ones are fewer a filler entry
    // makes up the number, so that stated and written counts agree.
    const int entries = 1 + (digital.isEmpty() ? 0 : 1) + (linkbay.isEmpty() ? 0 : 1);
    testsupport::Bytes f =
        testsupport::legacyHeader("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, minor, uint32_t(std::max(entries, 2)));
    testsupport::legacyEntry(f, "MAININFO", mainInfo.d);
    if (!digital.isEmpty())
        testsupport::legacyEntry(f, "DIGTLEAS", digital);
    if (!linkbay.isEmpty())
        testsupport::legacyEntry(f, "LBAYMAIN", linkbay);
    if (entries < 2)
        testsupport::legacyEntry(f, "EXPAUDIO", QByteArray(16, '\0'));
    return f.d;
}

QByteArray digitalEas()
{
    Image d(32);
    // The layout is that of the older units' reply, except that the port is little-endian: 61 EA
    // is 60001. The two bytes at 24 are times to live of 64 and 16.
    d.at(0, "C0 A8 02 0A  00 00  61 EA  FF FF FF 00  C0 A8 02 01").at(24, "40 10");
    return d.qbytes();
}

QByteArray linkbayMain()
{
    Image l(436);
    // This entry has the full 436-byte layout of the current record. Its port is 60002 and its
    // zone 3, and its timeout of 0 breaks a range rule.
    l.at(0, "80 25 00 00  01 00 00 00  62 EA 00 00")
        .at(24, "00 00 00 00  10 00 00 00  08 00 00 00")
        .at(244, "0A 00 00 0A  FF 00 00 00  0A 00 00 01  01 00 00 00")
        .at(400, "01 00 00 00  00 00 00 00  0A 00 00 02  00 00 00 00  10 0E 00 00  03 00 00 00")
        .at(424, "7C 15 00 00  01 00 00 00  00 01 00 00");
    return l.qbytes();
}

}  // namespace

TEST(NetworkBoard, LegacyBelowVersion690ComesFromDigitalEas)
{
    // 0x59 is 89, the last minor version below the change. The file also holds the newer record,
    // which must be ignored.
    const auto file = LegacyConfigFile::parse(legacyFile(0x59, digitalEas(), linkbayMain()));
    ASSERT_TRUE(file);
    ConfigImage image;
    bytes::setLe16(image.record(Section::SystemConfig), system_info::kTimeZone, 7);
    LegacySideData side;
    network_board::convertLegacy(image, *file, 0x00060059, side);
    // This step reads the record that convertLegacy() has just written, so it has to come second;
    // MainInfo then gets the same port and address.
    network_board::mainFromNetworkBoard(image, *file, 0x00060059, side);

    Image want = defaultRecord();
    // What the small older entry cannot supply, such as the SNTP and audio settings, keeps its
    // default.
    want.at(8, "61 EA 00 00")
        .at(28, "40 00 00 00  10 00 00 00")
        .at(244, "C0 A8 02 0A  FF FF FF 00  C0 A8 02 01")
        .at(420, "07 00 00 00");  // SystemConfig's time zone
    const auto r = image.record(Section::NetworkBoardConfig);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), want.bytes());
    EXPECT_EQ(main_info::tcpPort(image.record(Section::MainInfo)), 60001);
    EXPECT_EQ(main_info::ipAddress(image.record(Section::MainInfo)), ip("192.168.2.10"));
}

TEST(NetworkBoard, LegacyFromVersion690IsTheLinkbayRecordSanitized)
{
    const auto file = LegacyConfigFile::parse(legacyFile(0x5A, digitalEas(), linkbayMain()));
    ASSERT_TRUE(file);
    ConfigImage image;
    bytes::setLe16(image.record(Section::SystemConfig), system_info::kTimeZone, 2);
    LegacySideData side;
    network_board::convertLegacy(image, *file, 0x0006005A, side);
    network_board::mainFromNetworkBoard(image, *file, 0x0006005A, side);

    // The expected image starts from zeros, not from defaultRecord(). The audio and receiver ports
    // at 12 and 16 are 0 in the file, and as the rules accept 0 there, they stay 0 and do not
    // become 59919 and 59912.
    Image want(436);
    want.at(0, "80 25 00 00  01 00 00 00  62 EA 00 00")
        .at(24, "1E 00 00 00  10 00 00 00  08 00 00 00")  // timeout 0 back to 30
        .at(244, "0A 00 00 0A  FF 00 00 00  0A 00 00 01  01 00 00 00")
        .at(400, "01 00 00 00  00 00 00 00  0A 00 00 02  00 00 00 00  10 0E 00 00  02 00 00 00")
        .at(424, "7C 15 00 00  01 00 00 00  00 01 00 00");
    const auto r = image.record(Section::NetworkBoardConfig);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), want.bytes());
    // The older entry in the same file says 60001, so 60002 confirms which one was read.
    EXPECT_EQ(main_info::tcpPort(image.record(Section::MainInfo)), 60002);
    EXPECT_EQ(main_info::ipAddress(image.record(Section::MainInfo)), ip("10.0.0.10"));
}

TEST(NetworkBoard, LegacyWithoutItsEntryKeepsTheDefaults)
{
    // This version needs the older entry, which is left out. The newer one is present but must not
    // be used in its place.
    const auto file = LegacyConfigFile::parse(legacyFile(0x50, {}, linkbayMain()));
    ASSERT_TRUE(file);
    ConfigImage image;
    bytes::setLe16(image.record(Section::SystemConfig), system_info::kTimeZone, 4);
    LegacySideData side;
    network_board::convertLegacy(image, *file, 0x00060050, side);
    // The zone is still taken from SystemConfig when the file gives nothing, so it is the one
    // difference from the defaults.
    Image want = defaultRecord();
    want.at(420, "04 00 00 00");
    const auto r = image.record(Section::NetworkBoardConfig);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), want.bytes());
}

TEST(NetworkBoard, TimeZoneFollowsSystemConfig)
{
    ConfigImage image;
    // The two copies of the zone have different widths, and SystemConfig is the one that leads:
    // the 16-bit 9 is written over the 32-bit default of 1.
    bytes::setLe16(image.record(Section::SystemConfig), system_info::kTimeZone, 9);
    network_board::syncTimeZone(image);
    EXPECT_EQ(bytes::le32(image.record(Section::NetworkBoardConfig), network_board::kTimeZone), 9u);
}

TEST(NetworkBoard, FieldsShowAddressesDotted)
{
    Image r = defaultRecord();
    // The address is the one value set here; the others checked below come from the defaults, so
    // fields() must turn the stored bytes into a dotted text, a number or a flag according to the
    // setting.
    r.at(244, "C0 A8 01 0A");
    const QJsonObject o = network_board::fields(r);
    EXPECT_EQ(o["ipAddress"].toString(), "192.168.1.10");
    EXPECT_EQ(o["subnetMask"].toString(), "255.255.255.0");
    EXPECT_EQ(o["tcpPort"].toInteger(), 59911);
    EXPECT_EQ(o["sntpIntervalSeconds"].toInteger(), 86400);
    EXPECT_FALSE(o["sntpEnabled"].toBool());
}
