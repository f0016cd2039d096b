#include "alerts/ops/alert_ops.h"

#include "alerts/eas_header.h"

#include "config/eas_config.h"

#include "common/bytes.h"
#include "common/logging.h"
#include "link/session.h"

namespace tempesta::alerts {

namespace {

namespace cmd = link::cmd;
using link::OperatorHost;

constexpr int kShortMs = 500;  // the link raises it on TCP
constexpr int kDebugButtonMs = 2000;
constexpr int kAflashMs = 120000;
constexpr int kResetFrameWaitMs = 200;
constexpr int kDashes = 46;

// --- payload builders -------------------------------------------------------
std::vector<uint8_t> None(const ControlValues&) { return {}; }
std::vector<uint8_t> Header(const ControlValues& v) { return EncodePayload(v.header); }
std::vector<uint8_t> Eom(const ControlValues&) { return EomPayload(); }
std::vector<uint8_t> Trigger(const ControlValues&) { return TriggerPayload(); }
std::vector<uint8_t> Fsk(const ControlValues& v) { return TonePayload(v.tone); }
std::vector<uint8_t> Section(const ControlValues& v) { return SectionPayload(v.sectionNumber); }
std::vector<uint8_t> RecordStart(const ControlValues& v) { return RecordStartPayload(v.sectionNumber, v.recordSource); }
std::vector<uint8_t> AudioTest(const ControlValues& v) { return AudioTestPayload(v.audioTestItem, v.audioTestMask); }
std::vector<uint8_t> AudioTestStop(const ControlValues&) { return AudioTestStopPayload(); }
std::vector<uint8_t> CgTest(const ControlValues& v)
{
    return CgTestPayload(v.cgMode, v.cgSelection, v.cgAttentionTone, v.cgMask, v.cgText);
}
std::vector<uint8_t> CgTestStop(const ControlValues&) { return CgTestStopPayload(); }
// The message as edited, not yet stored: the operator sees it on the
// character generator before deciding to keep it.
std::vector<uint8_t> StationMessage(const ControlValues& v)
{
    const QByteArray data = config::station_messages::encode(v.stationMessage);
    return {data.begin(), data.end()};
}
std::vector<uint8_t> GpiVersion(const ControlValues&) { return GpiTextCommand(kGpiVersionCode); }
std::vector<uint8_t> GpiStates(const ControlValues&) { return GpiTextCommand(kGpiStatesCode); }
std::vector<uint8_t> GpiQueryItem(const ControlValues& v) { return GpiQueryItemPayload(v.numeric); }
std::vector<uint8_t> AudioFileInfo(const ControlValues& v) { return AudioFileInfoPayload(v.numeric); }
std::vector<uint8_t> InitConfig(const ControlValues&) { return InitConfigConfirmation(); }
std::vector<uint8_t> Numeric32(const ControlValues& v)
{
    std::vector<uint8_t> p(4);
    bytes::setBe32(std::span<uint8_t>(p), 0, uint32_t(v.numeric));
    return p;
}
std::vector<uint8_t> Text(const ControlValues& v) { return {v.text.begin(), v.text.end()}; }
std::vector<uint8_t> GpiBootLoader(const ControlValues& v) { return GpiBootLoaderPayload(v.numeric, v.text); }
std::vector<uint8_t> FileWrap(const ControlValues& v)
{
    return FileWrapPayload(v.startCode, v.endCode, v.numeric, v.text);
}

constexpr char kEncodeFailed[] = "An error occurred while encoding the alert";
constexpr char kEncodeTitle[] = "Encode EAS Alert Failed";
constexpr char kToneFailed[] = "An error occurred trying to start/stop the tone playback";
constexpr char kToneTitle[] = "Tone Playback Failed";
constexpr char kAudioFailed[] = "An error occurred while recording/playing audio";
constexpr char kAudioTitle[] = "Audio Play/Record Failed";
constexpr char kTestFailed[] = "An error occurred while trying to run the test";

// Debug query and test rows: no message, replies in the terminal view.
const AlertOperation kQueryVersion{"query-version", false, cmd::kQueryVersionSystem, false, None, 0, 0, 1, "", ""};
const AlertOperation kQueryCgVersion{"query-cg-version", false, cmd::kQueryCgVersion, false, None, 0, 0, 1, "", ""};
const AlertOperation kQueryBadBlocks{"query-bad-blocks", false, cmd::kBadBlockList, false, None, 0, 0, 1, "", ""};
const AlertOperation kQueryReadMap{"query-read-map", false, cmd::kReadFlashMap, false, None, 0, 0, 1, "", ""};
const AlertOperation kQueryAudioFile{"query-audio-file",
                                     false,
                                     cmd::kAudioFileInfo,
                                     false,
                                     AudioFileInfo,
                                     0,
                                     0,
                                     1,
                                     "",
                                     "",
                                     SwitchBox::None,
                                     0,
                                     ResetTextFrame::None,
                                     TerminalNote::AudioFileInfo};
const AlertOperation kQueryGpiBoard{"query-gpi-board",
                                    false,
                                    cmd::kGpiQuery,
                                    false,
                                    GpiQueryItem,
                                    0,
                                    0,
                                    1,
                                    "",
                                    "",
                                    SwitchBox::None,
                                    0,
                                    ResetTextFrame::None,
                                    TerminalNote::GpiBoardStatus};
const AlertOperation kTestForceBad{"force-bad-blocks", false, cmd::kForceBadFlashBlocks, false, None, 0, 0, 1, "", ""};
const AlertOperation kTestRestoreBad{
    "restore-bad-blocks", false, cmd::kRestoreBadFlashBlocks, false, None, 0, 0, 1, "", ""};
const AlertOperation kTestInitConfig{"init-cfg-file", false, cmd::kCommitConfig, false, InitConfig, 0, 0, 1, "", ""};
const AlertOperation kTestClock{
    "force-clock-correction", false, cmd::kForceClockCorrection, false, Numeric32, 0, 0, 1, "", ""};
const AlertOperation kTestAutoRwt{"force-auto-rwt", false, cmd::kForceWeeklyTest, false, None, 0, 0, 1, "", ""};
const AlertOperation kTestGpiCommand{"exp-gpi-command", true, cmd::kGpiCommand, false, Text, 0, 0, 1, "", ""};
const AlertOperation kTestGpiBoot{
    "aes-bootloader-command", true, cmd::kGpiBootLoaderCommand, false, GpiBootLoader, 0, 0, 1, "", ""};
const AlertOperation kTestFileWrap{"test-file-wrap", true, cmd::kFileWrapTest, false, FileWrap, 0, 0, 1, "", ""};

const DebugItem kQueryItems[] = {
    {"Tempesta Version", &kQueryVersion},    {"CG Version", &kQueryCgVersion},
    {"AFLASH Bad Blocks", &kQueryBadBlocks}, {"AFLASH Read Map", &kQueryReadMap},
    {"Audio File Info", &kQueryAudioFile},   {"Query GPI Board", &kQueryGpiBoard},
};
const DebugItem kTestItems[] = {
    {"Force Bad Blocks", &kTestForceBad},      {"Restore Bad Blocks", &kTestRestoreBad},
    {"INIT CFG FILE", &kTestInitConfig},       {"Force Clock Correction", &kTestClock},
    {"Force Auto-RWT", &kTestAutoRwt},         {"Exp GPI AES Command", &kTestGpiCommand},
    {"AES Bootloader Command", &kTestGpiBoot}, {"Test File Wrap", &kTestFileWrap},
};

std::span<const uint8_t> AsBytes(const QByteArray& b)
{
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}

void SendResetTextFrame(link::DeviceLink& link)
{
    // Units that only read text frames take the reset as text too.
    const QByteArray frame = QByteArray(1, '\x01') + "AUR+|RESET|" + QByteArray(1, '\x04');
    link.ExchangeLegacy(AsBytes(frame), 0, kResetFrameWaitMs);
}

bool SwitchWanted(const AlertOperation& row, const ControlValues& v)
{
    switch (row.switchBox) {
    case SwitchBox::None:
        return false;
    case SwitchBox::Send:
        return v.sendSwitches;
    case SwitchBox::Playback:
        return v.playbackSwitches;
    case SwitchBox::Always:
        return true;
    }
    return false;
}

void AddTerminalNote(OperatorHost& host, TerminalNote note, std::span<const uint8_t> reply)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(reply.data()), qsizetype(reply.size()));
    const QString dashes(kDashes, QLatin1Char('-'));
    switch (note) {
    case TerminalNote::None:
        break;
    case TerminalNote::AudioFileInfo:
        host.terminalAppendLine(QStringLiteral("Audio File --> ") + text);
        break;
    case TerminalNote::GpiBoardStatus:
        host.terminalAppendLine(dashes);
        host.terminalAppendLine(QStringLiteral("GPI Board Status: ") + text);
        host.terminalAppendLine(dashes);
        break;
    }
}

