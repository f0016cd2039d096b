// SnmpConfig and IpSwitchConfig: range rules, the editor operations and the
// unit's range payloads.
#include "common/bytes.h"
#include "common/text.h"
#include "config/ipdev_config.h"
#include "config/snmp_config.h"
#include "list_bytes.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <string>

using namespace tempesta;
using namespace tempesta::config;
using listtest::Image;
using listtest::vec;

namespace {

// Twelve bytes: the trap kinds 0x2700 in little-endian order, the address 0, then port 162 (0xA2).
// With address 0 the place counts as not in use.
constexpr std::string_view kDefaultServer = "00 27 00 00  00 00 00 00  A2 00 00 00";
// On the wire the kinds are a big-endian 32-bit value, but the port is a big-endian 16-bit value
// followed by two zero bytes, so it is not a plain 32-bit swap. The address bytes keep their
// order.
constexpr std::string_view kDefaultServerOnWire = "00 00 27 00  00 00 00 00  00 A2 00 00";

// The record is a 16-byte head and eight servers of 12 bytes, 112 in all; the head stays zero.
Image snmpDefaults()
{
    Image r(112);
    for (size_t p = 0; p < 8; ++p)
        r.at(16 + 12 * p, kDefaultServer);
    return r;
}

// The first octet is the lowest byte of the value, matching the byte order in the record, so
// adding i << 24 steps the last octet.
uint32_t ip(const char* dotted) { return text::ipv4FromText(dotted); }

constexpr size_t D = 176;
// Devices follow an 8-byte head, so device 2 is at 8 + 2 * 176 = 360. The record of 8808 bytes has
// places for 50.
constexpr size_t dev(size_t place) { return 8 + D * place; }

}  // namespace

TEST(Snmp, DefaultsAreEightDefaultServers)
{
    // The 0x33 fill shows that defaults writes every byte, including the zeros of the head.
    Image r(112, 0x33);
    snmp::defaults(r);
    EXPECT_EQ(r.bytes(), snmpDefaults().bytes());
}

TEST(Snmp, SanitizeResetsBadServersAndKeepsTheOthersInFront)
{
    Image r = snmpDefaults();
    // The head claims 7 servers and a flag of 5. Sanitizing must turn the flag into 1 and count
    // the servers itself, while the second value of the head passes through unchanged.
    r.at(0, "05 00 00 00  EF BE AD DE  FF 00 00 00  07 00 00 00")
        .at(16 + 12 * 0, "FF FF 00 00  0A 00 00 01  A2 00 77 77")   // kinds outside 8-14 dropped
        .at(16 + 12 * 1, "00 04 00 00  0A 00 00 02  00 00 00 00")   // port 0: default, not counted
        .at(16 + 12 * 2, "00 04 00 00  FF FF FF FF  A2 00 00 00")   // broadcast: default
        .at(16 + 12 * 5, "00 08 00 00  0A 00 00 03  8A 04 00 00");  // moves up to place 1
    snmp::sanitize(r);
    Image want = snmpDefaults();
    // Two servers survive, from places 0 and 5, so the count becomes 2. Kinds 0xFFFF are masked to
    // 0x7F00, and the upper half of the port field (77 77) is cleared because a port has 16 bits.
    want.at(0, "01 00 00 00  EF BE AD DE  F3 00 00 00  02 00 00 00")  // bits 2-3 of the permissions cleared
        .at(16 + 12 * 0, "00 7F 00 00  0A 00 00 01  A2 00 00 00")
        .at(16 + 12 * 1, "00 08 00 00  0A 00 00 03  8A 04 00 00");
    EXPECT_EQ(r.bytes(), want.bytes());
}

