// The configuration file container against files written byte by byte.
#include "common/bytes.h"
#include "common/factory.h"
#include "config/config_file.h"
#include "config/main_config.h"
#include "support/file_builders.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tempesta;
using namespace tempesta::config;
using testsupport::Bytes;

namespace {

// A section is found by a pair of tags. kMain1 and kSnmp1 are equal, so only the second word tells
// those two sections apart.
constexpr uint32_t kMain1 = 0x436F6E46, kMain2 = 0x4D61694E;
constexpr uint32_t kBoard1 = 0x64496E46, kBoard2 = 0x624F6152;
constexpr uint32_t kSnmp1 = 0x436F6E46, kSnmp2 = 0x734E4D70;
constexpr uint32_t kEvent1 = 0x56656E54, kEvent2 = 0x65417345;
constexpr uint32_t kCounty1 = 0x54694573, kCounty2 = 0x436F556E;
constexpr uint32_t kScte1 = 0x652D3138, kScte2 = 0x69534374;
constexpr uint32_t kSystem1 = 0x456D2B49, kSystem2 = 0x53597374;

// Works out the expected keystream from the table without calling the code under test. The index
// is cut to 10 bits here, so callers can pass key plus offset: 0x3FF + 1 gives index 0.
uint8_t keystream(uint32_t j)
{
    const auto& t = factory::kSimpleCryptoTable;
    j &= 0x3FF;
    return uint8_t(t[j] ^ t[j + 1024]);
}

// A MainInfo record (unscrambled key 0) carrying a site name we can spot.
QByteArray mainInfoNamed(const std::string& name, size_t length = 256)
{
    QByteArray r(qsizetype(length), '\0');
    if (length < 256)
        return r;
    // The length byte is at 224 and the text starts at 225, which leaves room for 31 characters in
    // a 256-byte record. A record shorter than 256 bytes has returned above as plain zeros,
    // without a name.
    r[224] = char(name.size());
    for (size_t i = 0; i < name.size(); ++i)
        r[qsizetype(225 + i)] = name[i];
    return r;
}

std::string siteNameOf(const ConfigImage& image) { return main_info::siteName(image.record(Section::MainInfo)); }

std::vector<uint8_t> defaultsOf(Section s)
{
    ConfigImage fresh;
    auto r = fresh.record(s);
    // The bytes are copied out because the span points into fresh, which is gone once the function
    // returns.
    return {r.begin(), r.end()};
}

// Gives each test its own temporary directory, deleted with the fixture. The write fault lives
// outside the fixture, so TearDown clears it even when a test stops at a failed assertion;
// otherwise the saves of later tests would fail too.
class Container : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void TearDown() override { setWriteFaultAfterBytes(std::nullopt); }
};

}  // namespace

TEST_F(Container, HeaderChecks)
{
    struct Case {
        const char* what;
        QByteArray file;
        FileFormat want;
    };
    Bytes good = testsupport::currentHeader();
    testsupport::block(good, kMain1, kMain2, 1, mainInfoNamed("Alpha"));

    // A 32-byte header and 32 zeros make exactly 64 bytes, a size that is still refused.
    Bytes exactly64 = testsupport::currentHeader();
    exactly64.fill(32);
    // This version is refused and 0x00070000 below is accepted, so the check is a lower bound and
    // not a match on one version.
    Bytes version5F = testsupport::currentHeader(0x0006005F);
    testsupport::block(version5F, kMain1, kMain2, 1, mainInfoNamed("Alpha"));
    Bytes limit0 = testsupport::currentHeader(0x00060060, 0);
    testsupport::block(limit0, kMain1, kMain2, 1, mainInfoNamed("Alpha"));
    // Starts from the valid file and changes only its first byte, so nothing else can be the cause
    // of the refusal.
    Bytes badLength = good;
    badLength.d[0] = 22;
    Bytes newer = testsupport::currentHeader(0x00070000);
    testsupport::block(newer, kMain1, kMain2, 1, mainInfoNamed("Alpha"));

    for (const Case& c : std::vector<Case>{{"valid", good.d, FileFormat::Current},
                                           {"64 bytes", exactly64.d, FileFormat::None},
                                           {"version 0x0006005F", version5F.d, FileFormat::None},
                                           {"block limit 0", limit0.d, FileFormat::None},
                                           {"length byte 22", badLength.d, FileFormat::None},
                                           {"newer format version", newer.d, FileFormat::Current}}) {
        ASSERT_TRUE(testsupport::writeFile(path("h.cfg"), c.file));
        ConfigImage image;
        // The image is reset even when the file is refused: "Before" must be gone in every case,
        // replaced by "Alpha" or by the empty default name.
        main_info::setSiteName(image.record(Section::MainInfo), "Before");
        EXPECT_EQ(loadConfigFile(image, path("h.cfg")), c.want) << c.what;
        EXPECT_EQ(siteNameOf(image), c.want == FileFormat::Current ? "Alpha" : "") << c.what;
    }
}

