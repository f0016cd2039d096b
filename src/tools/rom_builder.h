#pragma once
// The ROM image builder of the engineering page: joins the S-record files of
// the unit's firmware parts (boot loader, DSP code and data, microcontroller
// application, constant data) into one S-record file that can burn ROM chips
// or carry all of the firmware and configuration at once. Every record must
// lie in its part's address range; DSP records are moved into the DSP image's
// place in flash on the way.
//
// The panel (its check list, the ROM file choice and the first OK/CANCEL)
// belongs to the caller; CompileRom asks for the part files through a
// callback and never shows anything itself.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tempesta::tools {

enum RomPart { kBootLoader = 0, kDspFile = 1, kH8File = 2, kFlashDefaults = 3, kRomDefaults = 4 };
inline constexpr int kRomParts = 5;

// The check list's items, in list order.
extern const std::array<const char*, kRomParts> kRomPartItems;

// The builder panel's texts.
inline constexpr char kRomPanelTitle[] = "Select S-Record Files for ROM";
inline constexpr char kRomPanelRestPrompt[] = "... Wait A Moment ...";
inline constexpr char kRomFilePrompt[] =
    "Select the ROM File.\nAll other S-Records and Files will be\nCompiled into this file.  The ROM file\ncan then be "
    "used to burn ROMs or \nall of the Firmware && Configuration.";
inline constexpr char kRomFileDialogTitle[] = "Select ROM File to Compile";
inline constexpr char kRomFileFilter[] = "S-Records|*.mot";

// The fixed records of the ROM file. The marker covers the first 64 bytes of
// the application area, which the application file itself may not fill.
inline constexpr char kRomHeaderRecord[] = "S00E0000464C4153485F6C6F6D6F74F9";
extern const std::string kRomMarkerRecord;
inline constexpr char kRomEndRecord[] = "S804030000F8";

// When items 3 and 4 are both checked, item 4 is unchecked: both constant
// data images cannot go into one ROM.
std::array<bool, kRomParts> ApplyRomCheckRule(std::array<bool, kRomParts> checked);

// The file prompts of a part, in the order they are asked; empty for a part
// outside the list.
std::vector<QString> RomPartPrompts(int part);

// Whether a record starting at `address` may go into the ROM file for `part`
// (for the DSP part: the address after conversion). The boot loader part
// reaches down to 0 only while "ROM Defaults & Tables" is checked.
bool RomAddressAccepted(int part, uint32_t address, bool romDefaultsChecked);

// One DSP record (S1, S2 or S3) rewritten as the S2 record of the ROM file:
// address × 2 + 0x10000, the data characters as they stand, new count and
// checksum. Nothing for a line that is not copied: a malformed line, a bad
// count or checksum, any other record type, or a record whose new count no
// longer fits in one byte.
std::optional<std::string> ConvertDspRecord(std::string_view line);

struct RomResult {
    enum class Outcome { Written, Cancelled, Failed } outcome = Outcome::Cancelled;
    // The message box of a failure (OK button only); empty otherwise.
    QString title, message;
    // The range report lines for the terminal, in order; kept on every outcome.
    QStringList terminalLines;
    // Records copied from the part files (header, marker and end record not
    // counted); the ROM file holds them only when the outcome is Written.
    int recordsWritten = 0;
};

// Builds the ROM file at `romPath` from the checked parts, asking for each
// part's files in turn. `askFile(prompt)` gives nullopt when the operator
// pressed CANCEL on the panel prompt (the compile ends silently), an empty
// string when the file dialog was cancelled, else the chosen path.
//
// The file at `romPath` is replaced only by a complete ROM file: on failure
// or cancel an existing file keeps its bytes, a missing one stays missing,
// and no temporary file is left. With nothing checked there is nothing to
// build and the outcome is Cancelled. Lines end with CR LF.
RomResult CompileRom(std::array<bool, kRomParts> checked, const QString& romPath,
                     const std::function<std::optional<QString>(const QString& prompt)>& askFile);

}  // namespace tempesta::tools
