// The list sections' part of the older file import, run in the import's order
// through the registered steps, and the rows the registration fills.
#include "common/bytes.h"
#include "common/text.h"
#include "config/body_registration.h"
#include "config/config_file.h"
#include "config/county_config.h"
#include "config/ipdev_config.h"
#include "config/main_config.h"
#include "config/nic_config.h"
#include "config/snmp_config.h"
#include "config/system_config.h"
#include "config/user_config.h"
#include "list_bytes.h"
#include "support/file_builders.h"

#include <gtest/gtest.h>

using namespace tempesta;
using namespace tempesta::config;
using listtest::Image;

TEST(ListBodies, RegistrationFillsTheFiveRowsAndTheirImportSteps)
{
    // Both tables start out zeroed, so a hook found set below was put there by the registration
    // and one it passes over stays null.
    BodyTable bodies{};
    LegacyConverters converters{};
    registerCountyUserNetworkBodies(bodies, converters);
    for (Section s : {Section::CountyTable, Section::UserAccounts, Section::NetworkBoardConfig, Section::SnmpConfig,
                      Section::IpSwitchConfig}) {
        const SectionBody& b = bodies[size_t(s)];
        EXPECT_TRUE(b.defaults && b.sanitize && b.fields) << int(s);
    }
    // One function serves both directions, so the user list is compacted before it goes to a unit
    // and again after it is read back.
    EXPECT_EQ(bodies[size_t(Section::UserAccounts)].preWrite, &user_accounts::compactHook);
    EXPECT_EQ(bodies[size_t(Section::UserAccounts)].postRead, &user_accounts::compactHook);
    EXPECT_EQ(bodies[size_t(Section::IpSwitchConfig)].postRead, &ip_switch::postReadHook);
    EXPECT_TRUE(bodies[size_t(Section::NetworkBoardConfig)].postRead);
    // These rows must come out as empty as they went in; the registration may not touch sections
    // other than its own five.
    for (Section s : {Section::MainInfo, Section::SystemConfig, Section::Dvs168Config, Section::Scte18Config}) {
        const SectionBody& b = bodies[size_t(s)];
        EXPECT_FALSE(b.defaults || b.sanitize || b.fields || b.preWrite || b.postRead) << int(s);
    }
    EXPECT_EQ(converters.counties, &county_table::convertLegacy);
    EXPECT_EQ(converters.users, &user_accounts::convertLegacy);
    EXPECT_EQ(converters.networkBoard, &network_board::convertLegacy);
    EXPECT_EQ(converters.mainFromNetworkBoard, &network_board::mainFromNetworkBoard);
    // The import steps for the system and recipient records have to be left unset in the same way.
    EXPECT_FALSE(converters.system || converters.recipients || converters.oldRecipients);
}

TEST(ListBodies, NetworkBoardHooksFollowTheSystemTimeZone)
{
    BodyTable bodies{};
    LegacyConverters converters{};
    registerCountyUserNetworkBodies(bodies, converters);
    ConfigImage image;
    // SystemConfig holds the zone as a 16-bit word and the network board as a 32-bit one. The hook
    // takes the whole image because it reads one section and writes another.
    bytes::setLe16(image.record(Section::SystemConfig), system_info::kTimeZone, 11);
    bodies[size_t(Section::NetworkBoardConfig)].preWrite(image);
    EXPECT_EQ(bytes::le32(image.record(Section::NetworkBoardConfig), network_board::kTimeZone), 11u);
}