TEST_F(Container, PartialBlocksKeepTheRestOfTheDestination)
{
    Bytes f = testsupport::currentHeader();
    testsupport::block(f, kEvent1, kEvent2, 1, QByteArray(1488, '\x11'));
    testsupport::block(f, kCounty1, kCounty2, 1, QByteArray(24, '\x22'));
    // Flipping the lowest tag bit makes a different tag pair, so a block one byte under the
    // 24-byte minimum can stand in the same file as the one that just meets it.
    testsupport::block(f, kCounty1 ^ 1, kCounty2, 1, QByteArray(23, '\x33'));
    const ContainerBytes c(f.d);

    // The fill value differs from the block's 0x11, so bytes that were not written can be
    // recognised.
    std::vector<uint8_t> events(1536, 0xEE);
    EXPECT_EQ(c.readBlock(kEvent1, kEvent2, 1488, events), 1u);
    EXPECT_EQ(events[1487], 0x11);
    EXPECT_EQ(events[1488], 0xEE);  // the last 48 bytes keep their values
    EXPECT_EQ(events[1535], 0xEE);

    std::vector<uint8_t> counties(1536, 0xCC);
    EXPECT_EQ(c.readBlock(kCounty1, kCounty2, 24, counties), 1u);
    EXPECT_EQ(counties[23], 0x22);
    EXPECT_EQ(counties[24], 0xCC);

    // Below the minimum the block counts as missing and nothing is copied.
    std::vector<uint8_t> small(1536, 0xCC);
    EXPECT_EQ(c.readBlock(kCounty1 ^ 1, kCounty2, 24, small), 0u);
    EXPECT_EQ(small[0], 0xCC);
    // A longer block than the destination copies only what fits.
    std::vector<uint8_t> two(2, 0);
    EXPECT_EQ(c.readBlock(kEvent1, kEvent2, 1, two), 1u);
}

TEST_F(Container, VersionsDecideBetweenRecordAndDefaults)
{
    Bytes f = testsupport::currentHeader();
    testsupport::block(f, kMain1, kMain2, 2, mainInfoNamed("Wrong"));    // MainInfo accepts only 1
    testsupport::block(f, kBoard1, kBoard2, 7, QByteArray(60, '\x05'));  // BoardInfo: other -> zero
    testsupport::block(f, kSystem1, kSystem2, 4, QByteArray(176, '\x01'));
    ASSERT_TRUE(testsupport::writeFile(path("v.cfg"), f.d));

    ConfigImage image;
    // Neither these 9s nor the 5s from the file may survive; an unknown BoardInfo version must
    // leave zeros.
    std::fill(image.record(Section::BoardInfo).begin(), image.record(Section::BoardInfo).end(), uint8_t(9));
    ASSERT_EQ(loadConfigFile(image, path("v.cfg")), FileFormat::Current);
    EXPECT_EQ(siteNameOf(image), "");
    EXPECT_EQ(std::vector<uint8_t>(image.record(Section::BoardInfo).begin(), image.record(Section::BoardInfo).end()),
              std::vector<uint8_t>(60, 0));
    const auto sys = image.record(Section::SystemConfig);
    // Version 4 is not taken for this section either, but here the result is the section's
    // defaults and not zeros.
    EXPECT_EQ(std::vector<uint8_t>(sys.begin(), sys.end()), defaultsOf(Section::SystemConfig));
}

