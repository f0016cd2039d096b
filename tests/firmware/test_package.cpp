// The firmware package: checksums, the validating reader, where the package
// is looked for, the extractor and the command line over them.
#include "firmware/package.h"
#include "support/byte_image.h"
#include "support/file_builders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace tempesta::firmware;
using testsupport::ByteImage;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The span points into the array's own memory and holds no copy, so it is good only while the
// array lives unchanged. A temporary argument, as in the checksum vectors, lasts until the end of
// the full expression, which covers the call that reads it.
std::span<const uint8_t> view(const QByteArray& b)
{
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}

// Walks from the highest byte down, so 57 00 00 00 gives 87. The cast to uint8_t matters: a char
// of 0xFF may be negative, and its sign bits would then overwrite the bytes already gathered. off
// + 3 must lie inside the array.
uint32_t le32(const QByteArray& b, qsizetype off)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(b.at(off + i));
    return v;
}
// Writes over four existing bytes and never grows the array. The non-const access detaches shared
// data first, so an array this one was copied from keeps its bytes.
void setLe32(QByteArray& b, qsizetype off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = char(uint8_t(v >> (8 * i)));
}
// XOR with a nonzero constant changes the byte whatever it was, so any sum that counts this byte
// changes too. A second flip at the same place restores it.
void flip(QByteArray& b, qsizetype off) { b[off] = char(uint8_t(b.at(off)) ^ 0x5A); }

// The trailer's own checksum, summed here by hand, so an edited trailer field
// breaks only the rule it was meant to.
void reseal(QByteArray& pkg)
{
    // The trailer is the last 64 bytes. Its checksum sits in bytes 60-63 and covers bytes 0-59, so
    // the loop must stop short of the field itself.
    const qsizetype t = pkg.size() - 64;
    uint32_t sum = 0;
    for (qsizetype i = t; i < t + 60; ++i)
        sum += uint8_t(pkg.at(i));
    // Unsigned negation wraps modulo 2^32, so the stored value and the byte sum add up to zero. A
    // sum of 2847 (0xB1F) is stored as 0xFFFFF4E1.
    setLe32(pkg, t + 60, 0 - sum);
}
// field is a byte offset from the trailer's start, for example 44 for the file count. The value
// has to be written before the reseal, since the sum includes it. Field 60 cannot be set this way,
// because the reseal overwrites it.
void setTrailer(QByteArray& pkg, qsizetype field, uint32_t v)
{
    setLe32(pkg, pkg.size() - 64 + field, v);
    reseal(pkg);
}

// The term i * 7 repeats every 256 bytes, and i >> 8 adds one for each such stretch. With seed 1
// the data starts 01 08 0F and byte 256 is 02, so data copied from 256 bytes away does not compare
// equal.
QByteArray pattern(int n, uint8_t seed)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(uint8_t(seed + i * 7 + (i >> 8)));
    return b;
}

// The array reference accepts only a literal of four characters plus its terminator, and the
// terminator is not copied into the tag. The unit type is left at the struct's default, which the
// layout test pins to 4.
PackageFileSpec fileSpec(const char (&tag)[5], const char* name, uint8_t major, uint8_t minor, QByteArray data,
                         uint8_t flags = 0, QByteArray extra = {})
{
    PackageFileSpec f;
    std::copy(tag, tag + 4, f.tag.begin());
    f.name = name;
    f.versionMajor = major;
    f.versionMinor = minor;
    f.flags = flags;
    f.extra = extra;
    f.data = data;
    return f;
}

// The package most cases start from: 100 bytes of program, two texts and
// three files; the second file's data runs past one 4096-byte block, the
// third carries extra bytes and the tag prefix flag.
struct Sample {
    // A start other than zero tells file offsets apart from offsets within the package: a reader
    // that mixes them up lands 100 bytes off.
    static constexpr qsizetype kStart = 100;
    const QByteArray notice = "Upgrade notice\r\nline two";
    const QByteArray done = "Done.";
    const QByteArray data1 = pattern(40, 1);
    const QByteArray data2 = pattern(5000, 2);
    const QByteArray data3 = pattern(64, 3);

    // Each call builds the package anew, so a test may damage its copy without touching another's.
    QByteArray bytes() const
    {
        return BuildPackage(QByteArray(kStart, 'P'), {{1, notice}, {2, done}},
                            {fileSpec("FLdr", "boot.bin", 3, 0, data1), fileSpec("Aur+", "app.bin", 8, 5, data2),
                             fileSpec("Tmps", "net.bin", 3, 5, data3, 1, "xyz")});
    }
    // Where things lie, from the sizes above.
    qsizetype header() const { return kStart; }
    // The header takes 16 bytes: 8 of magic, the trailer offset and the package size. Each message
    // then has an 8-byte head (kind, length) before its text, and each entry a 20-byte head before
    // its extra bytes, name and data. That gives messages at 116 and 148, and entries at 161, 229
    // and 5256.
    qsizetype message1() const { return kStart + 16; }
    qsizetype message2() const { return message1() + 8 + notice.size(); }
    qsizetype entry1() const { return message2() + 8 + done.size(); }
    qsizetype entry2() const { return entry1() + 20 + 8 + data1.size(); }
    qsizetype entry3() const { return entry2() + 20 + 7 + data2.size(); }
    // 256 with the present sizes: entry 2 starts at 229, followed by 20 bytes of head and the 7 of
    // "app.bin". Changing a name or a data size in this struct means changing the literal numbers
    // in these methods.
    qsizetype data2At() const { return entry2() + 20 + 7; }
};

