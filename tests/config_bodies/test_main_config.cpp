// MainInfo and BoardInfo: defaults, range rules, the identity data of the
// unit, and how both come through files and the legacy import.
#include "body_bytes.h"
#include "common/factory.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/main_config.h"
#include "link/identity.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

using namespace tempesta;
using namespace tempesta::config;
using bodytest::Bytes;
using bodytest::Image;

namespace {

// Pins the bytes of the MainInfo and BoardInfo records against images written out by hand. The
// helpers build the expected default record, the maker's address prefix, and one identity message
// in two forms: as the unit sends it and as the record stores it. The rule tests overlay a few
// bytes on a good image, run sanitize and compare the bytes listed for the rule. Other tests send
// records through the JSON fields, a saved file and the legacy import. The tests share no state,
// so their order does not matter.
Image defaultMain()
{
    // Words in the record are little-endian: the last two bytes, 07 EA at offset 10, are 0xEA07 =
    // 59911, the default TCP port. Byte 6 is COM 1, and the options at 4 and the MODEM COM at 8
    // stay 0.
    Image r(256);
    r.at(0, "05 00 08 00 00 00 01 00 00 00 07 EA").shortString(96, "Direct to COM1");
    return r;
}

// The expected prefix comes from the factory data instead of being written here, so the identity
// images follow whatever prefix is configured.
std::array<uint8_t, 3> makerOui()
{
    // The text must hold three pairs of hex digits with one separator character between them,
    // since the pairs are taken at positions 0, 3 and 6.
    const std::string s = factory::value("board.oui");
    return {uint8_t(text::parseHex(s.substr(0, 2))), uint8_t(text::parseHex(s.substr(3, 2))),
            uint8_t(text::parseHex(s.substr(6, 2)))};
}

// Identity data as a unit sends it: numbers big-endian.
Image identityData()
{
    const auto oui = makerOui();
    // Versions keep the major number in the high word and the minor in the low one: 00 01 00 43 is
    // major 1 and minor 0x43 = 67, hence 1.67.
    Image d(60);
    d.at(0, "00 02 00 05")      // boot loader 2.05
        .at(4, "00 01 00 10")   // DSP 1.16
        .at(8, "00 08 00 05")   // application 8.05
        .at(12, "00 08 00 01")  // location table 8.01
        .at(16, "12 34 56 78")  // unique identifier
        .at(20, "A1 B2 C3 D4")
        .at(24, "04 01 02 05")  // Tempesta, manual, network board, Pacific
        .at(28, "2A 00 00 01")
        .at(32, "00 01 00 43")  // network board 1.67
        .at(36, "C0 A8 01 0A")  // 192.168.1.10, stored order
        .at(40, "01 02 03 04 05 06 07 08")
        .at(48, "00 00 EA 07")  // port 59911
        .byte(52, oui[0])
        .byte(53, oui[1])
        .byte(54, oui[2])
        .at(55, "AB CD EF")
        .at(58, "42 43");  // Tempesta model code
    return d;
}

// The record that identityData must decode to. Four-byte numbers are reversed (00 02 00 05 becomes
// 05 00 02 00) and the two-byte model code is swapped. The single bytes at 24-27, the IP address,
// the eight bytes at 40 and the MAC address keep their order.
Image identityRecord()
{
    const auto oui = makerOui();
    Image r(60);
    r.at(0, "05 00 02 00")
        .at(4, "10 00 01 00")
        .at(8, "05 00 08 00")
        .at(12, "01 00 08 00")
        .at(16, "78 56 34 12")
        .at(20, "D4 C3 B2 A1")
        .at(24, "04 01 02 05")
        .at(28, "01 00 00 2A")
        .at(32, "43 00 01 00")
        .at(36, "C0 A8 01 0A")
        .at(40, "01 02 03 04 05 06 07 08")
        .at(48, "07 EA 00 00")
        .byte(52, oui[0])
        .byte(53, oui[1])
        .byte(54, oui[2])
        .at(55, "AB CD EF")
        .at(58, "43 42");
    return r;
}

}  // namespace

// ---- MainInfo ------------------------------------------------------------------

TEST(MainInfo, Defaults)
{
    // The 0xEE fill shows that defaults writes the whole record: a byte it skipped would stay 0xEE
    // and differ, even where the default is 0.
    Image r(256, 0xEE);
    main_info::defaults(r);
    EXPECT_EQ(r.bytes(), defaultMain().bytes());
}