TEST(Snmp, EncodeWritesTheRangeHeadAndBigEndianBody)
{
    Image r = snmpDefaults();
    // The second head value is set to something other than 0 because encode must send 0 in its
    // place.
    r.at(0, "01 00 00 00  44 33 22 11  53 00 00 00  02 00 00 00")
        .at(16, "00 27 00 00  C0 A8 01 32  A2 00 00 00")
        .at(28, "00 0C 00 00  0A 01 01 01  8A 04 00 00");
    // Eight bytes of range head, the length 0x70 = 112 and the offset 0, come before the body.
    Image want(8 + 112);
    want.at(0, "00 00 00 70  00 00 00 00")
        .at(8, "00 00 00 01  00 00 00 00  00 00 00 53  00 00 00 02")
        .at(24, "00 00 27 00  C0 A8 01 32  00 A2 00 00")
        .at(36, "00 00 0C 00  0A 01 01 01  04 8A 00 00");
    // The unused places are sent too, as defaults, so the body always has its full size.
    for (size_t p = 2; p < 8; ++p)
        want.at(24 + 12 * p, kDefaultServerOnWire);
    EXPECT_EQ(vec(snmp::encode(r)), want.bytes());
}

TEST(Snmp, DecodeReadsAsManyServersAsTheCountSays)
{
    Image body(112);
    // The permissions FF come out as F3, as in sanitize, and port 13 88 (5000) is stored as 88 13.
    // The second value is kept here, with its bytes swapped, though encode does not send it.
    body.at(0, "00 00 00 01  01 02 03 04  00 00 00 FF  00 00 00 02")
        .at(16, "00 00 04 00  0A 00 00 05  00 A2 00 00")
        .at(28, "00 00 7F 00  0A 00 00 06  13 88 00 00")
        .at(40, "00 00 27 00  0A 00 00 07  00 A2 00 00");  // beyond the count
    Image r = snmpDefaults();
    // Offset 88 is place 6. The count of 2 does not reach it, so the old server would survive if
    // decode did not start from the defaults.
    r.at(88, "00 27 00 00  0A 09 09 09  A2 00 00 00");  // replaced by the defaults first
    ASSERT_TRUE(snmp::decode(r, body.qbytes()));
    Image want = snmpDefaults();
    want.at(0, "01 00 00 00  04 03 02 01  F3 00 00 00  02 00 00 00")
        .at(16, "00 04 00 00  0A 00 00 05  A2 00 00 00")
        .at(28, "00 7F 00 00  0A 00 00 06  88 13 00 00");
    EXPECT_EQ(r.bytes(), want.bytes());
}

TEST(Snmp, DecodeClampsTheUnitsCountAndNeedsAWholeBody)
{
    // A reply with a ninth server after the body and a count of 9: only the
    // record's eight places are filled, nothing is read or written beyond.
    Image body(112 + 12);
    body.at(12, "00 00 00 09");
    // The ninth server starts at 16 + 12 * 8 = 112, the first byte past a whole body.
    for (size_t p = 0; p < 9; ++p)
        body.at(16 + 12 * p, "00 00 04 00")  // EAS traps to 10.0.0.(p + 1), port 162
            .byte(16 + 12 * p + 4, 10)
            .byte(16 + 12 * p + 7, uint8_t(p + 1))
            .at(16 + 12 * p + 8, "00 A2");
    Image r = snmpDefaults();
    ASSERT_NO_THROW(ASSERT_TRUE(snmp::decode(r, body.qbytes())));
    EXPECT_EQ(snmp::serversInUse(r), 8u);
    EXPECT_EQ(bytes::le32(r, snmp::kServerCount), 8u);
    // Place 7 holds the eighth server, so clamping did not cost the last valid one.
    EXPECT_EQ(snmp::server(r, 7).address, ip("10.0.0.8"));
    // Read as a signed number this count would be -1; it must still be clamped to eight, not taken
    // as none.
    body.at(12, "FF FF FF FF");
    ASSERT_NO_THROW(ASSERT_TRUE(snmp::decode(r, body.qbytes())));
    EXPECT_EQ(snmp::serversInUse(r), 8u);

    // One byte short is refused before the record is reset to its defaults, so a bad reply loses
    // nothing.
    const auto before = r.bytes();
    EXPECT_FALSE(snmp::decode(r, body.qbytes().left(111)));
    EXPECT_EQ(r.bytes(), before);
}