// gtest's ASSERT macros need a function returning void, so a failed write is only recorded here
// and the read goes ahead. Calls with the default name reuse one path, so a test must not count on
// an earlier package still being there.
Package readBytes(const QTemporaryDir& dir, const QByteArray& bytes, const QString& name = "pkg.dat")
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(writeFile(path, bytes));
    return ReadPackage(path);
}

}  // namespace

// Both checksums are negated byte sums. The block form leaves out the last byte of every 4096-byte
// block and also the last byte of a shorter final block, which is why one byte alone gives 0 and
// 01 02 03 gives -3.
TEST(FirmwareChecksum, HandVectors)
{
    EXPECT_EQ(PlainChecksum({}), 0u);
    EXPECT_EQ(PlainChecksum(view(QByteArray("\x01\x02\xFF", 3))), 0xFFFFFEFEu);  // -(1 + 2 + 255)
    EXPECT_EQ(BlockChecksum({}), 0u);
    EXPECT_EQ(BlockChecksum(view(QByteArray("\x7F", 1))), 0u);  // a block's only byte is its last
    EXPECT_EQ(BlockChecksum(view(QByteArray("\x01\x02\x03", 3))), 0xFFFFFFFDu);

    // Runs of 0x01 whose left-out positions hold 0xFF, so counting one of
    // them by mistake changes the result.
    QByteArray run4096(4096, '\x01');
    run4096[4095] = '\xFF';
    EXPECT_EQ(BlockChecksum(view(run4096)), 0xFFFFF001u);  // -4095

    // One byte more than a full block. That byte is the whole of the second block and so its last,
    // and adding it to the data leaves the sum as it was for 4096.
    QByteArray run4097(4097, '\x01');
    run4097[4095] = '\xFF';
    run4097[4096] = '\xFF';
    EXPECT_EQ(BlockChecksum(view(run4097)), 0xFFFFF001u);  // -4095: block 2 is byte 4096 alone

    QByteArray run8180(8180, '\x01');
    run8180[4095] = '\xFF';
    run8180[8179] = '\xFF';
    // The first and the last counted byte of block 2 get values of their own, so a range that is
    // one off at either end changes the sum by an amount that tells which end it was.
    run8180[4096] = '\x10';
    run8180[8178] = '\x20';
    // 4095 ones, then 4083 counted bytes of block 2: 4081 ones + 0x10 + 0x20.
    EXPECT_EQ(BlockChecksum(view(run8180)), 0xFFFFDFE0u);  // -(4095 + 4081 + 16 + 32) = -8224

    // The cuts fall inside block 1 (after 1000 bytes) and exactly at its end (1000 + 3096 = 4096).
    // Byte 999 ends a piece but not a block and must count; byte 4095 ends both and must not. How
    // the data is cut up must not show in the result.
    BlockChecksumRun pieces;
    pieces.add(view(run8180.left(1000)));
    pieces.add(view(run8180.mid(1000, 3096)));
    pieces.add(view(run8180.mid(4096)));
    EXPECT_EQ(pieces.value(), 0xFFFFDFE0u);
}

// The minor number is padded to two digits, so 5 reads "05" and cannot be taken for 50. The
// numeric form keeps the major number above the low 16 bits, so versions compare in order as plain
// integers.
TEST(FirmwarePackage, VersionText)
{
    EXPECT_EQ(VersionText(8, 5), "8.05");
    EXPECT_EQ(VersionText(3, 0), "3.00");
    EXPECT_EQ(VersionText(1, 10), "1.10");
    EXPECT_EQ(VersionValue(8, 5), 0x00080005u);
}