TEST_F(Container, DuplicateTagsSharedWordOneAndDamagedHeaders)
{
    Bytes f = testsupport::currentHeader();
    // SnmpConfig first: a match on word 1 alone would take it for MainInfo.
    testsupport::block(f, kSnmp1, kSnmp2, 1, QByteArray(112, '\0'));
    testsupport::block(f, kMain1, kMain2, 1, mainInfoNamed("First"));
    testsupport::block(f, kMain1, kMain2, 1, mainInfoNamed("Second"));
    ASSERT_TRUE(testsupport::writeFile(path("d.cfg"), f.d));

    const ContainerBytes c(f.d);
    // Offsets count from the start of the file. The first block follows the 32-byte file header,
    // and the next one comes after a 16-byte block header and 112 bytes of data, at 160. Of the
    // two MainInfo blocks the earlier one is found.
    EXPECT_EQ(c.findBlock(kSnmp1, kSnmp2)->header, 32);
    EXPECT_EQ(c.findBlock(kMain1, kMain2)->header, 32 + 16 + 112);

    ConfigImage image;
    ASSERT_TRUE(LoadConfigFile(image, path("d.cfg")));
    EXPECT_EQ(siteNameOf(image), "First");

    // An in-place update goes to the first of the two blocks only.
    main_info::setSiteName(image.record(Section::MainInfo), "Third");
    image.markChanged(Section::MainInfo);
    ASSERT_TRUE(SaveChangedSections(image, path("d.cfg")).ok);
    const QByteArray after = testsupport::readFile(path("d.cfg"));
    ASSERT_EQ(after.size(), f.d.size());
    // The first MainInfo block starts at 160, so its name text is at 160 + 16 + 225 = 401. The
    // second block starts 272 bytes later, which puts its name at 673.
    EXPECT_EQ(after.mid(32 + 16 + 112 + 16 + 225, 5), "Third");
    EXPECT_EQ(after.mid(32 + (16 + 112) + (16 + 256) + 16 + 225, 6), "Second");

    // The scan stops at a damaged header: blocks after it count as missing.
    struct Damage {
        const char* what;
        uint32_t version, length;
    };
    // 0x80000000 is negative when read as a signed number, 1048577 is one byte over the limit, and
    // 100000 is within the limit but runs past the end of this file.
    for (const Damage& d : std::vector<Damage>{{"version 0", 0, 60},
                                               {"negative version", 0x80000000u, 60},
                                               {"length 0", 1, 0},
                                               {"length over 1 MiB", 1, 1048577},
                                               {"past the end", 1, 100000}}) {
        Bytes g = testsupport::currentHeader();
        // The block really holds 60 bytes. In the two version cases a scan that ignored the
        // version would step over it correctly and find "Hidden".
        g.u32(kBoard1).u32(kBoard2).u32(d.version).u32(d.length).fill(60);
        testsupport::block(g, kMain1, kMain2, 1, mainInfoNamed("Hidden"));
        EXPECT_FALSE(ContainerBytes(g.d).findBlock(kMain1, kMain2)) << d.what;
    }
    // Only block-limit blocks are examined.
    Bytes h = testsupport::currentHeader(0x00060060, 1);
    testsupport::block(h, kBoard1, kBoard2, 1, QByteArray(60, '\0'));
    testsupport::block(h, kMain1, kMain2, 1, mainInfoNamed("Beyond"));
    EXPECT_FALSE(ContainerBytes(h.d).findBlock(kMain1, kMain2));
    EXPECT_TRUE(ContainerBytes(h.d).findBlock(kBoard1, kBoard2));
}