// Limits are tested on both sides, such as COM 32 kept and COM 33 replaced. What replaces a bad
// value depends on the field: COM falls back to 1, but MODEM COM to 0, which is itself a permitted
// value.
TEST(MainInfo, SanitizeRules)
{
    struct Case {
        const char* rule;
        Bytes in;
        Bytes out;
    };
    // The COM number is judged as a whole word: bytes 2 and 1 make 0x0102 = 258, so it becomes 1
    // although its low byte alone would pass.
    const Case cases[] = {
        {"format mark restored", {{0, 0}, {3, 9}}, {{0, 5}, {1, 0}, {2, 8}, {3, 0}}},
        {"options keep bit 0", {{4, 0xFF}, {5, 0xFF}}, {{4, 1}, {5, 0}}},
        {"COM 0 becomes 1", {{6, 0}}, {{6, 1}}},
        {"COM 32 kept", {{6, 32}}, {{6, 32}}},
        {"COM 33 becomes 1", {{6, 33}}, {{6, 1}}},
        {"COM high byte", {{6, 2}, {7, 1}}, {{6, 1}, {7, 0}}},
        {"MODEM COM 0 kept", {{8, 0}}, {{8, 0}}},
        {"MODEM COM 32 kept", {{8, 32}}, {{8, 32}}},
        {"MODEM COM 33 becomes 0", {{8, 33}}, {{8, 0}}},
        {"TCP port 0 becomes 59911", {{10, 0}, {11, 0}}, {{10, 0x07}, {11, 0xEA}}},
        {"TCP port 1 kept", {{10, 1}, {11, 0}}, {{10, 1}, {11, 0}}},
        {"IP address carried", {{12, 10}, {15, 7}}, {{12, 10}, {15, 7}}},
        {"scramble key cleared", {{16, 0x34}, {17, 0x12}}, {{16, 0}, {17, 0}}},
        {"reserved cleared", {{18, 1}, {23, 1}, {56, 1}, {63, 1}}, {{18, 0}, {23, 0}, {56, 0}, {63, 0}}},
    };
    for (const auto& c : cases) {
        Image r = defaultMain();
        // The bytes not named by the case keep their valid defaults, so a change in the result
        // comes from the rule under test.
        bodytest::put(r, c.in);
        main_info::sanitize(r);
        for (const auto& [off, v] : c.out)
            EXPECT_EQ(int(r.bytes()[off]), int(v)) << c.rule << " at byte " << off;
    }
}

// The password field at 24 is a length byte and up to 31 characters, ending before byte 56.
// Whether it survives sanitize depends on the options word.
TEST(MainInfo, PasswordKeptOnlyWhileRemembered)
{
    struct Case {
        uint8_t options;
        const char* password;
        const char* kept;
    };
    // Bit 0 of the options alone decides: 2 has it clear, so the password goes, while 3 has it set
    // and the password stays.
    const Case cases[] = {{1, "secret", "secret"}, {0, "secret", ""}, {2, "secret", ""}, {3, "pw", "pw"}};
    for (const auto& c : cases) {
        Image r = defaultMain();
        r.byte(4, c.options).shortString(24, c.password);
        main_info::sanitize(r);
        // All 32 bytes are compared, so a dropped password must have its characters zeroed too;
        // setting the length to 0 would not be enough.
        Image field(32);
        field.shortString(0, c.kept);
        EXPECT_EQ(std::vector<uint8_t>(r.bytes().begin() + 24, r.bytes().begin() + 56), field.bytes())
            << int(c.options) << " " << c.password;
    }
}

// The password is set in memory in both passes, even when it is not to be remembered. The reloaded
// record shows whether it survived the trip, while the site name must come back either way.
TEST(MainInfo, PasswordThroughTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("site.cfg");
    // A new image is made for each pass, so nothing from the first reaches the second; the second
    // save writes over the same path.
    for (bool remember : {true, false}) {
        ConfigImage image;
        auto r = image.record(Section::MainInfo);
        main_info::setRememberPassword(r, remember);
        main_info::setPassword(r, "hunter2");
        main_info::setSiteName(r, "Studio A");
        ASSERT_TRUE(SaveConfigFile(image, path));
        ConfigImage loaded;
        ASSERT_TRUE(LoadConfigFile(loaded, path));
        const auto m = loaded.record(Section::MainInfo);
        EXPECT_EQ(main_info::password(m), remember ? "hunter2" : "");
        // Byte 24 is the length of the stored text: 7 for "hunter2", or 0 when nothing was kept.
        EXPECT_EQ(m[24], remember ? 7 : 0);
        EXPECT_EQ(main_info::siteName(m), "Studio A");
    }
}

