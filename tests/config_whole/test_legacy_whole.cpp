// Whole files of the older named-section format, loaded through the public
// entry as a site's file would be: one of the oldest layout (recipients built
// from old devices and message records) and one of the layout from data
// version 6.90 on (recipient records nearly as they are now). Every section
// is checked at its offsets against values worked out by hand.
#include "config_recipients/recipient_bytes.h"

#include "common/factory.h"
#include "config/config_file.h"
#include "support/file_builders.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace tempesta::config;
using reciptest::Image;
using reciptest::ip;

namespace {

using Entries = std::vector<std::pair<std::string, QByteArray>>;

const char* const kEventCodes[62] = {
    "EAN", "EAT", "RMT", "RWT", "ADR", "AVA", "AVW", "BZW", "CAE", "CDW", "CEM", "CFA", "CFW", "DMO", "DSW", "EQW",
    "EVI", "FFS", "FFA", "FFW", "FLS", "FLA", "FLW", "FRW", "HMW", "HLS", "HUA", "HUW", "HWA", "HWW", "LAE", "LEW",
    "NIC", "NMN", "NPT", "NUW", "RHW", "SMW", "SPS", "SPW", "SVA", "SVR", "SVS", "TOE", "TOA", "TOR", "TRA", "TRW",
    "TSA", "TSW", "VOW", "WSA", "WSW", "LA1", "LA2", "LA3", "LA4", "LA5", "LA6", "LA7", "LA8", "LA9"};

QByteArray mainInfo(uint16_t minor) { return Image(269).le16(0, 6).le16(2, minor).qbytes(); }

// Sections every older file carries, whatever its data version.
Entries commonEntries()
{
    Entries e;
    // Time zone 5, clock correction -120 s, unit number 4321.
    e.push_back({"SYSTEMRC", Image(57).le16(10, 4321).le16(24, 5).le16(26, 0xFF88).qbytes()});
    // Always manual; analog delay 12; reserved byte 0x5A; WXR; "KXYZ"; RWT
    // from the county of license, Monday 08 to Friday 17.
    e.push_back({"EAS CNFG", Image(33)
                                 .at(0, "01")
                                 .at(6, "0C 5A")
                                 .shortString(8, "WXR")
                                 .shortString(13, "KXYZ")
                                 .at(28, "01 02 08 06 11")
                                 .qbytes()});
    e.push_back({"AUDIODAT", Image(18).at(0, "07 06 14 19 28 29 32 33").fill(8, 8, 0x77).at(16, "0C 11").qbytes()});
    // Receivers: radio board FM 5 and NOAA 3, then a baseband board (its
    // fixed byte left 0 in the third).
    e.push_back({"EXPAUDIO", Image(16).at(0, "02 01 05 04 02 02 03 04 01 00 00 00 01 00 00 04").qbytes()});
    e.push_back({"CHARGENR", Image(5).at(0, "03 02 01 05 34").qbytes()});
    // MODEM and DTMF on, telephone idle 127 s, MODEM idle 10 min, 3 rings,
    // custom messages on.
    e.push_back({"Gale NET", Image(10).at(0, "01 01 7F 0A 00 03 00 00 01 00").qbytes()});

    Image events(62 * 98);
    for (size_t i = 0; i < 62; ++i)
        events.shortString(98 * i, kEventCodes[i]);
    events.shortString(98 * 10, "");                                            // CEM without its code
    events.shortString(98 * 20, "XYZ");                                         // FLS under a wrong code
    events.shortString(98 * 60, "ABC");                                         // LA8: no custom codes in this format
    events.byte(48, 0x03).byte(52, 40).byte(57, 15);                            // EAN
    events.byte(98 * 3 + 48, 0x05).byte(98 * 3 + 52, 30).byte(98 * 3 + 57, 9);  // RWT
    events.byte(98 * 45 + 48, 0x01).byte(98 * 45 + 52, 200).byte(98 * 45 + 57, 20);  // TOR
    e.push_back({"EVENTSDB", events.qbytes()});

    // Rows: 1001 all parts; 6037 central, the county of license; 48201 with
    // parts out of range; 999 (not a location); 18097 flagged as well.
    Image counties(64 * 98);
    counties.le32(0, 1001).le16(8, 0x1FF);
    counties.le32(98, 6037).le16(98 + 8, 0x010).byte(98 + 96, 1);
    counties.le32(2 * 98, 48201).le16(2 * 98 + 8, 0x3FF);
    counties.le32(3 * 98, 999).le16(3 * 98 + 8, 0x1FF);
    counties.le32(4 * 98, 18097).le16(4 * 98 + 8, 0x0C0).byte(4 * 98 + 96, 1);
    e.push_back({"COUNTIES", counties.qbytes()});

    // Rows 0 and 2 make accounts; row 1's name is too short, row 3 has no
    // valid row number.
    Image users(24 * 72);
    users.le32(0, 2468u << 3).byte(4, 1).le32(8, 18097).shortString(40, "Studio Desk");
    users.le32(72, 1111u << 3).byte(72 + 4, 2).shortString(72 + 40, "X");
    users.le32(144, 1357u << 3).byte(144 + 4, 3).le32(144 + 8, 1001).shortString(144 + 40, "Remote Van");
    users.le32(216, 2222u << 3).byte(216 + 4, 0).shortString(216 + 40, "Nobody Here");
    e.push_back({"TELUSERS", users.qbytes()});

    // 10.20.30.40/24 via 10.20.30.1, control port 60010, TTL 64 and 16.
    e.push_back({"DIGTLEAS", Image(32)
                                 .le32(0, ip(10, 20, 30, 40))
                                 .le16(6, 60010)
                                 .le32(8, ip(255, 255, 255, 0))
                                 .le32(12, ip(10, 20, 30, 1))
                                 .at(24, "40 10")
                                 .qbytes()});
    return e;
}

// The oldest layout's network board main entry: SNTP, SNMP and IP switching.
QByteArray oldBoardMain()
{
    Image m(436);
    m.at(48, "01 00 00 00 00 00 00 00 0A 00 00 7B 00 00 00 00 20 1C 00 00");  // one server, 7200 s
    m.le32(80, 1).le32(88, 0x00000C97).le32(92, 1u << 3);                     // SNMP: old device 3
    m.le32(128, 1).le32(132, 9200).le32(144, 1u << 3).le32(148, 1u << 8);     // switches: devices 3 and 40
    m.le32(244, ip(172, 16, 0, 99));                                          // no board address in this layout
    return m.qbytes();
}

Image oldDevice(uint32_t address, uint64_t countyRows, uint32_t userRows)
{
    return Image(256)
        .le32(0, address)
        .le32(16, userRows)
        .le32(24, uint32_t(countyRows))
        .le32(28, uint32_t(countyRows >> 32));
}

QByteArray oldDevices()
{
    Image d(16384);
    d.put(0, oldDevice(ip(10, 0, 0, 10), 0b101, 0b1));            // county rows 0, 2; user row 0
    d.put(256, oldDevice(0, 0b1, 0b1));                           // no device
    d.put(3 * 256, oldDevice(ip(10, 0, 0, 13), 0b11010, 0b100));  // rows 1, 3, 4; user row 2
    d.put(40 * 256, oldDevice(ip(10, 0, 0, 40), 0, 0));
    return d.qbytes();
}

Image oldMessage(uint32_t type, uint32_t port, uint64_t devices, std::string_view name)
{
    Image m(1024);
    m.le32(0, type).le32(4, port).le32(668, uint32_t(devices)).le32(672, uint32_t(devices >> 32));
    return m.shortString(992, name);
}

QByteArray oldMessages()
{
    Image all(8192);
    Image eac = oldMessage(0, 4098, 0b1, "Evertz A");
    eac.byte(20, 0x04).shortString(768, "ftpuser1").shortString(800, "OldFtp#77");
    all.put(0, eac);
    // SCTE-18 as a raw table over TCP to devices 0, 1 (no address) and 3;
    // crawl text and start time included, duration from the audio.
    Image cable = oldMessage(3, 0x00011388, 0b1011, "Cable TCP");
    cable.le16(8, 0x0100).le16(10, 1200).le16(12, 0x11).le16(14, 0x22).le16(16, 0x33).le16(18, 0x44).byte(20, 0x4A);
    cable.le32(32, 0).le16(36, 0x0101);         // out-of-band 0x0101
    cable.le32(40, 1).le16(44, 5).le16(46, 6);  // in-band 5.6
    all.put(1024, cable);
    all.put(2 * 1024, oldMessage(5, 4670, 0b1000, "Middleware"));
    all.put(3 * 1024, oldMessage(1, 5050, 1ull << 40, ""));  // no name: not in use
    return all.qbytes();
}

QByteArray legacyFile(const std::string& ident, uint16_t minor, const Entries& extra)
{
    Entries entries = commonEntries();
    entries.insert(entries.begin(), {"MAININFO", mainInfo(minor)});
    entries.insert(entries.end(), extra.begin(), extra.end());
    testsupport::Bytes f = testsupport::legacyHeader(ident, 6, minor, uint32_t(entries.size()));
    for (const auto& [name, data] : entries)
        testsupport::legacyEntry(f, name, data);
    return f.d;
}

Image listOf(std::vector<uint32_t> numbers)
{
    Image l(128, 0xFF);
    if (numbers.empty())
        numbers = {0};
    for (size_t i = 0; i < numbers.size(); ++i)
        l.le32(4 * i, numbers[i]);
    return l;
}

std::vector<uint8_t> slice(std::span<const uint8_t> r, size_t at, size_t n) { return reciptest::slice(r, at, n); }

class LegacyWhole : public ::testing::Test {
protected:
    // Loads the file as a site's file is loaded.
    void load(const QByteArray& file)
    {
        ASSERT_TRUE(testsupport::writeFile(dir.filePath("site.cfg"), file));
        ASSERT_EQ(loadConfigFile(image, dir.filePath("site.cfg")), FileFormat::Legacy);
    }
    std::span<const uint8_t> rec(Section s) const { return image.record(s); }