TEST_F(Container, InPlaceWritesEqualShorterLonger)
{
    // Equal: the block is overwritten where it lies.
    ConfigImage image;
    main_info::setSiteName(image.record(Section::MainInfo), "Equal");
    // A full save writes MainInfo as the first block, which is why its data can be looked up at 32
    // + 16 below.
    ASSERT_TRUE(SaveConfigFile(image, path("e.cfg")));
    const QByteArray before = testsupport::readFile(path("e.cfg"));
    main_info::setSiteName(image.record(Section::MainInfo), "Edited");
    image.markChanged(Section::MainInfo);
    // A successful save clears both the section's mark and the image's unsaved state.
    const auto r = SaveChangedSections(image, path("e.cfg"));
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(image.unsavedChanges());
    EXPECT_FALSE(image.changed(Section::MainInfo));
    const QByteArray after = testsupport::readFile(path("e.cfg"));
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.mid(32 + 16 + 225, 6), "Edited");
    EXPECT_EQ(after.mid(32 + 16 + 256), before.mid(32 + 16 + 256));  // nothing else moved

    // Stored shorter than the record: left as it is, the flag stays, failure reported.
    Bytes s = testsupport::currentHeader();
    testsupport::block(s, kBoard1, kBoard2, 1, QByteArray(60, '\0'));
    // At 200 bytes the helper stores no name, only zeros. What counts is the length, which can't
    // hold the 256-byte record.
    testsupport::block(s, kMain1, kMain2, 1, mainInfoNamed("Short", 200));
    ASSERT_TRUE(testsupport::writeFile(path("s.cfg"), s.d));
    ConfigImage other;
    main_info::setSiteName(other.record(Section::MainInfo), "Longer");
    other.markChanged(Section::MainInfo);
    const auto rs = SaveChangedSections(other, path("s.cfg"));
    EXPECT_FALSE(rs.ok);
    // The result names the section that could not be written. Its mark stays set, so the change is
    // still known to be unsaved.
    ASSERT_EQ(rs.failed.size(), 1u);
    EXPECT_EQ(rs.failed[0], Section::MainInfo);
    EXPECT_TRUE(other.changed(Section::MainInfo));
    EXPECT_TRUE(other.unsavedChanges());
    EXPECT_EQ(testsupport::readFile(path("s.cfg")), s.d);

    // Stored longer: the whole file is rewritten so the block chain stays whole.
    Bytes l = testsupport::currentHeader();
    // Putting a 256-byte block in the place of this 300-byte one would leave 44 stray bytes, and
    // the scan would look for the next header there instead of at BoardInfo.
    testsupport::block(l, kMain1, kMain2, 1, mainInfoNamed("Long", 300));
    testsupport::block(l, kBoard1, kBoard2, 1, QByteArray(60, '\0'));
    ASSERT_TRUE(testsupport::writeFile(path("l.cfg"), l.d));
    ConfigImage third;
    ASSERT_TRUE(LoadConfigFile(third, path("l.cfg")));
    EXPECT_EQ(siteNameOf(third), "Long");
    main_info::setSiteName(third.record(Section::MainInfo), "Rewritten");
    third.markChanged(Section::MainInfo);
    EXPECT_TRUE(SaveChangedSections(third, path("l.cfg")).ok);
    const ContainerBytes rewritten(testsupport::readFile(path("l.cfg")));
    ASSERT_TRUE(rewritten.headerOk());
    EXPECT_EQ(rewritten.findBlock(kMain1, kMain2)->length, 256u);
    // The rewrite stores the whole image, so the file now has a block for every section and not
    // just the two it started with.
    for (const auto& sp : kSections)
        EXPECT_TRUE(rewritten.findBlock(sp.tag1, sp.tag2)) << sp.name;
    ConfigImage check;
    ASSERT_TRUE(LoadConfigFile(check, path("l.cfg")));
    EXPECT_EQ(siteNameOf(check), "Rewritten");

    // A section missing from the file is appended.
    Bytes m = testsupport::currentHeader();
    testsupport::block(m, kBoard1, kBoard2, 1, QByteArray(60, '\0'));
    ASSERT_TRUE(testsupport::writeFile(path("m.cfg"), m.d));
    // The save to l.cfg cleared the mark, so it has to be set again before this one. The new block
    // lands right after BoardInfo, at 32 + 16 + 60 = 108.
    third.markChanged(Section::MainInfo);
    EXPECT_TRUE(SaveChangedSections(third, path("m.cfg")).ok);
    EXPECT_EQ(ContainerBytes(testsupport::readFile(path("m.cfg"))).findBlock(kMain1, kMain2)->header, 32 + 16 + 60);
}