// The legacy file holds one dummy entry, yet the import succeeds. MainInfo is then reset to its
// defaults and does not keep what the image held before.
TEST(MainInfo, LegacyImportGivesDefaults)
{
    const auto file = LegacyConfigFile::parse(bodytest::legacyFile({{"UNUSED", QByteArray(1, 0)}}));
    ASSERT_TRUE(file);
    ConfigImage image;
    // Values that differ from the defaults are put in first; without them the test would also pass
    // if the import left the record alone.
    main_info::setSiteName(image.record(Section::MainInfo), "Old");
    main_info::setComPort(image.record(Section::MainInfo), 7);
    ASSERT_TRUE(importLegacy(image, *file));
    const auto r = image.record(Section::MainInfo);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), defaultMain().bytes());
}

TEST(MainInfo, Fields)
{
    // The options byte is set along with the password so that the record is consistent: a kept
    // password belongs with bit 0.
    Image r = defaultMain();
    r.at(12, "C0 A8 00 05").byte(4, 1).shortString(24, "pw").shortString(224, "Studio A");
    const QJsonObject f = main_info::fields(r);
    EXPECT_EQ(f["ipAddress"].toString(), "192.168.0.5");
    EXPECT_EQ(f["tcpPort"].toInt(), 59911);
    EXPECT_EQ(f["deviceText"].toString(), "Direct to COM1");
    EXPECT_EQ(f["siteName"].toString(), "Studio A");
    EXPECT_TRUE(f["rememberPassword"].toBool());
    EXPECT_TRUE(f["passwordKept"].toBool());
    // The JSON tells that a password is stored through passwordKept, but must not contain the
    // password itself.
    EXPECT_FALSE(f.contains("password"));
}

// ---- BoardInfo -----------------------------------------------------------------

TEST(BoardInfo, DecodeIdentityData)
{
    // The decoder fills an empty record, and sanitize must then change nothing, which also shows
    // that the sample values lie within their ranges.
    Image r(60);
    ASSERT_TRUE(tempesta::link::DecodeIdentityData(r, identityData().bytes()));
    board_info::sanitize(r);
    EXPECT_EQ(r.bytes(), identityRecord().bytes());
}

// With 59 of the 60 bytes the decoder must refuse before it writes anything, so a caller keeps its
// old record on failure.
TEST(BoardInfo, ShortIdentityFailsAndLeavesTheRecord)
{
    Image r = identityRecord();
    EXPECT_FALSE(tempesta::link::DecodeIdentityData(r, std::span(identityData().bytes()).first(59)));
    EXPECT_EQ(r.bytes(), identityRecord().bytes());
}

