#pragma once
// Program Configuration and its partial runs: the site's configuration sent
// to the unit section by section inside a session, the network board's
// sections and its FLASH store, the audio parts alone, the network board's
// IP settings, and the reset of the unit's user accounts.
//
// Beyond sending, a full run keeps the operator safe: it reads the unit's
// configuration into a dated backup before the first section goes, reads
// back what it sent and compares, and after a failure says which sections
// reached the unit and offers to send the backup back.
#include "config/sections.h"
#include "link/device_link.h"
#include "transfer/compare.h"
#include "transfer/transfer_run.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tempesta::transfer {

namespace program_text {
inline constexpr char kInvalidIpTitle[] = "Error - Invalid IP Configuration";
inline constexpr char kInvalidIp[] =
    "Invalid IP Address Configuration.\n\nThe IP Address and/or Subnet Mask are not configured correctly.\n\n"
    "Make sure a valid IP Address is configured and the Subnet Mask is valid.";
inline constexpr char kInvalidSntpTitle[] = "Error - Invalid SNTP Configuration";
inline constexpr char kInvalidSntp[] =
    "Invalid SNTP Configuration.\n\nSNTP is enabled, but no NTP server's have been configured.\n"
    "Configure at least one NTP Server with a valid IP address.";
inline constexpr char kInvalidCountyTitle[] = "Error - Invalid Configuration";
inline constexpr char kInvalidCounty[] =
    "Invalid County Configuration.\n\nMake sure that at least one county is configured\n"
    "and a valid county of license is selected.";
inline constexpr char kDecoderRwtTitle[] = "Error - Decoder Only Cannot Encode a RWT";
inline constexpr char kDecoderRwt[] =
    "Invalid Automatic RWT Configuration.\n\nThe connected Encoder/Decoder is a Decoder Only, it cannot encode a "
    "RWT.\nAutomatic RWT Generation will be disabled, it will not function.";
inline constexpr char kUserDefaultsTitle[] = "Set User Account Defaults";
inline constexpr char kBackupFailedTitle[] = "Configuration Backup Failed";
inline constexpr char kVerifyTitle[] = "Configuration Read-Back Differs";
inline constexpr char kPartialTitle[] = "Encoder/Decoder Partly Programmed";
inline constexpr char kRestoredTitle[] = "Backup Programmed";
inline constexpr char kConfirmTitle[] = "Program Encoder/Decoder Configuration";
inline constexpr char kRestoreQuestion[] = "Program the backup taken before this run back into the Encoder/Decoder?";
inline constexpr char kNoNetworkBoard[] =
    "The Encoder/Decoder has no network board that this connection can reach; nothing was sent.";
}  // namespace program_text

// The text of the Set User Defaults question: it names the factory
// administrator's password and PIN (from the factory values).
QString UserDefaultsQuestion();

struct ProgramOptions {
    bool debugMode = false;  // no SCTE-18 closing command
    bool backup = true;      // read the unit into a backup first
    bool verify = true;      // read back and compare afterwards
    // Show what will change (from the same read as the backup) and ask
    // before anything is sent.
    bool preview = false;
    // The pauses that let the unit pass its settings to the network board and
    // settle at the end; tests against the simulated unit may set them to 0.
    int boardSettleMs = 1000;
    int finishPauseMs = 500;
    // Where the backup goes ("Configs/archive/<site>.<yyyyMMdd-HHmmss>.unit.cfg").
    QString backupFolder;
    QString siteName;
    // Saves the site's changed sections (run at the start).
    std::function<void()> save;
};

struct ProgramResult {
    enum class Outcome {
        NotConnected,
        CheckFailed,
        LogonFailed,
        Declined,
        Aborted,
        Failed,
        Succeeded
    } outcome = Outcome::NotConnected;
    std::vector<StepResult> steps;
    std::vector<StepWarning> warnings;         // steps that failed and were gone past
    QString backupPath;                        // empty: no backup was written
    QString backupSkipped;                     // why there is none
    QStringList changes;                       // the preview, in the pages' words
    bool verified = false;                     // a read-back ran
    QString verifyError;                       // why it did not
    std::vector<Difference> differences;       // what the read-back found
    std::vector<config::Section> notReadBack;  // sent, but a read may not ask for them
    bool restored = false;                     // the backup was sent back, every step of it
    std::vector<StepResult> restoreSteps;
    QString message;  // the first failure shown
};

// Program Configuration. `password` is the connection settings' password.
ProgramResult ProgramConfiguration(link::DeviceLink& link, config::ConfigImage& image, const QString& password,
                                   const ProgramOptions& options);

enum class AudioPart { General, Receivers };
// Upload Audio Configuration / Program Settings (General) and Program
// Expansion Audio (Receivers): one audio part, the other left unchanged.
ProgramResult ProgramAudioPart(link::DeviceLink& link, config::ConfigImage& image, const QString& password,
                               AudioPart part, const std::function<void()>& save = {});
// Program IP Settings: the network board's address, then its FLASH store.
ProgramResult ProgramIpSettings(link::DeviceLink& link, config::ConfigImage& image);
// Set User Defaults: asks first unless `confirmed`.
ProgramResult ProgramUserDefaults(link::DeviceLink& link, const QString& password, bool confirmed = false);

}  // namespace tempesta::transfer