// One row's command (and its follow-ups) inside a running session. Empty
// optional: the command failed.
std::optional<std::vector<uint8_t>> ExchangeRow(link::Session& s, const AlertOperation& row, const ControlValues& v)
{
    link::DeviceLink& l = s.link();
    const bool textLink = l.kind() != link::LinkKind::Tcp;
    if (row.resetFrame == ResetTextFrame::Before && textLink)
        SendResetTextFrame(l);
    const std::vector<uint8_t> payload = row.payload ? row.payload(v) : std::vector<uint8_t>{};
    const link::CommandFrame f = row.currentForm ? l.BuildCommand(row.command, payload)
                                                 : link::BuildPacket(row.command, payload, uint32_t(s.number()), 0);
    // A command the link's form cannot carry has nothing to send: the
    // exchange fails at once with no status of its own, so the row's own
    // text is shown.
    std::vector<uint8_t> reply = l.Exchange(f, row.extraAttempts, row.timeLimitMs, row.leastStatus);
    const bool ok = !reply.empty();
    if (row.resetFrame == ResetTextFrame::After && textLink && l.connected())
        SendResetTextFrame(l);
    if (!ok)
        return std::nullopt;
    if (SwitchWanted(row, v)) {
        // Its answer says nothing about the operation.
        const std::vector<uint8_t> value{uint8_t(row.switchValue)};
        l.Exchange(link::BuildPacket(cmd::kAudioSwitch, value, uint32_t(s.number()), 0), 0, 0, 1);
    }
    AddTerminalNote(l.host(), row.note, reply);
    return reply;
}

}  // namespace

