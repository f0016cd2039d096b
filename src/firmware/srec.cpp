#include "firmware/srec.h"

#include "common/logging.h"
#include "firmware/boot_protocol.h"
#include "firmware/flash_map.h"

#include <QFile>

#include <bit>

namespace tempesta::firmware {

namespace {

constexpr uint8_t kNotHex = 0xFF;

constexpr std::array<uint8_t, 256> kHexValue = [] {
    std::array<uint8_t, 256> t{};
    t.fill(kNotHex);
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = uint8_t(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        t[size_t(c)] = uint8_t(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        t[size_t(c)] = uint8_t(c - 'a' + 10);
    return t;
}();

uint8_t hexDigit(char c) { return kHexValue[uint8_t(c)]; }

// Two hex digits at `at`; the caller has checked that they are hex.
unsigned hexByte(const char* p, qsizetype at) { return unsigned(hexDigit(p[at]) << 4 | hexDigit(p[at + 1])); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An end record is any record whose type digit is above 6 (S7, S8, S9).
bool isEndRecord(const QByteArray& line)
{
    return line.size() >= 2 && line[0] == 'S' && line[1] >= '7' && line[1] <= '9';
}

bool isHeaderRecord(const QByteArray& line) { return line.size() >= 2 && line[0] == 'S' && line[1] == '0'; }

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

SRecordCheck refused(int line, const char* rule)
{
    SRecordCheck c;
    c.failedLine = line;
    c.failedRule = QString::fromLatin1(rule);
    qCInfo(lcFirmware) << "S-record file refused, line" << line << ":" << rule;
    return c;
}

// Checks one line's form, count and checksum. Null when it passes.
const char* checkLine(const QByteArray& line, bool first)
{
    const qsizetype n = line.size();
    if (n < 6)
        return srec::kRuleLineTooShort;
    const char* p = line.constData();
    if (p[0] != 'S' || !isDigit(p[1]))
        return srec::kRuleNotSRecord;
    if (first && p[1] != '0')
        return srec::kRuleFirstNotS0;
    // Every character after the type is a hex digit, so nothing the unit
    // would read differently gets past the sum below.
    for (qsizetype i = 2; i < n; ++i)
        if (hexDigit(p[i]) == kNotHex)
            return srec::kRuleNotHex;
    const unsigned count = hexByte(p, 2);
    if (count != unsigned((n - 4) / 2))
        return srec::kRuleCount;
    // The pairs from the count up to, not including, the checksum.
    unsigned sum = 0;
    for (qsizetype i = 2; i + 1 < n - 2; i += 2)
        sum += hexByte(p, i);
    if (hexByte(p, n - 2) != (~sum & 0xFF))
        return srec::kRuleChecksum;
    return nullptr;
}

int sectorBit(uint32_t address)
{
    const auto s = flash::SectorOf(address);
    if (!s || flash::kSectorStarts[size_t(*s)] == flash::kLastSectorStart)
        return -1;
    return *s;
}

}  // namespace

std::vector<uint32_t> SRecordCheck::markedSectorStarts() const
{
    std::vector<uint32_t> starts;
    for (int i = 0; i < flash::kSectorCount; ++i)
        if (sectorMask & (uint64_t(1) << i))
            starts.push_back(flash::kSectorStarts[size_t(i)]);
    return starts;
}

SRecordCheck LoadSRecords(const QByteArrayList& lines, const SRecordOptions& options)
{
    if (lines.size() <= srec::kMinLinesExclusive)
        return refused(0, srec::kRuleFewLines);
    const bool dsp = options.programDsp;
    const bool sram = options.programSram && !dsp;
    const bool mark = options.markSectors && !sram;

    SRecordCheck c;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QByteArray& line = lines[index];
        const int lineNumber = int(index) + 1;
        if (const char* rule = checkLine(line, index == 0))
            return refused(lineNumber, rule);
        const int type = line[1] - '0';
        ++c.records[size_t(type)];
        if (type > 6) {
            c.endIndex = int(index);
            break;
        }
        // S4 is reserved and S5/S6 carry a record count: neither holds data.
        if (type < 1 || type > 3)
            continue;

        const unsigned count = hexByte(line.constData(), 2);
        const unsigned addressBytes = unsigned(type) + 1;
        // The address and the checksum must fit inside the count.
        if (count < addressBytes + 1)
            return refused(lineNumber, srec::kRuleRecordTooShort);
        uint64_t address = 0;
        for (unsigned i = 0; i < addressBytes; ++i)
            address = address << 8 | hexByte(line.constData(), 4 + 2 * qsizetype(i));
        const unsigned dataBytes = count - addressBytes - 1;
        // A record without data still names an address; it must be a
        // place the records may go to.
        const uint64_t last = address + (dataBytes ? dataBytes - 1 : 0);

        // Where the bytes land: DSP records are placed by the DSP mode.
        const uint64_t first = dsp ? flash::DspFlashAddress(address) : address;
        const uint64_t end = dsp ? first + (dataBytes ? dataBytes - 1 : 0) : last;
        if (sram) {
            if (address <= flash::kSramAbove || last >= flash::kSramBelow)
                return refused(lineNumber, srec::kRuleOutsideSram);
        } else if (dsp) {
            if (end >= flash::kDspImageEnd)
                return refused(lineNumber, srec::kRuleOutsideDsp);
        } else if (address < flash::kFirstWritable || last > flash::kLastWritable) {
            return refused(lineNumber, srec::kRuleOutsideFlash);
        }
        if (!sram &&
            ((options.regionStart && first < *options.regionStart) || (options.regionEnd && end >= *options.regionEnd)))
            return refused(lineNumber, srec::kRuleOutsideRegion);
        if (mark) {
            if (dsp) {
                c.sectorMask |= uint64_t(1) << *flash::SectorOf(flash::kDspImage);
                c.sectorMask |= uint64_t(1) << *flash::SectorOf(flash::kDspImage + 0x10000);
            } else if (dataBytes) {
                for (const uint64_t a : {address, last})
                    if (const int bit = sectorBit(uint32_t(a)); bit >= 0)
                        c.sectorMask |= uint64_t(1) << bit;
            }
        }
        if (dataBytes) {
            if (!c.lowestAddress || first < *c.lowestAddress)
                c.lowestAddress = uint32_t(first);
            if (!c.highestAddress || end > *c.highestAddress)
                c.highestAddress = uint32_t(end);
        }
    }
    // A file cut short (a transfer or copy that stopped early) has no end
    // record; programming it would leave a partial image behind.
    if (c.endIndex < 0)
        return refused(int(lines.size()), srec::kRuleNoEndRecord);

    c.valid = true;
    c.lines = lines.mid(0, c.endIndex + 1);
    c.markedSectors = std::popcount(c.sectorMask);
    qCDebug(lcFirmware) << "S-records checked:" << c.lines.size() << "lines," << c.markedSectors << "sectors";
    return c;
}

QByteArrayList SRecordLines(const QByteArray& text)
{
    QByteArrayList lines;
    const char* p = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && p[end] != '\n')
            ++end;
        qsizetype keep = end;
        while (keep > start && isWhite(p[keep - 1]))
            --keep;
        lines.append(QByteArray(p + start, keep - start));
        start = end + 1;
    }
    return lines;
}

SRecordCheck LoadSRecordFile(const QString& path, const SRecordOptions& options)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcFirmware) << "cannot open S-record file" << path << f.errorString();
        return refused(0, srec::kRuleCannotRead);
    }
    if (f.size() > srec::kMaxFileBytes)
        return refused(0, srec::kRuleFileTooLarge);
    // Read one byte past the limit: a file that grew, or a device that
    // reports no size, is refused too.
    const QByteArray text = f.read(srec::kMaxFileBytes + 1);
    if (text.size() > srec::kMaxFileBytes)
        return refused(0, srec::kRuleFileTooLarge);
    if (text.isEmpty() && f.error() != QFileDevice::NoError) {
        qCWarning(lcFirmware) << "cannot read S-record file" << path << f.errorString();
        return refused(0, srec::kRuleCannotRead);
    }
    return LoadSRecords(SRecordLines(text), options);
}

