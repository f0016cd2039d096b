#pragma once
// One firmware file at a time: the advanced panel's Program Firmware and
// Reboot Hardware, and the Debug FLASH tool's S-record programming. Every
// file is checked whole (package entry, binary image or S-record list)
// before the unit is asked to leave its application; once it has, every
// failure ends with the boot loader told to abandon its mode and the
// operator told where the unit is.
#include "config/sections.h"
#include "firmware/boot_loader.h"
#include "firmware/network_board.h"
#include "firmware/package.h"
#include "firmware/srec.h"
#include "link/device_link.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace tempesta::firmware {

// The single-file panel's firmware types, in the list's order.
enum class FirmwareType { Application = 0, NetworkBoard = 1, LocationTable = 2, Dsp = 3, BootLoader = 4 };

struct FirmwareTypeInfo {
    FirmwareType type;
    const char* text;     // the list's caption
    const char* tag;      // the package entry's 4 bytes
    const char* cliName;  // tempesta-cli firmware program-file --type
    uint32_t address;     // 0: no flash address (the network board)
    uint32_t regionEnd;   // one past the last byte the image may cover
};
const FirmwareTypeInfo& TypeInfo(FirmwareType type);
std::optional<FirmwareType> FirmwareTypeNamed(const QString& cliName);

namespace single_file {
inline constexpr int kDefaultTypeItem = 1;
inline constexpr qint64 kMinFileBytes = 1024;
inline constexpr int kMinPathChars = 3;
inline constexpr char kTempFolderName[] = "tmpdat";

inline constexpr char kCannotFindSelected[] = "Cannot find selected firmware file";
inline constexpr char kBoardMustBeBinary[] = "Linkbay Firmware must be a binary file";
inline constexpr char kSerialOnly[] = "This type of firmware file can only be programmed using a serial port";
inline constexpr char kCannotOpen[] = "Cannot Open Firmware File";
inline constexpr char kCorrupt[] = "Firmware File is Corrupt";
inline constexpr char kCannotFindPackaged[] = "Cannot Find or Open the Selected Firmware File";
inline constexpr char kNoModem[] = "Cannot use MODEM to Program Firmware";
inline constexpr char kCannotConnect[] = " Error - Cannot Connect to the Tempesta";
inline constexpr char kEthernetBootFailed[] = "Cannot communicate with the Tempesta from the Ethernet port";
inline constexpr char kProgramFailed[] = "Error - Failed to Program the Firmware";
inline constexpr char kCannotOpenSelected[] = "Cannot Open Selected File";

// The Debug FLASH tool.
inline constexpr char kInvalidSRecord[] = "Invalid S-Record, Error Detected.";
inline constexpr char kInvalidSRecordTitle[] = "S-Record Error";
inline constexpr char kAborted[] = "FLASH Programming Aborted by User";
inline constexpr char kAbortedTitle[] = "FLASH Programming Aborted";
inline constexpr char kEraseFailed[] = "An Error Occurred while Erasing the FLASH";
inline constexpr char kEraseFailedTitle[] = "FLASH Erase Failed";
inline constexpr char kFlashFailed[] = "An Error Occurred while Programming the FLASH";
inline constexpr char kFlashFailedTitle[] = "FLASH Program Failed";
inline constexpr char kDspPackageName[] = "Gale_DSP_Package.mot";
inline constexpr char kFlashLogName[] = "FlashUpload.LOG";
}  // namespace single_file

// What "Check the chosen file" found.
struct ChosenFile {
    enum class Kind { Failed, PackageEntry, OwnBinary, OwnSRecords };
    Kind kind = Kind::Failed;
    QString packagePath;   // PackageEntry
    FileEntry entry;       // PackageEntry
    int entryIndex = -1;   // PackageEntry: 0-4
    QString ownPath;       // OwnBinary, OwnSRecords
    SRecordCheck records;  // OwnSRecords: every line up to the end record checked
    QString label;         // label_cur_firmware
    QString failure;       // Failed: what was shown (empty when nothing was)
    bool ok() const { return kind != Kind::Failed; }
};

