#include "alerts/ops/cap_send.h"

#include "alerts/ops/audio_convert.h"
#include "alerts/ops/audio_stream.h"
#include "common/bytes.h"
#include "common/clock.h"
#include "common/logging.h"
#include "common/scope_exit.h"
#include "common/wait.h"
#include "config/nic_config.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace tempesta::alerts {

namespace {

using link::OperatorHost;
namespace cmd = link::cmd;

constexpr int kCloseMs = 10;
constexpr int kMinBoxChars = 3;
constexpr int32_t kRejected = 255;
constexpr int32_t kLogonFailedStatus = -6;

void Pause(int ms)
{
    waitUntil([] { return false; }, {uint32_t(ms), {}});
}

// One language's audio: used when its box names a file and the converted
// copy holds at least 2 seconds; cut to 2 minutes.
struct Audio {
    std::unique_ptr<QFile> file;
    qint64 length = 0;
};

std::optional<Audio> TakeAudio(const QString& box, const QString& rawPath)
{
    if (box.size() <= kMinBoxChars || rawPath.isEmpty() || !QFileInfo::exists(rawPath))
        return std::nullopt;
    Audio a;
    a.file = std::make_unique<QFile>(rawPath);
    if (!a.file->open(QIODevice::ReadOnly))
        return std::nullopt;
    a.length = std::min<qint64>(a.file->size(), kMaxEasAudioBytes);
    if (a.length < qint64(kMinAudioBytes))
        return std::nullopt;
    return a;
}

}  // namespace

bool ConvertCapAudio(const QString& wavPath, const QString& copyPath, OperatorHost& host, const ConvertOptions& options,
                     QString* error)
{
    const QString raw = ConvertWavForUnit(wavPath, AudioSection::Eas, host, options);
    if (raw.isEmpty())
        return false;
    if ((QFileInfo::exists(copyPath) && !QFile::remove(copyPath)) || !QFile::copy(raw, copyPath)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(copyPath);
        return false;
    }
    return true;
}

quint16 UnitAudioPort(const config::ConfigImage& image)
{
    const quint16 port = config::network_board::audioTcpPort(image.record(config::Section::NetworkBoardConfig));
    return port ? port : capsend::kDefaultAudioPort;
}