// The writer's layout against bytes written out by hand: "AB" of program,
// one notice "Hi!" and one entry "ab.bin" of 32 bytes 0x02.
TEST(FirmwarePackage, LayoutMatchesHandWrittenBytes)
{
    // The size adds up as 2 of program, 16 of header, 11 of message (8 + 3), 58 of entry (20 + 6 +
    // 32) and 64 of trailer. The areas therefore start at 2, 18, 29 and 87.
    ByteImage want(151);
    // Offsets in the header and trailer count from the start of the file, while the package size
    // counts from the package's start, hence 87 beside 149. The message checksum takes in the
    // message heads and every text byte. The data checksum follows the block rule and counts 31 of
    // the 32 bytes.
    want.chars(0, "AB")
        .at(2, "55 78 52 AB 74 65 4E 55")
        .le32(10, 87)   // trailer offset
        .le32(14, 149)  // package size: 151 - 2
        .le32(18, 1)
        .le32(22, 3)
        .chars(26, "Hi!")
        .chars(29, "FLdr")
        .le32(33, 32)
        .le32(37, 0xFFFFFFC2)  // -(31 * 2)
        .byte(41, 0)
        .byte(42, 3)
        .le16(43, 4)
        .byte(45, 0)
        .byte(46, 0)
        .byte(47, 0)
        .byte(48, 6)
        .chars(49, "ab.bin")
        .fill(55, 32, 0x02)
        .at(87, "55 78 52 AB 74 65 4E 55")
        .le32(95, 2)
        .le32(99, 149)
        .le32(115, 1)
        .le32(119, 18)
        .le32(123, 11)
        .le32(127, 0xFFFFFF2A)  // -(1 + 3 + 'H' + 'i' + '!') = -214
        .le32(131, 1)
        .le32(135, 29)
        .le32(139, 32)
        .le32(143, 0xFFFFFFC2)
        .le32(147, 0xFFFFF4E1);  // -(sum of trailer bytes 0-59) = -2847

    const QByteArray built =
        BuildPackage("AB", {{1, "Hi!"}}, {fileSpec("FLdr", "ab.bin", 3, 0, QByteArray(32, '\x02'))});
    // Compared as spaced hex, so a mismatch prints as readable bytes.
    EXPECT_EQ(built.toHex(' '), want.qbytes().toHex(' '));

    // The reader gets the handwritten bytes, not the writer's output. A layout mistake shared by
    // writer and reader would otherwise go unseen.
    QTemporaryDir dir;
    const Package p = readBytes(dir, want.qbytes());
    // Has to be an ASSERT: a refused package has no files, and the index below would read past an
    // empty vector.
    ASSERT_TRUE(p.valid()) << p.failedRule.toStdString();
    ASSERT_EQ(p.fileCount(), 1);
    const FileEntry& e = p.files[0];
    EXPECT_EQ(e.tagText(), "FLdr");
    EXPECT_EQ(e.dataSize, 32u);
    EXPECT_EQ(e.dataChecksum, 0xFFFFFFC2u);
    EXPECT_EQ(e.versionText(), "3.00");
    EXPECT_EQ(e.unitType, 4);
    EXPECT_EQ(e.nameLength, 6);
    EXPECT_EQ(e.name, "ab.bin");
    // 29 for the entry's start, 20 for the head and 6 for the name, counted from the start of the
    // file and not of the package.
    EXPECT_EQ(e.dataOffset, 55u);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].kind, 1u);
    EXPECT_EQ(p.messages[0].length, 3u);
    EXPECT_EQ(p.messages[0].text, "Hi!");
    EXPECT_EQ(p.trailer.packageStart, 2u);
    EXPECT_EQ(p.trailer.trailerChecksum, 0xFFFFF4E1u);
}

// Each entry's blocks start at its own data: two entries of 4097 bytes 0x01
// each leave out their bytes 4095 and 4096, so the total is 2 * -4095. (Over
// the two data runs as one, blocks would fall elsewhere: -8191.)
TEST(FirmwarePackage, TotalDataChecksumIsTheSumOfTheEntries)
{
    const QByteArray pkg = BuildPackage({}, {},
                                        {fileSpec("FLdr", "a.bin", 1, 0, QByteArray(4097, '\x01')),
                                         fileSpec("DSPe", "b.bin", 1, 0, QByteArray(4097, '\x01'))});
    // Offset 56 in the trailer holds the total over all entries' data.
    EXPECT_EQ(le32(pkg, pkg.size() - 64 + 56), 0xFFFFE002u);
    QTemporaryDir dir;
    const Package p = readBytes(dir, pkg);
    ASSERT_TRUE(p.valid()) << p.failedRule.toStdString();
    EXPECT_EQ(p.files[0].dataChecksum, 0xFFFFF001u);
    EXPECT_EQ(p.files[1].dataChecksum, 0xFFFFF001u);
}

TEST(FirmwarePackage, ReadsTheSample)
{
    QTemporaryDir dir;
    const Sample s;
    const Package p = readBytes(dir, s.bytes());
    ASSERT_TRUE(p.valid()) << p.failedRule.toStdString();
    ASSERT_EQ(p.fileCount(), 3);
    // 161 + 20 + 8 = 189: the head and the name "boot.bin" come before the data.
    EXPECT_EQ(p.files[0].dataOffset, uint32_t(s.entry1() + 28));
    EXPECT_EQ(p.files[1].dataOffset, uint32_t(s.data2At()));
    EXPECT_EQ(p.files[1].versionValue(), 0x00080005u);
    const FileEntry& net = p.files[2];
    EXPECT_EQ(net.tagText(), "Tmps");
    EXPECT_EQ(net.flags, 1);
    EXPECT_EQ(net.extraLength, 3);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(net.extra.data()), 3), "xyz");
    // The extra bytes lie ahead of the data as well, so entry 3's data starts at 5256 + 20 + 3 + 7
    // = 5286. Its 64 bytes end at 5350, where the trailer begins.
    EXPECT_EQ(net.dataOffset, uint32_t(s.entry3() + 20 + 3 + 7));
    ASSERT_EQ(p.messages.size(), 2u);
    // message() looks up by kind, not by position, and gives null for a kind the package lacks.
    // The size check above comes first so that these pointers can be followed.
    EXPECT_EQ(p.message(1)->text, s.notice);
    EXPECT_EQ(p.message(2)->text, s.done);
    // The same address is expected: file() points into p.files and makes no copy, so the pointer
    // lives no longer than the package.
    EXPECT_EQ(p.file("Aur+"), &p.files[1]);
    EXPECT_EQ(p.file("aur+"), nullptr);  // tags are exact bytes
    EXPECT_EQ(p.trailer.fileCount, 3u);
}

