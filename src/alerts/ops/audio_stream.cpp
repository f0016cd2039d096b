/*
 * Streams an open audio file to a TCP port of the unit in blocks, either once or over and over
 * until stopped. For some kinds it first logs on over the command port and tells the unit to start
 * recording, then closes that connection, because the audio goes through the same TCP transport to
 * another port. Each round of the loop makes sure the port is open, checks for an abort or the
 * time limit, reads a block, waits for room in the output queue and sends. The result carries the
 * success flag, the last message, the bytes written and the finished passes.
 */
#include "alerts/ops/audio_stream.h"

#include "common/clock.h"
#include "common/logging.h"
#include "common/wait.h"

namespace tempesta::alerts {

namespace {

using link::OperatorHost;
namespace cmd = link::cmd;

constexpr int kCloseMs = 10;

void Pause(int ms)
{
    // The condition is never true, so the wait runs to its time limit.
    waitUntil([] { return false; }, {uint32_t(ms), {}});
}

}  // namespace

// The file must already be open, and it is read from its start wherever it stood. The audio port
// is left open on return, so closing it is up to the caller.
StreamResult StreamAudioToPort(link::DeviceLink& link, const StreamRequest& rq)
{
    StreamResult r;
    OperatorHost& host = link.host();
    // Stores the text in the result as well as showing it, so the caller can still tell why the
    // stream ended.
    auto say = [&](const QString& text) {
        r.message = text;
        host.message(QString(), text, OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
    };
    if (!rq.file || !rq.file->isOpen()) {
        say(QStringLiteral("Error reading audio file"));
        return r;
    }
    const QString address = link.settings().ipText;

    // Kinds outside 1 to 3 skip the record command and go straight to the audio port.
    if (rq.kind >= 1 && rq.kind <= 3) {
        link.CloseTcp(kCloseMs);
        link.OpenTcp(address, link.settings().tcpPort, link::limits::kTcpOpenMs);
        host.terminalAppendLine(QStringLiteral("Open Port and send Start Audio Recording command"));
        const int32_t session = link.Logon(rq.password);
        int32_t status = session;
        if (session >= link::limits::kFirstSession) {
            // The kind travels as the last of four bytes: kind 2 gives 0, 0, 0, 2.
            const std::vector<uint8_t> payload{0, 0, 0, uint8_t(rq.kind)};
            status = link.ExchangeWithStatus(
                             link::BuildPacket(cmd::kNetworkBoardStreamRecord, payload, uint32_t(session), 0), 0, 0)
                         .status;
            // Logging off comes before the status is judged, so a refused command does not leave
            // the session open.
            link.Logoff(session);
        }
        if (status <= 0) {
            QString text = link.StatusMessage(status);
            if (text.isEmpty())
                text = QStringLiteral("An error occurred while starting nic audio recording");
            host.terminalAppendLine(text);
            say(text);
            return r;
        }
    }

    link.CloseTcp(kCloseMs);
    link.stopIdleTimer();
    rq.file->seek(0);
    // Capped at the file's real size, since a block that comes back shorter than asked is treated
    // as a read error below.
    const qint64 length = std::min(rq.length, rq.file->size());
    // The bar starts at 1 and moves one step per block. A file of 3.5 blocks gives 3 + 2 = 5, and
    // its four sends end at exactly 5.
    const int progressMax = int(length / stream::kBlockBytes) + 2;
    int position = 1;
    qint64 sent = 0;
    const uint32_t started = clock::stamp();
    link::Transport& port = link.tcp();
    bool abortSeen = false;
    // The request is latched because the queue wait below also polls this. An abort taken there
    // must still be seen at the top of the next round.
    auto abortPressed = [&] {
        if (!abortSeen && host.takeAbortRequest())
            abortSeen = true;
        return abortSeen;
    };
    while (sent < length) {
        // This also reopens a port found closed between two blocks, and the stream carries on from
        // the current file position.
        if (!link.tcp().isOpen()) {
            host.terminalAppendLine(QStringLiteral("Open Audio Port"));
            if (!link.OpenTcp(address, rq.audioPort, link::limits::kTcpOpenMs)) {
                // Said here, where the port is known: otherwise the send
                // would look finished with no audio behind it.
                say(QStringLiteral("The audio port %1 of the unit at %2 could not be reached.\n%3 of %4 bytes "
                                   "of audio were sent.")
                        .arg(rq.audioPort)
                        .arg(address)
                        .arg(r.bytesWritten)
                        .arg(length));
                break;
            }
        }
        // Only a looping stream can be bounded, and a limit of 0 means none. The clock is read
        // once per block, so the limit can end the stream in the middle of a pass.
        const bool bounded = rq.loop && rq.loopLimitMs > 0 && clock::elapsedMs(started) >= rq.loopLimitMs;
        if (abortPressed() || bounded) {
            r.aborted = true;
            r.ok = true;
            const QString text = rq.loop ? QStringLiteral("The EAN Alert has been stopped by an operator")
                                         : QStringLiteral("Upload audio file has been aborted by an operator");
            if (bounded) {
                r.message = text;  // nobody pressed anything: nothing to confirm
                break;
            }
            // Stopping a loop is its normal end and counts as success, while stopping a single
            // upload leaves it incomplete and counts as failure.
            r.ok = rq.loop;
            say(text);
            break;
        }
        const qint64 want = std::min(stream::kBlockBytes, length - sent);
        const QByteArray block = rq.file->read(want);
        if (block.size() != want) {
            say(QStringLiteral("Error reading audio file"));
            break;
        }
        // Back-pressure: the socket's queue never grows past a few blocks,
        // so ABORT takes effect within a block or two.
        waitUntil([&] { return !port.isOpen() || port.pendingOutput() + want <= stream::kOutputRoom; },
                  {0, abortPressed});
        // The block just read is dropped unsent. `sent` has not moved, so the loop condition still
        // holds and the abort is handled at the top.
        if (abortSeen)
            continue;
        if (!port.isOpen() || !port.send(block)) {
            qCWarning(lcAlerts) << "audio stream write failed after" << r.bytesWritten << "bytes";
            say(QStringLiteral("The audio stream to port %1 of the unit at %2 broke off.\n%3 of %4 bytes of audio "
                               "were sent.")
                    .arg(rq.audioPort)
                    .arg(address)
                    .arg(r.bytesWritten)
                    .arg(length));
            break;
        }
        // `sent` counts within the current pass and goes back to 0 when looping, while
        // bytesWritten adds up over all passes.
        sent += want;
        r.bytesWritten += want;
        host.setWaitProgress(progressMax, ++position);
        if (rq.loop) {
            Pause(stream::kLoopBlockMs);
            // A pass ends once less than a full block remains: a file of 2.5 blocks sends two and
            // rewinds. Resetting `sent` keeps the outer condition true, so a loop ends only
            // through one of the breaks.
            if (length - sent < stream::kBlockBytes) {
                ++r.passes;
                rq.file->seek(0);
                sent = 0;
                position = 1;
                host.setWaitProgress(progressMax, position);
            }
        }
    }
    // Each break above leaves `sent` short of `length`, so an aborted or failed upload is not
    // marked as finished here.
    if (!rq.loop && sent == length) {
        ++r.passes;
        r.ok = true;
    }
    // What was queued still goes out before the caller closes the port.
    waitUntil([&] { return !port.isOpen() || port.pendingOutput() == 0; }, {link::limits::kTcpOpenMs, {}});
    return r;
}

}  // namespace tempesta::alerts