// Versions and identifiers outside their range are cleared as a whole and not moved to the nearest
// limit. Boot loader 4.01 gives 0 in both words, not 4.00.
TEST(BoardInfo, SanitizeRules)
{
    struct Case {
        const char* rule;
        Bytes in;
        Bytes out;
    };
    // Minor numbers are plain binary: 0x5D is 93, so 6.93 is the lowest application version shown
    // as kept and 0x5C, 6.92, is cleared. Identifiers are read little-endian: D0 40 9B 08 is
    // 0x089B40D0 = 144392400. The network board version also depends on the expansion at byte 26:
    // 1.67 survives with 3 but is cleared with 1.
    const Case cases[] = {
        {"boot loader 4.00 kept", {{0, 0}, {1, 0}, {2, 4}, {3, 0}}, {{2, 4}}},
        {"boot loader 4.01 cleared", {{0, 1}, {1, 0}, {2, 4}, {3, 0}}, {{0, 0}, {2, 0}}},
        {"boot loader 1.99 cleared", {{0, 99}, {1, 0}, {2, 1}, {3, 0}}, {{0, 0}, {2, 0}}},
        {"DSP 1.03 kept", {{4, 3}, {5, 0}, {6, 1}, {7, 0}}, {{4, 3}, {6, 1}}},
        {"DSP 1.02 cleared", {{4, 2}, {5, 0}, {6, 1}, {7, 0}}, {{4, 0}, {6, 0}}},
        {"application 6.93 kept", {{8, 0x5D}, {9, 0}, {10, 6}, {11, 0}}, {{8, 0x5D}, {10, 6}}},
        {"application 6.92 cleared", {{8, 0x5C}, {9, 0}, {10, 6}, {11, 0}}, {{8, 0}, {10, 0}}},
        {"location table 9.01 cleared", {{12, 1}, {13, 0}, {14, 9}, {15, 0}}, {{12, 0}, {14, 0}}},
        {"identifier 144392400 kept", {{16, 0xD0}, {17, 0x40}, {18, 0x9B}, {19, 0x08}}, {{16, 0xD0}, {19, 0x08}}},
        {"identifier 144392399 cleared", {{16, 0xCF}, {17, 0x40}, {18, 0x9B}, {19, 0x08}}, {{16, 0}, {19, 0}}},
        {"identifier 1577941201 cleared", {{16, 0xD1}, {17, 0x78}, {18, 0x0D}, {19, 0x5E}}, {{16, 0}, {19, 0}}},
        {"type 5 kept", {{24, 5}}, {{24, 5}}},
        {"type 6 becomes 4", {{24, 6}}, {{24, 4}}},
        {"manual mode 2 becomes 0", {{25, 2}}, {{25, 0}}},
        {"expansion 4 becomes none", {{26, 4}}, {{26, 0}}},
        {"time zone and clock as received", {{27, 99}, {28, 0xFF}, {31, 0xFF}}, {{27, 99}, {28, 0xFF}, {31, 0xFF}}},
        {"network board version without a network board",
         {{26, 1}, {32, 0x43}, {33, 0}, {34, 1}, {35, 0}},
         {{32, 0}, {34, 0}}},
        {"network board version kept", {{26, 3}, {32, 0x43}, {33, 0}, {34, 1}, {35, 0}}, {{32, 0x43}, {34, 1}}},
        {"network board version 1.19 cleared", {{26, 2}, {32, 0x13}, {33, 0}, {34, 1}, {35, 0}}, {{32, 0}, {34, 0}}},
        {"network board port 0 kept", {{48, 0}}, {{48, 0}}},
        {"network board port 65535 kept", {{48, 0xFF}, {49, 0xFF}}, {{48, 0xFF}, {49, 0xFF}}},
        {"network board port 65536 cleared", {{48, 0}, {49, 0}, {50, 1}}, {{50, 0}}},
        {"model code Aurorine kept", {{58, 0x2B}, {59, 0x41}}, {{58, 0x2B}, {59, 0x41}}},
        {"model code Nimbix kept", {{58, 0x78}, {59, 0x4E}}, {{58, 0x78}, {59, 0x4E}}},
        {"unknown model code cleared", {{58, 0x34}, {59, 0x12}}, {{58, 0}, {59, 0}}},
    };
    for (const auto& c : cases) {
        // Starting from a valid identity record matters for the linked rules: byte 26 is already 2
        // here, a network board, unless a case changes it.
        Image r = identityRecord();
        bodytest::put(r, c.in);
        board_info::sanitize(r);
        for (const auto& [off, v] : c.out)
            EXPECT_EQ(int(r.bytes()[off]), int(v)) << c.rule << " at byte " << off;
    }
}

// The first sanitize must leave the address alone; otherwise the zeros found after the second
// would prove nothing about the prefix.
TEST(BoardInfo, MacAddressOnlyWithTheMakersOui)
{
    Image r = identityRecord();
    board_info::sanitize(r);
    EXPECT_EQ(r.bytes()[55], 0xAB);
    // Flipping one bit makes the prefix differ from the maker's whatever the factory value is. One
    // wrong byte is enough to clear all six address bytes, the unit's own three included.
    r.byte(53, uint8_t(r.bytes()[53] ^ 0x01));
    board_info::sanitize(r);
    EXPECT_EQ(std::vector<uint8_t>(r.bytes().begin() + 52, r.bytes().begin() + 58), std::vector<uint8_t>(6, 0));
}

