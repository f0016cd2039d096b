// The whole configuration in the current file format: an image with operator
// choices in every section is saved, laid out block by block as written here
// by hand, loaded into a fresh image without a byte moving, and saved again
// into the same file but for the scramble keys. Also the one block that a
// load converts and marks for rewriting: an Scte18Config block of version 1.
#include "whole_image.h"

#include "config/config_file.h"
#include "support/file_builders.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tempesta::config;
using namespace wholetest;

namespace {

std::vector<uint8_t> bytesOf(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> bytesOf(const QByteArray& a, qsizetype at, qsizetype n)
{
    const auto* p = reinterpret_cast<const uint8_t*>(a.constData()) + at;
    return {p, p + n};
}

// Equality with the offset of the first difference in the failure message.
::testing::AssertionResult sameBytes(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "length " << got.size() << ", expected " << want.size();
    const auto d = std::mismatch(got.begin(), got.end(), want.begin());
    if (d.first == got.end())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "first difference at byte " << (d.first - got.begin()) << ": "
                                         << int(*d.first) << ", expected " << int(*d.second);
}

std::vector<uint8_t> slice(std::span<const uint8_t> r, size_t at, size_t n) { return reciptest::slice(r, at, n); }

class WholeFile : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(WholeFile, EveryOperatorChoiceSurvivesSaveLoadAndASecondSave)
{
    ConfigImage image;
    ASSERT_NO_FATAL_FAILURE(buildWholeImage(image));
    std::vector<std::vector<uint8_t>> before;
    for (const auto& b : kBlocks)
        before.push_back(bytesOf(image.record(b.section)));

    ASSERT_TRUE(SaveConfigFile(image, path("a.cfg")));
    const QByteArray a = testsupport::readFile(path("a.cfg"));

    // Header, then the fifteen blocks in storage order with nothing between.
    EXPECT_EQ(a.left(32), testsupport::currentHeader().d);
    qsizetype expectedSize = 32;
    for (const auto& b : kBlocks)
        expectedSize += 16 + qsizetype(b.length);
    ASSERT_EQ(a.size(), expectedSize);
    for (const auto& b : kBlocks) {
        const qsizetype head = recordOffset(b.section) - 16;
        EXPECT_EQ(fileLe32(a, head), b.tag1) << int(b.section);
        EXPECT_EQ(fileLe32(a, head + 4), b.tag2) << int(b.section);
        EXPECT_EQ(fileLe32(a, head + 8), b.version) << int(b.section);
        EXPECT_EQ(fileLe32(a, head + 12), b.length) << int(b.section);
    }

    // The remembered password and the user entries (PINs, passwords, names)
    // are only in the file scrambled; the other texts are there as they are.
    for (const char* secret : {kRememberedPassword, kAdminPin, kAdminPassword, kUserPin, kUserPassword, "Night Desk"})
        EXPECT_FALSE(a.contains(secret)) << secret;
    EXPECT_TRUE(a.contains("Harbor District"));
    EXPECT_TRUE(a.contains("Headend East"));

    // Unscrambled with the table's keystream, every block holds the record as
    // it was built.
    const QByteArray plainA = unscrambled(a);
    for (size_t i = 0; i < kBlocks.size(); ++i) {
        const auto& b = kBlocks[i];
        EXPECT_TRUE(sameBytes(bytesOf(plainA, recordOffset(b.section), b.length), withoutKeys(b.section, before[i])))
            << "section " << int(b.section) << " in the file";
    }

    ConfigImage loaded;
    ASSERT_TRUE(LoadConfigFile(loaded, path("a.cfg")));
    for (size_t i = 0; i < kBlocks.size(); ++i) {
        const auto& b = kBlocks[i];
        EXPECT_TRUE(sameBytes(withoutKeys(b.section, loaded.record(b.section)), withoutKeys(b.section, before[i])))
            << "section " << int(b.section) << " after loading";
        EXPECT_FALSE(loaded.changed(b.section)) << int(b.section);
    }
    EXPECT_FALSE(loaded.unsavedChanges());

    ASSERT_TRUE(SaveConfigFile(loaded, path("b.cfg")));
    const QByteArray b = testsupport::readFile(path("b.cfg"));
    ASSERT_EQ(b.size(), a.size());
    EXPECT_TRUE(sameBytes(bytesOf(unscrambled(b), 0, b.size()), bytesOf(plainA, 0, a.size())));
    // Outside MainInfo's and the user entries' scrambled regions the two
    // files are the same bytes as written.
    QByteArray rawA = a, rawB = b;
    const qsizetype main = recordOffset(Section::MainInfo), users = recordOffset(Section::UserAccounts);
    rawA.replace(main + 16, 48, QByteArray(48, '\0'));
    rawB.replace(main + 16, 48, QByteArray(48, '\0'));
    rawA.replace(users + 4, 4096, QByteArray(4096, '\0'));
    rawB.replace(users + 4, 4096, QByteArray(4096, '\0'));
    EXPECT_EQ(rawA, rawB);
}

TEST_F(WholeFile, ListSectionsHoldTheEntriesAsWrittenByHand)
{
    ConfigImage image;
    ASSERT_NO_FATAL_FAILURE(buildWholeImage(image));
    ASSERT_TRUE(SaveConfigFile(image, path("a.cfg")));
    ConfigImage loaded;
    ASSERT_TRUE(LoadConfigFile(loaded, path("a.cfg")));

    const auto m = loaded.record(Section::MainInfo);
    EXPECT_EQ(slice(m, 0, 18), Image(18).at(0, "05 00 08 00 01 00 07 00 03 00 DB EA C0 A8 07 14 00 00").bytes());
    EXPECT_EQ(slice(m, 24, 13), Image(13).shortString(0, kRememberedPassword).bytes());
    EXPECT_EQ(slice(m, 96, 19), Image(19).shortString(0, "Ethernet TCP Port").bytes());

    const auto c = loaded.record(Section::CountyTable);
    EXPECT_EQ(slice(c, 0, 72), Image(72)
                                   .at(0, "B1 46 00 00 12 00 FF 01")
                                   .at(24, "95 17 00 00 06 00 10 00")
                                   .at(48, "49 BC 00 00 30 00 C3 00")
                                   .at(66, "5E")
                                   .bytes());

    const auto u = loaded.record(Section::UserAccounts);
    EXPECT_EQ(slice(u, 0, 4), Image(4).at(0, "02 00 06 0C").bytes());
    Image admin(124);
    admin.at(0, "F4 01 1F 00 FF 00 1F 00").shortString(8, kAdminPin).shortString(18, kAdminPassword);
    admin.shortString(50, "Chief Operator").le32(82, 18097);
    EXPECT_EQ(slice(u, 4, 124), admin.bytes());
    Image night(124);
    night.at(0, "F5 01 1C 00 E0 00 0C 00").shortString(8, kUserPin).shortString(18, kUserPassword);
    night.shortString(50, "Night Desk").le32(82, 18097).le32(86, 6037);
    night.at(98, "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10");
    EXPECT_EQ(slice(u, 132, 124), night.bytes());
    EXPECT_EQ(slice(u, 260, 124), std::vector<uint8_t>(124, 0));

    const auto d = loaded.record(Section::Dvs168Config);
    EXPECT_EQ(slice(d, 0, 8), Image(8).at(0, "01 00 00 00 03 00 00 00").bytes());
    EXPECT_TRUE(sameBytes(slice(d, 8, 536), ftpServer().bytes()));
    EXPECT_TRUE(sameBytes(slice(d, 8 + 536, 536), textServer().bytes()));
    EXPECT_TRUE(sameBytes(slice(d, 8 + 2 * 536, 536), splicer().bytes()));

    // The device keeps its factory access texts whatever the editor was given.
    const auto o = loaded.record(Section::OverlayConfig);
    EXPECT_EQ(slice(o, 0, 8), Image(8).at(0, "01 00 00 00 01 00 00 00").bytes());
    const std::string access1 = tempesta::factory::value("overlay.access1");
    const std::string access2 = tempesta::factory::value("overlay.access2");
    EXPECT_EQ(access1.size(), 7u);
    EXPECT_EQ(access2.size(), 7u);
    EXPECT_TRUE(sameBytes(slice(o, 8, 864), overlayDevice(access1, access2).bytes()));
    EXPECT_TRUE(sameBytes(slice(o, 8 + 15 * 864, 864), overlayDisplay().bytes()));

    const auto s = loaded.record(Section::Scte18Config);
    EXPECT_EQ(slice(s, 0, 8), Image(8).at(0, "01 00 00 00 01 00 00 00").bytes());
    EXPECT_TRUE(sameBytes(slice(s, 8, 1572), scteDevice().bytes()));

    EXPECT_TRUE(sameBytes(bytesOf(loaded.record(Section::SnmpConfig)), snmpRecord().bytes()));

    const auto w = loaded.record(Section::IpSwitchConfig);
    EXPECT_EQ(slice(w, 0, 8), Image(8).at(0, "01 00 00 00 02 00 00 00").bytes());
    EXPECT_TRUE(sameBytes(slice(w, 8, 176), ipSwitchEntry(ip(10, 5, 5, 50), 9100, "Relay A", {18097, 501}).bytes()));
    EXPECT_TRUE(sameBytes(slice(w, 184, 176), ipSwitchEntry(ip(10, 5, 5, 51), 9200, "Relay B", {}).bytes()));
    EXPECT_EQ(slice(w, 360, 176), std::vector<uint8_t>(176, 0));
}

namespace {

// Scte18Config as version 1 wrote it: the head, then 64 entries of 964 bytes
// whose first 450 bytes are today's, with the name at 932.
Image version1Entry(uint32_t address, uint16_t port, uint8_t transport, std::string_view name)
{
    Image e(964);
    e.le32(4, address).le16(8, port).le16(10, 0x0200).le16(12, 1300).byte(14, transport).byte(15, 15);
    e.le16(16, 0x55).le16(18, 0x66).le16(20, 0x77).le16(22, 0x88);
    e.at(24, "01 01 00 01 00 02 03 02").put(32, listOf({6037, 501}));
    e.le16(160, 1).at(162, "01 00 0C 00 22 00");
    e.fill(450, 482, 0xAA);  // old descriptor area: not carried over
    e.shortString(932, name);
    return e;
}

// The same device in today's entry: the first 450 bytes kept, the
// descriptors gone, the name moved to 1540, the transport's rules applied.
Image convertedEntry(uint32_t address, uint16_t port, uint8_t transport, std::string_view name)
{
    Image e(1572);
    e.le32(4, address).le16(8, port).le16(10, 0x0200).le16(12, 1300).byte(14, transport).byte(15, 15);
    e.le16(16, 0x55).le16(18, 0x66).le16(20, 0x77).le16(22, 0x88);
    e.at(24, "01 01 00 01 00 02 03 02").put(32, listOf({6037, 501}));
    if (transport == 1)
        e.at(24, "00 00");
    e.le16(160, 1).at(162, "01 00 0C 00 22 00");
    e.shortString(1540, name);
    return e;
}

}  // namespace

TEST_F(WholeFile, Scte18BlockOfVersionOneIsConvertedAndRewrittenAsVersionTwo)
{
    Image v1(61704);
    v1.le32(0, 1).le32(4, 2);
    v1.put(8, version1Entry(ip(10, 7, 7, 70), 5050, 0, "Old Headend"));
    v1.put(8 + 964, version1Entry(ip(10, 7, 7, 71), 6000, 1, "Old Table"));
    v1.put(8 + 2 * 964, version1Entry(ip(10, 7, 7, 72), 7000, 0, "Beyond Count"));  // past the count

    const Image board = Image(60).at(0, "05 00 02 00").at(24, "04 00 02 00");
    testsupport::Bytes f = testsupport::currentHeader();
    testsupport::block(f, 0x64496E46, 0x624F6152, 1, board.qbytes());
    testsupport::block(f, 0x652D3138, 0x69534374, 1, v1.qbytes());
    testsupport::block(f, 0x436F6E46, 0x734E4D70, 1, snmpRecord().qbytes());
    ASSERT_TRUE(testsupport::writeFile(path("v1.cfg"), f.d));

    ConfigImage image;
    ASSERT_TRUE(LoadConfigFile(image, path("v1.cfg")));
    Image want(100616);
    want.le32(0, 1).le32(4, 2);
    want.put(8, convertedEntry(ip(10, 7, 7, 70), 5050, 0, "Old Headend"));
    want.put(8 + 1572, convertedEntry(ip(10, 7, 7, 71), 6000, 1, "Old Table"));
    // Entries past the count come back as default entries: all zero but the
    // port, PID, MTU, start-up repeat and the "all" list.
    for (size_t i = 2; i < 64; ++i)
        want.put(8 + 1572 * i, Image(32).at(8, "BA 13 FC 1F DC 05").byte(29, 1).byte(31, 1));
    const auto s = image.record(Section::Scte18Config);
    EXPECT_TRUE(sameBytes(bytesOf(s), want.bytes()));
    EXPECT_TRUE(image.changed(Section::Scte18Config));
    EXPECT_TRUE(image.unsavedChanges());
    for (const auto& b : kBlocks) {
        if (b.section != Section::Scte18Config) {
            EXPECT_FALSE(image.changed(b.section)) << int(b.section);
        }
    }
    EXPECT_TRUE(sameBytes(bytesOf(image.record(Section::SnmpConfig)), snmpRecord().bytes()));

    const auto result = SaveChangedSections(image, path("v1.cfg"));
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(image.changed(Section::Scte18Config));
    EXPECT_FALSE(image.unsavedChanges());

    const QByteArray after = testsupport::readFile(path("v1.cfg"));
    const ContainerBytes container(after);
    ASSERT_TRUE(container.headerOk());
    const auto pos = container.findBlock(0x652D3138, 0x69534374);
    ASSERT_TRUE(pos);
    EXPECT_EQ(pos->version, 2u);
    // The sections around it are still found and unchanged.
    const auto boardPos = container.findBlock(0x64496E46, 0x624F6152);
    const auto snmpPos = container.findBlock(0x436F6E46, 0x734E4D70);
    ASSERT_TRUE(boardPos && snmpPos);
    EXPECT_EQ(after.mid(boardPos->header + 16, 60), board.qbytes());
    EXPECT_EQ(after.mid(snmpPos->header + 16, 112), snmpRecord().qbytes());

    ConfigImage again;
    ASSERT_TRUE(LoadConfigFile(again, path("v1.cfg")));
    EXPECT_FALSE(again.changed(Section::Scte18Config));
    EXPECT_TRUE(sameBytes(bytesOf(again.record(Section::Scte18Config)), bytesOf(image.record(Section::Scte18Config))));

    ASSERT_EQ(pos->length, 100616u);
    EXPECT_TRUE(sameBytes(bytesOf(after, pos->header + 16, 100616), want.bytes()));
}
