#include "tools/rom_builder.h"

#include "common/logging.h"
#include "common/text.h"
#include "firmware/srec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace tempesta::tools {

const std::array<const char*, kRomParts> kRomPartItems = {"BootLoader", "DSP File", "H8 File",
                                                          "FLASH Defaults & Tables", "ROM Defaults & Tables"};

const std::string kRomMarkerRecord =
    "S244030000"
    "01234567" +
    std::string(120, '0') + "E8";

namespace {

// Record addresses at or above this are never written.
constexpr uint64_t kAddressLimit = 0x200000;

// Where the DSP image lies in flash: each DSP word address becomes a byte
// address, above the boot area.
constexpr uint64_t kDspBase = 0x10000;

// The range report: DSP code below 0x20000, DSP data above.
constexpr uint32_t kLowRangeFirst = 0x10000, kLowRangeLast = 0x1FFFF;
constexpr uint32_t kHighRangeFirst = 0x20000, kHighRangeLast = 0x2FFFF;
constexpr uint32_t kRangeStartAtRest = 0xFFFFFF;

// The DSP data file must hold at least its header, one record and its end.
constexpr int kMinDspDataLines = 4;

constexpr char kRomFileErrorTitle[] = "ROM File Open Error";
constexpr char kSelectRomFileError[] = "Select ROM File Error";
constexpr char kOpenRomFileError[] = "Open ROM File Error";
constexpr char kDspCodeErrorTitle[] = "DSP Code File Open Error";
constexpr char kSelectDspCodeError[] = "Select DSP Code Error";
constexpr char kSRecordErrorTitle[] = "S-Record File Open Error";
constexpr char kSelectSRecordError[] = "Select S-Record File Error";
constexpr char kOpenSRecordError[] = "Open S-Record File Error";
constexpr char kAddressErrorTitle[] = "S-Record Address Error";
constexpr char kAddressError[] = "Invalid Address Detected";

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

unsigned HexPair(std::string_view line, size_t at) { return text::parseHex(line.substr(at, 2)); }

// What one line of a part file is to the copy.
struct Line {
    enum class Kind { Record, Skip, EndOfFile } kind = Kind::EndOfFile;
    int type = 0;
    unsigned count = 0;
    uint64_t address = 0;
    std::string_view data;  // the data characters, without the checksum
};

Line Classify(std::string_view line)
{
    Line r;
    if (line.size() < 6 || line[0] != 'S')
        return r;
    const char t = line[1];
    if (t == '0') {
        r.kind = Line::Kind::Skip;
        return r;
    }
    if (t < '1' || t > '9')
        return r;
    r.type = t - '0';
    // An end record ends the file whether or not it checks: the ROM file gets
    // its own end record.
    if (r.type >= 7)
        return r;
    // A character that is no hex digit would read as 0 and could pass the
    // checksum while the record says something else.
    if (!std::all_of(line.begin() + 2, line.end(), IsHexDigit))
        return r;
    r.count = HexPair(line, 2);
    if (line.size() != 4 + 2 * size_t(r.count))
        return r;
    unsigned sum = 0;
    for (size_t i = 2; i + 2 < line.size(); i += 2)
        sum += HexPair(line, i);
    if (HexPair(line, line.size() - 2) != (~sum & 0xFF))
        return r;
    // S4 is reserved and S5/S6 carry a record count: no address, no data.
    if (r.type >= 4) {
        r.kind = Line::Kind::Skip;
        return r;
    }
    const size_t addressChars = 2 * size_t(r.type) + 2;
    // The count must hold the address and the checksum.
    if (r.count < addressChars / 2 + 1)
        return r;
    r.address = text::parseHex(line.substr(4, addressChars));
    r.data = line.substr(4 + addressChars, line.size() - 2 - 4 - addressChars);
    r.kind = Line::Kind::Record;
    return r;
}

std::string RecordText(char type, unsigned count, uint32_t address, int addressDigits, std::string_view data)
{
    unsigned sum = count;
    for (int shift = 0; shift < addressDigits * 4; shift += 8)
        sum += (address >> shift) & 0xFF;
    for (size_t i = 0; i + 1 < data.size(); i += 2)
        sum += HexPair(data, i);
    std::string s{'S', type};
    s += text::hex(count, 2);
    s += text::hex(address, addressDigits);
    s += data;
    s += text::hex(~sum & 0xFF, 2);
    return s;
}

// The S2 form of a checked DSP record; nothing when the new count no longer
// fits in one byte (an S1 record with 252 data bytes).
std::optional<std::string> Convert(const Line& r, uint64_t* newAddress, unsigned* newCount)
{
    const unsigned count = r.type == 1 ? r.count + 1 : r.type == 3 ? r.count - 1 : r.count;
    if (count > 0xFF)
        return std::nullopt;
    const uint64_t address = r.address * 2 + kDspBase;
    *newAddress = address;
    *newCount = count;
    return RecordText('2', count, uint32_t(address), 6, r.data);
}

QString HexText(uint32_t v) { return QString::fromStdString(text::hex(v)); }

struct Ranges {
    uint32_t lowStart = kRangeStartAtRest, lowEnd = 0, highStart = kRangeStartAtRest, highEnd = 0;