TEST_F(Container, PasswordRegionsAreScrambledInTheFileOnly)
{
    ConfigImage image;
    // This is a view into the image, not a copy, so the comparisons after the save also show that
    // saving left the memory unscrambled.
    auto mainInfo = image.record(Section::MainInfo);
    bytes::setLe16(mainInfo, 4, 1);  // remember the password
    const std::string password = "s3cret!";
    mainInfo[24] = uint8_t(password.size());
    std::copy(password.begin(), password.end(), mainInfo.begin() + 25);
    auto users = image.record(Section::UserAccounts);
    ASSERT_TRUE(SaveConfigFile(image, path("p.cfg")));

    const QByteArray file = testsupport::readFile(path("p.cfg"));
    const auto* f = reinterpret_cast<const uint8_t*>(file.constData());
    const size_t mainAt = 32 + 16;
    // The 16-bit key is stored in the clear at bytes 16 and 17, low byte first. It is read from
    // the file because a save may pick another key.
    const uint16_t key = uint16_t(f[mainAt + 16] | f[mainAt + 17] << 8);
    // The keystream starts at the key for byte 18, so byte 24, the password length, uses index key
    // + 6. From byte 64 on the record is stored as it is.
    for (size_t i = 18; i < 64; ++i)
        EXPECT_EQ(uint8_t(f[mainAt + i] ^ keystream(key + uint32_t(i - 18))), mainInfo[i]) << "MainInfo byte " << i;
    for (size_t i = 64; i < 256; ++i)
        EXPECT_EQ(f[mainAt + i], mainInfo[i]) << "MainInfo byte " << i;

    const auto usersBlock = ContainerBytes(file).findBlock(0x61635453, 0x70704C45);
    ASSERT_TRUE(usersBlock);
    const size_t usersAt = size_t(usersBlock->header) + 16;
    // After a 4-byte prefix come 32 entries of 128 bytes, each with 124 scrambled bytes followed
    // by its own 32-bit key. Entry 1 starts at 132 and has its key at 256.
    for (size_t e = 0; e < 32; ++e) {
        const size_t at = usersAt + 4 + 128 * e;
        // The top byte is made unsigned before the shift, so that it does not end up in the sign
        // bit of an int.
        const uint32_t k = uint32_t(f[at + 124] | f[at + 125] << 8 | f[at + 126] << 16 | uint32_t(f[at + 127]) << 24);
        for (size_t i = 0; i < 124; ++i)
            ASSERT_EQ(uint8_t(f[at + i] ^ keystream(k + uint32_t(i))), users[4 + 128 * e + i]) << "entry " << e;
    }
    // The record in memory stays readable after the save.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&mainInfo[25]), password.size()), password);
}

