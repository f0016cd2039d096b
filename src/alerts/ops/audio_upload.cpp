#include "alerts/ops/audio_upload.h"

#include "common/bytes.h"
#include "common/logging.h"
#include "common/wait.h"
#include "config/main_config.h"
#include "link/identity.h"

#include <QFile>

namespace tempesta::alerts {

namespace {

using link::OperatorHost;
namespace cmd = link::cmd;

void Pause(int ms)
{
    waitUntil([] { return false; }, {uint32_t(ms), {}});
}

}  // namespace

// The unit's section numbers start at 1: Eas is sent as 1 and User3 as 4.
std::vector<uint8_t> UploadStartPayload(AudioSection section) { return {0, 0, 0, uint8_t(int(section) + 1)}; }

std::vector<uint8_t> UploadBlockPayload(uint32_t offset, std::span<const uint8_t> audio)
{
    // The head is zero except for the offset in bytes 4 to 7, highest byte first: offset 65536 is
    // written as 00 01 00 00. The audio follows directly after the head.
    std::vector<uint8_t> p(upload::kHeadBytes + audio.size(), 0);
    bytes::setBe32(std::span<uint8_t>(p), 4, offset);
    std::copy(audio.begin(), audio.end(), p.begin() + upload::kHeadBytes);
    return p;
}

std::vector<uint8_t> UploadEndPayload()
{
    std::vector<uint8_t> p(upload::kBlockBytes, 0);
    // Byte 3 is what marks the end block; UploadBlockPayload leaves it 0. The size here is
    // kBlockBytes in total, without a head added.
    p[3] = 1;
    return p;
}

UploadResult UploadAudioSection(link::DeviceLink& link, config::ConfigImage& image, const QString& rawPath,
                                AudioSection section)
{
    UploadResult r;
    OperatorHost& host = link.host();
    auto say = [&](const QString& text) {
        r.message = text;
        host.message(QString(), text, OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
    };
    if (link.kind() != link::LinkKind::Tcp) {
        say(QString::fromLatin1(upload::kEthernetOnlyText));
        return r;
    }
    QFile file(rawPath);
    if (!file.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("Encountered an error when opening the audio file - cannot open the audio file."));
        return r;
    }
    qint64 length = file.size();
    if (length < qint64(kMinAudioBytes)) {
        say(QStringLiteral("Invalid Audio Data - Aborting Upload."));
        return r;
    }
    length = std::min<qint64>(length, section == AudioSection::Eas ? kMaxEasAudioBytes : kMaxUserAudioBytes);

    const bool pagesWere = host.pagesEnabled();
    host.setPagesEnabled(false);
    link.ConnectClick();
    auto release = [&] {
        if (link.connected())
            link.click_disconnect();
        host.hideWaitProgress();
        host.hideWait();
        host.setPagesEnabled(pagesWere);
    };
    if (!link.connected()) {
        release();
        return r;
    }
    if (bytes::le32(image.record(config::Section::BoardInfo), config::board_info::kApplicationVersion) <
        upload::kFirmwareFrom) {
        say(
            QStringLiteral("Uploading audio files is not supported by the connected Encoder/Decoder.\nThe "
                           "Encoder/Decoder firmware must be Version 7.00 or greater for this feature."));
        release();
        return r;
    }
    host.showWait(QString::fromLatin1(upload::kWaitText), false);
    const int maximum = int(length / qint64(upload::kBlockBytes)) + 2;
    int position = 1;
    host.showWaitProgress(maximum, position, host.debugPageVisible());

    auto failText = [&](const char* fallback) { return link.LastStatusTextOr(QString::fromLatin1(fallback)); };
    const std::vector<uint8_t> endBlock = UploadEndPayload();
    bool started =
        !link.Exchange(link::BuildPacket(cmd::kAudioUploadStart, UploadStartPayload(section), 0, 0), 1, 0, 0).empty();
    bool completed = false;
    if (!started) {
        say(failText("An error occurred while trying to start the audio upload"));
    } else {
        completed = true;
        std::vector<uint8_t> block(upload::kBlockBytes);
        for (qint64 offset = 0; length - offset >= qint64(upload::kBlockBytes); offset += qint64(upload::kBlockBytes)) {
            if (!file.seek(offset) ||
                file.read(reinterpret_cast<char*>(block.data()), qint64(block.size())) != qint64(block.size())) {
                completed = false;
                break;
            }
            const link::CommandFrame frame =
                link::BuildPacket(cmd::kAudioUploadBlock, UploadBlockPayload(uint32_t(offset), block), 0, 0);
            link.Exchange(frame, 0, 0, 0);
            if (link.lastStatus() == 0) {
                // The unit was busy writing its flash: the same block once more.
                Pause(upload::kBusyPauseMs);
                link.Exchange(frame, 0, 0, 0);
            }
            if (host.takeAbortRequest()) {
                say(QStringLiteral("Upload audio file has been aborted by an operator"));
                completed = false;
                break;
            }
            if (link.lastStatus() != 1) {
                say(failText("An error occurred while uploading audio data"));
                completed = false;
                break;
            }
            r.bytesSent += block.size();
            ++r.blocks;
            host.setWaitProgress(maximum, ++position);
        }
    }
    // The end block closes the section on every path.
    const link::CommandFrame end = link::BuildPacket(cmd::kAudioUploadBlock, endBlock, 0, 0);
    link.Exchange(end, 0, upload::kEndLimitMs, 0);
    if (link.lastStatus() == 0) {
        Pause(upload::kBusyPauseMs);
        link.Exchange(end, 0, upload::kEndLimitMs, 0);
    }
    // A unit that never took the end block still waits for audio: the
    // section is not complete, whatever the blocks did.
    const bool ended = link.lastStatus() == 1;
    if (started && completed && !ended)
        say(failText("An error occurred while uploading audio data"));
    host.setWaitProgress(maximum, ++position);
    Pause(upload::kEndPauseMs);
    release();
    r.ok = started && completed && ended;
    qCInfo(lcAlerts) << "audio upload" << (r.ok ? "done" : "stopped") << r.bytesSent << "bytes";
    return r;
}

}  // namespace tempesta::alerts