TEST(Snmp, PutRemoveAndDuplicates)
{
    Image r = snmpDefaults();
    // putServer returns the place used, or -1 when it refuses. A server is identified by address
    // and port together.
    EXPECT_EQ(snmp::putServer(r, ip("10.0.0.1"), 162, 0x2700), 0);
    EXPECT_EQ(snmp::putServer(r, ip("10.0.0.2"), 162, 0x0400), 1);
    EXPECT_EQ(snmp::putServer(r, ip("10.0.0.1"), 162, 0x0800), 0);  // same address and port: replaced
    EXPECT_EQ(snmp::server(r, 0).trapKinds, 0x0800u);
    EXPECT_EQ(snmp::putServer(r, ip("10.0.0.1"), 1162, 0x0800), 2);  // another port is another server
    // Address 0, the broadcast address and port 0 are refused on entry, the same cases sanitize
    // would turn back into defaults.
    EXPECT_EQ(snmp::putServer(r, 0, 162, 0x0800), -1);
    EXPECT_EQ(snmp::putServer(r, 0xFFFFFFFF, 162, 0x0800), -1);
    EXPECT_EQ(snmp::putServer(r, ip("10.0.0.9"), 0, 0x0800), -1);
    EXPECT_EQ(snmp::duplicate(r, ip("10.0.0.2"), 162, -1), 1);
    // The last argument names a place to ignore, so a server being edited does not clash with
    // itself.
    EXPECT_EQ(snmp::duplicate(r, ip("10.0.0.2"), 162, 1), -1);
    EXPECT_EQ(snmp::putServer(r, ip("10.0.0.5"), 162, 0x0400, 1), 1);  // a place given: replaced there
    EXPECT_EQ(snmp::duplicate(r, ip("10.0.0.2"), 162, -1), -1);

    // The servers behind the removed one move forward, so places remembered from before a removal
    // are no longer valid.
    ASSERT_TRUE(snmp::removeServer(r, size_t(0)));
    EXPECT_EQ(snmp::server(r, 0).address, ip("10.0.0.5"));
    EXPECT_EQ(snmp::server(r, 1).address, ip("10.0.0.1"));
    EXPECT_EQ(snmp::serversInUse(r), 2u);
    EXPECT_TRUE(snmp::removeServer(r, ip("10.0.0.1"), 1162));
    EXPECT_FALSE(snmp::removeServer(r, ip("10.0.0.1"), 1162));
    EXPECT_EQ(bytes::le32(r, snmp::kServerCount), 1u);

    for (int i = 0; i < 7; ++i)
        ASSERT_GE(snmp::putServer(r, ip("10.0.1.1") + (uint32_t(i) << 24), 162, 0x2700), 0);
    EXPECT_EQ(snmp::putServer(r, ip("10.0.2.1"), 162, 0x2700), -1);  // eight in use
    // The broadcast address with port 0 removes every server. It cannot mean a stored one, since
    // putServer refuses both values. The record then equals the defaults, count included.
    EXPECT_TRUE(snmp::removeServer(r, 0xFFFFFFFF, 0));
    Image none = snmpDefaults();
    EXPECT_EQ(r.bytes(), none.bytes());
}

TEST(Snmp, FieldsListTheServersInUse)
{
    Image r = snmpDefaults();
    // Permissions 0x40 have only bit 6 set, which turns on just the first of the two alert fields
    // checked below. Kinds 0x2100 have bits 8 and 13 set.
    r.at(0, "01 00 00 00  00 00 00 00  40 00 00 00  01 00 00 00").at(16, "00 21 00 00  C0 A8 01 32  A2 00 00 00");
    const QJsonObject o = snmp::fields(r);
    EXPECT_TRUE(o["enabled"].toBool());
    EXPECT_TRUE(o["alertsMayBeEncoded"].toBool());
    EXPECT_FALSE(o["alertsMayBeAborted"].toBool());
    const QJsonArray s = o["servers"].toArray();
    // The seven default servers have address 0 and are left out of the list.
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].toObject()["ipAddress"].toString(), "192.168.1.50");
    EXPECT_TRUE(s[0].toObject()["heartbeat"].toBool());  // bit 13 alone turns it on
    EXPECT_FALSE(s[0].toObject()["status"].toBool());
}