// BoardInfo describes a connected unit, and the import has to wipe what was there; a full identity
// record is copied in first so that the wipe can be seen.
TEST(BoardInfo, LegacyImportZeroesIt)
{
    const auto file = LegacyConfigFile::parse(bodytest::legacyFile({{"UNUSED", QByteArray(1, 0)}}));
    ASSERT_TRUE(file);
    ConfigImage image;
    const Image id = identityRecord();
    std::copy(id.bytes().begin(), id.bytes().end(), image.record(Section::BoardInfo).begin());
    ASSERT_TRUE(importLegacy(image, *file));
    const auto r = image.record(Section::BoardInfo);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.end()), std::vector<uint8_t>(60, 0));
}

TEST(BoardInfo, Fields)
{
    // The version shows its minor number with two digits, so 8 and 5 give "8.05". The identifier
    // is shown as hex digits: the stored 78 56 34 12 reads as 12345678.
    const QJsonObject f = board_info::fields(identityRecord());
    EXPECT_EQ(f["applicationVersion"].toString(), "8.05");
    EXPECT_EQ(f["uniqueIdentifier"].toString(), "12345678");
    EXPECT_EQ(f["networkBoardIpAddress"].toString(), "192.168.1.10");
    EXPECT_EQ(f["networkBoardTcpPort"].toInt(), 59911);
    EXPECT_EQ(f["unitType"].toInt(), 4);
    EXPECT_TRUE(f["manualMode"].toBool());
    // Type 5 at byte 24 is the decoder-only unit; the sample record has type 4.
    EXPECT_TRUE(board_info::decoderOnly(Image(60).byte(24, 5)));
    EXPECT_FALSE(board_info::decoderOnly(identityRecord()));
}

// ---- The bodies in the image -----------------------------------------------------

TEST(SectionBodies, ImageStartsAtTheDefaults)
{
    // Nothing is loaded or sanitized here: the constructor alone must fill the records. MainInfo
    // and BoardInfo are compared in full, the other sections by one telling byte.
    ConfigImage image;
    const auto m = image.record(Section::MainInfo);
    EXPECT_EQ(std::vector<uint8_t>(m.begin(), m.end()), defaultMain().bytes());
    const auto b = image.record(Section::BoardInfo);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), std::vector<uint8_t>(60, 0));
    EXPECT_EQ(image.record(Section::SystemConfig)[72], 8);  // "Tempesta"
    EXPECT_EQ(image.record(Section::AudioConfig)[0], 15);
    EXPECT_EQ(image.record(Section::DeviceConfig)[115], 5);
    EXPECT_EQ(image.record(Section::StationMessages)[2], 12);
    EXPECT_EQ(image.record(Section::EventTable)[5], 0x3F);
}

// Each section gets a value that differs from its default, so a section lost in saving or loading
// would come back as defaults and fail the comparison.
TEST(SectionBodies, FileRoundTripKeepsEveryRecord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.cfg");
    ConfigImage image;
    ASSERT_TRUE(tempesta::link::DecodeIdentityData(image.record(Section::BoardInfo), identityData().bytes()));
    // The decoded data is brought within range before saving, since loading must give back the
    // same bytes.
    image.sanitize(Section::BoardInfo);
    image.record(Section::SystemConfig)[14] = 80;
    image.record(Section::AudioConfig)[2] = 20;
    image.record(Section::DeviceConfig)[90] = 60;
    image.record(Section::StationMessages)[0] = 2;
    // Events take 24 bytes each, so this is byte 4 of the entry with index 6, at offset 148.
    image.record(Section::EventTable)[6 * 24 + 4] = 1;
    ASSERT_TRUE(SaveConfigFile(image, path));
    ConfigImage loaded;
    ASSERT_TRUE(LoadConfigFile(loaded, path));
    for (Section s : {Section::MainInfo, Section::BoardInfo, Section::SystemConfig, Section::AudioConfig,
                      Section::DeviceConfig, Section::StationMessages, Section::EventTable}) {
        // A copy is compared, so blanking the key bytes below does not alter the image.
        std::vector<uint8_t> a(image.record(s).begin(), image.record(s).end());
        const auto b = loaded.record(s);
        // The scramble key of the write stays in memory; reading clears it.
        if (s == Section::MainInfo)
            a[16] = a[17] = 0;
        // With both end iterators given, std::equal also fails when the two records differ in
        // length.
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << spec(s).name;
    }
}