namespace ops {
const AlertOperation kSendAlert{"send", true, cmd::kEncode,  false,        Header,          0,
                                0,      1,    kEncodeFailed, kEncodeTitle, SwitchBox::Send, 1};
const AlertOperation kSendEom{"eom", true,          cmd::kEncode, false,           Eom, 0, 0,
                              1,     kEncodeFailed, kEncodeTitle, SwitchBox::Send, 1};
const AlertOperation kAbortAlert{"abort",
                                 false,
                                 cmd::kAbortAlert,
                                 true,
                                 None,
                                 0,
                                 kShortMs,
                                 1,
                                 "An error occurred while aborting the alert",
                                 "Abort Alert Failed"};
const AlertOperation kTriggerAlert{"trigger",
                                   false,
                                   cmd::kTriggerAlert,
                                   true,
                                   Trigger,
                                   0,
                                   kShortMs,
                                   1,
                                   "An error occurred while triggering the alert",
                                   "Trigger Alert Failed"};
const AlertOperation kResetHardware{"reset",         false, cmd::kReset,          true, None, 0, kShortMs, 1, "", "",
                                    SwitchBox::None, 0,     ResetTextFrame::After};
const AlertOperation kPreviewAudio{"preview", false, cmd::kPreviewAlertAudio,
                                   false,     None,  0,
                                   0,         1,     "An error occurred while previewing the alert audio",
                                   ""};

const AlertOperation kToneAtt853{"tone-853", true,        cmd::kPlayTone853, false,           None, 0, 0,
                                 1,          kToneFailed, kToneTitle,        SwitchBox::Send, 1};
const AlertOperation kToneAtt960{"tone-960", true,        cmd::kPlayTone960, false,           None, 0, 0,
                                 1,          kToneFailed, kToneTitle,        SwitchBox::Send, 1};
const AlertOperation kToneFsk1562{"tone-fsk-1562", true,       cmd::kPlayFskTone, false, Fsk, 0, 0, 1,
                                  kToneFailed,     kToneTitle, SwitchBox::Send,   1};
const AlertOperation kToneFsk2083{"tone-fsk-2083", true,       cmd::kPlayFskTone, false, Fsk, 0, 0, 1,
                                  kToneFailed,     kToneTitle, SwitchBox::Send,   1};
const AlertOperation kToneFskPreamble{"tone-fsk-preamble", true,       cmd::kPlayFskTone, false, Fsk, 0, 0, 1,
                                      kToneFailed,         kToneTitle, SwitchBox::Send,   1};
const AlertOperation kToneStop{"tone-stop", true,       cmd::kStopTone,    false, None, 0, 0, 1,
                               kToneFailed, kToneTitle, SwitchBox::Always, 0};
const AlertOperation kAttentionToneStart{"attention-tone", true,        cmd::kAudioAttentionPlay, false, None, 0, 0, 1,
                                         kAudioFailed,     kAudioTitle, SwitchBox::Send,          1};
const AlertOperation kAttentionToneStop{"attention-tone-stop", true,        cmd::kAudioSilent, false, None, 0, 0, 1,
                                        kAudioFailed,          kAudioTitle, SwitchBox::Send,   0};

const AlertOperation kPlaybackStart{"playback",   true,        cmd::kAudioPlaybackStart, false, Section, 0, 0, 1,
                                    kAudioFailed, kAudioTitle, SwitchBox::Playback,      1};
const AlertOperation kPlaybackStop{"playback-stop", true,        cmd::kAudioPlaybackStop, false, None, 0, 0, 1,
                                   kAudioFailed,    kAudioTitle, SwitchBox::Playback,     0};
const AlertOperation kRecordArm{"record", true, cmd::kAudioRecordArm, false,      Section, 0,
                                0,        1,    kAudioFailed,         kAudioTitle};
const AlertOperation kRecordStart{"record-start",
                                  true,
                                  cmd::kAudioRecordStart,
                                  false,
                                  RecordStart,
                                  0,
                                  0,
                                  1,
                                  "An error occurred while starting the audio recording",
                                  "Start Audio Record Failed"};
const AlertOperation kRecordStop{"record-stop", true,       cmd::kAudioRecordStop, false, None, 0, 0, 1,
                                 kAudioFailed,  kAudioTitle};

const AlertOperation kAudioTestStart{"audio-test",       true, cmd::kAudioTest, false, AudioTest, 1, 0, 1, kTestFailed,
                                     "Test Audio Failed"};
const AlertOperation kAudioTestStop{
    "audio-test-stop", true, cmd::kAudioTest, false, AudioTestStop, 1, 0, 1, kTestFailed, "Test Audio Failed"};
const AlertOperation kCgTestStart{
    "cg-test", true, cmd::kCharacterGeneratorTest, false, CgTest, 1, 0, 1, kTestFailed, "Test CG Failed"};
const AlertOperation kStationMessageTest{"station-message-test",
                                         true,
                                         cmd::kStationIdTest,
                                         false,
                                         StationMessage,
                                         1,
                                         0,
                                         1,
                                         "An error occurred while testing the Station ID Message",
                                         "Test Station ID Message Failed"};
const AlertOperation kCgTestStop{
    "cg-test-stop", true, cmd::kCharacterGeneratorTest, false, CgTestStop, 1, 0, 1, kTestFailed, "Test CG Failed"};

const AlertOperation kGpiVersion{"gpi-version", false, cmd::kGpiQuery, false, GpiVersion, 1, 0, 1, "", ""};
const AlertOperation kGpiStates{"gpi-states", false, cmd::kGpiQuery, false, GpiStates, 1, 0, 1, "", ""};

const AlertOperation kDebugReset{
    "debug-reset",   false, cmd::kReset,           false, None, 0, kDebugButtonMs, 1, "", "",
    SwitchBox::None, 0,     ResetTextFrame::Before};
const AlertOperation kDebugBootLoader{
    "debug-boot-loader", false, cmd::kEnterBootLoader, false, None, 0, kDebugButtonMs, 1, "", ""};
const AlertOperation kDebugInitAflash{
    "debug-init-aflash", false, cmd::kInitAudioFlash, false, None, 0, kAflashMs, 1, "", ""};
const AlertOperation kDebugInitAflashRaw{
    "debug-init-aflash-raw", false, cmd::kInitAudioFlashRaw, false, None, 0, kAflashMs, 1, "", ""};
}  // namespace ops