TEST(IpSwitch, SanitizeEntriesZeroToSevenAndRecount)
{
    Image r(8808);
    // Both head values are wrong on purpose and must be worked out again. Device 2 lists 1001,
    // 0xFFFFFFFF, 499, 650 and 100000, of which only 1001 and 650 are kept.
    r.at(0, "09 00 00 00  09 00 00 00")
        .at(dev(0), "00 00 00 00  0A 00 00 01  00 00 00 00")  // port 0: zeroed
        .at(dev(1), "00 00 00 00  FF FF FF FF  8C 23 00 00")  // broadcast: zeroed
        .at(dev(2), "05 00 00 00  0A 00 00 03  8C 23 00 00")
        .shortString(dev(2) + 12, "Relay C")
        .at(dev(2) + 44, "05 00 00 00")
        .at(dev(2) + 48, "E9 03 00 00  FF FF FF FF  F3 01 00 00  8A 02 00 00  A0 86 01 00")
        .at(dev(4), "00 00 00 00  0A 00 00 04  70 11 01 00")  // port 70000: zeroed
        .at(dev(6), "00 00 00 00  0A 00 00 06  50 00 00 00")  // empty list: all
        .at(dev(7), "00 00 00 00  0A 00 00 07  50 00 00 00")
        .at(dev(7) + 44, "03 00 00 00")
        .at(dev(7) + 48, "00 00 00 00  E9 03 00 00  8A 02 00 00")  // first value 0: all
        .at(dev(9), "01 02 03 04  FF FF FF FF");                   // beyond 8: carried
    ip_switch::sanitize(r);

    Image want(8808);
    // Devices 2, 6 and 7 move to places 0, 1 and 2, which gives the count of 3. A list meaning all
    // recipients is stored as one value, 0, so its length is 1 and not 0.
    want.at(0, "01 00 00 00  03 00 00 00")
        .at(dev(0), "00 00 00 00  0A 00 00 03  8C 23 00 00")
        .shortString(dev(0) + 12, "Relay C")
        .at(dev(0) + 44, "02 00 00 00")
        .at(dev(0) + 48, "E9 03 00 00  8A 02 00 00")
        .at(dev(1), "00 00 00 00  0A 00 00 06  50 00 00 00  ")
        .at(dev(1) + 44, "01 00 00 00")
        .at(dev(2), "00 00 00 00  0A 00 00 07  50 00 00 00")
        .at(dev(2) + 44, "01 00 00 00")
        .at(dev(9), "01 02 03 04  FF FF FF FF");
    EXPECT_EQ(r.bytes(), want.bytes());
}

TEST(IpSwitch, EncodeFirstDevicesWithTheRecordHead)
{
    Image r(8808);
    // The record's own head is left at zero, yet the encoded head says in use with one device:
    // encode works both out from the devices.
    r.at(dev(0), "00 00 00 00  C0 A8 01 3C  8C 23 00 00")
        .shortString(dev(0) + 12, "Relay A")
        .at(dev(0) + 44, "02 00 00 00")
        .at(dev(0) + 48, "E9 03 00 00  8A 02 00 00");
    Image want(8 + 8 + 2 * D);
    // The length 0x168 = 360 covers the record head and two devices but not the 8 bytes of the
    // range head itself. Device 1 is empty and is sent as zeros.
    want.at(0, "00 00 01 68  00 00 00 00")  // 8 + 2 x 176 bytes at 0
        .at(8, "00 00 00 01  00 00 00 01")
        .at(16, "00 00 00 00  C0 A8 01 3C  00 00 23 8C")
        .chars(16 + 12, "Relay A")
        .at(16 + 44, "00 00 00 02  00 00 03 E9  00 00 02 8A");
    EXPECT_EQ(vec(ip_switch::encode(r, 0, 2)), want.bytes());

    // Programming sends devices 0-7 in one command.
    const QByteArray all = ip_switch::encode(r, 0, 8);
    // The length in the range head is 8 + 8 * 176 = 1416, or 0x588, and the whole command is 8
    // bytes longer.
    ASSERT_EQ(all.size(), 8 + 8 + 8 * 176);
    EXPECT_EQ(vec(all.left(16)), vec(listtest::hex("00000588 00000000 00000001 00000001")));
}

