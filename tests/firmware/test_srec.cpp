// S-record files as the FLASH tools take them: the line checks, sector
// marking, the DSP package merge and the erase and program-mode frames of
// each boot loader generation. The fixtures are built here, record by
// record, with their own checksum arithmetic.
#include "firmware/flash_map.h"
#include "firmware/srec.h"
#include "support/file_builders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace tempesta::firmware;

namespace {

// Address bytes by record type S0-S9.

std::vector<uint8_t> Pattern(int n, uint8_t seed = 0x11)
{
    // The step of 13 is odd, so 256 bytes in a row all differ, and a byte taken from a
    // neighbouring position is noticed.
    std::vector<uint8_t> d(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        d[size_t(i)] = uint8_t(seed + i * 13);
    return d;
}

// The record type sets the address width: two bytes for S1, S5 and S9, three for S2 and S8, four
// for S3. Twelve data bytes in an S2 record make a line of 36 characters: 2 + 2 + 6 + 24 + 2.
QByteArray Rec(int type, uint32_t address, const std::vector<uint8_t>& data = {})
{
    return testsupport::SRecordLine(type, address, data);
}

// The last two digits are the inverted low byte of the sum over count, address and data. For the
// end record that is ~03 = FC.
const QByteArray kHeader = "S00600004844521B";
const QByteArray kEnd = "S9030000FC";

QByteArrayList File(std::initializer_list<QByteArray> body)
{
    QByteArrayList lines{kHeader};
    for (const QByteArray& l : body)
        lines << l;
    return lines;
}

// The one is widened before the shift because sector numbers here go up to 40; shifting a plain
// int that far is undefined.
uint64_t Bits(std::initializer_list<int> sectors)
{
    uint64_t m = 0;
    for (const int s : sectors)
        m |= uint64_t(1) << s;
    return m;
}

// Sector indexes of the flash table used below.
constexpr int kSector0xE000 = 7;
// From here on the sectors are 64 KB each, so the index is 7 + (address >> 16). 0x1B0000 gives 34,
// written 8 + 0x1A in the table below.
constexpr int kSector0x10000 = 8;
constexpr int kSector0x20000 = 9;
constexpr int kSector0x30000 = 10;

// The arguments are the boot loader generation, the DSP switch and the SRAM switch. In DSP mode
// addresses count 16-bit words from the DSP image's start: word 0x0100 is flash byte 0x0100 * 2 +
// 0x10000 = 0x010200.
SRecordOptions Dsp() { return SRecordOptions::debugTool(2, true, false); }
SRecordOptions Sram() { return SRecordOptions::debugTool(2, false, true); }
// end is exclusive: with 0x1C0000 a record whose last byte is 0x1BFFFF still passes. A record is
// judged by its last byte as well as its first.
SRecordOptions Region(uint32_t start, uint32_t end)
{
    SRecordOptions o;
    o.regionStart = start;
    o.regionEnd = end;
    return o;
}

}  // namespace

TEST(SRecordLoad, ChecksLinesMarksSectorsAndRefusesBadFiles)
{
    // A record whose count (0x10) fits a 36-character line; with 13 data
    // bytes instead of 12 the line has 38 characters and needs 0x11.
    auto withCount = [](int dataBytes, unsigned count) {
        // The count covers address, data and checksum, so 12 data bytes give 3 + 12 + 1 = 0x10,
        // and 13 need 0x11.
        QByteArray line = Rec(2, 0x030000, Pattern(dataBytes));
        line.replace(2, 2, QByteArray::number(count, 16).rightJustified(2, '0').toUpper());
        // Checksum again over the changed count.
        unsigned sum = 0;
        // Adds up the byte pairs from the count on and stops before the last pair, which is the
        // old checksum. The new one is then right for the changed count, so only the count rule
        // can fail.
        for (qsizetype i = 2; i + 2 < line.size(); i += 2)
            sum += line.mid(i, 2).toUInt(nullptr, 16);
        line.chop(2);
        return line + QByteArray::number(~sum & 0xFF, 16).rightJustified(2, '0').toUpper();
    };
    QByteArray badSum = Rec(2, 0x030000, Pattern(16));
    // Swaps the last digit for one that differs for certain: 0 becomes 1 and anything else becomes
    // 0. Both are hex digits, so the line fails on its checksum and not on its characters.
    badSum[badSum.size() - 1] = badSum.back() == '0' ? '1' : '0';
    QByteArray notHex = Rec(2, 0x030000, Pattern(16));
    // Character 12 is the first digit of the second data byte, after two characters of type, two
    // of count, six of address and two of data.
    notHex[12] = 'G';
    QByteArray oddLength = Rec(2, 0x030000, Pattern(12));
    // The line now has 37 characters. Halving what follows the count field rounds 33 down to 16,
    // which agrees with the count 0x10, and the last two characters are still the right checksum.
    oddLength.insert(oddLength.size() - 2, '7');  // one digit between data and checksum

    // failedLine counts from one and is 0 when the file passes or fails as a whole. A failing case
    // keeps the default mask of 0, so no sector may stay marked from the records before the bad
    // one.
    struct Case {
        const char* name;
        QByteArrayList lines;
        SRecordOptions options;
        bool valid;
        int failedLine;
        const char* rule;
        uint64_t mask = 0;
        int endIndex = -1;
        std::optional<uint32_t> lowest = std::nullopt, highest = std::nullopt;
    };
    // A file needs four lines, so some cases carry a record without data as filler; it marks no
    // sector and does not move the address range. Limits are tried on both sides: word 0xFFFE is
    // byte 0x02FFFC, where four bytes end at 0x02FFFF and a fifth leaves the DSP image. Likewise
    // eight bytes fit at 0x1FFFF8, and the ninth lies past the flash.
    const Case cases[] = {
        {"two records in one sector",
         File({Rec(2, 0x030000, Pattern(16)), Rec(2, 0x030010, Pattern(16)), kEnd}),
         {},
         true,
         0,
         "",
         Bits({kSector0x30000}),
         3,
         0x030000,
         0x03001F},
        {"lower-case hex",
         File({Rec(2, 0x030000, Pattern(16)).toLower().replace("s2", "S2"), Rec(1, 0x4000), kEnd}),
         {},
         true,
         0,
         "",
         Bits({kSector0x30000}),
         3,
         0x030000,
         0x03000F},
        {"first line S1 with right checksums",
         {Rec(1, 0x4000, Pattern(4)), Rec(1, 0x4004, Pattern(4)), Rec(1, 0x4008, Pattern(4)), kEnd},
         {},
         false,
         1,
         "first line not S0"},
        {"count 0x10 on 38 characters",
         File({Rec(2, 0x030000, Pattern(4)), withCount(13, 0x10), kEnd}),
         {},
         false,
         3,
         "count field"},
        {"count 0x10 on 36 characters",
         File({Rec(2, 0x030000, Pattern(4)), withCount(12, 0x10), kEnd}),
         {},
         true,
         0,
         "",
         Bits({kSector0x30000}),
         3,
         0x030000,
         0x03000B},
        {"count rounds an odd length down",
         File({oddLength, Rec(2, 0x030010), kEnd}),
         {},
         true,
         0,
         "",
         Bits({kSector0x30000}),
         3,
         0x030000,
         0x03000B},
        {"bad checksum", File({Rec(2, 0x030000, Pattern(16)), badSum, kEnd}), {}, false, 3, "checksum"},
        {"letter in a hex field", File({notHex, Rec(2, 0x030000), kEnd}), {}, false, 2, "not hexadecimal"},
        {"not an S record",
         File({Rec(2, 0x030000, Pattern(4)), "X2080300000102030405", kEnd}),
         {},
         false,
         3,
         "not an S record"},
        {"line too short", File({Rec(2, 0x030000, Pattern(4)), "S9", kEnd}), {}, false, 3, "line too short"},
        {"address does not fit the count",
         File({Rec(2, 0x030000, Pattern(4)), "S20200FD", kEnd}),
         {},
         false,
         3,
         "record too short for its address"},
        {"lines after S9 are not looked at",
         File({Rec(2, 0x030000, Pattern(16)), kEnd, "garbage", "S2FF", Rec(2, 0x000100, Pattern(4))}),
         {},
         true,
         0,
         "",
         Bits({kSector0x30000}),
         2,
         0x030000,
         0x03000F},
        {"16 bytes at 0x00FFF8 mark two sectors",
         File({Rec(2, 0x00FFF8, Pattern(16)), Rec(2, 0x00E000), kEnd}),
         {},
         true,
         0,
         "",
         Bits({kSector0xE000, kSector0x10000}),
         3,
         0x00FFF8,
         0x010007},
        {"the sector at 0x1F0000 is never marked",
         File({Rec(2, 0x1F0000, Pattern(32)), Rec(3, 0x1FFFF0, Pattern(16)), kEnd}),
         {},
         true,
         0,
         "",
         0,
         3,
         0x1F0000,
         0x1FFFFF},
        {"DSP marks the DSP image's sectors", File({Rec(1, 0x0100, Pattern(16)), Rec(1, 0xFFFE, Pattern(4)), kEnd}),
         Dsp(), true, 0, "", Bits({kSector0x10000, kSector0x20000}), 3, 0x010200, 0x02FFFF},
        {"DSP bytes past the DSP image", File({Rec(1, 0x0100, Pattern(16)), Rec(1, 0xFFFE, Pattern(5)), kEnd}), Dsp(),
         false, 3, srec::kRuleOutsideDsp},
        {"a flash address in a DSP file", File({Rec(2, 0x030000, Pattern(16)), Rec(1, 0x0100, Pattern(4)), kEnd}),
         Dsp(), false, 2, srec::kRuleOutsideDsp},
        {"a boot loader file reaching the DSP image",
         File({Rec(2, 0x00FFF0, Pattern(16)), Rec(2, 0x00FFF8, Pattern(16)), kEnd}),
         Region(flash::kBootLoaderImage, flash::kDspImage), false, 3, srec::kRuleOutsideRegion},
        {"an application file inside its area",
         File({Rec(2, 0x030000, Pattern(16)), Rec(2, 0x1BFFF0, Pattern(16)), kEnd}),
         Region(flash::kApplicationImage, 0x1C0000), true, 0, "", Bits({kSector0x30000, 8 + 0x1A}), 3, 0x030000,
         0x1BFFFF},
        {"SRAM window, first and last byte", File({Rec(2, 0xA82000, Pattern(16)), Rec(2, 0xABFFF0, Pattern(16)), kEnd}),
         Sram(), true, 0, "", 0, 3, 0xA82000, 0xABFFFF},
        {"SRAM below the window", File({Rec(2, 0xA82000, Pattern(16)), Rec(2, 0xA81FFF, Pattern(1)), kEnd}), Sram(),
         false, 3, "address outside the SRAM window"},
        {"SRAM past the window", File({Rec(2, 0xA82000, Pattern(16)), Rec(2, 0xABFFF1, Pattern(16)), kEnd}), Sram(),
         false, 3, "address outside the SRAM window"},
        {"flash record in SRAM mode", File({Rec(2, 0x030000, Pattern(16)), Rec(2, 0xA82000), kEnd}), Sram(), false, 2,
         "address outside the SRAM window"},
        {"S5 is a record count, not data",
         File({Rec(2, 0x030000, Pattern(16)), Rec(5, 0x0001), kEnd}),
         {},
         true,
         0,
         "",
         Bits({kSector0x30000}),
         3,
         0x030000,
         0x03000F},
        {"no end record",
         File({Rec(2, 0x030000, Pattern(16)), Rec(2, 0x030010, Pattern(16)), Rec(5, 0x0002)}),
         {},
         false,
         4,
         "no end record"},
        {"below 0x2000",
         File({Rec(2, 0x030000, Pattern(16)), Rec(1, 0x1FF0, Pattern(16)), kEnd}),
         {},
         false,
         3,
         "address outside the flash"},
        {"past the end of the flash",
         File({Rec(2, 0x030000, Pattern(16)), Rec(2, 0x1FFFF8, Pattern(9)), kEnd}),
         {},
         false,
         3,
         "address outside the flash"},
        {"S3 above 24 bits",
         File({Rec(3, 0x01030000, Pattern(4)), Rec(2, 0x030000), kEnd}),
         {},
         false,
         2,
         "address outside the flash"},
        {"three lines", File({Rec(2, 0x030000, Pattern(16)), kEnd}), {}, false, 0, "fewer than 4 lines"},
        {"generation 0 in the Debug tool marks nothing",
         File({Rec(2, 0x030000, Pattern(16)), Rec(2, 0x00FFF8, Pattern(16)), kEnd}),
         SRecordOptions::debugTool(0, false, false), true, 0, "", 0, 3, 0x00FFF8, 0x03000F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SRecordCheck r = LoadSRecords(c.lines, c.options);
        EXPECT_EQ(r.valid, c.valid);
        EXPECT_EQ(r.failedLine, c.failedLine);
        EXPECT_EQ(r.failedRule, QString::fromLatin1(c.rule));
        EXPECT_EQ(r.sectorMask, c.mask);
        // The count has to agree with the mask, one for each bit set, however many records fall
        // into the same sector.
        EXPECT_EQ(r.markedSectors, std::popcount(c.mask));
        // A refused file hands out no lines at all, so nothing of it can be sent by accident. The
        // end index and address range are compared for accepted files only.
        if (!c.valid) {
            EXPECT_TRUE(r.lines.isEmpty());
            continue;
        }
        EXPECT_EQ(r.endIndex, c.endIndex);
        // The lines are kept as they came in, lower-case digits included, up to and with the end
        // record; whatever follows it is dropped.
        EXPECT_EQ(r.lines, c.lines.mid(0, c.endIndex + 1));
        EXPECT_EQ(r.lowestAddress, c.lowest);
        EXPECT_EQ(r.highestAddress, c.highest);
    }
}

TEST(SRecordLoad, CountsRecordsByType)
{
    const SRecordCheck r =
        LoadSRecords(File({Rec(1, 0x4000, Pattern(8)), Rec(2, 0x030000, Pattern(8)), Rec(2, 0x030008, Pattern(8)),
                           Rec(3, 0x00040000, Pattern(8)), Rec(5, 0x0004), Rec(8, 0x030000), Rec(9, 0)}));
    ASSERT_TRUE(r.valid) << r.failedRule.toStdString();
    // Indexed by record type. S8 already ends the file, so the S9 behind it is not counted, and
    // the end index is 6.
    const std::array<int, 10> expected{1, 1, 2, 1, 0, 1, 0, 0, 1, 0};
    EXPECT_EQ(r.records, expected);
    EXPECT_EQ(r.endIndex, 6);
    // Four data records but three sectors: the two S2 records lie side by side in the one at
    // 0x030000.
    EXPECT_EQ(r.markedSectors, 3);
    EXPECT_EQ(r.markedSectorStarts(), (std::vector<uint32_t>{0x4000, 0x030000, 0x040000}));
}

TEST(SRecordLoad, ReadsFilesWithEitherLineEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is closed when the lambda returns, so its bytes are written out before the loader
    // opens the path. Checks here are EXPECT because ASSERT needs a function returning void.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return f.fileName();
    };
    const QByteArray a = Rec(2, 0x030000, Pattern(16)), b = Rec(2, 0x040000, Pattern(16));
    const QByteArrayList expected{kHeader, a, b, kEnd};
    struct Case {
        const char* name;
        QByteArray text;
    };
    // Line ends and trailing blanks have to be gone before the length and checksum rules apply, or
    // every line of the later variants would fail. An empty line after the end record does no
    // harm.
    const Case cases[] = {
        {"LF", kHeader + "\n" + a + "\n" + b + "\n" + kEnd + "\n"},
        {"CR LF, no final line end", kHeader + "\r\n" + a + "\r\n" + b + "\r\n" + kEnd},
        {"trailing blanks", kHeader + " \r\n" + a + "\t\n" + b + "  \n" + kEnd + "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SRecordCheck r = LoadSRecordFile(write(QStringLiteral("f.mot"), c.text));
        EXPECT_TRUE(r.valid) << r.failedRule.toStdString() << " line " << r.failedLine;
        EXPECT_EQ(r.lines, expected);
        EXPECT_EQ(r.sectorMask, Bits({kSector0x30000, kSector0x30000 + 1}));
    }
    // A blank line inside the records is a line like any other.
    const SRecordCheck blank = LoadSRecordFile(write(QStringLiteral("blank.mot"), kHeader + "\n\n" + a + "\n" + kEnd));
    // The empty line keeps its place in the count, so the reported number matches what an editor
    // shows.
    EXPECT_EQ(blank.failedLine, 2);
    EXPECT_EQ(blank.failedRule, QStringLiteral("line too short"));

    const SRecordCheck missing = LoadSRecordFile(dir.filePath(QStringLiteral("none.mot")));
    EXPECT_FALSE(missing.valid);
    EXPECT_EQ(missing.failedRule, QStringLiteral("cannot read the file"));

    // One byte over 64 MB, as a sparse file: refused before it is read.
    QFile big(dir.filePath(QStringLiteral("big.mot")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The content is a sound S-record file on its own, which leaves the size as the only reason to
    // refuse it.
    ASSERT_TRUE(big.write(kHeader + "\n" + a + "\n" + b + "\n" + kEnd + "\n") > 0);
    ASSERT_TRUE(big.resize(64LL * 1024 * 1024 + 1));
    // Closed before loading, so the loader sees the full size on disk.
    big.close();
    const SRecordCheck tooLarge = LoadSRecordFile(big.fileName());
    EXPECT_FALSE(tooLarge.valid);
    EXPECT_EQ(tooLarge.failedLine, 0);
    EXPECT_EQ(tooLarge.failedRule, QStringLiteral("file too large"));
}

TEST(SRecordDspMerge, JoinsCodeAndDataAroundTheCodesEndRecord)
{
    // DSP word addresses: code from 0x0000, data from 0x8000.
    const QByteArray c1 = Rec(1, 0x0000, Pattern(16, 1)), c2 = Rec(1, 0x0008, Pattern(16, 2)),
                     c3 = Rec(1, 0x0010, Pattern(16, 3));
    const QByteArray d1 = Rec(1, 0x8000, Pattern(16, 4)), d2 = Rec(1, 0x8008, Pattern(16, 5)),
                     d3 = Rec(1, 0x8010, Pattern(16, 6));
    // Header and end record of the data file differ from those of the code file, S8 against S9 at
    // the end. The merged result thus shows which file each one was taken from.
    const QByteArray dataHeader = Rec(0, 0, {'d', 's', 'p'});
    const QByteArray dataEnd = Rec(8, 0x020000);
    // An empty merged value means that the merge is refused.
    struct Case {
        const char* name;
        QByteArrayList code, data;
        std::optional<QByteArrayList> merged;
    };
    // The two files are cut differently: code at its last end record, data at its first. An
    // earlier end record in the code therefore stays in the middle of the result. A data file
    // without any end record still gives up its last line, as if that were one. Both files need at
    // least four lines, and the code file must have an end record.
    const Case cases[] = {
        {"code of 5 lines, data with S0 and end record",
         {kHeader, c1, c2, c3, kEnd},
         {dataHeader, d1, d2, d3, dataEnd},
         QByteArrayList{kHeader, c1, c2, c3, d1, d2, d3, kEnd}},
        {"code's lines after its last end record go",
         {kHeader, c1, kEnd, c2, kEnd, "junk"},
         {dataHeader, d1, d2, d3, dataEnd, "junk"},
         QByteArrayList{kHeader, c1, kEnd, c2, d1, d2, d3, kEnd}},
        {"data without an end record loses its last line",
         {kHeader, c1, c2, kEnd},
         {dataHeader, d1, d2, d3},
         QByteArrayList{kHeader, c1, c2, d1, d2, kEnd}},
        {"data stops at its first end record",
         {kHeader, c1, c2, kEnd},
         {dataHeader, d1, dataEnd, d2, dataEnd},
         QByteArrayList{kHeader, c1, c2, d1, kEnd}},
        {"data without S0 keeps its first record",
         {kHeader, c1, c2, kEnd},
         {d1, d2, d3, dataEnd},
         QByteArrayList{kHeader, c1, c2, d1, d2, d3, kEnd}},
        {"code of 3 lines", {kHeader, c1, kEnd}, {dataHeader, d1, d2, dataEnd}, std::nullopt},
        {"data of 3 lines", {kHeader, c1, c2, kEnd}, {dataHeader, d1, dataEnd}, std::nullopt},
        {"code without an end record", {kHeader, c1, c2, c3}, {dataHeader, d1, d2, dataEnd}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MergeDspPackage(c.code, c.data), c.merged);
    }

    // The merged package passes the DSP check and marks the DSP image only.
    const auto merged = MergeDspPackage(cases[0].code, cases[0].data);
    // Checked before the optional is dereferenced below.
    ASSERT_TRUE(merged);
    const SRecordCheck r = LoadSRecords(*merged, Dsp());
    EXPECT_TRUE(r.valid) << r.failedRule.toStdString();
    // Code from word 0x0000 fills the sector at 0x010000 and data from word 0x8000 the one at
    // 0x020000, because 0x8000 * 2 + 0x10000 = 0x20000.
    EXPECT_EQ(r.sectorMask, Bits({kSector0x10000, kSector0x20000}));
    EXPECT_EQ(r.lowestAddress, 0x010000u);
    EXPECT_EQ(r.highestAddress, 0x02002Fu);  // 0x8010 * 2 + 0x10000 + 15
}

TEST(SRecordFrames, EraseAndProgramModeBytesPerGeneration)
{
    const uint64_t mask = Bits({kSector0xE000, kSector0x10000, 40});  // bit 40 is past the table
    // Reduces the frames to their bytes, so one comparison covers their number, order and content.
    auto bytes = [](const std::vector<BootFrame>& frames) {
        std::vector<QByteArray> out;
        for (const BootFrame& f : frames)
            out.push_back(f.bytes);
        return out;
    };
    auto limits = [](const std::vector<BootFrame>& frames) {
        std::vector<int> out;
        for (const BootFrame& f : frames)
            out.push_back(f.timeLimitMs);
        return out;
    };
    // Generation 0 has no frames for single sectors: the mask holds sectors, but only the opening
    // command and the end record come out.
    const auto gen0 = EraseFrames(mask, 0);
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and the E of ERASE is one. The same goes for the A of AUR+.
    EXPECT_EQ(bytes(gen0), (std::vector<QByteArray>{"\x01"
                                                    "ERASE\x04",
                                                    "S9030000FC"}));
    EXPECT_EQ(limits(gen0), (std::vector<int>{2000, 2000}));

    const auto gen1 = EraseFrames(mask, 1);
    // Each sector is named by an S2 record without data that holds its start address. For 0x00E000
    // the checksum is ~(04 + E0) = 1B.
    EXPECT_EQ(bytes(gen1), (std::vector<QByteArray>{"\x01"
                                                    "ERASE\x04",
                                                    "S20400E0001B", "S204010000FA", "S9030000FC"}));
    // Only the sector frames get the long limit of 8 seconds; the opening command and the end
    // record keep 2.
    EXPECT_EQ(limits(gen1), (std::vector<int>{2000, 8000, 8000, 2000}));
    // A sector frame must be answered, while the closing end record may go without a reply.
    EXPECT_TRUE(gen1[1].replyRequired);
    EXPECT_FALSE(gen1.back().replyRequired);

    // Generation 2 puts the sector address, as six hex digits, into the command itself, so there
    // is no opening or closing frame and the list has one frame for each sector.
    const auto gen2 = EraseFrames(mask, 2);
    EXPECT_EQ(bytes(gen2), (std::vector<QByteArray>{"\x01"
                                                    "AUR+|ERASE|00E000\x04",
                                                    "\x01"
                                                    "AUR+|ERASE|010000\x04"}));
    EXPECT_EQ(limits(gen2), (std::vector<int>{8000, 8000}));
    for (const auto* frames : {&gen0, &gen1, &gen2})
        for (const BootFrame& f : *frames)
            EXPECT_EQ(f.extraAttempts, 1);

    // With no sector marked there is nothing to send, and an unknown generation gives an empty
    // list, not frames of a neighbouring one.
    EXPECT_TRUE(EraseFrames(0, 2).empty());
    EXPECT_TRUE(EraseFrames(mask, 3).empty());

    struct Mode {
        int generation;
        bool dsp;
        QByteArray frame;
    };
    const Mode modes[] = {
        {0, false,
         "\x01"
         "PROGRAM\x04"},
        {0, true,
         "\x01"
         "PROGDSP\x04"},
        {1, false,
         "\x01"
         "PROGRAM\x04"},
        {1, true,
         "\x01"
         "PROGDSP\x04"},
        {2, false,
         "\x01"
         "AUR+|PROGRAM|\x04"},
        {2, true,
         "\x01"
         "AUR+|PROGDSP|\x04"},
    };
    for (const Mode& m : modes) {
        // Numbers the rows 0 to 5, so a failure names both the generation and the DSP switch.
        SCOPED_TRACE(m.generation * 2 + m.dsp);
        const auto f = ProgramModeFrame(m.generation, m.dsp);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->bytes, m.frame);
        EXPECT_EQ(f->timeLimitMs, 2000);
    }
    // An unknown generation gives no frame at all, so a caller has to test the result before using
    // it.
    EXPECT_FALSE(ProgramModeFrame(-1, false));
}

// Debian's srecord reads the same file: it must accept it and find the
// same data range.
TEST(SRecordLoad, AgreesWithSrecInfo)
{
    const QString srecInfo = QStandardPaths::findExecutable(QStringLiteral("srec_info"));
    if (srecInfo.isEmpty())
        GTEST_SKIP() << "srec_info (Debian package srecord) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray text = kHeader + "\r\n";
    // Sixteen records of 32 bytes run without a gap from 0x00FF00 to 0x0100FF, across the sector
    // limit at 0x010000. The shift gives each record a seed of its own.
    for (uint32_t a = 0x00FF00; a < 0x010100; a += 32)
        text += Rec(2, a, Pattern(32, uint8_t(a >> 5))) + "\r\n";
    // 250 data bytes are the most an S3 record can hold: with four address bytes and the checksum
    // the count is 255, or FF. The S5 record gives 18, for the sixteen records above plus these
    // two. The lowest address comes late in the file, so the range cannot be read off the first
    // record.
    text += Rec(1, 0x4000, Pattern(3)) + "\r\n" + Rec(3, 0x001C0010, Pattern(250)) + "\r\n" + Rec(5, 18) + "\r\n" +
            kEnd + "\r\n";
    const QString path = dir.filePath(QStringLiteral("image.mot"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(text), text.size());
    f.close();

    const SRecordCheck mine = LoadSRecordFile(path);
    ASSERT_TRUE(mine.valid) << mine.failedRule.toStdString();
    EXPECT_EQ(mine.lowestAddress, 0x4000u);
    EXPECT_EQ(mine.highestAddress, 0x1C0010u + 250 - 1);

    QProcess p;
    // Error messages go into the same text as the output, so they appear with a failed check
    // below.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(srecInfo, {path});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    ASSERT_EQ(p.exitCode(), 0) << out.toStdString();
    // "Data:   004000 - 004002" then one range a line, lowest first.
    const QRegularExpression range(QStringLiteral("([0-9A-F]{6,8}) - ([0-9A-F]{6,8})"));
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    // Each match is one range with its first and last address, taken as hex without a prefix.
    for (auto it = range.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        ranges.emplace_back(m.captured(1).toUInt(nullptr, 16), m.captured(2).toUInt(nullptr, 16));
    }
    // The sixteen adjoining records count as one range, which makes 0x004000-0x004002,
    // 0x00FF00-0x0100FF and 0x1C0010-0x1C0109. The size has to hold before front() and back() are
    // used.
    ASSERT_EQ(ranges.size(), 3u) << out.toStdString();
    EXPECT_EQ(ranges.front().first, *mine.lowestAddress);
    EXPECT_EQ(ranges.back().second, *mine.highestAddress);
}