CapSendResult SendCapAlert(link::DeviceLink& link, const CapSendRequest& rq)
{
    CapSendResult r;
    OperatorHost& host = link.host();
    auto say = [&](const QString& text, OperatorHost::Icon icon = OperatorHost::Icon::Error) {
        r.message = text;
        host.message(QString(), text, OperatorHost::Buttons::Ok, icon);
    };
    if (link.kind() != link::LinkKind::Tcp) {
        say(
            QStringLiteral("CAP Alerts can only be uploaded from the Ethernet Port\nSelect Ethernet Communications "
                           "and then try again"));
        return r;
    }
    if (rq.header.size() <= cap::kShortestRefusedHeader) {
        say(
            QStringLiteral("Invalid EAS Header Text, enter valid header text and try again\nEnter Valid EAS Header "
                           "Text and then try again"));
        return r;
    }

    host.setPagesEnabled(false);
    host.showWait(QStringLiteral("... Wait a Moment ...\nConverting Audio File"), false);
    // Whatever way the send ends: log off, drop the link, hide the wait window
    // and its progress, give the pages back.
    int32_t heldSession = 0;
    ScopeExit cleanup([&] {
        try {
            // A connection that dropped under the session does not end it on
            // every unit: the log off goes on a new connection, as the
            // session frame's release does.
            if (heldSession >= link::limits::kFirstSession && link.connected())
                link.Logoff(heldSession);
            link.click_disconnect();
            host.hideWaitProgress();
            host.hideWait();
            host.setPagesEnabled(true);
        } catch (...) {
            qCWarning(lcAlerts) << "CAP clean-up failed";
        }
    });
    std::optional<Audio> english = TakeAudio(rq.englishAudioBox, rq.englishRawPath);
    std::optional<Audio> spanish = rq.eanMode ? std::nullopt : TakeAudio(rq.spanishAudioBox, rq.spanishRawPath);

    host.showWait(QStringLiteral("... Wait a Moment ...\nUploading CAP Alert"), false);
    host.showWaitProgress(1, 0, false);
    link.ConnectClick();
    if (!link.connected())
        return r;
    const int32_t session = link.Logon(rq.password);
    if (session < link::limits::kFirstSession)
        return r;
    heldSession = session;

    CapAlertInput in;
    in.timeStamp = CapTimeStamp(clock::nowUtc());
    in.englishAudioBytes = english ? uint32_t(english->length) : 0;
    in.spanishAudioBytes = spanish ? uint32_t(spanish->length) : 0;
    in.eanMode = rq.eanMode;
    in.mustCarry = rq.mustCarry;
    in.callLetters = rq.callLetters;
    in.header = rq.header;
    in.english = rq.english;
    in.spanish = rq.spanish;
    const std::vector<uint8_t> message = BuildCapAlertMessage(in);
    r.identifier = bytes::be32(message, cap::kTimeStamp);
    const std::vector<uint8_t> id(message.begin() + cap::kTimeStamp, message.begin() + cap::kTimeStamp + 4);

    // Upload, repeated while the unit says "not yet" (status 0).
    const uint32_t firstSend = clock::stamp();
    for (;;) {
        if (host.takeAbortRequest()) {
            say(QStringLiteral("CAP Alert has been aborted by an operator"), OperatorHost::Icon::Information);
            return r;
        }
        ++r.uploadAttempts;
        // A fresh packet (a new sequence) each time, so a late answer to an
        // earlier copy is never taken for this one's.
        const int32_t status =
            link.ExchangeWithStatus(link::BuildPacket(cmd::kCapUpload, message, uint32_t(session), 0), 1, 0).status;
        qCDebug(lcAlerts) << "CAP upload" << r.uploadAttempts << "status" << status;
        if (status == 1)
            break;
        if (status == 0) {
            if (clock::elapsedMs(firstSend) >= capsend::kPendingLimitMs) {
                // The unit never said yes or no; go on as if it had taken
                // the record, and say so (after the start, so nothing waits).
                r.pendingTimedOut = true;
                break;
            }
            Pause(capsend::kRetryPauseMs);
            continue;
        }
        if (status == kRejected) {
            say(QStringLiteral("CAP Message was Rejected"));
            return r;
        }
        QString text = link.StatusMessage(status);
        if (text.isEmpty())
            text = QStringLiteral("An error occurred while uploading the CAP-EAS message");
        say(text);
        return r;
    }
    r.uploaded = true;
    link.Logoff(session);
    heldSession = 0;
    host.clearTerminal();
    if (r.pendingTimedOut)
        host.terminalAppendLine(QStringLiteral(
            "CAP message not confirmed by the Tempesta after 2 minutes - continuing with the audio and the start "
            "command"));

    // Audio, English first.
    struct Language {
        std::optional<Audio>* audio;
        int kind;
        const char* waitText;
        qint64* written;
    };
    const Language languages[] = {
        {&english, kStreamKindEnglish,
         rq.eanMode ? "... Wait a Moment ...\nStreaming EAN Audio" : "... Wait a Moment ...\nUploading English Audio",
         &r.englishBytes},
        {&spanish, kStreamKindSpanish, "... Wait a Moment ...\nUploading Spanish Audio", &r.spanishBytes},
    };
    for (const Language& lang : languages) {
        if (!*lang.audio)
            continue;
        Audio& a = **lang.audio;
        const int progressMax = int(a.length / stream::kBlockBytes) + 2;
        host.showWaitProgress(progressMax, 1, false);
        host.showWait(QString::fromLatin1(lang.waitText), false);
        host.setWaitProgress(progressMax, 2);
        link.CloseTcp(kCloseMs);
        StreamRequest s;
        s.loop = rq.eanMode;
        s.kind = lang.kind;
        s.file = a.file.get();
        s.length = a.length;
        s.password = rq.password;
        s.audioPort = rq.audioPort;
        s.loopLimitMs = rq.eanLimitMs;
        const StreamResult sr = StreamAudioToPort(link, s);
        *lang.written = sr.bytesWritten;
        if (!sr.message.isEmpty())
            r.message = sr.message;
        link.CloseTcp(kCloseMs);
        if (sr.aborted) {
            // The stream said so already when ABORT was pressed.
            r.audioAborted = true;
            break;
        }
        if (!sr.ok) {
            r.audioFailed = true;
            break;
        }
    }
    if (r.audioFailed) {
        // The record announces its audio; started without it, the unit
        // would put an alert on air that is silent or cut short.
        const QString notStarted = QStringLiteral("The CAP alert was not started.");
        say(r.message.isEmpty() ? notStarted : r.message + QLatin1Char('\n') + notStarted);
        return r;
    }

    // Start, also after an aborted audio step.
    if (!link.tcp().isOpen() || !link.connected()) {
        link.OpenTcp(link.settings().ipText, link.settings().tcpPort, link::limits::kTcpOpenMs);
        host.terminalAppendLine(QStringLiteral("Open Command Port"));
    }
    const int32_t startSession = link.Logon(rq.password);
    int32_t status = kLogonFailedStatus;
    if (startSession >= link::limits::kFirstSession) {
        heldSession = startSession;
        status = link.ExchangeWithStatus(link::BuildPacket(cmd::kCapStart, id, uint32_t(startSession), 0), 1, 0).status;
    }
    if (status <= 0) {
        QString text = link.StatusMessage(status);
        if (text.isEmpty())
            text = QStringLiteral("An error occurred while starting the CAP message");
        say(text);
        return r;
    }
    r.started = true;
    if (r.pendingTimedOut)
        say(QStringLiteral("The Tempesta did not confirm the CAP message within 2 minutes.\nThe audio and the start "
                           "command were sent anyway."),
            OperatorHost::Icon::Warning);
    return r;
}

}  // namespace tempesta::alerts