TEST(IpSwitch, EncodeLaterDevicesAtTheirOffset)
{
    Image r(8808);
    r.at(dev(0), "00 00 00 00  0A 00 00 01  50 00 00 00")
        .at(dev(0) + 44, "01 00 00 00")
        .at(dev(1), "00 00 00 00  0A 00 00 02  50 00 00 00")
        .at(dev(1) + 44, "01 00 00 00")
        .at(dev(2), "00 00 00 00  0A 00 00 03  51 00 00 00")
        .at(dev(2) + 44, "01 00 00 00");
    Image want(8 + D);
    // A range that does not start at device 0 carries no record head, so the device follows the
    // range head directly. Its offset, 0x168, is the same as its place in the record.
    want.at(0, "00 00 00 B0  00 00 01 68")  // 176 bytes at 8 + 2 x 176
        .at(8, "00 00 00 00  0A 00 00 03  00 00 00 51  00 00 00 00  00 00 00 00")
        .at(8 + 44, "00 00 00 01");
    EXPECT_EQ(vec(ip_switch::encode(r, 2, 1)), want.bytes());
    EXPECT_TRUE(ip_switch::encode(r, 0, 0).isEmpty());
    // Devices 45 to 50 would run one past the last place, 49, so nothing is encoded; the same
    // holds for a count of 0.
    EXPECT_TRUE(ip_switch::encode(r, 45, 6).isEmpty());
}

TEST(IpSwitch, DecodeKeepsOnlyEntriesWithAValidAddressAndPort)
{
    Image d(8 + 3 * D);
    // The name ends at its first zero byte, so "junk" is dropped. The list length FF FF FF 02 is
    // read as 2, which leaves the value after the second unread.
    d.at(0, "AB CD EF 01  FF FF FF 02")  // only the low bytes of the head count
        .at(8, "00 00 00 07  C0 A8 01 3C  00 00 23 8C")
        .chars(8 + 12, "Relay A")
        .byte(8 + 12 + 7, 0)
        .chars(8 + 12 + 8, "junk")
        .at(8 + 44, "FF FF FF 02  00 00 03 E9  00 00 02 8A  FF FF FF FF")
        .at(8 + D, "00 00 00 00  00 00 00 00  00 00 00 50")
        .chars(8 + D + 12, "Ghost")
        .at(8 + 2 * D, "00 00 00 00  0A 00 00 09  00 00 00 00")
        .chars(8 + 2 * D + 12, "No Port");
    Image r(8808);
    // The reply covers this place with an entry of address 0, so the device already there must go,
    // not stay.
    r.at(dev(1), "00 00 00 00  0A 00 00 05  50 00 00 00");  // cleared by the decode
    ASSERT_TRUE(ip_switch::decode(r, 0, 3, d.qbytes()));
    Image want(8808);
    // The unit reported two devices but only one is valid, so the stored count is 1. The names of
    // the two dropped entries are gone as well.
    want.at(0, "01 00 00 00  01 00 00 00")
        .at(dev(0), "00 00 00 00  C0 A8 01 3C  8C 23 00 00")
        .shortString(dev(0) + 12, "Relay A")
        .at(dev(0) + 44, "02 00 00 00")
        .at(dev(0) + 48, "E9 03 00 00  8A 02 00 00");
    EXPECT_EQ(r.bytes(), want.bytes());

    const auto before = r.bytes();
    // One byte short: a range from device 0 needs the 8-byte head as well as its devices. The next
    // case starts at 2 and needs just 176 bytes, and the last runs past place 49.
    EXPECT_FALSE(ip_switch::decode(r, 0, 8, QByteArray(8 + 8 * 176 - 1, '\0')));
    EXPECT_FALSE(ip_switch::decode(r, 2, 1, QByteArray(175, '\0')));
    EXPECT_FALSE(ip_switch::decode(r, 49, 2, QByteArray(2 * 176, '\0')));
    EXPECT_EQ(r.bytes(), before);
}

