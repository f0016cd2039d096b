#pragma once
// S-record files for the serial boot loader: the check both the single-file
// panel and the Debug FLASH tool apply before anything is erased, the DSP
// code + data merge, and the erase and program-mode frames of each boot
// loader generation. Nothing here talks to a unit; the exchange loop sends
// what these functions build.
#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tempesta::firmware {

namespace srec {
// A file larger than this is refused before it is read: a full 2 MB image
// as S-records is about 5 MB of text.
inline constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
// The list must hold more than this many lines.
inline constexpr int kMinLinesExclusive = 3;

// Why a file was refused; stable texts (the command line prints them).
inline constexpr char kRuleCannotRead[] = "cannot read the file";
inline constexpr char kRuleFileTooLarge[] = "file too large";
inline constexpr char kRuleFewLines[] = "fewer than 4 lines";
inline constexpr char kRuleLineTooShort[] = "line too short";
inline constexpr char kRuleNotSRecord[] = "not an S record";
inline constexpr char kRuleFirstNotS0[] = "first line not S0";
inline constexpr char kRuleNotHex[] = "not hexadecimal";
inline constexpr char kRuleCount[] = "count field";
inline constexpr char kRuleChecksum[] = "checksum";
inline constexpr char kRuleRecordTooShort[] = "record too short for its address";
inline constexpr char kRuleOutsideFlash[] = "address outside the flash";
inline constexpr char kRuleOutsideSram[] = "address outside the SRAM window";
inline constexpr char kRuleOutsideRegion[] = "address outside the component's area";
inline constexpr char kRuleOutsideDsp[] = "address outside the DSP image";
inline constexpr char kRuleNoEndRecord[] = "no end record";

// The boot loader generations of the FLASH tool's choice (item 0-2).
inline constexpr int kGenerationEarly = 0;    // "E01.02 or Earlier"
inline constexpr int kGenerationSectors = 1;  // "V01.00 - V01.03"
inline constexpr int kGenerationTagged = 2;   // "V02.00 or Later"

// Reply limits of the erase and program-mode exchanges (each with one
// extra attempt).
inline constexpr int kEraseCommandMs = 2000;
inline constexpr int kEraseSectorMs = 8000;
inline constexpr int kEndRecordMs = 2000;
inline constexpr int kProgramModeMs = 2000;
inline constexpr int kExtraAttempts = 1;
}  // namespace srec

struct SRecordOptions {
    int generation = srec::kGenerationTagged;  // 0, 1 or 2
    // Every data record marks the DSP image's two sectors instead of its own.
    bool programDsp = false;
    // Records go to the unit's SRAM: nothing is marked and every data record
    // must lie inside the SRAM window. Ignored with programDsp (the tool
    // clears it when DSP is chosen).
    bool programSram = false;
    // Whether the records mark sectors at all: the single-file panel always
    // marks; the Debug FLASH tool marks only for generations 1 and 2.
    bool markSectors = true;
    // Where the records' bytes may go in flash, [regionStart, regionEnd):
    // a component's own area. Unset: the whole writable range.
    std::optional<uint32_t> regionStart, regionEnd;

    // The Debug FLASH tool's settings for one file.
    static SRecordOptions debugTool(int generation, bool dsp, bool sram)
    {
        SRecordOptions o;
        o.generation = generation;
        o.programDsp = dsp;
        o.programSram = sram && !dsp;
        o.markSectors = generation == srec::kGenerationSectors || generation == srec::kGenerationTagged;
        return o;
    }
};

struct SRecordCheck {
    bool valid = false;
    // The checked lines: the first line up to and including the first end
    // record, so the last line is the end record. Empty on failure.
    QByteArrayList lines;
    uint64_t sectorMask = 0;  // bit i: sector i of flash::kSectorStarts
    int markedSectors = 0;
    std::array<int, 10> records{};  // checked lines by record type S0-S9
    // First and last data byte over all data records that carry data, as
    // flash addresses (a DSP record's bytes where its mode places them).
    std::optional<uint32_t> lowestAddress;
    std::optional<uint32_t> highestAddress;
    int endIndex = -1;  // 0-based index of the end record in the input
    // On failure: the failing line (1-based; 0 when the file as a whole
    // failed) and one of the srec::kRule texts.
    int failedLine = 0;
    QString failedRule;

    std::vector<uint32_t> markedSectorStarts() const;
};

// Checks `lines` (no line ends) up to and including the first end record;
// the lines after it are neither checked nor kept.
SRecordCheck LoadSRecords(const QByteArrayList& lines, const SRecordOptions& options = {});

// A file's text as lines: LF or CR LF ends, trailing white space trimmed; a
// final line end does not start another line.
QByteArrayList SRecordLines(const QByteArray& text);

// Reads and checks a file; over srec::kMaxFileBytes it is refused unread.
SRecordCheck LoadSRecordFile(const QString& path, const SRecordOptions& options = {});

// The DSP package: the code lines up to their last end record, the data
// lines between their leading S0 and their first end record (or their last
// line), then the code's end record. Nothing when either list has 3 lines or
// fewer, or the code has no end record.
std::optional<QByteArrayList> MergeDspPackage(const QByteArrayList& codeLines, const QByteArrayList& dataLines);

// One frame for the serial boot loader and how its exchange goes.
struct BootFrame {
    QByteArray bytes;
    int timeLimitMs = 0;
    int extraAttempts = srec::kExtraAttempts;
    bool replyRequired = true;  // no reply ends the programming
};

// The erase step for the marked sectors (bits beyond the sector table are
// ignored): generation 0 "ERASE" then the end record; generation 1 "ERASE",
// each marked sector's empty S2 record in ascending order, the end record;
// generation 2 one "AUR+|ERASE|" frame per marked sector. Nothing for any
// other generation. SRAM programming skips this step.
std::vector<BootFrame> EraseFrames(uint64_t sectorMask, int generation);

// "PROGRAM" / "PROGDSP" (generations 0 and 1) or "AUR+|PROGRAM|" /
// "AUR+|PROGDSP|" (generation 2); nothing for any other generation.
std::optional<BootFrame> ProgramModeFrame(int generation, bool dsp);

}  // namespace tempesta::firmware
