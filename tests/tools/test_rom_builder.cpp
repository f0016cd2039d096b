// The ROM image builder: the part rules as tables, whole compiles over small
// S-record files written by hand, the replace-only-when-complete rule, and the
// finished ROM file read back by an independent S-record reader.
#include "support/file_builders.h"
#include "tools/rom_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace tempesta;
using tools::CompileRom;
using tools::RomResult;
using Outcome = RomResult::Outcome;
using Checked = std::array<bool, tools::kRomParts>;

namespace {

QByteArray Rec(int type, uint32_t address, std::vector<uint8_t> data = {})
{
    return testsupport::SRecordLine(type, address, data);
}

// The numbers are part indexes: 0 boot loader, 1 DSP, 2 H8, 3 FLASH defaults, 4 ROM defaults. Each
// must be below kRomParts, since the array access is not range-checked.
Checked Items(std::initializer_list<int> items)
{
    Checked c{};
    for (int i : items)
        c[size_t(i)] = true;
    return c;
}

// The records the compile adds by itself are written out as text, not built with Rec, so an error
// in the record helper cannot hide one in them.
const QByteArray kHeader = "S00E0000464C4153485F6C6F6D6F74F9";
// An S2 record: count 0x44 = 68 is 3 address bytes, 64 data bytes (4 spelled out, 60 zero) and the
// checksum. It therefore fills 0x30000 to 0x3003F, and the H8 part may begin only at 0x30040.
const QByteArray kMarker =
    "S244030000"
    "01234567" +
    QByteArray(120, '0') + "E8";
// The same text as kEnd8 below, so a part's end record that got copied would show as a second such
// line in the image.
const QByteArray kEnd = "S804030000F8";
const QByteArray kPartHeader = Rec(0, 0, {'H', 'D', 'R'});
const QByteArray kEnd9 = Rec(9, 0);
const QByteArray kEnd8 = Rec(8, 0x30000);

// The last entry gets a line end too, so a trailing "" adds one blank line and an empty list gives
// an empty file.
QByteArray Joined(const QByteArrayList& lines, const QByteArray& eol = "\r\n")
{
    QByteArray all;
    for (const QByteArray& l : lines)
        all += l + eol;
    return all;
}

// Hidden and system entries are listed as well, so a temporary file left behind under a dotted
// name shows up. Sorting by name makes the list comparable with a fixed one.
QStringList Listing(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// How the operator answers one file prompt.
struct Answer {
    // File writes the lines to disk and answers with that path; Missing answers with a path that
    // is never created. DialogCancelled becomes an empty path and PanelCancel an empty optional,
    // which the compile must tell apart: the first fails with a message, the second ends as
    // Cancelled.
    enum Kind { File, DialogCancelled, Missing, PanelCancel } kind = File;
    QByteArrayList lines;
    QByteArray eol = "\r\n";
};
Answer FileOf(QByteArrayList lines, QByteArray eol = "\r\n") { return {Answer::File, std::move(lines), eol}; }
const Answer kDialogCancelled{Answer::DialogCancelled, {}, {}};
const Answer kMissing{Answer::Missing, {}, {}};
const Answer kPanelCancel{Answer::PanelCancel, {}, {}};

// Part files live in their own folder so that the ROM file's folder holds
// nothing but what the compile leaves there.
class Bench {
public:
    Bench() : rom(dir.filePath("out/rom.mot"))
    {
        QDir(dir.path()).mkpath("out");
        QDir(dir.path()).mkpath("parts");
    }

    // Writes the part files first, then runs the compile with a callback that hands out the
    // prepared paths in order, one per prompt. A null romPath selects the bench's own file; an
    // empty but non-null one is passed on, which the case without a chosen ROM file needs.
    RomResult compile(const Checked& checked, const std::vector<Answer>& answers, const QString& romPath = {})
    {
        std::vector<std::optional<QString>> paths;
        for (size_t i = 0; i < answers.size(); ++i) {
            const Answer& a = answers[i];
            const QString path = dir.filePath("parts/part" + QString::number(i) + ".mot");
            switch (a.kind) {
            case Answer::File:
                EXPECT_TRUE(testsupport::writeFile(path, Joined(a.lines, a.eol)));
                paths.emplace_back(path);
                break;
            case Answer::DialogCancelled:
                paths.emplace_back(QString());
                break;
            case Answer::Missing:
                paths.emplace_back(dir.filePath("parts/none.mot"));
                break;
            case Answer::PanelCancel:
                paths.emplace_back(std::nullopt);
                break;
            }
        }
        asked.clear();
        size_t next = 0;
        return CompileRom(checked, romPath.isNull() ? rom : romPath, [&](const QString& prompt) {
            asked << prompt;
            // A prompt beyond the script is a fault of the compile; the
            // panel's CANCEL keeps it from going further.
            if (next >= paths.size()) {
                ADD_FAILURE() << "unexpected prompt " << prompt.toStdString();
                return std::optional<QString>();
            }
            // Answers left over are not noticed here; a test that cares about too few prompts
            // compares `asked`.
            return paths[next++];
        });
    }

    // Must stay declared before `rom`: members are initialised in declaration order, and the ROM
    // path is derived from the folder.
    QTemporaryDir dir;
    QString rom;
    QStringList asked;
};

TEST(RomBuilder, CheckListItemsAndTheirPrompts)
{
    struct Case {
        int part;
        const char* item;
        QStringList prompts;
    };
    const Case cases[] = {
        {tools::kBootLoader, "BootLoader", {"Select Boot Loader File"}},
        {tools::kDspFile, "DSP File", {"Select DSP Code File", "Select DSP Data File"}},
        {tools::kH8File, "H8 File", {"Select MicroController File"}},
        {tools::kFlashDefaults, "FLASH Defaults & Tables", {"Select Constant Data File"}},
        {tools::kRomDefaults, "ROM Defaults & Tables", {"Select Constant Data File"}},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(tools::kRomPartItems[size_t(c.part)], c.item);
        const std::vector<QString> prompts = tools::RomPartPrompts(c.part);
        EXPECT_EQ(QStringList(prompts.begin(), prompts.end()), c.prompts) << c.item;
    }
    EXPECT_TRUE(tools::RomPartPrompts(tools::kRomParts).empty());
    EXPECT_TRUE(tools::RomPartPrompts(-1).empty());
}

TEST(RomBuilder, CheckRuleKeepsOnlyTheFlashDefaultsOfTheTwoConstantImages)
{
    struct Case {
        Checked in, out;
    };
    // Items 3 and 4 together lose 4; either one alone stays, and {0, 4} shows that the boot loader
    // does not push 4 out.
    const Case cases[] = {
        {Items({3, 4}), Items({3})},    {Items({0, 1, 2, 3, 4}), Items({0, 1, 2, 3})},
        {Items({4}), Items({4})},       {Items({3}), Items({3})},
        {Items({0, 4}), Items({0, 4})}, {Items({}), Items({})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tools::ApplyRomCheckRule(c.in), c.out);
}

TEST(RomBuilder, AddressRangesOfEachPart)
{
    struct Case {
        int part;
        uint32_t address;
        bool romDefaults;
        bool accepted;
    };
    // The rows sit on the edges of the ranges. Among them the flag changes only the boot loader's
    // lower limit, from 0x2000 to 0; its upper limit stays 0x3FFF, and 0x30000 stays closed to the
    // H8 part either way. DSP addresses are those after conversion, hence 0x10000 to 0x2FFFF.
    const Case cases[] = {
        {tools::kBootLoader, 0x1000, false, false},      {tools::kBootLoader, 0x1000, true, true},
        {tools::kBootLoader, 0x0000, true, true},        {tools::kBootLoader, 0x1FFF, false, false},
        {tools::kBootLoader, 0x2000, false, true},       {tools::kBootLoader, 0x3FFF, false, true},
        {tools::kBootLoader, 0x4000, false, false},      {tools::kBootLoader, 0x4000, true, false},
        {tools::kDspFile, 0xFFFF, false, false},         {tools::kDspFile, 0x10000, false, true},
        {tools::kDspFile, 0x2FFFF, false, true},         {tools::kDspFile, 0x30000, true, false},
        {tools::kH8File, 0x30000, false, false},         {tools::kH8File, 0x30000, true, false},
        {tools::kH8File, 0x3003F, false, false},         {tools::kH8File, 0x30040, false, true},
        {tools::kH8File, 0x1BFFFF, false, true},         {tools::kH8File, 0x1C0000, false, false},
        {tools::kFlashDefaults, 0x1BFFFF, false, false}, {tools::kFlashDefaults, 0x1C0000, false, true},
        {tools::kFlashDefaults, 0x1FFFFF, false, true},  {tools::kFlashDefaults, 0x200000, false, false},
        {tools::kRomDefaults, 0x5FFF, true, false},      {tools::kRomDefaults, 0x6000, true, true},
        {tools::kRomDefaults, 0x7FFFF, true, true},      {tools::kRomDefaults, 0x80000, true, false},
        {tools::kRomParts, 0x2000, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tools::RomAddressAccepted(c.part, c.address, c.romDefaults), c.accepted)
            << "part " << c.part << " address " << std::hex << c.address << " rom defaults " << c.romDefaults;
}

// The target address is twice the source address plus 0x10000: 0x0100 gives 0x0200 + 0x10000 =
// 0x010200, and 0x8000 gives 0x20000. Type, count and checksum are made anew while the data digits
// are carried over; a line that is not to be copied gives nullopt.
TEST(RomBuilder, DspRecordsBecomeS2RecordsAtTwiceTheirAddress)
{
    struct Case {
        const char* line;
        std::optional<std::string> converted;
    };
    const Case cases[] = {
        // 05 01 00 AB CD sums to 0x17E: checksum 81. Count 06 at 0x010200
        // sums to 0x181: checksum 7E.
        {"S1050100ABCD81", "S206010200ABCD7E"},
        // Data characters are carried as they stand.
        {"S1050100abcd81", "S206010200abcd7E"},
        // S2 at 0x001234 -> 0x012468, count stays 06: 06+01+24+68+01+02 = 0x96,
        // checksum 69.
        {"S2060012340102B0", "S206012468010269"},
        // S3 at 0x00008000 -> 0x020000, count 07 -> 06: 06+02+00+00+AA+BB =
        // 0x16D, checksum 92.
        {"S30700008000AABB13", "S206020000AABB92"},
        // No data: S1 count 03 -> 04 at 0x010000, 04+01+00+00 = 0x05, checksum FA.
        {"S1030000FC", "S204010000FA"},
        // Not copied: header, count record, end record, bad checksum, bad
        // count, and an S1 whose count would grow past one byte.
        {"S00600004844521B", std::nullopt},
        {"S5030001FB", std::nullopt},
        {"S9030000FC", std::nullopt},
        {"S1050100ABCD80", std::nullopt},
        {"S1060100ABCD81", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tools::ConvertDspRecord(c.line), c.converted) << c.line;

    // S1 count FF (2 address bytes, 252 data bytes, checksum) would need
    // count 100 as an S2; one data byte less still fits as count FF.
    std::vector<uint8_t> data(252, 0x11);
    const QByteArray full = Rec(1, 0x0100, data);
    // Makes sure the record really sits on the edge: characters 2 and 3 are the count, 2 + 252 + 1
    // = 255.
    ASSERT_EQ(full.mid(2, 2), "FF");
    EXPECT_EQ(tools::ConvertDspRecord(full.toStdString()), std::nullopt);
    data.pop_back();
    const auto fits = tools::ConvertDspRecord(Rec(1, 0x0100, data).toStdString());
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(QByteArray::fromStdString(*fits), Rec(2, 0x010200, data));
}

TEST(RomBuilder, WholeCompileJoinsThePartsInItemOrderAndReplacesTheOldFile)
{
    Bench b;
    // A longer old image: nothing of its tail may survive.
    ASSERT_TRUE(testsupport::writeFile(b.rom, QByteArray(20000, 'x')));

    const QByteArray boot = Rec(1, 0x2000, {0xAA, 0xBB});
    const QByteArray h8 = Rec(2, 0x30040, {1, 2, 3});
    const QByteArray flash1 = Rec(2, 0x1C0000, {0x10});
    const QByteArray flash2 = Rec(2, 0x1C0010, {0x20, 0x21});
    // Four items but five answers, because the DSP item asks for a code and a data file. After
    // conversion the data file's records are out of address order (0x20200, then 0x20000) and must
    // stay so in the image.
    const RomResult r =
        b.compile(Items({0, 1, 2, 3}),
                  {FileOf({kPartHeader, boot, kEnd9}), FileOf({kPartHeader, "S1050100ABCD81", kEnd9}),
                   FileOf({kPartHeader, "S10481005A20", "S30700008000AABB13", kEnd9}), FileOf({kPartHeader, h8, kEnd8}),
                   FileOf({kPartHeader, flash1, Rec(5, 2), flash2, kEnd8})});
    ASSERT_EQ(r.outcome, Outcome::Written) << r.message.toStdString();
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_EQ(b.asked, (QStringList{"Select Boot Loader File", "Select DSP Code File", "Select DSP Data File",
                                    "Select MicroController File", "Select Constant Data File"}));
    // The part files' headers, their end records and the S5 count record are gone; one header and
    // one end record frame the whole. The marker follows the last part although its address lies
    // below the flash records.
    EXPECT_EQ(testsupport::readFile(b.rom), Joined({kHeader, boot, "S206010200ABCD7E", "S2050202005A9C",
                                                    "S206020000AABB92", h8, flash1, flash2, kMarker, kEnd}));
    // Counts the copied records alone: 1 boot loader, 1 + 2 DSP, 1 H8 and 2 flash records. Header,
    // marker and end record are left out.
    EXPECT_EQ(r.recordsWritten, 7);
    EXPECT_EQ(Listing(b.dir.filePath("out")), QStringList{"rom.mot"});

    // One report per file whose last records were copied; the trackers
    // start over with each part, not with the DSP data file.
    const QString none = "Min Address = FFFFFF,  Max Address = 0Min DAddress = FFFFFF,  Max DAddress = 0";
    // A minimum starts at FFFFFF and a maximum at 0, which shows while no record has touched the
    // pair. The code record at 0x10200 with 2 bytes gives 10200 and 10202, so the maximum is one
    // past the last byte. In the data file 0x20200 + 1 = 20201 beats 0x20000 + 2, while the
    // minimum becomes 20000; the first pair still holds the code file's values.
    EXPECT_EQ(r.terminalLines,
              (QStringList{none, "Min Address = 10200,  Max Address = 10202Min DAddress = FFFFFF,  Max DAddress = 0",
                           "Min Address = 10200,  Max Address = 10202Min DAddress = 20000,  Max DAddress = 20201", none,
                           none}));
}

TEST(RomBuilder, RomDefaultsOpenTheBootAreaAndWidenTheReportedRanges)
{
    Bench b;
    // 0x1000 is refused for a boot loader unless item 4 is checked as well, so this record passes
    // only because of the second item.
    const QByteArray boot = Rec(1, 0x1000, {0x55});
    // S2 with 4 data bytes: count 8, the report's end is address + 4.
    const QByteArray low = Rec(2, 0x10000, {1, 2, 3, 4});
    const QByteArray high = Rec(2, 0x2FFF0, {5, 6, 7, 8});
    // The first address the ROM defaults may use. It is copied, but lies outside both reported
    // ranges and so moves neither minimum nor maximum.
    const QByteArray outside = Rec(2, 0x6000, {9});
    const RomResult r = b.compile(
        Items({0, 4}), {FileOf({kPartHeader, boot, kEnd9}), FileOf({kPartHeader, low, high, outside, kEnd8})});
    ASSERT_EQ(r.outcome, Outcome::Written) << r.message.toStdString();
    // No marker here: it belongs to the H8 part, which is not checked.
    EXPECT_EQ(testsupport::readFile(b.rom), Joined({kHeader, boot, low, high, outside, kEnd}));
    // The boot record leaves the first report at its start values. In the second file 0x10000 + 4
    // = 10004 and 0x2FFF0 + 4 = 2FFF4, each record moving its own pair.
    EXPECT_EQ(r.terminalLines,
              (QStringList{"Min Address = FFFFFF,  Max Address = 0Min DAddress = FFFFFF,  Max DAddress = 0",
                           "Min Address = 10000,  Max Address = 10004Min DAddress = 2FFF0,  Max DAddress = 2FFF4"}));
}

TEST(RomBuilder, CopyRulesOfThePartFiles)
{
    const QByteArray a = Rec(1, 0x2000, {1});
    const QByteArray c = Rec(1, 0x2010, {2, 3});
    const QByteArray d = Rec(2, 0x3000, {4});
    QByteArray badSum = c;
    // Swaps the last checksum digit for a different one, whatever it was, so the record cannot
    // match.
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    QByteArray badCount = c;
    // Raises the low digit of the count from 5 to 6, so the line is one byte shorter than it
    // claims.
    badCount[3] = char(badCount[3] + 1);
    struct Case {
        const char* name;
        Checked checked;
        std::vector<Answer> files;
        // What must stand between the image's header and its marker or end record, with DSP
        // records already converted.
        QByteArrayList copied;
    };
    // S4, S5 and S6 are passed over and reading goes on, while a malformed line or an end record
    // stops the file. S2030000FC has a matching checksum and is refused only for its length: 3
    // bytes cannot hold a 3-byte address and a checksum. A DSP data file of three lines is an open
    // error, so the ones here are filled up to four with a blank line or a second S9.
    const Case cases[] = {
        {"blank last line", Items({0}), {FileOf({kPartHeader, a, c, kEnd9, ""})}, {a, c}},
        {"LF line ends", Items({0}), {FileOf({kPartHeader, a, c, kEnd9}, "\n")}, {a, c}},
        {"no header, no end record", Items({0}), {FileOf({a, c, d})}, {a, c, d}},
        {"nothing after the end record", Items({0}), {FileOf({kPartHeader, a, kEnd9, c, kEnd9})}, {a}},
        {"S7 ends too", Items({0}), {FileOf({a, Rec(7, 0), c})}, {a}},
        {"bad checksum ends the file", Items({0}), {FileOf({kPartHeader, a, badSum, d, kEnd9})}, {a}},
        {"bad count ends the file", Items({0}), {FileOf({kPartHeader, a, badCount, d, kEnd9})}, {a}},
        {"S4, S5 and S6 are skipped",
         Items({0}),
         {FileOf({kPartHeader, a, Rec(4, 0x1234), Rec(5, 2), Rec(6, 0x000002), c, kEnd9})},
         {a, c}},
        {"short line ends the file", Items({0}), {FileOf({a, "S1", c})}, {a}},
        {"line not starting with S", Items({0}), {FileOf({a, "X" + c.mid(1), c})}, {a}},
        {"lower-case s", Items({0}), {FileOf({a, "s" + c.mid(1), c})}, {a}},
        {"type not a digit", Items({0}), {FileOf({a, "SA" + c.mid(2), c})}, {a}},
        // "0G" would read as 0 and still match the checksum of S104200000DB.
        {"character that is no hex digit", Items({0}), {FileOf({a, "S10420000GDB", c})}, {a}},
        {"S2 too short for its address", Items({0}), {FileOf({a, "S2030000FC", c})}, {a}},
        // A file that ends early ends only that file.
        {"the next part goes on",
         Items({0, 2}),
         {FileOf({kPartHeader, a, badSum, d}), FileOf({kPartHeader, Rec(2, 0x30040, {7}), kEnd8})},
         {a, Rec(2, 0x30040, {7})}},
        {"DSP code alone",
         Items({1}),
         {FileOf({kPartHeader, "S1050100ABCD81", kEnd9}), FileOf({kPartHeader, Rec(5, 0), kEnd9, ""})},
         {"S206010200ABCD7E"}},
        {"DSP data after a broken code file",
         Items({1}),
         {FileOf({"S1050100ABCD80", "S1050100ABCD81"}), FileOf({kPartHeader, "S10481005A20", kEnd9, kEnd9})},
         {"S2050202005A9C"}},
        {"application alone", Items({2}), {FileOf({kPartHeader, Rec(2, 0x30040, {9}), kEnd8})}, {Rec(2, 0x30040, {9})}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bench b;
        const RomResult r = b.compile(k.checked, k.files);
        ASSERT_EQ(r.outcome, Outcome::Written) << r.message.toStdString();
        QByteArrayList expected{kHeader};
        expected += k.copied;
        // The marker depends on the H8 item being checked, and comes after all copied records.
        if (k.checked[tools::kH8File])
            expected << kMarker;
        expected << kEnd;
        EXPECT_EQ(testsupport::readFile(b.rom), Joined(expected));
        EXPECT_EQ(r.recordsWritten, int(k.copied.size()));
    }
}

TEST(RomBuilder, FailuresAndCancelsLeaveTheOldRomFileAsItWas)
{
    const QByteArray ok = Rec(1, 0x2000, {1});
    const Answer bootOk = FileOf({kPartHeader, ok, kEnd9});
    const Answer code = FileOf({kPartHeader, "S1050100ABCD81", kEnd9});
    // The blank entry brings the file to four lines; with three it would be reported as an open
    // error, as a case further down expects.
    const Answer data = FileOf({kPartHeader, "S10481005A20", kEnd9, ""});
    const QString boot = "Select Boot Loader File", codePrompt = "Select DSP Code File",
                  dataPrompt = "Select DSP Data File", h8 = "Select MicroController File",
                  constant = "Select Constant Data File";
    const char* kRomTitle = "ROM File Open Error";
    const char* kSRecTitle = "S-Record File Open Error";
    const char* kAddrTitle = "S-Record Address Error";
    struct Case {
        const char* name;
        Checked checked;
        std::vector<Answer> files;
        Outcome outcome;
        const char* title;
        const char* message;
        // The prompts reached before the compile stopped, which pins down how early it gave up.
        QStringList asked;
        const char* romName = nullptr;  // inside the temporary folder; "" or "ab" as given
    };
    // The order of the checks shows in `asked`. ROM path errors come before the first prompt, and
    // a part that fails keeps later parts from being asked for. A missing DSP code file fails at
    // once, but an empty one only after the data prompt, so both paths are collected before the
    // contents count. Converted, the S3 record at 0x10000 lands on 0x20000 + 0x10000 = 0x30000,
    // one past the DSP range.
    const Case cases[] = {
        {"no ROM file chosen", Items({0}), {}, Outcome::Failed, kRomTitle, "Select ROM File Error", {}, ""},
        {"ROM file name too short", Items({0}), {}, Outcome::Failed, kRomTitle, "Select ROM File Error", {}, "ab"},
        {"ROM folder missing", Items({0}), {}, Outcome::Failed, kRomTitle, "Open ROM File Error", {}, "gone/rom.mot"},
        {"ROM path is a folder", Items({0}), {}, Outcome::Failed, kRomTitle, "Open ROM File Error", {}, "out"},
        {"boot loader dialog cancelled",
         Items({0, 2}),
         {kDialogCancelled},
         Outcome::Failed,
         kSRecTitle,
         "Select S-Record File Error",
         {boot}},
        {"boot loader file missing",
         Items({0}),
         {kMissing},
         Outcome::Failed,
         kSRecTitle,
         "Select S-Record File Error",
         {boot}},
        {"DSP code dialog cancelled",
         Items({1}),
         {kDialogCancelled},
         Outcome::Failed,
         "DSP Code File Open Error",
         "Select DSP Code Error",
         {codePrompt}},
        {"DSP code file missing",
         Items({0, 1}),
         {bootOk, kMissing},
         Outcome::Failed,
         "DSP Code File Open Error",
         "Select DSP Code Error",
         {boot, codePrompt}},
        {"DSP data dialog cancelled",
         Items({1}),
         {code, kDialogCancelled},
         Outcome::Failed,
         kSRecTitle,
         "Select S-Record File Error",
         {codePrompt, dataPrompt}},
        {"application file missing",
         Items({2}),
         {kMissing},
         Outcome::Failed,
         kSRecTitle,
         "Select S-Record File Error",
         {h8}},
        {"constant data file empty",
         Items({3}),
         {FileOf({})},
         Outcome::Failed,
         kSRecTitle,
         "Open S-Record File Error",
         {constant}},
        {"DSP code file empty",
         Items({1}),
         {FileOf({}), data},
         Outcome::Failed,
         kSRecTitle,
         "Open S-Record File Error",
         {codePrompt, dataPrompt}},
        {"DSP data file of 3 lines",
         Items({1, 2}),
         {code, FileOf({kPartHeader, "S10481005A20", kEnd9})},
         Outcome::Failed,
         kSRecTitle,
         "Open S-Record File Error",
         {codePrompt, dataPrompt}},
        {"boot loader below its area",
         Items({0, 2}),
         {FileOf({kPartHeader, Rec(1, 0x1000, {1}), kEnd9})},
         Outcome::Failed,
         kAddrTitle,
         "Invalid Address Detected",
         {boot}},
        {"application at the marker's place",
         Items({0, 2, 4}),
         {bootOk, FileOf({Rec(2, 0x30000, {1})})},
         Outcome::Failed,
         kAddrTitle,
         "Invalid Address Detected",
         {boot, h8}},
        {"DSP data converted past the image",
         Items({1}),
         {code, FileOf({kPartHeader, Rec(3, 0x10000, {1}), kEnd9, ""})},
         Outcome::Failed,
         kAddrTitle,
         "Invalid Address Detected",
         {codePrompt, dataPrompt}},
        {"constant data past the flash",
         Items({3}),
         {FileOf({Rec(3, 0x200000, {1})})},
         Outcome::Failed,
         kAddrTitle,
         "Invalid Address Detected",
         {constant}},
        {"ROM defaults below their area",
         Items({0, 4}),
         {bootOk, FileOf({Rec(2, 0x5FFF, {1})})},
         Outcome::Failed,
         kAddrTitle,
         "Invalid Address Detected",
         {boot, constant}},
        {"CANCEL at the first prompt", Items({0, 2}), {kPanelCancel}, Outcome::Cancelled, "", "", {boot}},
        {"CANCEL at the DSP data prompt",
         Items({0, 1, 3}),
         {bootOk, code, kPanelCancel},
         Outcome::Cancelled,
         "",
         "",
         {boot, codePrompt, dataPrompt}},
    };
    // A small image with a long tail, so that a truncated or partly overwritten file would differ
    // from it.
    const QByteArray old = Joined({kHeader, Rec(1, 0x2000, {0xEE}), kEnd}) + QByteArray(5000, 'z');
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bench b;
        ASSERT_TRUE(testsupport::writeFile(b.rom, old));
        const QStringList before = Listing(b.dir.filePath("out"));
        // No name means the bench's own ROM file. Names under three characters are passed as they
        // stand, because putting the folder in front would make them long and miss the length
        // rule; the others become paths inside the temporary folder.
        const QString romPath = !k.romName                      ? b.rom
                                : QString(k.romName).size() < 3 ? QString(k.romName)
                                                                : b.dir.filePath(k.romName);
        const RomResult r = b.compile(k.checked, k.files, romPath);
        EXPECT_EQ(r.outcome, k.outcome);
        EXPECT_EQ(r.title, k.title);
        EXPECT_EQ(r.message, k.message);
        EXPECT_EQ(b.asked, k.asked);
        EXPECT_EQ(testsupport::readFile(b.rom), old);
        EXPECT_EQ(Listing(b.dir.filePath("out")), before);
        // Would show a compile that creates the missing folder `gone`.
        EXPECT_EQ(Listing(b.dir.path()), (QStringList{"out", "parts"}));
        if (k.romName && QString(k.romName).size() < 3) {
            // The short name is relative, so a file made from it would appear in the working
            // directory, which the listings above do not cover.
            EXPECT_FALSE(QFileInfo::exists(k.romName));
        }
    }
}

TEST(RomBuilder, FailedCompileWithoutAnOldFileLeavesNoFile)
{
    Bench b;
    // The boot loader part is complete and the H8 file's first record is good; only its second, at
    // 0x1C0000, lies one past the H8 range. The failure thus comes after records have been
    // accepted, when a partly written image could be left over.
    const RomResult r = b.compile(Items({0, 2}), {FileOf({kPartHeader, Rec(1, 0x2000, {1}), kEnd9}),
                                                  FileOf({Rec(2, 0x30040, {1}), Rec(2, 0x1C0000, {2})})});
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_EQ(r.message, "Invalid Address Detected");
    EXPECT_TRUE(Listing(b.dir.filePath("out")).isEmpty());
}

TEST(RomBuilder, NothingCheckedBuildsNothing)
{
    Bench b;
    // No answers are given, so the bench would report even a single prompt as a test failure.
    const RomResult r = b.compile(Items({}), {});
    EXPECT_EQ(r.outcome, Outcome::Cancelled);
    EXPECT_TRUE(b.asked.isEmpty());
    EXPECT_TRUE(Listing(b.dir.filePath("out")).isEmpty());
}

TEST(RomBuilder, RomFileIsReadByAnIndependentSRecordReader)
{
    const QString reader = "/usr/bin/srec_info";
    if (!QFileInfo(reader).isExecutable())
        GTEST_SKIP() << reader.toStdString() << " is not installed (Debian package srecord)";
    Bench b;
    const RomResult r = b.compile(
        Items({0, 1, 2, 3}),
        {FileOf({kPartHeader, Rec(1, 0x2000, {0xAA, 0xBB}), kEnd9}), FileOf({kPartHeader, "S1050100ABCD81", kEnd9}),
         FileOf({kPartHeader, "S10481005A20", "S30700008000AABB13", kEnd9}),
         FileOf({kPartHeader, Rec(2, 0x30040, {1, 2, 3}), kEnd8}),
         FileOf({kPartHeader, Rec(2, 0x1C0000, {0x10}), Rec(2, 0x1C0010, {0x20, 0x21}), kEnd8})});
    ASSERT_EQ(r.outcome, Outcome::Written) << r.message.toStdString();

    QProcess p;
    p.start(reader, {b.rom});
    // Also false when the program could not be started; the limit keeps a hanging reader from
    // blocking the test run.
    ASSERT_TRUE(p.waitForFinished(30000)) << p.errorString().toStdString();
    const QString out = QString::fromLatin1(p.readAllStandardOutput());
    const QString err = QString::fromLatin1(p.readAllStandardError());
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("Header: \"FLASH_lomot\"")) << out.toStdString();
    // The address comes from the S8 end record, not from the marker, which has the same address.
    EXPECT_TRUE(out.contains("Execution Start Address: 00030000")) << out.toStdString();

    QStringList ranges;
    const QRegularExpression range("([0-9A-F]{6}) - ([0-9A-F]{6})");
    // Searching from "Data:" keeps hex digits in the text before it out of the list.
    for (auto m = range.globalMatch(out.mid(out.indexOf("Data:"))); m.hasNext();) {
        const auto hit = m.next();
        // Each range ends at its last byte: two bytes at 0x1C0010 give 1C0010-1C0011. The ranges
        // are expected in ascending order, so 0x20000 stands before 0x20200 although the image
        // holds them the other way round.
        ranges << hit.captured(1) + "-" + hit.captured(2);
    }
    // The marker (0x30000-0x3003F) runs on into the application's record.
    EXPECT_EQ(ranges, (QStringList{"002000-002001", "010200-010201", "020000-020001", "020200-020200", "030000-030042",
                                   "1C0000-1C0000", "1C0010-1C0011"}))
        << out.toStdString();
}

}  // namespace