TEST(IpSwitch, PutRemoveAndDuplicates)
{
    Image r(8808);
    ip_switch::Device d;
    d.address = ip("10.0.0.1");
    d.port = 9100;
    d.name = "Relay A";
    EXPECT_EQ(ip_switch::putDevice(r, d), 0);
    // An empty list is all recipients.
    EXPECT_EQ(ip_switch::device(r, 0).list, std::vector<uint32_t>{0});
    // Unlike an SNMP server, a device is identified by its address alone, so another port replaces
    // the entry and does not add one.
    d.port = 9101;
    d.list = {1001, 502};
    EXPECT_EQ(ip_switch::putDevice(r, d), 0);  // same address: replaced
    EXPECT_EQ(ip_switch::device(r, 0).port, 9101u);
    EXPECT_EQ(ip_switch::device(r, 0).list, (std::vector<uint32_t>{1001, 502}));

    d.address = ip("10.0.0.2");
    EXPECT_EQ(ip_switch::putDevice(r, d), 1);
    EXPECT_EQ(ip_switch::duplicate(r, ip("10.0.0.2"), -1), 1);
    EXPECT_EQ(ip_switch::duplicate(r, ip("10.0.0.2"), 1), -1);
    d.port = 0;
    EXPECT_EQ(ip_switch::putDevice(r, d), -1);
    // The port field has room for 32 bits, so values above 65535 have to be refused explicitly.
    d.port = 70000;
    EXPECT_EQ(ip_switch::putDevice(r, d), -1);
    d.port = 80;
    d.address = 0xFFFFFFFF;
    EXPECT_EQ(ip_switch::putDevice(r, d), -1);

    for (uint32_t i = 3; i <= 8; ++i) {
        d.address = ip("10.0.0.0") + (i << 24);
        ASSERT_GE(ip_switch::putDevice(r, d), 0) << i;
    }
    EXPECT_EQ(bytes::le32(r, ip_switch::kDeviceCount), 8u);
    d.address = ip("10.0.0.99");
    EXPECT_EQ(ip_switch::putDevice(r, d), -1);

    ASSERT_TRUE(ip_switch::removeDevice(r, 0));
    EXPECT_EQ(ip_switch::device(r, 0).address, ip("10.0.0.2"));
    EXPECT_EQ(bytes::le32(r, ip_switch::kDeviceCount), 7u);
    EXPECT_TRUE(ip_switch::removeDeviceByAddress(r, ip("10.0.0.5")));
    EXPECT_FALSE(ip_switch::removeDeviceByAddress(r, ip("10.0.0.5")));
    EXPECT_EQ(ip_switch::devicesInUse(r), 6u);
    // A place of -1 removes every device and clears the head too, leaving a record of zeros.
    EXPECT_TRUE(ip_switch::removeDevice(r, -1));
    EXPECT_EQ(r.bytes(), Image(8808).bytes());
}

TEST(IpSwitch, FieldsListTheDevices)
{
    Image r(8808);
    r.at(0, "01 00 00 00  01 00 00 00")
        .at(dev(0), "00 00 00 00  C0 A8 01 3C  8C 23 00 00")
        .shortString(dev(0) + 12, "Relay A")
        .at(dev(0) + 44, "01 00 00 00");
    const QJsonObject o = ip_switch::fields(r);
    EXPECT_TRUE(o["inUse"].toBool());
    const QJsonArray devices = o["devices"].toArray();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].toObject()["ipAddress"].toString(), "192.168.1.60");
    EXPECT_EQ(devices[0].toObject()["port"].toInteger(), 9100);
    // A stored list of one 0, meaning all recipients, is shown as it is and not as an empty array.
    EXPECT_EQ(devices[0].toObject()["recipients"].toArray(), QJsonArray{0});
}