// Each case breaks one rule of a sound package once (trailer fields are
// re-sealed so that only the meant rule breaks).
TEST(FirmwarePackage, ReaderRules)
{
    const Sample s;
    const QByteArray good = s.bytes();
    const qsizetype t = good.size() - 64;
    // rule must match failedRule exactly, entry number included. The edits get the whole package
    // and may shorten it.
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> edit;
        const char* rule;  // "" = still valid
    };
    // Only the first broken rule is reported, so the order of the reader's checks is part of what
    // these cases fix. Values such as 0xFFFFFFF0 are chosen to wrap: entry 3's data at 5286 plus a
    // size of 0xFFFFFF00 gives 5030 in 32 bits, which would look as if it lay inside the file.
    // Header and message edits need no reseal, since the trailer's checksum covers only the
    // trailer.
    const std::vector<Case> cases{
        {"file of 80 bytes", [](QByteArray& b) { b = b.right(80); }, "file size"},
        {"trailer magic", [&](QByteArray& b) { flip(b, t + 3); }, "trailer magic"},
        {"package size 80", [](QByteArray& b) { setTrailer(b, 12, 80); }, "trailer package size"},
        {"file count 0", [](QByteArray& b) { setTrailer(b, 44, 0); }, "file count"},
        {"file count 9", [](QByteArray& b) { setTrailer(b, 44, 9); }, "file count"},
        {"total data size 31", [](QByteArray& b) { setTrailer(b, 52, 31); }, "total data size"},
        {"trailer reserved byte", [&](QByteArray& b) { flip(b, t + 20); }, "trailer checksum"},
        {"trailer checksum", [&](QByteArray& b) { flip(b, t + 61); }, "trailer checksum"},
        {"package start past the file", [](QByteArray& b) { setTrailer(b, 8, 0xFFFFFFF0); }, "package start"},
        {"package start at the trailer", [&](QByteArray& b) { setTrailer(b, 8, uint32_t(t + 60)); }, "package start"},
        {"header magic", [&](QByteArray& b) { flip(b, s.header() + 7); }, "header magic"},
        {"header package size", [&](QByteArray& b) { setLe32(b, s.header() + 12, le32(b, s.header() + 12) + 1); },
         "header package size"},
        {"header trailer offset", [&](QByteArray& b) { setLe32(b, s.header() + 8, uint32_t(t - 1)); },
         "header trailer offset"},
        {"message count 9", [](QByteArray& b) { setTrailer(b, 28, 9); }, "message count"},
        {"message area before the header's end",
         [&](QByteArray& b) { setTrailer(b, 32, uint32_t(Sample::kStart + 15)); }, "message area offset"},
        {"message area length 7", [](QByteArray& b) { setTrailer(b, 36, 7); }, "message area length"},
        {"message kind 3", [&](QByteArray& b) { setLe32(b, s.message2(), 3); }, "message kind"},
        {"message kind 0", [&](QByteArray& b) { setLe32(b, s.message1(), 0); }, "message kind"},
        {"message length 2", [&](QByteArray& b) { setLe32(b, s.message2() + 4, 2); }, "message length"},
        {"message text past the file", [&](QByteArray& b) { setLe32(b, s.message1() + 4, 0xFFFFFFF0); },
         "message text"},
        // The second head would be read past the end: one record read of two.
        {"message count mismatch", [&](QByteArray& b) { setTrailer(b, 32, uint32_t(b.size() - 4)); }, "message count"},
        {"message text byte", [&](QByteArray& b) { flip(b, s.message2() + 9); }, "message checksum"},
        {"message checksum", [](QByteArray& b) { setTrailer(b, 40, le32(b, b.size() - 64 + 40) + 1); },
         "message checksum"},
        {"file area past the file", [](QByteArray& b) { setTrailer(b, 48, 0xFFFFFFF0); }, "entry 1 head"},
        {"entry data size 31", [&](QByteArray& b) { setLe32(b, s.entry1() + 4, 31); }, "entry 1 data size"},
        {"entry data size past the file", [&](QByteArray& b) { setLe32(b, s.entry3() + 4, 0xFFFFFF00); },
         "entry 3 data"},
        {"name length 1", [&](QByteArray& b) { b[s.entry2() + 19] = 1; }, "entry 2 name length"},
        {"extra length 33", [&](QByteArray& b) { b[s.entry1() + 18] = 33; }, "entry 1 extra length"},
        {"first data byte", [&](QByteArray& b) { flip(b, s.data2At()); }, "entry 2 data checksum"},
        {"data byte 4094", [&](QByteArray& b) { flip(b, s.data2At() + 4094); }, "entry 2 data checksum"},
        {"data byte 4096", [&](QByteArray& b) { flip(b, s.data2At() + 4096); }, "entry 2 data checksum"},
        {"last byte of a 4096-byte block", [&](QByteArray& b) { flip(b, s.data2At() + 4095); }, ""},
        {"last byte of the short block", [&](QByteArray& b) { flip(b, s.data2At() + 4999); }, ""},
        {"last byte of the last entry", [&](QByteArray& b) { flip(b, t - 1); }, ""},
        {"entry checksum", [&](QByteArray& b) { setLe32(b, s.entry1() + 8, le32(b, s.entry1() + 8) + 1); },
         "entry 1 data checksum"},
        {"total data checksum", [](QByteArray& b) { setTrailer(b, 56, le32(b, b.size() - 64 + 56) + 1); },
         "total data checksum"},
        {"total data size differs (not compared)", [](QByteArray& b) { setTrailer(b, 52, 32); }, ""},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps the edits from adding up. It shares memory with good
        // until the first write detaches it.
        QByteArray bytes = good;
        c.edit(bytes);
        // An edit that changed nothing would let the cases that expect a valid package pass
        // without testing anything.
        ASSERT_NE(bytes, good);
        const Package p = readBytes(dir, bytes);
        EXPECT_EQ(p.failedRule.toStdString(), c.rule);
        // A refused package hands out no files or messages, even those that were read before the
        // failure, so a caller cannot use half a package.
        if (*c.rule) {
            EXPECT_EQ(p.fileCount(), 0);
            EXPECT_TRUE(p.files.empty());
            EXPECT_TRUE(p.messages.empty());
            // What remains of the trailer depends on how far the reader got. A rule broken in the
            // entries or in the total over them leaves it cleared, and an earlier one leaves it as
            // read. The count is compared with the edited bytes because some cases change that
            // very field, for example to 9.
            const bool fileArea = p.failedRule.startsWith("entry") || p.failedRule == "total data checksum";
            if (fileArea) {
                EXPECT_EQ(p.trailer.fileCount, 0u);
            } else if (p.failedRule != "file size") {
                EXPECT_EQ(p.trailer.fileCount, le32(bytes, bytes.size() - 64 + 44));
            }
        } else {
            EXPECT_EQ(p.fileCount(), 3);
        }
    }
    // A file that cannot be opened has a rule name of its own, apart from the one for a wrong
    // size.
    EXPECT_EQ(ReadPackage(dir.filePath("none.dat")).failedRule, "package file");
}