std::optional<QByteArrayList> MergeDspPackage(const QByteArrayList& codeLines, const QByteArrayList& dataLines)
{
    if (codeLines.size() <= srec::kMinLinesExclusive || dataLines.size() <= srec::kMinLinesExclusive)
        return std::nullopt;
    qsizetype codeEnd = codeLines.size() - 1;
    while (codeEnd >= 0 && !isEndRecord(codeLines[codeEnd]))
        --codeEnd;
    if (codeEnd < 0)
        return std::nullopt;

    QByteArrayList merged = codeLines.mid(0, codeEnd);
    // Only a header is dropped: a data file without one keeps its first
    // record.
    const qsizetype first = isHeaderRecord(dataLines[0]) ? 1 : 0;
    if (dataLines.size() - first > 2) {
        for (qsizetype i = first; i < dataLines.size() - 1 && !isEndRecord(dataLines[i]); ++i)
            merged.append(dataLines[i]);
    }
    merged.append(codeLines[codeEnd]);
    return merged;
}

std::vector<BootFrame> EraseFrames(uint64_t sectorMask, int generation)
{
    std::vector<BootFrame> frames;
    const auto marked = [&](auto each) {
        for (int i = 0; i < flash::kSectorCount; ++i)
            if (sectorMask & (uint64_t(1) << i))
                each(flash::kSectorStarts[size_t(i)]);
    };
    switch (generation) {
    case srec::kGenerationEarly:
    case srec::kGenerationSectors:
        frames.push_back({TextFrame("ERASE"), srec::kEraseCommandMs});
        if (generation == srec::kGenerationSectors)
            marked([&](uint32_t start) {
                frames.push_back({QByteArray::fromStdString(SectorRecord(start)), srec::kEraseSectorMs});
            });
        // The unit's answer to the end of the sector list is not waited for.
        frames.push_back({QByteArray(boot::kEndRecord), srec::kEndRecordMs, srec::kExtraAttempts, false});
        break;
    case srec::kGenerationTagged:
        marked([&](uint32_t start) { frames.push_back({EraseSectorFrame(start), srec::kEraseSectorMs}); });
        break;
    default:
        break;
    }
    return frames;
}

std::optional<BootFrame> ProgramModeFrame(int generation, bool dsp)
{
    const QByteArray mode = dsp ? QByteArray("PROGDSP") : QByteArray("PROGRAM");
    switch (generation) {
    case srec::kGenerationEarly:
    case srec::kGenerationSectors:
        return BootFrame{TextFrame(mode), srec::kProgramModeMs};
    case srec::kGenerationTagged:
        return BootFrame{TextFrame("AUR+|" + mode + "|"), srec::kProgramModeMs};
    default:
        return std::nullopt;
    }
}

}  // namespace tempesta::firmware