    QTemporaryDir dir;
    ConfigImage image;
};

// Sections the two layouts convert alike.
void expectCommonSections(const ConfigImage& image)
{
    const auto sys = image.record(Section::SystemConfig);
    EXPECT_EQ(slice(sys, 0, 2), Image(2).at(0, "01 00").bytes());
    EXPECT_EQ(slice(sys, 6, 4), Image(4).at(0, "05 00 88 FF").bytes());
    EXPECT_EQ(slice(sys, 15, 21),
              Image(21).at(0, "78 08 00 00 01 02 06 08 11 5A 0C 01 00 01 00 00 06 01 00 03 01").bytes());
    EXPECT_EQ(slice(sys, 59, 22),
              Image(22).shortString(0, "4321").shortString(9, "WXR").shortString(13, "KXYZ    ").bytes());
    EXPECT_EQ(sys[81], 0);
    EXPECT_EQ(sys[144], 0);

    EXPECT_EQ(reciptest::slice(image.record(Section::AudioConfig), 0, 64),
              Image(64)
                  .at(0, "07 06 14 19 28 29 32 33 0C 11 18")
                  .at(32, "02 01 05 04 00 00 00 00 02 02 03 04 00 00 00 00")
                  .at(48, "01 00 00 04 00 00 00 00 01 00 00 04 00 00 00 00")
                  .bytes());

    const auto dev = image.record(Section::DeviceConfig);
    EXPECT_EQ(slice(dev, 0, 32), Image(32).at(4, "02 03 01 00 00 00 00 00 00 00 02 03 01 00").bytes());
    EXPECT_EQ(slice(dev, 64, 9), Image(9).at(0, "03 02 01 05 04 01 01 02 00").bytes());
    EXPECT_EQ(slice(dev, 88, 5), Image(5).at(0, "01 01 7D 0A 03").bytes());
    EXPECT_EQ(slice(dev, 112, 4), Image(4).at(0, "00 00 05 05").bytes());

    EXPECT_EQ(slice(image.record(Section::StationMessages), 0, 14), Image(14).at(0, "00 00 0C 00 1E").bytes());
    EXPECT_EQ(slice(image.record(Section::BoardInfo), 0, 60), std::vector<uint8_t>(60, 0));

    const auto ev = image.record(Section::EventTable);
    auto entry = [&](size_t i) { return slice(ev, 24 * i, 24); };
    auto want = [](const char* code, const char* bytes4to11) {
        return Image(24).shortString(0, code).at(4, bytes4to11).bytes();
    };
    EXPECT_EQ(entry(0), want("EAN", "03 3F 01 03 00 00 00 0F"));
    EXPECT_EQ(entry(1), want("EAT", "00 3F 01 03 00 00 00 00"));
    EXPECT_EQ(entry(3), want("RWT", "03 0F 1E 02 00 00 00 09"));
    EXPECT_EQ(entry(10), want("CEM", "00 37 00 03 00 00 00 00"));
    EXPECT_EQ(entry(20), want("FLS", "00 19 00 02 00 00 00 00"));
    EXPECT_EQ(entry(45), want("TOR", "01 2D 0F 01 00 00 00 0E"));
    EXPECT_EQ(entry(60), want("LA8", "00 2D 00 01 00 00 00 00"));
    EXPECT_EQ(slice(ev, 24 * 62, 48), std::vector<uint8_t>(48, 0));

    // The county of license moves to entry 0; 999 is no location.
    const auto counties = image.record(Section::CountyTable);
    EXPECT_EQ(slice(counties, 0, 24 * 5), Image(24 * 5)
                                              .at(0, "95 17 00 00 06 00 10 00")
                                              .at(24, "E9 03 00 00 01 00 FF 01")
                                              .at(48, "49 BC 00 00 30 00 FF 01")
                                              .at(96, "B1 46 00 00 12 00 C0 00")
                                              .bytes());
    EXPECT_EQ(slice(counties, 24 * 5, 24 * 59), std::vector<uint8_t>(24 * 59, 0));

    // The administrator gets the county of license; the two accounts follow
    // it with the next user numbers, their PIN as password.
    const auto users = image.record(Section::UserAccounts);
    EXPECT_EQ(slice(users, 0, 4), Image(4).at(0, "03 00 04 04").bytes());
    const std::string adminName = tempesta::factory::value("admin.name");
    EXPECT_EQ(slice(users, 4, 8), Image(8).at(0, "F4 01 1F 00 FF 00 1F 00").bytes());
    EXPECT_EQ(slice(users, 4 + 50, 1 + adminName.size()),
              Image(1 + adminName.size()).shortString(0, adminName).bytes());
    EXPECT_EQ(slice(users, 4 + 82, 16), Image(16).le32(0, 6037).bytes());
    Image studio(124);
    studio.at(0, "F5 01 0C 00 E0 00 0F 00").shortString(8, "2468").shortString(18, "2468");
    studio.shortString(50, "Studio Desk").le32(82, 18097);
    EXPECT_EQ(slice(users, 132, 124), studio.bytes());
    Image remote(124);
    remote.at(0, "F6 01 0C 00 E0 00 0F 00").shortString(8, "1357").shortString(18, "1357");
    remote.shortString(50, "Remote Van").le32(82, 1001);
    EXPECT_EQ(slice(users, 260, 124), remote.bytes());
    EXPECT_EQ(slice(users, 388, 124), std::vector<uint8_t>(124, 0));
}

}  // namespace