TEST(FirmwarePackage, AppendedToAProgramAndWithoutMessages)
{
    QTemporaryDir dir;
    // The sizes fall on different sides of the block length: 300 is one short block, 9000 is two
    // full blocks and a short one, and 4096 is exactly one full block, whose last byte is also the
    // last of the data.
    std::vector<PackageFileSpec> files{
        fileSpec("FLdr", "AURIN_BOOT_V0300.bin", 3, 0, pattern(300, 1)),
        fileSpec("Aur+", "AURIN_APP_V0805.bin", 8, 5, pattern(9000, 2)),
        fileSpec("DSPe", "AURIN_DSP_V0107.bin", 1, 7, pattern(500, 3)),
        fileSpec("fIpS", "AURIN_FIPS_V0803.bin", 8, 3, pattern(700, 4)),
        fileSpec("Tmps", "app_v0305.bin", 3, 5, pattern(4096, 5), 1),
    };
    const QByteArray program = pattern(10 * 1024, 9);
    const Package appended = readBytes(dir, BuildPackage(program, {{1, "Notice"}, {2, "Complete"}}, files));
    ASSERT_TRUE(appended.valid()) << appended.failedRule.toStdString();
    EXPECT_EQ(appended.fileCount(), 5);
    EXPECT_EQ(appended.trailer.packageStart, 10240u);
    // 16 for the header, 14 and 16 for the two messages (8 + 6 and 8 + 8), then 20 for the entry
    // head and 20 for its name: 10326.
    EXPECT_EQ(appended.files[0].dataOffset, 10240u + 16 + 14 + 16 + 20 + 20);
    EXPECT_EQ(appended.messages.size(), 2u);

    // No program in front and no messages: the package starts at offset 0, and zero messages is a
    // valid count, unlike zero files.
    const Package silent = readBytes(dir, BuildPackage({}, {}, files));
    ASSERT_TRUE(silent.valid()) << silent.failedRule.toStdString();
    EXPECT_EQ(silent.fileCount(), 5);
    EXPECT_TRUE(silent.messages.empty());
    EXPECT_EQ(silent.message(1), nullptr);
}

