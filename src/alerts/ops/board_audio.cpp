#include "alerts/ops/board_audio.h"

#include "alerts/ops/audio_convert.h"
#include "common/bytes.h"
#include "common/logging.h"

#include <QFile>

namespace tempesta::alerts {

namespace {

using link::OperatorHost;
namespace cmd = link::cmd;

std::vector<uint8_t> Text4(const char* text) { return std::vector<uint8_t>(text, text + 4); }

std::vector<uint8_t> Be32(uint32_t v)
{
    std::vector<uint8_t> p(4);
    bytes::setBe32(std::span<uint8_t>(p), 0, v);
    return p;
}

}  // namespace

BoardAudioResult SendAudioToBoard(link::DeviceLink& link, const QString& rawPath)
{
    BoardAudioResult r;
    OperatorHost& host = link.host();
    auto say = [&](const QString& text) {
        r.message = text;
        host.message(QString(), text, OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
    };
    auto failText = [&](const char* fallback) { return link.LastStatusTextOr(QString::fromLatin1(fallback)); };
    if (link.kind() != link::LinkKind::Tcp) {
        say(QString::fromLatin1(board_audio::kEthernetOnlyText));
        return r;
    }
    QFile file(rawPath);
    const qint64 length = file.open(QIODevice::ReadOnly) ? std::min<qint64>(file.size(), kMaxEasAudioBytes) : 0;
    if (length < qint64(kMinAudioBytes)) {
        say(QStringLiteral("Invalid Audio File"));
        return r;
    }

    const bool pagesWere = host.pagesEnabled();
    host.setPagesEnabled(false);
    host.showWait(QStringLiteral("... Wait a Moment ...\nConnecting"), false);
    struct Release {
        link::DeviceLink& link;
        bool pagesWere;
        ~Release()
        {
            link.click_disconnect();
            link.host().hideWaitProgress();
            link.host().hideWait();
            link.host().setPagesEnabled(pagesWere);
        }
    } release{link, pagesWere};
    link.ConnectClick();
    if (!link.connected())
        return r;

    auto send = [&](link::CommandId id, const std::vector<uint8_t>& payload, int32_t leastStatus) {
        const bool answered = !link.Exchange(link::BuildPacket(id, payload, 0, 0), 0, 0, leastStatus).empty();
        return answered && link.lastStatus() > 0;
    };
    if (!send(cmd::kNetworkBoardRecordControl, Text4(board_audio::kStartText), 1)) {
        say(failText("An error occurred while starting the NIC audio recording"));
        return r;
    }

    host.showWait(QStringLiteral("... Wait a Moment ...\nUploading Audio File"), false);
    const int maximum = int(length / board_audio::kBlockBytes) + 2;
    int position = 1;
    host.showWaitProgress(maximum, position, false);
    bool completed = true;
    for (qint64 offset = 0; length - offset >= board_audio::kBlockBytes; offset += board_audio::kBlockBytes) {
        if (host.takeAbortRequest()) {
            say(QStringLiteral("Upload audio file has been aborted by an operator"));
            completed = false;
            break;
        }
        const QByteArray block = file.read(board_audio::kBlockBytes);
        if (block.size() != board_audio::kBlockBytes) {
            say(QStringLiteral("Error reading audio file"));
            completed = false;
            break;
        }
        if (!send(cmd::kNetworkBoardAudioBlock, std::vector<uint8_t>(block.begin(), block.end()), 0)) {
            say(failText("An error occurred while uploading audio data"));
            completed = false;
            break;
        }
        ++r.blocks;
        r.bytesSent += block.size();
        host.setWaitProgress(maximum, ++position);
    }
    // The recorder is stopped and what it took is played, whatever the loop did.
    bool tail = true;
    if (!send(cmd::kNetworkBoardRecordControl, Text4(board_audio::kStopText), 1)) {
        say(failText("An error occurred while stoping the NIC audio recording"));
        tail = false;
    }
    if (!send(cmd::kNetworkBoardAudioPlay, Be32(uint32_t(length - 2)), 1)) {
        say(failText("An error occurred while starting audio playback"));
        tail = false;
    }
    r.ok = completed && tail;
    qCInfo(lcAlerts) << "board audio" << (r.ok ? "sent" : "stopped") << r.bytesSent << "bytes";
    return r;
}

bool PlayBoardAudio(link::DeviceLink& link)
{
    link.ConnectClick();
    if (!link.connected())
        return false;
    const bool ok =
        !link.Exchange(link::BuildPacket(cmd::kNetworkBoardAudioPlay, Be32(board_audio::kPlayAllValue), 0, 0), 0, 0, 1)
             .empty();
    if (link.kind() == link::LinkKind::Tcp)
        link.click_disconnect();
    return ok;
}

}  // namespace tempesta::alerts