TEST_F(LegacyWhole, OldestLayoutConvertsEverySection)
{
    const Entries recipients = {{"LBAYMAIN", oldBoardMain()}, {"DVS DEVS", oldDevices()}, {"MESSGDVS", oldMessages()}};
    ASSERT_NO_FATAL_FAILURE(load(legacyFile("Aurorine PC CONFIG DATABASE", 0x50, recipients)));
    expectCommonSections(image);

    // Connection settings: defaults, with the board's port and address.
    const auto m = rec(Section::MainInfo);
    EXPECT_EQ(slice(m, 0, 18), Image(18).at(0, "05 00 08 00 00 00 01 00 00 00 6A EA 0A 14 1E 28").bytes());
    EXPECT_EQ(slice(m, 24, 32), std::vector<uint8_t>(32, 0));
    EXPECT_EQ(slice(m, 96, 15), Image(15).shortString(0, "Direct to COM1").bytes());

    // Below 6.90 the board comes from "DIGTLEAS", its SNTP part from the
    // main entry, its time zone from SystemConfig.
    const auto nb = rec(Section::NetworkBoardConfig);
    EXPECT_EQ(slice(nb, 0, 12), Image(12).at(0, "80 25 00 00 01 00 00 00 6A EA 00 00").bytes());
    EXPECT_EQ(slice(nb, 28, 8), Image(8).at(0, "40 00 00 00 10 00 00 00").bytes());
    EXPECT_EQ(slice(nb, 244, 16), Image(16).at(0, "0A 14 1E 28 FF FF FF 00 0A 14 1E 01 01 00 00 00").bytes());
    EXPECT_EQ(slice(nb, 400, 24),
              Image(24).at(0, "01 00 00 00 00 00 00 00 0A 00 00 7B 00 00 00 00 20 1C 00 00 05 00 00 00").bytes());

    // DVS-168: the EAC/Evertz message for device 0, the text protocol message
    // for device 3. Lists: selected county rows, then selected user rows.
    const auto dvs = rec(Section::Dvs168Config);
    EXPECT_EQ(slice(dvs, 0, 8), Image(8).at(0, "01 00 00 00 02 00 00 00").bytes());
    Image eac(536);
    eac.at(0, "02 00 00 00").le32(4, ip(10, 0, 0, 10)).le32(8, 4098).le32(12, ip(10, 0, 0, 10)).le32(16, 8000);
    eac.le32(20, 3).put(24, listOf({1001, 48201, 501})).shortString(152, "ftpuser1").shortString(280, "OldFtp#77");
    eac.shortString(376, "Evertz A");
    EXPECT_EQ(slice(dvs, 8, 536), eac.bytes());
    Image text(536);
    text.at(0, "00 00 00 40").le32(4, ip(10, 0, 0, 13)).le32(8, 4670).le32(12, 1).le32(16, 8000);
    text.le32(20, 3).put(24, listOf({6037, 18097, 502})).shortString(376, "Middleware");
    EXPECT_EQ(slice(dvs, 8 + 536, 536), text.bytes());
    EXPECT_EQ(reciptest::le32(dvs, 8 + 2 * 536 + 4), 0u);

    // SCTE-18: one device per selected device with an address; group = the
    // message record's number.
    const auto scte = rec(Section::Scte18Config);
    EXPECT_EQ(slice(scte, 0, 8), Image(8).at(0, "01 00 00 00 02 00 00 00").bytes());
    auto cable = [](uint32_t address, std::vector<uint32_t> list) {
        Image e(1572);
        e.le32(4, address).at(8, "88 13 00 01 B0 04 01 00 11 00 33 00 44 00 22 00");
        e.at(24, "00 00 00 00 01 01 01").byte(31, uint8_t(list.size())).put(32, listOf(list));
        e.at(160, "02 00 02 00 01 01 00 00 01 00 05 00 06 00").shortString(1540, "Cable TCP");
        return e;
    };
    EXPECT_EQ(slice(scte, 8, 1572), cable(ip(10, 0, 0, 10), {1001, 48201, 501}).bytes());
    EXPECT_EQ(slice(scte, 8 + 1572, 1572), cable(ip(10, 0, 0, 13), {6037, 18097, 502}).bytes());
    EXPECT_EQ(reciptest::le32(scte, 8 + 2 * 1572 + 4), 0u);

    // SNMP: permissions and trap kinds from the main entry, one trap server.
    Image snmp(112);
    snmp.at(0, "01 00 00 00 00 00 00 00 93 00 00 00 01 00 00 00").at(16, "00 0C 00 00 0A 00 00 0D A2 00 00 00");
    for (size_t i = 1; i < 8; ++i)
        snmp.at(16 + 12 * i, "00 27 00 00 00 00 00 00 A2 00 00 00");
    EXPECT_EQ(slice(rec(Section::SnmpConfig), 0, 112), snmp.bytes());

    // IP switches on old devices 3 and 40, at the main entry's port.
    const auto sw = rec(Section::IpSwitchConfig);
    EXPECT_EQ(slice(sw, 0, 8), Image(8).at(0, "01 00 00 00 02 00 00 00").bytes());
    Image sw0(176);
    sw0.le32(4, ip(10, 0, 0, 13)).le32(8, 9200).shortString(12, "IP Switch 1").le32(44, 3);
    sw0.put(48, listOf({6037, 18097, 502}));
    EXPECT_EQ(slice(sw, 8, 176), sw0.bytes());
    Image sw1(176);
    sw1.le32(4, ip(10, 0, 0, 40)).le32(8, 9200).shortString(12, "IP Switch 2").le32(44, 1).put(48, listOf({}));
    EXPECT_EQ(slice(sw, 8 + 176, 176), sw1.bytes());
    EXPECT_EQ(slice(sw, 8 + 2 * 176, 176), std::vector<uint8_t>(176, 0));

    // No overlay devices in this layout.
    const auto ov = rec(Section::OverlayConfig);
    EXPECT_EQ(slice(ov, 0, 8), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(slice(ov, 8, 12), Image(12).at(0, "06 00 00 00 00 00 00 00 FD E9 00 00").bytes());
    EXPECT_EQ(reciptest::le32(ov, 8 + 56), 1u);
    EXPECT_EQ(reciptest::le32(ov, 8 + 60), 0u);

    // The public loader reports an older file as not current, with the same
    // result in the image.
    ConfigImage viaBool;
    EXPECT_FALSE(LoadConfigFile(viaBool, dir.filePath("site.cfg")));
    for (int s = 0; s < kSectionCount; ++s) {
        const auto a = viaBool.record(Section(s));
        const auto b = image.record(Section(s));
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << s;
    }
}

namespace {

// From 6.90: the board's whole record, as it is.
QByteArray newBoardMain()
{
    Image m(436);
    m.le32(8, 60020).le32(12, 60021).le32(16, 60022).le32(28, 200).shortString(40, "junk");
    m.le32(104, 5).le32(108, 59909).le32(112, ip(192, 168, 0, 9)).shortString(116, "pc");
    m.le32(244, ip(172, 16, 0, 5)).le32(248, ip(255, 255, 0, 0)).le32(252, ip(172, 16, 0, 1));
    m.le32(388, ip(8, 8, 8, 8));
    m.le32(400, 1).le32(408, ip(127, 0, 0, 1)).le32(412, ip(10, 0, 0, 124)).le32(416, 3599);
    m.le32(424, 6000).le32(428, 3).le32(432, 513);
    return m.qbytes();
}

QByteArray dvs168Entries()
{
    Image d(8576);
    Image a(536);  // was a text protocol server: every entry becomes EAC/Evertz
    a.le32(0, 0x40000000).le32(4, ip(192, 168, 5, 50)).le32(8, 4670).le32(12, 3).le32(20, 2);
    a.put(24, listOf({6037, 501})).shortString(152, "legacyuser").shortString(280, "Dvs#Legacy42");
    a.shortString(344, "xtra").shortString(376, "Old Middleware").shortString(408, "more");
    d.put(0, a);
    Image b(536);
    b.le32(0, 0x20000004).le32(4, ip(192, 168, 5, 51)).le32(8, 80).le32(20, 0).put(24, listOf({}));
    b.shortString(376, "Old Splicer");
    d.put(536, b);
    d.put(2 * 536, Image(536).le32(4, ip(192, 168, 5, 52)).le32(8, 0).shortString(376, "No Port"));
    return d.qbytes();
}

QByteArray scte18Entries()
{
    Image s(100608);
    Image a(1572);
    a.le32(4, ip(10, 9, 8, 7)).le16(8, 5050).le16(10, 0).le16(12, 259).byte(14, 1).byte(15, 70);
    a.le16(16, 0x10).le16(18, 0x20).le16(20, 0x30).le16(22, 0x40);
    a.at(24, "01 01 01 00 00 0B 28 09").put(32, listOf({6037, 501}));
    a.le16(160, 0).at(162, "02 00 34 12 00 00").shortString(1540, "Headend 1");
    s.put(0, a);
    Image b(1572);
    b.le32(4, ip(10, 9, 8, 9)).le16(8, 6000).le16(10, 8191).le16(12, 260).byte(14, 2);
    b.at(24, "01 01").byte(29, 1).byte(31, 1).put(32, listOf({})).shortString(1540, "Headend 2");
    s.put(1572, b);
    s.put(2 * 1572, Image(1572).at(4, "FF FF FF FF BA 13").shortString(1540, "Broadcast"));
    return s.qbytes();
}

// "PANR DSP": the display settings, laid over the display block from its
// byte 588 and over every device from its byte 596.
QByteArray panrDisplay()
{
    Image p(268);
    p.le32(16, 1).le32(136, 0x08).le32(156, 350).le32(160, 460).le32(164, 5).le32(168, 7);
    p.le32(176, 3).le32(180, 41).le32(184, 0x11223344).le32(188, 0x55667788).le32(192, 0x99AABBCC);
    p.le32(196, 1).le32(200, 80);
    for (uint32_t k = 0; k < 10; ++k)
        p.le32(204 + 4 * k, 0x0A0B0C00 + k);
    p.le32(244, 1).le32(248, 200).le32(252, 100).le32(256, 1).le32(260, 700).le32(264, 450);
    return p.qbytes();
}

QByteArray panrDevices()
{
    Image d(4512);
    Image a(564);
    a.le32(0, 0x01).le32(4, ip(10, 50, 0, 1)).le32(8, 59901).le32(12, 59950).le32(24, 2);
    a.put(28, listOf({1001, 501})).shortString(156, "Ovl*Access9").shortString(284, "Ovl*2nd");
    a.shortString(380, "Lobby Screen").shortString(412, "junk");
    a.le32(544, 5).le32(552, 1).le32(556, 0x20304000).le32(560, 2);
    d.put(0, a);
    Image b(564);
    b.le32(4, ip(10, 50, 0, 2)).le32(8, 59901).shortString(380, "Bar Screen").le32(560, 7);
    d.put(564, b);
    return d.qbytes();
}

}  // namespace

TEST_F(LegacyWhole, LayoutFrom690TakesTheRecipientRecords)
{
    const Entries extra = {{"LBAYMAIN", newBoardMain()}, {"DVS-168", dvs168Entries()}, {"SCTE-18", scte18Entries()},
                           {"PANR DSP", panrDisplay()},  {"PNR DEVS", panrDevices()},  {"DVS DEVS", oldDevices()},
                           {"MESSGDVS", oldMessages()}};
    ASSERT_NO_FATAL_FAILURE(load(legacyFile("Tempesta MANAGEMENT SOFTWARE CONFIG", 0x5F, extra)));
    expectCommonSections(image);

    const auto m = rec(Section::MainInfo);
    EXPECT_EQ(slice(m, 10, 6), Image(6).at(0, "74 EA AC 10 00 05").bytes());

    // The board's record as the file holds it, brought into its ranges; the
    // old "DIGTLEAS" entry is not looked at.
    Image nb(436);
    nb.le32(0, 9600).le32(4, 1).le32(8, 60020).le32(12, 60021).le32(16, 60022).le32(24, 30).le32(28, 200);
    nb.le32(32, 32).le32(104, 1).le32(108, 59909).le32(112, 0).shortString(116, "pc");
    nb.le32(244, ip(172, 16, 0, 5)).le32(248, ip(255, 255, 0, 0)).le32(252, ip(172, 16, 0, 1)).le32(256, 1);
    nb.le32(388, ip(8, 8, 8, 8));
    nb.le32(400, 1).le32(408, 0).le32(412, ip(10, 0, 0, 124)).le32(416, 86400).le32(420, 5);
    nb.le32(424, 6000).le32(428, 2).le32(432, 410);
    EXPECT_EQ(slice(rec(Section::NetworkBoardConfig), 0, 436), nb.bytes());

    // DVS-168: every server an EAC/Evertz server, whose word at 12 is its
    // address; the extra texts go with the kind bit that kept them.
    const auto dvs = rec(Section::Dvs168Config);
    EXPECT_EQ(slice(dvs, 0, 8), Image(8).at(0, "01 00 00 00 02 00 00 00").bytes());
    Image a(536);
    a.le32(4, ip(192, 168, 5, 50)).le32(8, 4670).le32(12, ip(192, 168, 5, 50)).le32(16, 8000).le32(20, 2);
    a.put(24, listOf({6037, 501})).shortString(152, "legacyuser").shortString(280, "Dvs#Legacy42");
    a.shortString(376, "Old Middleware");
    EXPECT_EQ(slice(dvs, 8, 536), a.bytes());
    Image b(536);
    b.le32(4, ip(192, 168, 5, 51)).le32(8, 80).le32(12, ip(192, 168, 5, 51)).le32(16, 8000).le32(20, 1);
    b.put(24, listOf({})).shortString(376, "Old Splicer");
    EXPECT_EQ(slice(dvs, 8 + 536, 536), b.bytes());
    Image idle(536);  // no port: the default entry
    idle.le32(8, 4098).le32(16, 8000).le32(20, 1).put(24, listOf({}));
    EXPECT_EQ(slice(dvs, 8 + 2 * 536, 536), idle.bytes());

    // SCTE-18: the entries as they are, brought into their ranges.
    const auto scte = rec(Section::Scte18Config);
    EXPECT_EQ(slice(scte, 0, 8), Image(8).at(0, "01 00 00 00 02 00 00 00").bytes());
    Image s0(1572);
    s0.le32(4, ip(10, 9, 8, 7)).at(8, "BA 13 FC 1F DC 05 01 00 10 00 20 00 30 00 40 00");
    s0.at(24, "00 00 01 00 00 03 00 02").put(32, listOf({6037, 501}));
    s0.at(160, "01 00 02 00 34 12 00 00").shortString(1540, "Headend 1");
    EXPECT_EQ(slice(scte, 8, 1572), s0.bytes());
    Image s1(1572);
    s1.le32(4, ip(10, 9, 8, 9)).at(8, "70 17 FF 1F 04 01 02 00");
    s1.at(24, "00 01").byte(29, 1).byte(31, 1).put(32, listOf({})).shortString(1540, "Headend 2");
    EXPECT_EQ(slice(scte, 8 + 1572, 1572), s1.bytes());
    Image s2(1572);  // broadcast address: the default entry, all zero but these
    s2.at(8, "BA 13 FC 1F DC 05").byte(29, 1).byte(31, 1);
    EXPECT_EQ(slice(scte, 8 + 2 * 1572, 1572), s2.bytes());

    // Overlay devices: the old records, the display settings' options OR-ed
    // in, the factory access texts, and the display block from "PANR DSP".
    const auto ov = rec(Section::OverlayConfig);
    EXPECT_EQ(slice(ov, 0, 8), Image(8).at(0, "01 00 00 00 02 00 00 00").bytes());
    Image d0(864);
    d0.le32(0, 0x09).le32(4, ip(10, 50, 0, 1)).le32(8, 59901).shortString(12, "Lobby Screen").le32(44, 59950);
    d0.le32(48, ip(10, 50, 0, 1)).le32(52, 8000).le32(56, 2).put(60, listOf({1001, 501}));
    d0.shortString(188, tempesta::factory::value("overlay.access1"));
    d0.shortString(316, tempesta::factory::value("overlay.access2"));
    d0.le32(572, 1).le32(576, 1).le32(584, 1).le32(588, 0x203040FF).le32(592, 2).le32(736, 1);
    d0.le32(840, 1).le32(844, 200).le32(848, 100).le32(852, 1).le32(856, 700).le32(860, 450);
    EXPECT_EQ(slice(ov, 8, 864), d0.bytes());
    const auto d1 = slice(ov, 8 + 864, 864);
    EXPECT_EQ(
        slice(d1, 0, 16),
        Image(16).at(0, "08 00 00 00").le32(4, ip(10, 50, 0, 2)).le32(8, 59901).at(12, "0A").chars(13, "Bar").bytes());
    EXPECT_EQ(reciptest::le32(d1, 44), 59902u);
    EXPECT_EQ(reciptest::le32(d1, 592), 1u);
    EXPECT_EQ(reciptest::le32(ov, 8 + 2 * 864 + 4), 0u);

    const auto display = slice(ov, 8 + 15 * 864, 864);
    Image shown(864 - 600);
    shown.le32(4, 1).le32(136, 0).le32(140, 1).le32(144, 350).le32(148, 460).le32(152, 5).le32(156, 0);
    shown.le32(160, 1).le32(164, 3).le32(168, 30).le32(172, 0x11223344).le32(176, 0x55667788);
    shown.le32(180, 0x99AABBCC).le32(184, 1).le32(188, 80);
    for (uint32_t k = 0; k < 10; ++k)
        shown.le32(192 + 4 * k, 0x0A0B0C00 + k);
    shown.le32(232, 1).le32(236, 200);
    EXPECT_EQ(slice(display, 600, 240), slice(shown.bytes(), 0, 240));

    // SNMP and IP switches start over from their defaults in this layout.
    Image snmp(112);
    for (size_t i = 0; i < 8; ++i)
        snmp.at(16 + 12 * i, "00 27 00 00 00 00 00 00 A2 00 00 00");
    EXPECT_EQ(slice(rec(Section::SnmpConfig), 0, 112), snmp.bytes());
    EXPECT_EQ(slice(rec(Section::IpSwitchConfig), 0, 8808), std::vector<uint8_t>(8808, 0));
}