    void widen(uint64_t address, unsigned count)
    {
        const uint64_t end = count > 4 ? address + count - 4 : address;
        if (address >= kLowRangeFirst && address <= kLowRangeLast) {
            lowStart = std::min(lowStart, uint32_t(address));
            lowEnd = std::max(lowEnd, uint32_t(end));
        } else if (address >= kHighRangeFirst && address <= kHighRangeLast) {
            highStart = std::min(highStart, uint32_t(address));
            highEnd = std::max(highEnd, uint32_t(end));
        }
    }

    QString report() const
    {
        return "Min Address = " + HexText(lowStart) + ",  Max Address = " + HexText(lowEnd) +
               "Min DAddress = " + HexText(highStart) + ",  Max DAddress = " + HexText(highEnd);
    }
};

RomResult Failure(RomResult r, const char* title, const char* message)
{
    r.outcome = RomResult::Outcome::Failed;
    r.title = QString::fromLatin1(title);
    r.message = QString::fromLatin1(message);
    qCInfo(lcFirmware) << "ROM compile failed:" << r.message;
    return r;
}

// Nothing when the file cannot be read; an empty list when it holds nothing.
std::optional<QByteArrayList> ReadLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > firmware::srec::kMaxFileBytes)
        return std::nullopt;
    const QByteArray all = f.read(firmware::srec::kMaxFileBytes + 1);
    if (all.size() > firmware::srec::kMaxFileBytes || (all.isEmpty() && f.error() != QFileDevice::NoError))
        return std::nullopt;
    return firmware::SRecordLines(all);
}

enum class CopyEnd { FileDone, AddressRefused };

CopyEnd CopyLines(const QByteArrayList& lines, int part, bool romDefaults, Ranges& ranges, QByteArray& out,
                  RomResult& result)
{
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i < n; ++i) {
        const std::string_view line(lines[i].constData(), size_t(lines[i].size()));
        const Line r = Classify(line);
        if (r.kind == Line::Kind::EndOfFile)
            return CopyEnd::FileDone;
        if (r.kind == Line::Kind::Skip)
            continue;
        std::string record(line);
        uint64_t address = r.address;
        unsigned count = r.count;
        if (part == kDspFile) {
            auto converted = Convert(r, &address, &count);
            if (!converted)
                return CopyEnd::FileDone;
            record = std::move(*converted);
        }
        if (address >= kAddressLimit || !RomAddressAccepted(part, uint32_t(address), romDefaults))
            return CopyEnd::AddressRefused;
        ranges.widen(address, count);
        if (i >= n - 2)
            result.terminalLines << ranges.report();
        out.append(record.data(), qsizetype(record.size()));
        out.append("\r\n");
        ++result.recordsWritten;
    }
    return CopyEnd::FileDone;
}

}  // namespace

std::array<bool, kRomParts> ApplyRomCheckRule(std::array<bool, kRomParts> checked)
{
    if (checked[kFlashDefaults] && checked[kRomDefaults])
        checked[kRomDefaults] = false;
    return checked;
}

std::vector<QString> RomPartPrompts(int part)
{
    switch (part) {
    case kBootLoader:
        return {QStringLiteral("Select Boot Loader File")};
    case kDspFile:
        return {QStringLiteral("Select DSP Code File"), QStringLiteral("Select DSP Data File")};
    case kH8File:
        return {QStringLiteral("Select MicroController File")};
    case kFlashDefaults:
    case kRomDefaults:
        return {QStringLiteral("Select Constant Data File")};
    default:
        return {};
    }
}

