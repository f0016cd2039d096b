#pragma once
// The alert, audio and test controls of the main window as operations on the
// unit. Each control is one row of the operation table below (logon or not,
// command, frame form, payload builder, attempts, time limit, least status,
// failure text and title, the audio switch follow-up), run inside the session
// frame (connect, wait window, logon where the row says so, the commands, log
// off, release) on every path. The payload builders read what the controls
// hold from one `ControlValues`, so the window, the command line and the
// tests run the same rows.
#include "alerts/ops/unit_commands.h"
#include "link/device_link.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tempesta::alerts {

inline constexpr char kOperationWaitText[] = "... Wait A Moment ...\r\nUploading Data to the Tempesta";

// What the controls hold when a button is pressed.
struct ControlValues {
    std::string header;                       // the encoder panel's header text
    Tone tone = Tone::Att853;                 // the tone list
    int sectionNumber = 1;                    // the audio section list's index + 1
    uint8_t recordSource = kRecordSourceMic;  // the record source list's code
    int audioTestItem = 0;                    // the audio test items' index
    uint32_t audioTestMask = 0;               // the audio test's output check list
    CgMode cgMode = CgMode::AlignmentPage;
    CgSelection cgSelection = CgSelection::AllCgs;
    bool cgAttentionTone = false;
    uint32_t cgMask = 0;  // the CG test's output check list
    QString cgText = QStringLiteral("CG Test");
    int numeric = 0;                      // the debug page's numeric box
    std::string text;                     // the debug page's text box
    uint8_t startCode = 1, endCode = 4;   // the debug page's code boxes
    bool aflashRaw = false;               // "INIT AFLASH" raw box
    bool sendSwitches = false;            // "Activate audio switches during playback" (send, EOM, tones)
    bool playbackSwitches = false;        // the playback group's box of the same caption
    std::vector<uint8_t> stationMessage;  // the station message editor's record (256 bytes)
};

using PayloadBuilder = std::vector<uint8_t> (*)(const ControlValues&);

// Which box decides whether the audio switch command follows, and its value.
enum class SwitchBox { None, Send, Playback, Always };

// The reset text frame on links that are not Ethernet: after the command's
// reply (the utilities page) or before the command (the debug page).
enum class ResetTextFrame { None, After, Before };

// Lines the debug page adds to the terminal view from a reply.
enum class TerminalNote { None, AudioFileInfo, GpiBoardStatus };

struct AlertOperation {
    const char* name;
    bool logon;  // inside a session (the session number as parameter)
    link::CommandId command;
    bool currentForm;        // the link's own form (packet or legacy text); else a packet
    PayloadBuilder payload;  // nullptr: none
    int extraAttempts;
    int timeLimitMs;  // 0: the link's default
    int32_t leastStatus;
    const char* failureText;   // empty: a failure shows nothing
    const char* failureTitle;  // empty: the program's name
    SwitchBox switchBox = SwitchBox::None;
    int switchValue = 0;
    ResetTextFrame resetFrame = ResetTextFrame::None;
    TerminalNote note = TerminalNote::None;
};

namespace ops {
// Encoder panel and utilities page.
extern const AlertOperation kSendAlert, kSendEom, kAbortAlert, kTriggerAlert, kResetHardware, kPreviewAudio;
// Tones: one start row per tone; the stop follows the tone that was started.
extern const AlertOperation kToneAtt853, kToneAtt960, kToneFsk1562, kToneFsk2083, kToneFskPreamble, kToneStop;
extern const AlertOperation kAttentionToneStart, kAttentionToneStop;
// Playback and record.
extern const AlertOperation kPlaybackStart, kPlaybackStop, kRecordArm, kRecordStart, kRecordStop;
// Test panels, and the station message editor's Test.
extern const AlertOperation kAudioTestStart, kAudioTestStop, kCgTestStart, kCgTestStop, kStationMessageTest;
// GPI group.
extern const AlertOperation kGpiVersion, kGpiStates;
// Debug page buttons.
extern const AlertOperation kDebugReset, kDebugBootLoader, kDebugInitAflash, kDebugInitAflashRaw;
}  // namespace ops

// The start row of a tone (the attention tone has its own pair of rows).
const AlertOperation& ToneStartRow(Tone tone);
const AlertOperation& ToneStopRow(Tone tone);

// The debug page's Query and TEST lists, in the lists' order.
struct DebugItem {
    const char* caption;
    const AlertOperation* row;
};
std::span<const DebugItem> DebugQueryItems();
std::span<const DebugItem> DebugTestItems();

// "Send Event": the encoder header text followed by one 0x00 byte.
std::vector<uint8_t> EncodePayload(std::string_view header);
// "Send EOM": "NNNN" and 0x00.
std::vector<uint8_t> EomPayload();
// "Trigger Alert": the number 4 as 4 bytes.
std::vector<uint8_t> TriggerPayload();

struct OperationOutcome {
    bool ok = false;
    std::vector<uint8_t> reply;  // the last command's answer payload
    int failedStep = -1;         // which row failed (-1: none, or the frame itself)
};

// Runs the rows in order inside one session frame (all rows must agree on
// logon); the first failing row stops the run and shows that row's failure.
OperationOutcome RunOperation(link::DeviceLink& link, const QString& password,
                              std::span<const AlertOperation* const> rows, const ControlValues& values);
inline OperationOutcome RunOperation(link::DeviceLink& link, const QString& password, const AlertOperation& row,
                                     const ControlValues& values)
{
    const AlertOperation* rows[] = {&row};
    return RunOperation(link, password, rows, values);
}

// The audio switches follow a send when the operator asked for them.
struct SendOptions {
    bool activateAudioSwitches = false;
};

bool SendAlert(link::DeviceLink& link, const QString& password, std::string_view header, SendOptions options = {});
bool SendEom(link::DeviceLink& link, const QString& password, SendOptions options = {});
bool AbortAlert(link::DeviceLink& link);
bool TriggerAlert(link::DeviceLink& link);
// Shows nothing on failure; on a link that is not Ethernet the reset text
// frame follows the command.
bool ResetHardware(link::DeviceLink& link);

// The GPI group's two labels ("ERROR" for a part without its reply).
struct GpiReport {
    QString version;
    QString states;
};
GpiReport QueryGpi(link::DeviceLink& link);

}  // namespace tempesta::alerts
