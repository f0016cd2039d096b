// The ROM builder's part files. The first byte picks the form: even, every
// line of the rest is one DSP record to convert (`ConvertDspRecord`); odd, a
// whole compile (`CompileRom`) where the second byte is the check list (bits
// 0-4) and whether an old ROM file exists (bit 5), the third says at which
// file prompt the operator cancels (bits 0-2) or names a missing file (bits
// 3-5; bit 6: an empty name), and the rest holds the part files (boot loader,
// DSP code, DSP data, application, constant data) separated by '~'.
//
// Only checked records are copied, DSP records land where the conversion
// puts them, every record of a written ROM file lies in a checked part's
// range, and a compile that does not finish leaves the old file as it was.
#include "common/text.h"
#include "firmware/srec.h"
#include "fuzz_support.h"
#include "tools/rom_builder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <string_view>

using namespace tempesta::tools;

FUZZ_INITIALIZE_QUIET_QT

namespace {

// An S1-S3 record whose characters, count and checksum agree.
struct Record {
    int type = 0;
    unsigned count = 0;
    uint64_t address = 0;
    std::string_view data;
};

std::optional<Record> checkedRecord(std::string_view line)
{
    if (line.size() < 6 || line[0] != 'S' || line[1] < '1' || line[1] > '3' || line.size() % 2 != 0)
        return std::nullopt;
    for (size_t i = 2; i < line.size(); ++i)
        if (tempesta::text::hexDigit(uint8_t(line[i])) < 0)
            return std::nullopt;
    auto pair = [&](size_t at) {
        return unsigned(tempesta::text::hexDigit(uint8_t(line[at])) * 16 +
                        tempesta::text::hexDigit(uint8_t(line[at + 1])));
    };
    Record r;
    r.type = line[1] - '0';
    r.count = pair(2);
    if (line.size() != 4 + 2 * size_t(r.count))
        return std::nullopt;
    unsigned sum = 0;
    for (size_t i = 2; i + 2 < line.size(); i += 2)
        sum += pair(i);
    if (pair(line.size() - 2) != (~sum & 0xFF))
        return std::nullopt;
    const size_t addressBytes = size_t(r.type) + 1;
    if (r.count < addressBytes + 1)
        return std::nullopt;
    for (size_t i = 0; i < addressBytes; ++i)
        r.address = r.address << 8 | pair(4 + 2 * i);
    r.data = line.substr(4 + 2 * addressBytes, line.size() - 6 - 2 * addressBytes);
    return r;
}

std::string_view sv(const QByteArray& b) { return {b.constData(), size_t(b.size())}; }

void convertLines(const QByteArray& text)
{
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        const std::optional<std::string> out = ConvertDspRecord(sv(line));
        const auto in = checkedRecord(sv(line));
        const unsigned newCount = !in ? 0 : in->type == 1 ? in->count + 1 : in->type == 3 ? in->count - 1 : in->count;
        // Exactly the checked records whose count still fits are converted.
        FUZZ_REQUIRE(out.has_value() == (in && newCount <= 0xFF));
        if (!out)
            continue;
        const auto r = checkedRecord(*out);
        FUZZ_REQUIRE(r && r->type == 2);
        FUZZ_REQUIRE(r->count == newCount);
        FUZZ_REQUIRE(r->data == in->data);
        // An S2 address holds 24 bits; what lies above is cut off.
        FUZZ_REQUIRE(r->address == ((in->address * 2 + 0x10000) & 0xFFFFFF));
    }
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

const char* const kFileNames[kRomParts] = {"boot.mot", "dspcode.mot", "dspdata.mot", "h8.mot", "const.mot"};

// The file each part's records come from (the DSP part's two are converted).
constexpr int kPartFile[kRomParts] = {0, 1, 3, 4, 4};

int fileForPrompt(const QString& prompt)
{
    if (prompt == QLatin1String("Select Boot Loader File"))
        return 0;
    if (prompt == QLatin1String("Select DSP Code File"))
        return 1;
    if (prompt == QLatin1String("Select DSP Data File"))
        return 2;
    if (prompt == QLatin1String("Select MicroController File"))
        return 3;
    if (prompt == QLatin1String("Select Constant Data File"))
        return 4;
    return -1;
}

void compile(uint8_t checks, uint8_t answers, const QByteArray& files)
{
    std::array<bool, kRomParts> checked{};
    for (int i = 0; i < kRomParts; ++i)
        checked[size_t(i)] = (checks >> i) & 1;
    const std::array<bool, kRomParts> effective = ApplyRomCheckRule(checked);
    const bool oldRom = checks & 0x20;
    const int cancelAt = answers & 7;
    const int missingAt = (answers >> 3) & 7;
    const bool emptyName = answers & 0x40;

    QTemporaryDir dir;
    FUZZ_REQUIRE(dir.isValid());
    const QList<QByteArray> pieces = files.split('~');
    std::array<QSet<QByteArray>, kRomParts> lines;
    QSet<QByteArray> converted;
    for (int i = 0; i < kRomParts; ++i) {
        const QByteArray content = i < pieces.size() ? pieces[i] : QByteArray();
        FUZZ_REQUIRE(writeFile(dir.filePath(kFileNames[i]), content));
        for (const QByteArray& l : tempesta::firmware::SRecordLines(content)) {
            lines[size_t(i)].insert(l);
            if (i == 1 || i == 2)
                if (const auto c = ConvertDspRecord(sv(l)))
                    converted.insert(QByteArray::fromStdString(*c));
        }
    }
    const QString romPath = dir.filePath("out.mot");
    const QByteArray old("S00600004844521B\r\nOLD ROM\r\n");
    if (oldRom)
        FUZZ_REQUIRE(writeFile(romPath, old));
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

    int asked = 0;
    bool cancelled = false;
    const RomResult r = CompileRom(checked, romPath, [&](const QString& prompt) -> std::optional<QString> {
        const int file = fileForPrompt(prompt);
        FUZZ_REQUIRE(file >= 0);
        const int n = asked++;
        if (n == cancelAt) {
            cancelled = true;
            return std::nullopt;
        }
        if (n == missingAt)
            return emptyName ? QString() : dir.filePath("missing.mot");
        return dir.filePath(kFileNames[file]);
    });
    FUZZ_REQUIRE(asked <= 5);
    for (const QString& line : r.terminalLines)
        FUZZ_REQUIRE(line.startsWith(QLatin1String("Min Address = ")));

    if (r.outcome != RomResult::Outcome::Written) {
        FUZZ_REQUIRE(r.title.isEmpty() == (r.outcome == RomResult::Outcome::Cancelled));
        FUZZ_REQUIRE(r.outcome != RomResult::Outcome::Cancelled || cancelled ||
                     std::none_of(checked.begin(), checked.end(), [](bool b) { return b; }));
        // Nothing of a compile that did not finish is left: the old file
        // keeps its bytes, a missing one stays missing, no temporary file.
        FUZZ_REQUIRE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden) == before);
        FUZZ_REQUIRE(QFile::exists(romPath) == oldRom);
        if (oldRom)
            FUZZ_REQUIRE(readAll(romPath) == old);
        return;
    }
    FUZZ_REQUIRE(!cancelled && r.title.isEmpty() && r.message.isEmpty());
    QStringList after = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QStringList expected = before;
    expected.removeAll(QStringLiteral("out.mot"));
    FUZZ_REQUIRE(after.removeAll(QStringLiteral("out.mot")) == 1);
    FUZZ_REQUIRE(after == expected);

    QByteArray rom = readAll(romPath);
    FUZZ_REQUIRE(rom.endsWith("\r\n"));
    rom.chop(2);
    QList<QByteArray> out = rom.split('\n');
    for (QByteArray& l : out) {
        FUZZ_REQUIRE(l.endsWith('\r') || &l == &out.back());
        if (l.endsWith('\r'))
            l.chop(1);
    }
    FUZZ_REQUIRE(out.size() >= 2 && out.front() == kRomHeaderRecord && out.back() == kRomEndRecord);
    out.removeFirst();
    out.removeLast();
    if (effective[kH8File]) {
        FUZZ_REQUIRE(!out.isEmpty() && out.back() == QByteArray::fromStdString(kRomMarkerRecord));
        out.removeLast();
    }
    FUZZ_REQUIRE(out.size() == r.recordsWritten);
    const bool romDefaults = effective[kRomDefaults];
    for (const QByteArray& line : out) {
        const auto rec = checkedRecord(sv(line));
        FUZZ_REQUIRE(rec.has_value());
        FUZZ_REQUIRE(rec->address < 0x200000);
        // Copied as it stands from a checked part whose range holds it, or
        // converted from a line of the DSP files.
        bool fromPart = false;
        for (int part = 0; part < kRomParts && !fromPart; ++part) {
            if (!effective[size_t(part)] || !RomAddressAccepted(part, uint32_t(rec->address), romDefaults))
                continue;
            fromPart = part == kDspFile ? converted.contains(line) : lines[size_t(kPartFile[part])].contains(line);
        }
        FUZZ_REQUIRE(fromPart);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input in(data, size);
    const uint8_t mode = in.u8();
    if ((mode & 1) == 0) {
        convertLines(fuzzsupport::qbytes(in.rest()));
        return 0;
    }
    const uint8_t checks = in.u8();
    const uint8_t answers = in.u8();
    compile(checks, answers, fuzzsupport::qbytes(in.rest()));
    return 0;
}