TEST(FirmwarePackage, Locate)
{
    // present lists the package files to create, and program tells whether the program file is
    // there too.
    struct Case {
        std::vector<const char*> present;
        bool program;
        const char* expected;  // nullptr: nothing found
        bool applicationAlways;
    };
    // The order of preference is the once file, the plain file, the app file and last the program
    // itself. applicationAlways goes with the file that was chosen: in the third case the app file
    // is present but loses, so the flag stays false.
    const std::vector<Case> cases{
        {{}, true, "tempesta", false},
        {{"tempesta_upgrade_app.dat"}, true, "tempesta_upgrade_app.dat", true},
        {{"tempesta_upgrade.dat", "tempesta_upgrade_app.dat"}, true, "tempesta_upgrade.dat", false},
        {{"tempesta_upgrade_once.dat", "tempesta_upgrade.dat", "tempesta_upgrade_app.dat"},
         false,
         "tempesta_upgrade_once.dat",
         false},
        {{"tempesta_upgrade_app.dat"}, false, "tempesta_upgrade_app.dat", true},
        {{}, false, nullptr, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        for (const char* name : c.present) {
            // One byte is far from a valid package, so the search goes by the files' presence and
            // leaves checking the content to the reader.
            ASSERT_TRUE(writeFile(dir.filePath(name), "x"));
        }
        if (c.program) {
            ASSERT_TRUE(writeFile(dir.filePath("tempesta"), "program"));
        }
        const PackageLocation where = LocatePackage(dir.path(), dir.filePath("tempesta"));
        if (!c.expected) {
            EXPECT_FALSE(where.found());
            // The path and flag have no meaning when nothing was found.
            continue;
        }
        EXPECT_EQ(where.path, dir.filePath(c.expected));
        EXPECT_EQ(where.applicationAlways, c.applicationAlways) << c.expected;
    }
}

TEST(FirmwareExtract, WritesTheEntryAndReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const Sample s;
    const QString pkg = dir.filePath("pkg.dat");
    ASSERT_TRUE(writeFile(pkg, s.bytes()));
    const Package p = ReadPackage(pkg);
    ASSERT_TRUE(p.valid());
    // The trailing slash is deliberate. Other cases pass the folder without one, and both forms
    // have to work.
    const QString out = dir.filePath("tmpdat") + "/";  // created by the extractor

    // The return value counts the entry's data only. Flag 1 puts the tag in front of it, so 64 is
    // returned while the file holds 68 bytes.
    EXPECT_EQ(ExtractEntry(pkg, *p.file("Tmps"), out), uint32_t(s.data3.size()));
    const QByteArray net = readFile(out + "net.bin");
    EXPECT_EQ(net.size(), s.data3.size() + 4);
    EXPECT_EQ(net, "Tmps" + s.data3);

    // The old file is longer than the new data. Writing over it in place would leave 15000 old
    // bytes at the end, and the comparison of the whole file would show them.
    ASSERT_TRUE(writeFile(out + "app.bin", QByteArray(20000, 'o')));
    EXPECT_EQ(ExtractEntry(pkg, *p.file("Aur+"), out), 5000u);
    EXPECT_EQ(readFile(out + "app.bin"), s.data2);
    // Hidden files are listed as well, because a temporary file could have a name starting with a
    // dot.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary left
}

TEST(FirmwareExtract, FailureLeavesTheTargetAlone)
{
    QTemporaryDir dir;
    const Sample s;
    const QString pkg = dir.filePath("pkg.dat");
    QByteArray bytes = s.bytes();
    ASSERT_TRUE(writeFile(pkg, bytes));
    const Package p = ReadPackage(pkg);
    ASSERT_TRUE(p.valid());
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    // An older file under the target's name, which must survive when its replacement fails.
    ASSERT_TRUE(writeFile(out + "/boot.bin", "previous boot"));

    // The package changes after it was read: what is copied no longer reads
    // back with the entry's checksum.
    flip(bytes, s.entry1() + 28 + 3);
    flip(bytes, s.data2At() + 10);
    ASSERT_TRUE(writeFile(pkg, bytes));
    QString why;
    EXPECT_EQ(ExtractEntry(pkg, *p.file("FLdr"), out, &why), 0u);
    EXPECT_TRUE(why.contains("read-back")) << why.toStdString();
    EXPECT_EQ(readFile(out + "/boot.bin"), "previous boot");
    // Here no file of that name existed before, so the failed attempt must not leave one behind.
    EXPECT_EQ(ExtractEntry(pkg, *p.file("Aur+"), out), 0u);
    EXPECT_FALSE(QFileInfo::exists(out + "/app.bin"));
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"boot.bin"});

    // A folder that is a file.
    ASSERT_TRUE(writeFile(dir.filePath("plain"), "file"));
    EXPECT_EQ(ExtractEntry(pkg, *p.file("Tmps"), dir.filePath("plain")), 0u);
    EXPECT_EQ(readFile(dir.filePath("plain")), "file");

    // Data that lies past the package's end.
    FileEntry beyond = *p.file("Tmps");
    // 64 bytes from 40 before the end would run 24 past it. The entry is a changed copy, as the
    // reader itself refuses such an offset.
    beyond.dataOffset = uint32_t(bytes.size() - 40);
    EXPECT_EQ(ExtractEntry(pkg, beyond, out), 0u);
    EXPECT_FALSE(QFileInfo::exists(out + "/net.bin"));
    EXPECT_EQ(ExtractEntry(dir.filePath("missing.dat"), *p.file("Tmps"), out), 0u);
}