const AlertOperation& ToneStartRow(Tone tone)
{
    switch (tone) {
    case Tone::Att853:
        return ops::kToneAtt853;
    case Tone::Att960:
        return ops::kToneAtt960;
    case Tone::Fsk1562:
        return ops::kToneFsk1562;
    case Tone::Fsk2083:
        return ops::kToneFsk2083;
    case Tone::AttentionTone:
        return ops::kAttentionToneStart;
    case Tone::FskPreamble:
        return ops::kToneFskPreamble;
    }
    return ops::kToneAtt853;
}

const AlertOperation& ToneStopRow(Tone tone)
{
    return tone == Tone::AttentionTone ? ops::kAttentionToneStop : ops::kToneStop;
}

std::span<const DebugItem> DebugQueryItems() { return kQueryItems; }
std::span<const DebugItem> DebugTestItems() { return kTestItems; }

std::vector<uint8_t> EncodePayload(std::string_view header)
{
    // The closing zero byte is added even to an empty header, so the payload is never empty.
    std::vector<uint8_t> p(header.begin(), header.end());
    p.push_back(0);
    return p;
}

std::vector<uint8_t> EomPayload() { return EncodePayload("NNNN"); }

// The highest byte comes first, so the 4 stands in the last place.
std::vector<uint8_t> TriggerPayload() { return {0, 0, 0, 4}; }

