// The S-record inputs the S-record fuzz target does not reach: the first byte
// picks the form. Even: an operator's own S-record file on the single-file
// panel (bits 1-3: the firmware type, bits 4-5: the boot loader generation),
// checked against the type's own area of the flash. Odd: the FLASH tool's
// DSP code and data files (the rest split at the first '~'), merged into one
// package (`MergeDspPackage`) and checked as DSP records (bits 1-2: the
// generation).
//
// A merged package is the code up to its last end record, then data lines,
// then that end record; an accepted file keeps every data byte inside the
// type's area and marks only the sectors that area covers.
#include "firmware/flash_map.h"
#include "firmware/single_file.h"
#include "firmware/srec.h"
#include "fuzz_support.h"

#include <QSet>

using namespace tempesta::firmware;

FUZZ_INITIALIZE_QUIET_QT

namespace {

bool isEnd(const QByteArray& l) { return l.size() >= 2 && l[0] == 'S' && l[1] >= '7' && l[1] <= '9'; }

// The sectors an area [first, end) covers, the last sector never.
uint64_t sectorsOf(uint32_t first, uint32_t end)
{
    uint64_t mask = 0;
    for (int i = 0; i < flash::kSectorCount; ++i) {
        const uint32_t start = flash::kSectorStarts[size_t(i)];
        const uint32_t next =
            i + 1 < flash::kSectorCount ? flash::kSectorStarts[size_t(i + 1)] : flash::kLastWritable + 1;
        if (start < end && next > first && start != flash::kLastSectorStart)
            mask |= uint64_t(1) << i;
    }
    return mask;
}

void checkAccepted(const SRecordCheck& c, const QByteArrayList& lines)
{
    if (!c.valid) {
        FUZZ_REQUIRE(c.lines.isEmpty() && c.sectorMask == 0 && c.markedSectors == 0);
        FUZZ_REQUIRE(c.failedLine >= 0 && c.failedLine <= lines.size() && !c.failedRule.isEmpty());
        return;
    }
    FUZZ_REQUIRE(c.lines == lines.mid(0, c.endIndex + 1));
    FUZZ_REQUIRE(isEnd(c.lines.back()));
    for (qsizetype i = 0; i + 1 < c.lines.size(); ++i)
        FUZZ_REQUIRE(!isEnd(c.lines[i]));
    FUZZ_REQUIRE(c.lowestAddress.has_value() == c.highestAddress.has_value());
    FUZZ_REQUIRE(!c.lowestAddress || *c.lowestAddress <= *c.highestAddress);
    int total = 0;
    for (int n : c.records)
        total += n;
    FUZZ_REQUIRE(total == c.lines.size());
}

void singleFile(uint8_t pick, const QByteArray& text)
{
    const auto type = FirmwareType(((pick >> 1) & 7) % 5);
    // The network board takes binary images only; its files never get here.
    if (type == FirmwareType::NetworkBoard)
        return;
    const FirmwareTypeInfo& info = TypeInfo(type);
    const int generation = ((pick >> 4) & 3) % 3;
    // The single-file panel always marks, and keeps a file to its type's area.
    SRecordOptions o;
    o.generation = generation;
    o.programDsp = type == FirmwareType::Dsp;
    o.markSectors = true;
    o.regionStart = info.address;
    o.regionEnd = info.regionEnd;
    const QByteArrayList lines = SRecordLines(text);
    const SRecordCheck c = LoadSRecords(lines, o);
    checkAccepted(c, lines);
    if (!c.valid)
        return;
    if (c.lowestAddress) {
        FUZZ_REQUIRE(*c.lowestAddress >= info.address);
        FUZZ_REQUIRE(*c.highestAddress < info.regionEnd);
    }
    FUZZ_REQUIRE((c.sectorMask & ~sectorsOf(info.address, info.regionEnd)) == 0);
    FUZZ_REQUIRE((c.sectorMask != 0) == (type == FirmwareType::Dsp ? c.records[1] + c.records[2] + c.records[3] > 0
                                                                   : c.lowestAddress.has_value()));
    // The erase step names each marked sector once (generation 2) or wraps
    // them in ERASE and the end record (generation 1).
    const auto frames = EraseFrames(c.sectorMask, generation);
    const int sectors = c.markedSectors;
    FUZZ_REQUIRE(int(frames.size()) == (generation == 2 ? sectors : generation == 1 ? sectors + 2 : 2));
}

void dspPackage(uint8_t pick, const QByteArray& text)
{
    const qsizetype split = text.indexOf('~');
    const QByteArray code = split < 0 ? text : text.left(split);
    const QByteArray data = split < 0 ? QByteArray() : text.mid(split + 1);
    const QByteArrayList codeLines = SRecordLines(code);
    const QByteArrayList dataLines = SRecordLines(data);
    const auto merged = MergeDspPackage(codeLines, dataLines);
    if (!merged) {
        FUZZ_REQUIRE(codeLines.size() <= 3 || dataLines.size() <= 3 ||
                     std::none_of(codeLines.begin(), codeLines.end(), isEnd));
        return;
    }
    FUZZ_REQUIRE(codeLines.size() > 3 && dataLines.size() > 3);
    // The code's lines before its last end record, data lines in their
    // order, that end record last.
    qsizetype codeEnd = codeLines.size() - 1;
    while (!isEnd(codeLines[codeEnd]))
        --codeEnd;
    FUZZ_REQUIRE(merged->size() >= codeEnd + 1);
    FUZZ_REQUIRE(merged->mid(0, codeEnd) == codeLines.mid(0, codeEnd));
    FUZZ_REQUIRE(merged->back() == codeLines[codeEnd]);
    const QByteArrayList middle = merged->mid(codeEnd, merged->size() - codeEnd - 1);
    FUZZ_REQUIRE(middle.size() < dataLines.size());
    // A subsequence of the data lines; the data file's header never goes in.
    qsizetype from = dataLines[0].startsWith("S0") ? 1 : 0;
    for (const QByteArray& l : middle) {
        FUZZ_REQUIRE(!isEnd(l));
        while (from < dataLines.size() && dataLines[from] != l)
            ++from;
        FUZZ_REQUIRE(from < dataLines.size());
        ++from;
    }

    const int generation = ((pick >> 1) & 3) % 3;
    const SRecordCheck c = LoadSRecords(*merged, SRecordOptions::debugTool(generation, true, false));
    checkAccepted(c, *merged);
    if (!c.valid)
        return;
    if (c.lowestAddress) {
        FUZZ_REQUIRE(*c.lowestAddress >= flash::kDspImage);
        FUZZ_REQUIRE(*c.highestAddress < flash::kDspImageEnd);
    }
    FUZZ_REQUIRE((c.sectorMask & ~sectorsOf(flash::kDspImage, flash::kDspImageEnd)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input in(data, size);
    const uint8_t pick = in.u8();
    const QByteArray text = fuzzsupport::qbytes(in.rest());
    if (pick & 1)
        dspPackage(pick, text);
    else
        singleFile(pick, text);
    return 0;
}