// Checks the operator's file (`ownPath`; empty for the package's file of the
// type) for the link kind; messages go to the host. An own S-record file is
// loaded and checked here, against the type's area of the flash.
ChosenFile CheckChosenFile(FirmwareType type, const QString& ownPath, link::LinkKind linkKind,
                           const PackageLocation& package, link::OperatorHost& host, int generation);

// The wait window's bar and ABORT as a progress sink.
ProgressSink HostProgress(link::OperatorHost& host);

// --- S-record programming over the serial boot loader --------------------------
enum SRecordResult : int {
    kSRecordsOk = 0,
    kSRecordsEraseFailed = 1,
    kSRecordsStoppedAfterErase = 2,
    kSRecordsProgramFailed = 3
};
struct SRecordProgramOptions {
    int generation = srec::kGenerationTagged;
    bool dsp = false;
    bool sram = false;  // SRAM loads erase nothing
};
struct SRecordRun {
    int result = kSRecordsProgramFailed;
    bool aborted = false;
    int linesSent = 0;
};
// Erases the marked sectors, enters the programming mode and sends the
// checked lines, the end record last. Not 0: ESC has been sent. Serial only
// (any other link returns 1 and sends nothing).
SRecordRun ProgramSRecords(link::DeviceLink& link, const SRecordCheck& records, const SRecordProgramOptions& options,
                           const ProgressSink& progress = {});

// --- the advanced panel ------------------------------------------------------------
struct ProgramFileRequest {
    FirmwareType type = FirmwareType::Application;
    // The operator's file; with useOwnFile clear, the package's file of the type.
    bool useOwnFile = false;
    QString ownFile;
    PackageLocation package;
    // Called once the file passed its checks, with label_cur_firmware's text.
    std::function<void(const QString& label)> started;
    // The network board type goes over FTP with this client and account.
    link::FtpClient* ftp = nullptr;
    BoardFtpSettings account;
    UpgradePacing pacing;
    QString tempFolder;  // extraction folder
    int generation = srec::kGenerationTagged;
};
struct ProgramFileResult {
    bool ok = false;
    bool inBootLoader = false;  // the unit was sent into its boot loader
    bool aborted = false;
    QString message;     // the last message shown
    uint32_t bytes = 0;  // image bytes, or S-record lines sent
};
// Program Firmware: checks, then (mainboard types) the boot loader and the
// image or S-records. The unit is left in its boot loader on success too,
// until Reboot Hardware.
ProgramFileResult ProgramFirmwareFile(link::DeviceLink& link, config::ConfigImage& image,
                                      const ProgramFileRequest& request);

// Reboot Hardware: RESET in the link's form and the boot loader's own reset.
bool RebootHardware(link::DeviceLink& link);

// --- the Debug FLASH tool ------------------------------------------------------------
// The lines and sectors "Select MOT File" loaded; an invalid file leaves the
// list with the single error line.
struct FlashToolFile {
    SRecordCheck records;
    QString fileName;
    bool dsp = false;
    bool sram = false;
};
// Loads one file, or with `dsp` the code and the data file merged (the merge
// is saved as Gale_DSP_Package.mot in `saveFolder`). Refusals are shown.
FlashToolFile LoadFlashToolFile(link::OperatorHost& host, const QString& path, const QString& dataPath, bool dsp,
                                bool sram, int generation, const QString& saveFolder);

struct FlashToolResult {
    SRecordRun run;
    QString message;  // shown when not empty
};
// Program FLASH: serial only; hands the unit to its boot loader, programs
// the list and reports; the terminal is saved as FlashUpload.LOG in `logFolder`.
FlashToolResult ProgramFlashTool(link::DeviceLink& link, const FlashToolFile& file, int generation,
                                 const QString& logFolder);

}  // namespace tempesta::firmware