TEST(FirmwareExtract, RefusesUnsafeAndShortNames)
{
    // safe is the expected answer of safeName(). It does not decide whether the package is valid:
    // the reader lists an entry with an unsafe name, and the extractor refuses it.
    struct Case {
        QByteArray name;
        bool safe;
    };
    const std::vector<Case> cases{
        {"../up.bin", false},
        {"a/b.bin", false},
        {"a\\b.bin", false},
        {"/abs.bin", false},
        {"..", false},
        {"x..y", false},
        {QByteArray("nul\0.bin", 8), false},
        {"C:x.bin", false},
        {"ok.bin", true},
        {"ab", true},  // listed, too short to extract
    };
    QTemporaryDir dir;
    const QString out = dir.filePath("deep/out");
    std::vector<PackageFileSpec> files;
    for (size_t i = 0; i < cases.size(); ++i) {
        PackageFileSpec f = fileSpec("FLdr", "", 1, 0, pattern(64, uint8_t(i)));
        // Gives every entry its own tag, FLd0 to FLd9. One digit is enough for the ten cases; an
        // eleventh would leave the digits.
        f.tag[3] = char('0' + i);
        // Set here and not through fileSpec, whose const char* would end the name with the zero
        // byte at "nul".
        f.name = cases[i].name;
        files.push_back(f);
    }
    // Eight places: the cases go in two packages.
    for (size_t first = 0; first < cases.size(); first += 5) {
        const std::vector<PackageFileSpec> part(files.begin() + qsizetype(first),
                                                files.begin() + qsizetype(std::min(first + 5, files.size())));
        const QString pkg = dir.filePath("pkg.dat");
        ASSERT_TRUE(writeFile(pkg, BuildPackage({}, {}, part)));
        const Package p = ReadPackage(pkg);
        ASSERT_TRUE(p.valid()) << p.failedRule.toStdString();
        for (size_t i = 0; i < part.size(); ++i) {
            const Case& c = cases[first + i];
            SCOPED_TRACE(c.name.toStdString());
            EXPECT_EQ(p.files[i].name, c.name);
            EXPECT_EQ(p.files[i].safeName(), c.safe);
            // The reader accepts names from two bytes on, the extractor only from three, so "ab"
            // is listed and safe but not written.
            const bool extractable = c.safe && c.name.size() >= 3;
            EXPECT_EQ(ExtractEntry(pkg, p.files[i], out) != 0, extractable);
        }
    }
    // The same folder takes the output of both packages, so it shows the result of all ten cases
    // together.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"ok.bin"});
    // "../up.bin" seen from deep/out would land here, one level above the folder that was asked
    // for.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("deep/up.bin")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("deep/out/a")));
}

// The demonstration package is written by an independent Python
// implementation of the layout; the reader must take it as it is.
TEST(FirmwarePackage, DemoPackageFromTheScript)
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not available";
    QTemporaryDir dir;
    const QString pkg = dir.filePath("demo.dat");
    QProcess run;
    // Three minutes leave room for a slow machine; the script creates several hundred kilobytes of
    // images.
    run.start(python, {QStringLiteral(TEMPESTA_SOURCE_DIR "/scripts/make_demo_package.py"), pkg});
    ASSERT_TRUE(run.waitForFinished(180000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    const Package p = ReadPackage(pkg);
    ASSERT_TRUE(p.valid()) << p.failedRule.toStdString();
    struct Want {
        const char* tag;
        const char* name;
        const char* version;
        uint32_t size;
        uint8_t flags;
    };
    const std::vector<Want> want{
        {"FLdr", "AURIN_BOOT_V0300.bin", "3.00", 24 * 1024, 0}, {"Aur+", "AURIN_APP_V0806.bin", "8.06", 300 * 1024, 0},
        {"DSPe", "AURIN_DSP_V0108.bin", "1.08", 100 * 1024, 0}, {"fIpS", "AURIN_FIPS_V0804.bin", "8.04", 40 * 1024, 0},
        {"Tmps", "app_v0306.bin", "3.06", 200 * 1024, 1},
    };
    ASSERT_EQ(p.fileCount(), 5);
    // Of the five files only the last one carries flag 1, so the loop meets images with and
    // without the tag prefix.
    const QString out = dir.filePath("tmpdat/");
    for (size_t i = 0; i < want.size(); ++i) {
        const FileEntry& e = p.files[i];
        const Want& w = want[i];
        SCOPED_TRACE(w.tag);
        EXPECT_EQ(e.tagText(), w.tag);
        EXPECT_EQ(e.name, w.name);
        EXPECT_EQ(e.versionText(), w.version);
        EXPECT_EQ(e.dataSize, w.size);
        EXPECT_EQ(e.flags, w.flags);
        EXPECT_EQ(e.unitType, 4);
        ASSERT_EQ(ExtractEntry(pkg, e, out), w.size);
        QByteArray image = readFile(out + w.name);
        if (w.flags & 1) {
            EXPECT_EQ(image.left(4), w.tag);
            // The prefix is not part of the image. With it gone, the header offsets below hold for
            // every file, and the size matches the entry again.
            image.remove(0, 4);
        }
        ASSERT_EQ(uint32_t(image.size()), w.size);
        EXPECT_EQ(image.left(4), "SIMG");
        // The span needs an array with a name: a view of the temporary from left(32) would dangle
        // after this statement.
        const QByteArray headBytes = image.left(32);
        const std::span<const uint8_t> head = view(headBytes);
        // The image's own header is big-endian, unlike the little-endian package around it.
        // Version 8.06 is stored as 00 08 00 06 and so equals the entry's version value. The size
        // in bytes 8-11 leaves out the tag prefix.
        EXPECT_EQ(uint32_t(head[4]) << 24 | uint32_t(head[5]) << 16 | uint32_t(head[6]) << 8 | head[7],
                  e.versionValue());
        EXPECT_EQ(uint32_t(head[8]) << 24 | uint32_t(head[9]) << 16 | uint32_t(head[10]) << 8 | head[11], w.size);
        EXPECT_EQ(image.mid(12, 4), w.tag);
        EXPECT_EQ(image.mid(16, 16), QByteArray(16, '\0'));
    }
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[0].kind, 1u);
    EXPECT_EQ(p.messages[1].kind, 2u);
    for (const Message& m : p.messages) {
        EXPECT_TRUE(m.text.toLower().contains("demonstration package")) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains("simulated unit")) << m.text.toStdString();
    }
}