TEST_F(Container, SaveLoadSaveGivesTheSameBytesButForTheKeys)
{
    ConfigImage image;
    main_info::setSiteName(image.record(Section::MainInfo), "Stable");
    ASSERT_TRUE(SaveConfigFile(image, path("a.cfg")));
    ConfigImage again;
    ASSERT_TRUE(LoadConfigFile(again, path("a.cfg")));
    ASSERT_TRUE(SaveConfigFile(again, path("b.cfg")));

    // Takes the file by value and returns it with the passwords readable and the keys zeroed, so
    // two saves can be compared byte for byte.
    auto unscrambled = [](QByteArray d) {
        ContainerBytes c(d);
        for (Section s : {Section::MainInfo, Section::UserAccounts}) {
            // The result is used without a check, which holds only for files from a full save,
            // where both sections are present.
            const auto b = c.findBlock(spec(s).tag1, spec(s).tag2);
            std::span<uint8_t> r(reinterpret_cast<uint8_t*>(d.data()) + b->header + 16, b->length);
            // XOR with the same key undoes itself, so this call restores the plain bytes. The keys
            // may be zeroed only after it, because it needs them.
            scrambleForFile(s, r);
            if (s == Section::MainInfo)
                bytes::setLe16(r, 16, 0);
            else
                for (size_t e = 0; e < 32; ++e)
                    bytes::setLe32(r, 4 + 128 * e + 124, 0);
        }
        return d;
    };
    const QByteArray a = testsupport::readFile(path("a.cfg"));
    const QByteArray b = testsupport::readFile(path("b.cfg"));
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(unscrambled(a), unscrambled(b));
}

TEST_F(Container, OlderScte18BlockIsMarkedForRewrite)
{
    Bytes f = testsupport::currentHeader();
    testsupport::block(f, kScte1, kScte2, 1, QByteArray(100616, '\0'));
    ASSERT_TRUE(testsupport::writeFile(path("x.cfg"), f.d));
    ConfigImage image;
    ASSERT_TRUE(LoadConfigFile(image, path("x.cfg")));
    // Nothing was edited: loading a version 1 block is enough to mark the section, and the save
    // that follows stores it as version 2.
    EXPECT_TRUE(image.changed(Section::Scte18Config));
    EXPECT_TRUE(image.unsavedChanges());
    ASSERT_TRUE(SaveChangedSections(image, path("x.cfg")).ok);
    EXPECT_EQ(ContainerBytes(testsupport::readFile(path("x.cfg"))).findBlock(kScte1, kScte2)->version, 2u);
}