OperationOutcome RunOperation(link::DeviceLink& link, const QString& password,
                              std::span<const AlertOperation* const> rows, const ControlValues& values)
{
    OperationOutcome out;
    if (rows.empty())
        return out;
    link::SessionOperation frame;
    frame.waitText = QString::fromLatin1(kOperationWaitText);
    frame.logon = rows.front()->logon;
    // Each row has its own failure text; the frame only reports logon trouble.
    frame.reportFailure = false;
    int32_t failedStatus = 0;
    const auto result = link::RunSession(link, password, frame, [&](link::Session& s) {
        for (size_t i = 0; i < rows.size(); ++i) {
            auto reply = ExchangeRow(s, *rows[i], values);
            if (!reply) {
                out.failedStep = int(i);
                failedStatus = s.link().lastStatus();
                return false;
            }
            out.reply = std::move(*reply);
        }
        return true;
    });
    out.ok = result == link::SessionResult::Succeeded;
    if (result == link::SessionResult::Failed && out.failedStep >= 0) {
        const AlertOperation& row = *rows[size_t(out.failedStep)];
        if (row.failureText[0] != '\0') {
            QString text = link.StatusMessage(failedStatus);
            if (text.isEmpty())
                text = QString::fromLatin1(row.failureText);
            link.host().message(QString::fromLatin1(row.failureTitle), text, OperatorHost::Buttons::Ok,
                                OperatorHost::Icon::Error);
        }
    }
    return out;
}

bool SendAlert(link::DeviceLink& link, const QString& password, std::string_view header, SendOptions options)
{
    // Whoever composed the header, a location named twice never reaches the
    // unit: it would go on air as given.
    if (const std::string repeated = RepeatedHeaderLocation(header); !repeated.empty()) {
        link.host().message(QString::fromLatin1(kEncodeTitle), QString::fromStdString(repeated),
                            OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
        return false;
    }
    ControlValues v;
    v.header = std::string(header);
    v.sendSwitches = options.activateAudioSwitches;
    return RunOperation(link, password, ops::kSendAlert, v).ok;
}

bool SendEom(link::DeviceLink& link, const QString& password, SendOptions options)
{
    ControlValues v;
    v.sendSwitches = options.activateAudioSwitches;
    return RunOperation(link, password, ops::kSendEom, v).ok;
}

bool AbortAlert(link::DeviceLink& link) { return RunOperation(link, QString(), ops::kAbortAlert, {}).ok; }

bool TriggerAlert(link::DeviceLink& link) { return RunOperation(link, QString(), ops::kTriggerAlert, {}).ok; }

bool ResetHardware(link::DeviceLink& link) { return RunOperation(link, QString(), ops::kResetHardware, {}).ok; }

GpiReport QueryGpi(link::DeviceLink& link)
{
    GpiReport r{QStringLiteral("ERROR"), QStringLiteral("ERROR")};
    link::SessionOperation frame;
    frame.waitText = QString::fromLatin1(kOperationWaitText);
    frame.logon = false;
    frame.reportFailure = false;
    link::RunSession(link, QString(), frame, [&](link::Session& s) {
        // Both questions go out even when the first has no answer.
        const ControlValues none;
        const auto version = ExchangeRow(s, ops::kGpiVersion, none);
        r.version = version ? GpiVersionFromReply(*version) : QStringLiteral("ERROR");
        const auto states = ExchangeRow(s, ops::kGpiStates, none);
        r.states = states ? GpiStatesFromReply(*states) : QStringLiteral("ERROR");
        return version && states;
    });
    return r;
}

}  // namespace tempesta::alerts