// --- the command line, run as a script would ---------------------------------

namespace {

// code is the exit code, or -1 when the program did not start or did not finish in time.
struct CliRun {
    int code;
    QByteArray out, err;
};

CliRun cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(TEMPESTA_CLI_PATH), args);
    if (!p.waitForFinished(60000))
        return {-1, {}, "timed out"};
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Text that is not JSON gives an empty object, so the checks on its fields fail without a crash.
QJsonObject json(const CliRun& r) { return QJsonDocument::fromJson(r.out).object(); }

}  // namespace

TEST(FirmwareCli, InspectAndExtract)
{
    // A build without the firmware command skips the test and does not fail it.
    if (cli({"firmware", "--help"}).code != 0)
        GTEST_SKIP() << "this tempesta-cli has no firmware command";
    QTemporaryDir dir;
    const Sample s;
    const QString good = dir.filePath("good.dat");
    ASSERT_TRUE(writeFile(good, s.bytes()));
    QByteArray broken = s.bytes();
    // The first data byte of entry 2 is one the checksum counts, so the rule to expect is known
    // exactly.
    flip(broken, s.data2At());
    const QString bad = dir.filePath("bad.dat");
    ASSERT_TRUE(writeFile(bad, broken));

    CliRun r = cli({"firmware", "inspect", good});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonObject o = json(r);
    EXPECT_TRUE(o["valid"].toBool());
    EXPECT_FALSE(o.contains("failedRule"));
    const QJsonArray entries = o["entries"].toArray();
    ASSERT_EQ(entries.size(), 3);
    const QJsonObject app = entries[1].toObject();
    EXPECT_EQ(app["tag"].toString(), "Aur+");
    EXPECT_EQ(app["name"].toString(), "app.bin");
    EXPECT_EQ(app["version"].toString(), "8.05");
    EXPECT_EQ(app["versionValue"].toInteger(), 0x80005);
    EXPECT_EQ(app["unitType"].toInt(), 4);
    EXPECT_EQ(app["flags"].toInt(), 0);
    EXPECT_EQ(app["extraLength"].toInt(), 0);
    EXPECT_EQ(app["dataSize"].toInteger(), 5000);
    EXPECT_EQ(app["dataOffset"].toInteger(), s.data2At());
    // Read as a 64-bit integer: a negated sum lies near 2^32 and does not fit the int that toInt()
    // returns.
    EXPECT_EQ(app["dataChecksum"].toInteger(), qint64(BlockChecksum(view(s.data2))));
    EXPECT_EQ(entries[2].toObject()["extraLength"].toInt(), 3);
    const QJsonArray messages = o["messages"].toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject()["kind"].toInt(), 1);
    EXPECT_EQ(messages[0].toObject()["text"].toString(), QString::fromLatin1(s.notice));

    // A refused package is still reported as JSON on standard output. Exit code 1 and a single
    // line on standard error tell a script the same.
    r = cli({"firmware", "inspect", bad});
    EXPECT_EQ(r.code, 1);
    o = json(r);
    EXPECT_FALSE(o["valid"].toBool());
    EXPECT_EQ(o["failedRule"].toString(), "entry 2 data checksum");
    EXPECT_TRUE(o["entries"].toArray().isEmpty());
    EXPECT_TRUE(r.err.contains("entry 2 data checksum")) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1);

    // Code 2 stands for a wrong command line: no file, an unknown subcommand, no output folder.
    // Scripts can tell it from a bad package, which gives 1.
    EXPECT_EQ(cli({"firmware", "inspect"}).code, 2);
    EXPECT_EQ(cli({"firmware", "frobnicate", good}).code, 2);
    EXPECT_EQ(cli({"firmware", "extract", good, "Tmps"}).code, 2);

    const QString out = dir.filePath("out");
    r = cli({"firmware", "extract", good, "Tmps", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    o = json(r);
    EXPECT_EQ(o["tag"].toString(), "Tmps");
    EXPECT_EQ(o["name"].toString(), "net.bin");
    EXPECT_EQ(o["path"].toString(), QDir(out).filePath("net.bin"));
    EXPECT_EQ(o["dataSize"].toInteger(), 64);
    // 64 data bytes and the 4 of the tag prefix.
    EXPECT_EQ(o["bytesWritten"].toInteger(), 68);
    EXPECT_EQ(readFile(QDir(out).filePath("net.bin")), "Tmps" + s.data3);

    // The first run fails because tags are compared with their case. The second asks for an entry
    // that is itself undamaged, but the broken entry 2 makes the whole package invalid, so nothing
    // may be extracted from it.
    for (const QStringList& args : {QStringList{"firmware", "extract", good, "TMPS", out},
                                    QStringList{"firmware", "extract", bad, "FLdr", out}}) {
        r = cli(args);
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(out).filePath("boot.bin")));
}
