// The recipient conversions of the older named-section file: a whole file of
// the oldest layout (old devices, old message records, the network board's
// main entry and the county and user rows they point at) and what becomes of
// it, converted by the steps this module registers.
#include "recipient_bytes.h"
#include "support/file_builders.h"

#include "common/text.h"
#include "config/body_registration.h"
#include "config/config_file.h"
#include "config/dvs168_config.h"
#include "config/ipdev_config.h"
#include "config/panorific_config.h"
#include "config/scte18_config.h"
#include "config/snmp_config.h"

#include <gtest/gtest.h>

using namespace tempesta::config;
using reciptest::Image;
using reciptest::ip;

namespace {

constexpr uint16_t kOldMinor = 0x50;  // data version 6.80

QByteArray mainInfoEntry(uint16_t major, uint16_t minor) { return Image(269).le16(0, major).le16(2, minor).qbytes(); }

// COUNTIES: 64 rows of 98 bytes (location at 0, parts at 8, license flag at 96).
QByteArray counties()
{
    Image c(6272);
    // Rows not listed have location 0 and give no recipient. 150000 lies above 99999 and must drop
    // out of the lists. Row 41 repeats 6037 so that a mask bit in the upper 32 can be tested.
    const std::vector<std::pair<size_t, uint32_t>> rows = {{0, 1001}, {2, 6037}, {3, 48201}, {5, 150000}, {41, 6037}};
    for (const auto& [row, location] : rows)
        c.le32(row * 98, location).le16(row * 98 + 8, 0x1FF);
    c.byte(96, 1);
    return c.qbytes();
}

// TELUSERS: 24 rows of 72 bytes (PIN << 3 at 0, row number at 4, county at 8, name at 40).
QByteArray users()
{
    Image u(1728);
    // The users become recipients 501 and 502 in the converted lists, 500 plus the row number.
    u.le32(0, 1234u << 3).byte(4, 1).le32(8, 1001).shortString(40, "Alice Smith");
    u.le32(72, 5678u << 3).byte(72 + 4, 2).le32(72 + 8, 6037).shortString(72 + 40, "Bob Jones");
    return u.qbytes();
}

Image oldDevice(uint32_t address, uint64_t locations, uint32_t users)
{
    Image d(256);
    // Bit n of a mask selects row n. The 64 location bits are split into two words, so row 41 is
    // bit 9 of the word at 28.
    d.le32(0, address).le32(16, users).le32(24, uint32_t(locations)).le32(28, uint32_t(locations >> 32));
    return d;
}

QByteArray devices()
{
    Image all(16384);
    all.put(0 * 256, oldDevice(ip(10, 0, 0, 10), (1ull << 0) | (1ull << 2) | (1ull << 5), 1u << 0));
    all.put(1 * 256, oldDevice(0, 1, 1));  // no device
    all.put(5 * 256, oldDevice(ip(10, 0, 0, 15), 1ull << 3, 1u << 1));
    all.put(6 * 256, oldDevice(ip(10, 0, 0, 16), (1ull << 10) | (1ull << 11), 0));  // rows without locations
    all.put(7 * 256, oldDevice(ip(10, 0, 0, 17), 1ull << 0, (1u << 0) | (1u << 1) | (1u << 23)));
    all.put(40 * 256, oldDevice(ip(10, 0, 0, 40), 0, 0));
    all.put(41 * 256, oldDevice(ip(10, 0, 0, 41), 1ull << 41, 0));
    all.put(42 * 256, oldDevice(ip(10, 0, 0, 42), 0, 0));
    return all.qbytes();
}

Image message(uint32_t type, uint32_t port, uint64_t devices, std::string_view name)
{
    Image m(1024);
    // The 64 device bits are split in the same way, with devices 32 to 63 in the word at 672.
    m.le32(0, type).le32(4, port).le32(668, uint32_t(devices)).le32(672, uint32_t(devices >> 32));
    m.shortString(992, name);
    return m;
}

QByteArray messages()
{
    Image all(8192);
    Image eac = message(0, 4098, (1ull << 6) | (1ull << 7), "Evertz Main");
    eac.byte(20, 0x04).shortString(768, "ftpuser").shortString(800, "ftppass");
    all.put(0, eac);
    all.put(1024, message(5, 4670, 1ull << 0, "Middleware"));

    Image cable = message(3, 0x00011388, (1ull << 0) | (1ull << 1) | (1ull << 5), "Cable A");
    cable.at(8, "00 01 B0 04 11 00 22 00 33 00 44 00").byte(20, 0x73);
    cable.le32(32, 0).le16(36, 0x0101);         // out-of-band 0x0101
    cable.le32(40, 1).le16(44, 5).le16(46, 6);  // in-band 5.6
    cable.le32(48, 2).le16(52, 1).le16(54, 1);  // another kind: passed over
    cable.le32(56, 0).le16(60, 0).le16(62, 9);  // out-of-band 0: passed over
    cable.le32(64, 1);                          // in-band 0.0: passed over
    cable.le32(72, 1).le16(76, 7).le16(78, 8);  // in-band 7.8
    cable.le32(88, 0).le16(92, 0x0999);         // after the all-zero item: not read
    cable.at(604, "57 52 42 00 E1").at(612, "00 02 A0 0F 02 00 00 00").at(620, "EF 00 00 01 0A 00 00 63");
    all.put(2 * 1024, cable);

    Image udp = message(1, 5050, 1ull << 6, "Cable B");
    udp.at(8, "FC 1F DC 05").byte(20, 0x29);
    all.put(3 * 1024, udp);
    all.put(4 * 1024, message(9, 4000, 1ull << 0, "Unknown kind"));
    all.put(5 * 1024, message(0, 4098, 1ull << 5, ""));
    all.put(6 * 1024, message(2, 0, 1ull << 5, "No port"));
    Image docsis = message(2, 6000, 1ull << 7, "Docsis");
    docsis.at(8, "FC 1F DC 05").byte(20, 0x20);
    all.put(7 * 1024, docsis);
    return all.qbytes();
}

QByteArray boardMain()
{
    Image m(252);
    m.at(48, "01 00 00 00 00 00 00 00 0A 00 00 7B 00 00 00 00 20 1C 00 00");           // SNTP on, one server, 7200 s
    m.le32(80, 1).le32(88, 0x00002C97).le32(96, 1u << 8);                              // SNMP: device 40 only
    m.le32(128, 1).le32(132, 0).le32(144, 1u << 1).le32(148, (1u << 9) | (1u << 10));  // devices 1, 41, 42
    return m.qbytes();
}

QByteArray oldestFile(bool withBoardMain = true, bool withDevices = true)
{
    std::vector<std::pair<std::string, QByteArray>> entries = {
        {"MAININFO", mainInfoEntry(6, kOldMinor)}, {"COUNTIES", counties()}, {"TELUSERS", users()}};
    if (withBoardMain)
        entries.push_back({"LBAYMAIN", boardMain()});
    if (withDevices)
        entries.push_back({"DVS DEVS", devices()});
    entries.push_back({"MESSGDVS", messages()});
    // The entry count comes from the list itself, so the header still fits when an entry is left
    // out.
    testsupport::Bytes f =
        testsupport::legacyHeader("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, kOldMinor, uint32_t(entries.size()));
    for (const auto& [name, data] : entries)
        testsupport::legacyEntry(f, name, data);
    return f.d;
}

// Only the recipient entries: the board's main entry, old devices, messages.
QByteArray recipientsFile(const Image& board, const Image& devs, const Image& msgs)
{
    // The count of 4 must match the entries added below. There are no county or user rows, so
    // devices used with this file select none.
    testsupport::Bytes f = testsupport::legacyHeader("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, kOldMinor, 4);
    testsupport::legacyEntry(f, "MAININFO", mainInfoEntry(6, kOldMinor));
    testsupport::legacyEntry(f, "LBAYMAIN", board.qbytes());
    testsupport::legacyEntry(f, "DVS DEVS", devs.qbytes());
    testsupport::legacyEntry(f, "MESSGDVS", msgs.qbytes());
    return f.d;
}

// Keeps the side data next to the image because the steps pass rows to one another through it.
struct Converted {
    ConfigImage image;
    LegacySideData side;
};

// Runs the county and user conversions (they hand over the rows) and then the
// oldest recipient conversion, as the import does.
void convert(Converted& c, const QByteArray& bytes)
{
    const auto file = LegacyConfigFile::parse(bytes);
    // A fatal assertion leaves just this helper, not the calling test, whose checks would then run
    // on an unconverted image.
    ASSERT_TRUE(file);
    BodyTable bodies{};
    // The braces clear the table, so a step that nobody registers shows up as false in the
    // assertion below.
    LegacyConverters steps{};
    registerCountyUserNetworkBodies(bodies, steps);
    registerRecipientBodies(bodies, steps);
    ASSERT_TRUE(steps.counties && steps.users && steps.oldRecipients && steps.recipients);
    const uint32_t v = 0x00060000u | kOldMinor;
    steps.counties(c.image, *file, v, c.side);
    steps.users(c.image, *file, v, c.side);
    // Last, because it needs the rows that the two steps above put into c.side.
    steps.oldRecipients(c.image, *file, v, c.side);
}

Image listOf(std::vector<uint32_t> numbers)
{
    Image l(128, 0xFF);
    // An empty argument stands for all recipients, stored as a single 0 and not as an unused slot.
    if (numbers.empty())
        numbers = {0};
    for (size_t i = 0; i < numbers.size(); ++i)
        l.le32(4 * i, numbers[i]);
    return l;
}

std::vector<uint8_t> dvsEntry(std::span<const uint8_t> r, size_t i) { return reciptest::slice(r, 8 + i * 536, 536); }
std::vector<uint8_t> scteEntry(std::span<const uint8_t> r, size_t i) { return reciptest::slice(r, 8 + i * 1572, 1572); }

}  // namespace

TEST(OldestRecipients, RegistrationFillsTheThreeBodies)
{
    BodyTable bodies{};
    LegacyConverters steps{};
    registerRecipientBodies(bodies, steps);
    for (Section s : {Section::Dvs168Config, Section::OverlayConfig, Section::Scte18Config}) {
        EXPECT_TRUE(bodies[size_t(s)].defaults && bodies[size_t(s)].sanitize && bodies[size_t(s)].fields);
    }
    EXPECT_TRUE(bodies[size_t(Section::Scte18Config)].convert);
    // bodies starts out cleared, so this proves that registration leaves the slot empty.
    EXPECT_FALSE(bodies[size_t(Section::Dvs168Config)].convert);
}

TEST(OldestRecipients, ServersFromEacAndTextMessages)
{
    Converted c;
    convert(c, oldestFile());
    const auto r = c.image.record(Section::Dvs168Config);
    EXPECT_EQ(reciptest::slice(r, 0, 8), Image(8).at(0, "01 00 00 00 03 00 00 00").bytes());

    Image e0(536);  // message 0, device 6: rows without locations and no users
    e0.at(0, "02 00 00 00").le32(4, ip(10, 0, 0, 16)).le32(8, 4098).le32(12, ip(10, 0, 0, 16)).le32(16, 8000);
    e0.le32(20, 1).put(24, listOf({})).shortString(152, "ftpuser").shortString(280, "ftppass");
    e0.shortString(376, "Evertz Main");
    EXPECT_EQ(dvsEntry(r, 0), e0.bytes());

    Image e1 = e0;  // message 0, device 7: county row 0 and user rows 0, 1 (row 23 names no user)
    e1.le32(4, ip(10, 0, 0, 17)).le32(12, ip(10, 0, 0, 17)).le32(20, 3).put(24, listOf({1001, 501, 502}));
    EXPECT_EQ(dvsEntry(r, 1), e1.bytes());

    Image e2(536);  // message 1, device 0
    e2.at(0, "00 00 00 40").le32(4, ip(10, 0, 0, 10)).le32(8, 4670).le32(12, 1).le32(16, 8000);
    e2.le32(20, 3).put(24, listOf({1001, 6037, 501})).shortString(376, "Middleware");
    EXPECT_EQ(dvsEntry(r, 2), e2.bytes());
    EXPECT_FALSE(dvs168::inUse(dvs168::entry(r, 3)));
}

TEST(OldestRecipients, Scte18DevicesFromCableMessages)
{
    Converted c;
    convert(c, oldestFile());
    const auto r = c.image.record(Section::Scte18Config);
    EXPECT_EQ(reciptest::slice(r, 0, 8), Image(8).at(0, "01 00 00 00 04 00 00 00").bytes());

    // Message 2 (type 3) selects devices 0, 1 and 5; device 1 has no address.
    Image a(1572);
    a.at(0, "20 00 00 00").le32(4, ip(10, 0, 0, 10)).at(8, "88 13 00 01 B0 04").byte(14, 1).byte(15, 0);
    a.at(16, "11 00 33 00 44 00 22 00");
    a.at(24, "00 00 01 00 01 01 02 03");  // no discontinuity or twice on TCP; no start time; audio; repeat 1; group 2
    a.put(32, listOf({1001, 6037, 501}));
    a.at(160, "03 00").at(162, "02 00 01 01 00 00").at(168, "01 00 05 00 06 00").at(174, "01 00 07 00 08 00");
    a.at(450, "01 00").at(452, "E2 E1 14 00 EF 00 00 01 0A 00 00 63 00 00 00 00 00 02 A0 0F 02 00 01 00");
    a.shortString(1540, "Cable A");
    EXPECT_EQ(scteEntry(r, 0), a.bytes());

    const auto b = scteEntry(r, 1);
    EXPECT_EQ(reciptest::le32(b, 4), ip(10, 0, 0, 15));
    EXPECT_EQ(b[14], 1);
    EXPECT_EQ(b[30], 2);
    EXPECT_EQ(reciptest::slice(b, 31, 9), Image(9).at(0, "02 49 BC 00 00 F6 01 00 00").bytes());

    // Message 3 (type 1): UDP, repeats every 10 s, discontinuity indicator,
    // start time included, crawl text left out.
    const auto u = scteEntry(r, 2);
    EXPECT_EQ(reciptest::le32(u, 4), ip(10, 0, 0, 16));
    EXPECT_EQ(reciptest::slice(u, 8, 24),
              Image(24).at(0, "BA 13 FC 1F DC 05 00 0A").at(16, "01 00 00 01 00 01 03 01").bytes());
    EXPECT_EQ(reciptest::le32(u, 32), 0u);
    EXPECT_EQ(reciptest::le16(u, 450), 0);
    EXPECT_EQ(scte18::name(u), "Cable B");

    // Message 7 (type 2): DOCSIS, the discontinuity indicator cleared.
    const auto d = scteEntry(r, 3);
    EXPECT_EQ(d[14], 2);
    EXPECT_EQ(d[24], 0);
    EXPECT_EQ(d[30], 7);
    EXPECT_FALSE(scte18::inUse(scte18::entry(r, 4)));
}

TEST(OldestRecipients, SnmpSwitchesSntpAndOverlay)
{
    Converted c;
    convert(c, oldestFile());
    const auto s = c.image.record(Section::SnmpConfig);
    // The old word 0x2C97 is split in two: its high byte goes to 16 as 0x2C00, and its low byte to
    // 8 as 0x93, with bit 2 of 0x97 cleared.
    EXPECT_EQ(reciptest::slice(s, 0, 16), Image(16).at(0, "01 00 00 00 00 00 00 00 93 00 00 00 01 00 00 00").bytes());
    EXPECT_EQ(reciptest::slice(s, 16, 12), Image(12).at(0, "00 2C 00 00 0A 00 00 28 A2 00 00 00").bytes());
    EXPECT_EQ(snmp::serversInUse(s), 1u);

    const auto w = c.image.record(Section::IpSwitchConfig);
    EXPECT_EQ(reciptest::slice(w, 0, 8), Image(8).at(0, "01 00 00 00 02 00 00 00").bytes());
    Image sw0(176);
    // Names are numbered by place in the new table, not by old device, so device 41 becomes IP
    // Switch 1. Its location row 41 gives 6037.
    sw0.le32(4, ip(10, 0, 0, 41)).le32(8, 9100).shortString(12, "IP Switch 1").le32(44, 1).put(48, listOf({6037}));
    EXPECT_EQ(reciptest::slice(w, 8, 176), sw0.bytes());
    Image sw1(176);
    sw1.le32(4, ip(10, 0, 0, 42)).le32(8, 9100).shortString(12, "IP Switch 2").le32(44, 1).put(48, listOf({}));
    EXPECT_EQ(reciptest::slice(w, 8 + 176, 176), sw1.bytes());

    const auto board = c.image.record(Section::NetworkBoardConfig);
    // These are the same 20 bytes that boardMain writes at 48.
    EXPECT_EQ(reciptest::slice(board, 400, 20),
              Image(20).at(0, "01 00 00 00 00 00 00 00 0A 00 00 7B 00 00 00 00 20 1C 00 00").bytes());

    Image overlayDefaults(overlay::kLength);
    overlay::defaults(overlayDefaults);
    EXPECT_EQ(reciptest::slice(c.image.record(Section::OverlayConfig), 0, overlay::kLength), overlayDefaults.bytes());
}

TEST(OldestRecipients, WithoutTheBoardEntryEverythingStaysDefault)
{
    Converted c;
    // Devices and messages are present, yet without the board's main entry neither may produce a
    // recipient.
    convert(c, oldestFile(false, true));
    Image dvs(dvs168::kLength);
    dvs168::defaults(dvs);
    EXPECT_EQ(reciptest::slice(c.image.record(Section::Dvs168Config), 0, dvs168::kLength), dvs.bytes());
    EXPECT_EQ(scte18::devicesInUse(c.image.record(Section::Scte18Config)), 0u);
    EXPECT_EQ(snmp::serversInUse(c.image.record(Section::SnmpConfig)), 0u);
    EXPECT_EQ(reciptest::le32(c.image.record(Section::SnmpConfig), 0), 0u);
}

TEST(OldestRecipients, WithoutTheDevicesOnlyTheSntpPartIsTaken)
{
    Converted c;
    convert(c, oldestFile(true, false));
    // 408 is the server address inside the SNTP part, which starts at 400 and needs no device. The
    // other parts do, as their addresses come from the device rows.
    EXPECT_EQ(reciptest::le32(c.image.record(Section::NetworkBoardConfig), 408), ip(10, 0, 0, 123));
    EXPECT_EQ(dvs168::serversInUse(c.image.record(Section::Dvs168Config)), 0u);
    EXPECT_EQ(ip_switch::devicesInUse(c.image.record(Section::IpSwitchConfig)), 0u);
    EXPECT_EQ(reciptest::le32(c.image.record(Section::SnmpConfig), 0), 0u);
}

TEST(OldestRecipients, SixteenServersFillTheTableForAllKinds)
{
    Image devs(16384);
    for (uint8_t i = 0; i < 20; ++i)
        devs.put(i * 256, oldDevice(ip(10, 1, 0, uint8_t(i + 1)), 0, 0));
    Image msgs(8192);
    // (1 << 20) - 1 selects devices 0 to 19, but the table stops at 16, so place 15 holds
    // 10.1.0.16. The limit of eight per kind, which put enforces, does not apply here.
    msgs.put(0, message(8, 4098, (1ull << 20) - 1, "Many"));
    // The first message has used up the table, so this one gets no place.
    msgs.put(1024, message(5, 4670, 1, "Text"));
    Converted c;
    convert(c, recipientsFile(Image(252), devs, msgs));
    const auto r = c.image.record(Section::Dvs168Config);
    EXPECT_EQ(dvs168::serversInUse(r), 16u);
    EXPECT_EQ(reciptest::le32(r, 8 + 15 * 536 + 4), ip(10, 1, 0, 16));
    EXPECT_EQ(dvs168::countOf(r, dvs168::ServerKind::TextProtocol), 0u);
}

TEST(OldestRecipients, NewerDataTakesTheRecordsAndDefaultsSnmpAndSwitches)
{
    Converted c;
    snmp::defaults(c.image.record(Section::SnmpConfig));
    c.image.record(Section::SnmpConfig)[0] = 1;
    BodyTable bodies{};
    LegacyConverters steps{};
    registerRecipientBodies(bodies, steps);
    testsupport::Bytes f = testsupport::legacyHeader("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, 0x5A, 2);
    testsupport::legacyEntry(f, "MAININFO", mainInfoEntry(6, 0x5A));
    testsupport::legacyEntry(f, "LBAYMAIN", boardMain());  // read only by the oldest conversion
    const auto file = LegacyConfigFile::parse(f.d);
    ASSERT_TRUE(file);
    steps.recipients(c.image, *file, 0x0006005A, c.side);
    EXPECT_EQ(reciptest::le32(c.image.record(Section::SnmpConfig), 0), 0u);
    EXPECT_EQ(reciptest::le32(c.image.record(Section::SnmpConfig), 16), 0x2700u);
    EXPECT_EQ(dvs168::serversInUse(c.image.record(Section::Dvs168Config)), 0u);
}

// A second delivery to the same device (another message record, another old
// device entry with the same address) is a recipient of its own: every table
// gets one entry per selected device, duplicates of address and port included.
TEST(OldestRecipients, DevicesSharingAnAddressEachGetTheirEntry)
{
    Image devs(16384);
    devs.put(0 * 256, oldDevice(ip(10, 2, 0, 1), 0, 0));
    devs.put(1 * 256, oldDevice(ip(10, 2, 0, 1), 0, 0));
    Image msgs(8192);
    msgs.put(0 * 1024, message(0, 4098, 0b11, "Evertz One"));  // both devices: two servers
    msgs.put(1 * 1024, message(0, 4098, 0b01, "Evertz Two"));  // the same device and port again
    msgs.put(2 * 1024, message(3, 5000, 0b11, "Cable One"));   // two SCTE-18 devices
    msgs.put(3 * 1024, message(3, 5000, 0b01, "Cable Two"));   // and a third at the same address and port
    Image board(252);
    board.le32(80, 1).le32(88, 0x00000100).le32(92, 0b11);  // SNMP: devices 0 and 1
    board.le32(128, 1).le32(132, 9200).le32(144, 0b11);     // IP switches: devices 0 and 1
    Converted c;
    convert(c, recipientsFile(board, devs, msgs));

    const auto dvs = c.image.record(Section::Dvs168Config);
    ASSERT_EQ(dvs168::serversInUse(dvs), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reciptest::le32(dvsEntry(dvs, i), 4), ip(10, 2, 0, 1)) << i;
        EXPECT_EQ(reciptest::le32(dvsEntry(dvs, i), 8), 4098u) << i;
    }
    const auto third = dvsEntry(dvs, 2);
    EXPECT_EQ(tempesta::text::readShortString(std::span<const uint8_t>(third).subspan(dvs168::kDeviceName, 32)),
              "Evertz Two");

    const auto sc = c.image.record(Section::Scte18Config);
    ASSERT_EQ(scte18::devicesInUse(sc), 3u);
    EXPECT_EQ(scte18::name(scteEntry(sc, 2)), "Cable Two");
    EXPECT_EQ(scteEntry(sc, 2)[30], 3);  // the group of the record it came from

    EXPECT_EQ(snmp::serversInUse(c.image.record(Section::SnmpConfig)), 2u);
    const auto w = c.image.record(Section::IpSwitchConfig);
    EXPECT_EQ(ip_switch::devicesInUse(w), 2u);
    EXPECT_EQ(reciptest::le32(w, 8 + 176 + 4), ip(10, 2, 0, 1));
}