namespace {

// The license mark is on row 1, so table order and row order differ after the import: 1003 goes to
// entry 0, while the side data still lists 1001 first.
QByteArray countiesEntry()
{
    QByteArray rows(64 * 98, '\0');
    auto row = [&](int i, uint32_t location, uint16_t parts, bool license) {
        testsupport::Bytes b;
        b.u32(location).u32(0).u16(parts);
        rows.replace(i * 98, b.d.size(), b.d);
        rows[i * 98 + 96] = license ? 1 : 0;
    };
    row(0, 1001, 0x1FF, false);
    row(1, 1003, 0x010, true);
    row(2, 0, 0, false);
    return rows;
}

QByteArray telUsersEntry()
{
    QByteArray rows(24 * 72, '\0');
    auto row = [&](int i, uint32_t pin, const std::string& name, uint32_t county) {
        testsupport::Bytes b;
        // The PIN is kept above the low three bits, so 2468 is stored as 19744. The fields before
        // the name take 4 + 1 + 3 + 4 + 28 = 40 bytes, and the name with its length byte fills the
        // other 32 of the 72-byte row.
        b.u32(pin << 3).u8(uint8_t(i + 1)).fill(3).u32(county).fill(28).shortString(name, 31);
        rows.replace(i * 72, 72, b.d);
    };
    row(0, 2468, "Studio Desk", 1003);
    // Row 1 stays zero, which leaves a gap for the import to close.
    row(2, 1357, "Remote Van", 1001);
    return rows;
}

QByteArray legacyFile(uint16_t minor)
{
    testsupport::Bytes mainInfo;
    mainInfo.u16(6).u16(minor).fill(265);
    // The two network records carry different addresses and ports, 60003 (63 EA) here and 60004
    // (64 EA) in the other, so the result shows which one the import used. Numbers are
    // little-endian, addresses in the order they are written.
    Image digital(32);
    digital.at(0, "0A 01 02 03  00 00  63 EA  FF FF 00 00  0A 01 00 01").at(24, "20 08");
    Image linkbay(436);
    linkbay.at(8, "64 EA 00 00").at(244, "AC 10 00 05  FF FF 00 00  AC 10 00 01");
    // The last argument is the number of entries and has to match the five appended below.
    testsupport::Bytes f = testsupport::legacyHeader("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, minor, 5);
    testsupport::legacyEntry(f, "MAININFO", mainInfo.d);
    testsupport::legacyEntry(f, "COUNTIES", countiesEntry());
    testsupport::legacyEntry(f, "TELUSERS", telUsersEntry());
    testsupport::legacyEntry(f, "DIGTLEAS", digital.qbytes());
    testsupport::legacyEntry(f, "LBAYMAIN", linkbay.qbytes());
    return f.d;
}

// The list steps of the import, in its order.
void runListSteps(ConfigImage& image, const LegacyConfigFile& file, uint32_t version, LegacySideData& side)
{
    BodyTable bodies{};
    LegacyConverters c{};
    registerCountyUserNetworkBodies(bodies, c);
    // The order matters. The user step gives account 0 the county of license, which the county
    // step has just moved into entry 0, and the last step copies port and address out of the
    // network board record that the step before it fills.
    c.counties(image, file, version, side);
    c.users(image, file, version, side);
    c.networkBoard(image, file, version, side);
    c.mainFromNetworkBoard(image, file, version, side);
}

}  // namespace

TEST(ListBodies, OldestImportOfCountiesUsersAndTheNetworkBoard)
{
    const auto file = LegacyConfigFile::parse(legacyFile(0x50));
    ASSERT_TRUE(file);
    ConfigImage image;
    // The zone has to be in place before the steps run, because the network board conversion takes
    // it from SystemConfig and not from the file.
    bytes::setLe16(image.record(Section::SystemConfig), system_info::kTimeZone, 3);
    LegacySideData side;
    runListSteps(image, *file, 0x00060050, side);

    const auto counties = image.record(Section::CountyTable);
    EXPECT_EQ(county_table::locationNumber(counties, 0), 1003u);
    EXPECT_EQ(county_table::locationNumber(counties, 1), 1001u);
    // The table lists 1003 first, but the side data answers by row of the file, so row 0 is still
    // 1001.
    EXPECT_EQ(county_table::legacyRowLocation(side, 0), 1001u);
    EXPECT_EQ(county_table::legacyRowLocation(side, 1), 1003u);

    const auto users = image.record(Section::UserAccounts);
    // Account 0 does not come from a row of the file; the users that do start at account 1.
    EXPECT_EQ(user_accounts::account(users, 0).counties[0], 1003u);  // the county of license
    EXPECT_EQ(user_accounts::account(users, 1).name, "Studio Desk");
    EXPECT_EQ(user_accounts::account(users, 2).name, "Remote Van");  // compacted from entry 3
    EXPECT_EQ(user_accounts::account(users, 2).pin, "1357");
    // The user number is 500 plus the account index after compacting, so row 2 becomes account 2
    // and number 502. The empty row 1 gives 0.
    EXPECT_EQ(user_accounts::legacyRowUserNumber(side, 0), 501u);
    EXPECT_EQ(user_accounts::legacyRowUserNumber(side, 1), 0u);
    EXPECT_EQ(user_accounts::legacyRowUserNumber(side, 2), 502u);

    // Below 6.90 the network board comes from "DIGTLEAS".
    const auto nb = image.record(Section::NetworkBoardConfig);
    EXPECT_EQ(network_board::ipAddress(nb), text::ipv4FromText("10.1.2.3"));
    EXPECT_EQ(network_board::subnetMask(nb), text::ipv4FromText("255.255.0.0"));
    EXPECT_EQ(network_board::tcpPort(nb), 60003);
    // The older record has one byte for each time to live, 0x20 and 0x08, which become 32-bit
    // words here.
    EXPECT_EQ(bytes::le32(nb, network_board::kTtl), 32u);
    EXPECT_EQ(bytes::le32(nb, network_board::kMulticastTtl), 8u);
    EXPECT_EQ(bytes::le32(nb, network_board::kTimeZone), 3u);
    EXPECT_EQ(main_info::tcpPort(image.record(Section::MainInfo)), 60003);
    EXPECT_EQ(main_info::ipAddress(image.record(Section::MainInfo)), text::ipv4FromText("10.1.2.3"));
}

TEST(ListBodies, ImportFromVersion690TakesTheLinkbayRecord)
{
    // 0x5A is 90, the first minor version that reads the other record. Both are in the file, so
    // the version alone makes the choice.
    const auto file = LegacyConfigFile::parse(legacyFile(0x5A));
    ASSERT_TRUE(file);
    ConfigImage image;
    LegacySideData side;
    runListSteps(image, *file, 0x0006005A, side);
    const auto nb = image.record(Section::NetworkBoardConfig);
    EXPECT_EQ(network_board::ipAddress(nb), text::ipv4FromText("172.16.0.5"));
    EXPECT_EQ(network_board::tcpPort(nb), 60004);
    // The value passes through the range rules of the section, which replace 0 by 127.
    EXPECT_EQ(bytes::le32(nb, network_board::kTtl), 127u);  // 0 in the record: its default
    EXPECT_EQ(main_info::tcpPort(image.record(Section::MainInfo)), 60004);
}
