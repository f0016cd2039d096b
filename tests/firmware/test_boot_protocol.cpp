// The boot loader's payloads, records and version texts against hand-written
// bytes, and the checks an image passes before anything is sent.
#include "firmware/boot_loader.h"
#include "firmware/boot_protocol.h"
#include "firmware/flash_map.h"
#include "support/file_builders.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tempesta::firmware;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Text(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(BootPayloads, AreTheBytesTheBootLoaderReads)
{
    const Bytes data(3, 0xAB);
    struct Case {
        const char* name;
        std::optional<Bytes> got, expected;
    };
    const Case cases[] = {
        {"ping", PingPayload(), Bytes{0, 0, 'P', 'I'}},
        {"reset", ResetPayload(), Bytes{0, 0, 0x5A, 0xA5}},
        {"version", VersionQueryPayload(), Bytes{'V', 'R', 0, 0, 0, 0, 0, 0}},
        {"read 16 at 0x30000", MemoryReadPayload(0x30000, 16), Bytes{'M', 'R', 0, 16, 0, 0x03, 0x00, 0x00}},
        {"read of 1 byte", MemoryReadPayload(0x30000, 1), std::nullopt},
        {"read of 4097", MemoryReadPayload(0x30000, 4097), std::nullopt},
        {"read below 0x2000", MemoryReadPayload(0x1FFF, 16), std::nullopt},
        {"erase 100 at 0x30000", ErasePayload(0x30000, 100), Bytes{0, 3, 0, 0, 0, 0, 0, 100}},
        {"erase to the last byte", ErasePayload(0x1F0000, 0x10000), Bytes{0, 0x1F, 0, 0, 0, 1, 0, 0}},
        {"erase beyond 0x1FFFFF", ErasePayload(0x1F0000, 0x10001), std::nullopt},
        {"erase below 0x2000", ErasePayload(0x1000, 0x2000), std::nullopt},
        {"program 3 at 0x30020", ProgramPayload(0x30020, data), Bytes{0, 0x03, 0x00, 0x20, 0, 3, 0xAB, 0xAB, 0xAB}},
        {"program above 24 bits", ProgramPayload(0x1000000, data), std::nullopt},
        {"program 4097 bytes", ProgramPayload(0x30000, Bytes(4097, 0)), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(BootRecords, S2AndSectorRecordsAndFrames)
{
    const Bytes four{0x01, 0x02, 0x03, 0x04};
    // count 08, address 030020, data 01020304: sum 0x08+0x03+0x00+0x20+0x0A = 0x35 -> CA.
    EXPECT_EQ(S2Record(0x030020, four),
              "S208030020"
              "01020304"
              "CA");
    const auto line240 = S2Record(0x030020, Bytes(240, 0x11));
    ASSERT_TRUE(line240);
    EXPECT_EQ(line240->substr(0, 10), "S2F4030020");
    EXPECT_EQ(line240->size(), 10u + 480u + 2u);
    EXPECT_FALSE(S2Record(0x030020, Bytes(252, 0)).has_value());
    EXPECT_EQ(SectorRecord(0x010000), "S204010000FA");
    EXPECT_EQ(EraseSectorFrame(0x1C0000), QByteArray("\x01"
                                                     "AUR+|ERASE|1C0000"
                                                     "\x04"));
    EXPECT_EQ(TextFrame("VERSION"), QByteArray("\x01"
                                               "VERSION"
                                               "\x04"));
}

TEST(BootVersion, TextRules)
{
    struct Case {
        const char* name;
        Bytes reply;
        std::optional<uint32_t> version;
    };
    Bytes withNul = Text("Tempesta boot V3.01");
    withNul.push_back(0);
    for (const char c : std::string("V9.99 junk"))
        withNul.push_back(uint8_t(c));
    const Case cases[] = {
        {"V3.01 after a prefix, NUL and more", withNul, 196609},
        {"V301 has no point", Text("V301"), std::nullopt},
        {"V1.99 parses", Text("V1.99"), 0x00010063},
        {"V10.05", Text("xV10.05"), 0x000A0005},
        {"point too late", Text("V100.1"), std::nullopt},
        {"nothing after the point", Text("V3."), std::nullopt},
        {"no V", Text("3.01"), std::nullopt},
        {"one minor digit", Text("V2.5"), 0x00020005},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseBootVersion(c.reply), c.version) << c.name;
}

TEST(BootImage, RefusedBeforeAnythingIsSent)
{
    QTemporaryDir dir;
    const QString small = dir.filePath("63.bin"), fine = dir.filePath("64.bin");
    ASSERT_TRUE(testsupport::writeFile(small, QByteArray(63, 'x')));
    ASSERT_TRUE(testsupport::writeFile(fine, QByteArray(64, 'x')));
    EXPECT_FALSE(CheckImage(0x30000, small).isEmpty()) << "63 bytes";
    EXPECT_FALSE(CheckImage(0x1FFF, fine).isEmpty()) << "address 0x1FFF";
    EXPECT_TRUE(CheckImage(0x2000, fine).isEmpty());
    EXPECT_FALSE(CheckImage(0x1FFFC1, fine).isEmpty()) << "one byte past the flash";
    EXPECT_TRUE(CheckImage(0x1FFFC0, fine).isEmpty()) << "ends on the last byte";
    EXPECT_FALSE(CheckImage(0xFFF0, fine, 0x10000).isEmpty()) << "past its area";
    EXPECT_FALSE(CheckImage(0x30000, dir.filePath("missing.bin")).isEmpty());
}

TEST(FlashMap, Sectors)
{
    EXPECT_EQ(flash::kSectorStarts[7], 0xE000u);
    EXPECT_EQ(flash::kSectorStarts[8], 0x10000u);
    EXPECT_EQ(flash::kSectorStarts[38], 0x1F0000u);
    EXPECT_EQ(flash::SectorOf(0x00FFF8), 7);
    EXPECT_EQ(flash::SectorOf(0x010007), 8);
    EXPECT_EQ(flash::SectorOf(0x1FFFFF), 38);
    EXPECT_FALSE(flash::SectorOf(0x200000).has_value());
    EXPECT_EQ(flash::SectorEnd(38), 0x200000u);
}