TEST_F(Container, AFailedSaveLeavesTheOldFileWhole)
{
    ConfigImage image;
    main_info::setSiteName(image.record(Section::MainInfo), "Kept");
    ASSERT_TRUE(SaveConfigFile(image, path("k.cfg")));
    const QByteArray before = testsupport::readFile(path("k.cfg"));

    main_info::setSiteName(image.record(Section::MainInfo), "Lost");
    // The user accounts alone take 4 + 32 * 128 = 4100 bytes, so a full save is sure to run into
    // this limit.
    setWriteFaultAfterBytes(1000);  // the disk fills up mid-file
    EXPECT_FALSE(SaveConfigFile(image, path("k.cfg")));
    image.markChanged(Section::MainInfo);
    const auto r = SaveChangedSections(image, path("k.cfg"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(image.changed(Section::MainInfo));
    EXPECT_TRUE(image.unsavedChanges());
    setWriteFaultAfterBytes(std::nullopt);

    // Neither of the two failed saves may have changed a single byte of the file.
    EXPECT_EQ(testsupport::readFile(path("k.cfg")), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"k.cfg"});  // no temporary left behind
    ConfigImage check;
    ASSERT_TRUE(LoadConfigFile(check, path("k.cfg")));
    EXPECT_EQ(siteNameOf(check), "Kept");
}

TEST_F(Container, OlderNamedSectionFormatIsRecognised)
{
    // Builds a file with two entries. The count is written as given, so it can disagree with the
    // entries that follow; the "one entry" case depends on that.
    auto legacy = [](const std::string& ident, uint16_t major, uint16_t dataMajor, uint16_t dataMinor, uint32_t count) {
        Bytes b = testsupport::legacyHeader(ident, major, 0, count);
        Bytes mainInfo;
        // The data version comes first, two bytes each for major and minor, and 265 filler bytes
        // bring the entry to 269.
        mainInfo.u16(dataMajor).u16(dataMinor).fill(265);
        testsupport::legacyEntry(b, "MAININFO", mainInfo.d);
        testsupport::legacyEntry(b, "CHARGENR", QByteArray(5, '\x01'));
        return b.d;
    };
    struct Case {
        const char* what;
        QByteArray file;
        FileFormat want;
    };
    const QByteArray tiny = legacy("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, 6, 0x5A, 2).left(96);
    // The two major numbers are checked separately: 5 in the file header is refused, and so is 5
    // in the data version, even as 5.99. Header versions 6 and 7 both pass.
    for (const Case& c : std::vector<Case>{
             {"current ident", legacy("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, 6, 0x5A, 2), FileFormat::Legacy},
             {"older ident", legacy("Aurorine PC CONFIG DATABASE", 7, 6, 0, 2), FileFormat::Legacy},
             {"data version 5.x", legacy("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, 5, 99, 2), FileFormat::None},
             {"major version 5", legacy("Tempesta MANAGEMENT SOFTWARE CONFIG", 5, 6, 0, 2), FileFormat::None},
             {"one entry", legacy("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, 6, 0, 1), FileFormat::None},
             {"other ident", legacy("Tempesta MANAGEMENT SOFTWARE CONFIX", 6, 6, 0, 2), FileFormat::None},
             {"96 bytes", tiny, FileFormat::None}}) {
        ASSERT_TRUE(testsupport::writeFile(path("old.cfg"), c.file));
        ConfigImage image;
        EXPECT_EQ(loadConfigFile(image, path("old.cfg")), c.want) << c.what;
        // The probe must give the same answer as the load, though it gets no image to fill.
        EXPECT_EQ(probeConfigFile(path("old.cfg")), c.want) << c.what;
    }

    // Entries are found by exact name and read with an exact length.
    const auto file = LegacyConfigFile::parse(legacy("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, 6, 0x5A, 2));
    ASSERT_TRUE(file);
    std::array<uint8_t, 5> five{};
    std::array<uint8_t, 6> six{};
    EXPECT_TRUE(file->readEntry("CHARGENR", five));
    EXPECT_EQ(five[4], 1);
    // Asking for six bytes of a five-byte entry fails; the entry is not read in part.
    EXPECT_FALSE(file->readEntry("CHARGENR", six));
    EXPECT_FALSE(file->readEntry("chargenr", five));
}

TEST_F(Container, TheHomeFileNeverTakesAnotherSitesWholeImage)
{
    // The home file's MainInfo block is longer than the record: an in-place
    // write cannot go there, and the site's image must not replace the home
    // configuration instead.
    Bytes home = testsupport::currentHeader();
    testsupport::block(home, kMain1, kMain2, 1, mainInfoNamed("Home", 300));
    testsupport::block(home, kBoard1, kBoard2, 1, QByteArray(60, '\x01'));
    ASSERT_TRUE(testsupport::writeFile(path("home.cfg"), home.d));

    ConfigImage site;
    main_info::setSiteName(site.record(Section::MainInfo), "Site");
    ASSERT_TRUE(SaveConfigFile(site, path("site.cfg")));
    site.markChanged(Section::MainInfo);
    // The third argument is a second file to update along with the site's own. In the test above a
    // longer block led to a full rewrite from the image; done here, that would put the site's
    // settings into the home file.
    const auto r = SaveChangedSections(site, path("site.cfg"), path("home.cfg"));
    EXPECT_TRUE(r.ok);  // the site's own file took the change
    EXPECT_EQ(testsupport::readFile(path("home.cfg")), home.d);
}