bool RomAddressAccepted(int part, uint32_t address, bool romDefaultsChecked)
{
    const auto within = [address](uint32_t first, uint32_t last) { return address >= first && address <= last; };
    switch (part) {
    case kBootLoader:
        return within(romDefaultsChecked ? 0x0000 : 0x2000, 0x3FFF);
    case kDspFile:
        return within(0x10000, 0x2FFFF);
    case kH8File:
        return within(0x30040, 0x1BFFFF);
    case kFlashDefaults:
        return within(0x1C0000, 0x1FFFFF);
    case kRomDefaults:
        return within(0x6000, 0x7FFFF);
    default:
        return false;
    }
}

std::optional<std::string> ConvertDspRecord(std::string_view line)
{
    const Line r = Classify(line);
    if (r.kind != Line::Kind::Record)
        return std::nullopt;
    uint64_t address = 0;
    unsigned count = 0;
    return Convert(r, &address, &count);
}

RomResult CompileRom(std::array<bool, kRomParts> checked, const QString& romPath,
                     const std::function<std::optional<QString>(const QString& prompt)>& askFile)
{
    RomResult result;
    checked = ApplyRomCheckRule(checked);
    if (std::none_of(checked.begin(), checked.end(), [](bool b) { return b; }))
        return result;
    if (romPath.size() < 3)
        return Failure(std::move(result), kRomFileErrorTitle, kSelectRomFileError);

    // The new image goes to a temporary file beside the old one and replaces
    // it only when complete: a compile that stops half way must neither
    // leave an old image's tail behind nor spoil a good image.
    QSaveFile rom(romPath);
    if (!rom.open(QIODevice::WriteOnly)) {
        qCWarning(lcFirmware) << "cannot open ROM file" << romPath << rom.errorString();
        return Failure(std::move(result), kRomFileErrorTitle, kOpenRomFileError);
    }
    QByteArray out = QByteArray(kRomHeaderRecord) + "\r\n";

    const bool romDefaults = checked[kRomDefaults];
    for (int part = 0; part < kRomParts; ++part) {
        if (!checked[size_t(part)])
            continue;
        Ranges ranges;
        const std::vector<QString> prompts = RomPartPrompts(part);
        std::vector<QString> paths;
        for (size_t p = 0; p < prompts.size(); ++p) {
            const std::optional<QString> path = askFile(prompts[p]);
            if (!path)
                return result;  // QSaveFile discards the temporary file
            const QFileInfo info(*path);
            if (path->isEmpty() || !info.isFile()) {
                if (part == kDspFile && p == 0)
                    return Failure(std::move(result), kDspCodeErrorTitle, kSelectDspCodeError);
                return Failure(std::move(result), kSRecordErrorTitle, kSelectSRecordError);
            }
            paths.push_back(*path);
        }
        for (size_t p = 0; p < paths.size(); ++p) {
            const std::optional<QByteArrayList> lines = ReadLines(paths[p]);
            const bool dspData = part == kDspFile && p == 1;
            if (!lines || lines->isEmpty() || (dspData && lines->size() < kMinDspDataLines))
                return Failure(std::move(result), kSRecordErrorTitle, kOpenSRecordError);
            if (CopyLines(*lines, part, romDefaults, ranges, out, result) == CopyEnd::AddressRefused)
                return Failure(std::move(result), kAddressErrorTitle, kAddressError);
        }
    }
    if (checked[kH8File])
        out += QByteArray::fromStdString(kRomMarkerRecord) + "\r\n";
    out += QByteArray(kRomEndRecord) + "\r\n";

    if (rom.write(out) != out.size() || !rom.commit()) {
        qCWarning(lcFirmware) << "cannot write ROM file" << romPath << rom.errorString();
        return Failure(std::move(result), kRomFileErrorTitle, kOpenRomFileError);
    }
    result.outcome = RomResult::Outcome::Written;
    qCInfo(lcFirmware) << "ROM file written:" << romPath << result.recordsWritten << "records";
    return result;
}

}  // namespace tempesta::tools
