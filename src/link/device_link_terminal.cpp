// DeviceLink: the terminal view (display flags, headings, TRANSMIT), the
// received serial bytes as the view shows them, and the capture of the
// unit's local terminal text into the receive log.
#include "link/device_link.h"

#include "common/clock.h"
#include "common/file_lock.h"
#include "common/logging.h"
#include "link/device_link_internal.h"

#include <QFile>

#include <utility>

namespace tempesta::link {

using namespace device_link_internal;

namespace {

const QString kTransmitHeading = QStringLiteral("************** TRANSMIT **************");

}  // namespace

// ---------------------------------------------------------------------------
// Received bytes as text

QString ReceiveDisplayText(std::span<const uint8_t> bytes)
{
    QString out;
    for (uint8_t b : bytes) {
        // The tag for 13 comes before its line break and the tag for 10 after it, so the bytes 65,
        // 13, 10, 7 become A<#13#>, a carriage return, a newline, then <#10#><#7#>.
        if (b >= 32 && b <= 126)
            out += QLatin1Char(char(b));
        else if (b == 13)
            out += QStringLiteral("<#13#>\r");
        else if (b == 10)
            out += QStringLiteral("\n<#10#>");
        else
            out += QStringLiteral("<#%1#>").arg(b);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Terminal capture

const QByteArray TerminalCapture::kMarker = QByteArray(
    "\x01"
    "EAS LTERM ON"
    "\x04");

void TerminalCapture::ClearBuffers() { buffer_.clear(); }

void TerminalCapture::Clear()
{
    ClearBuffers();
    on_ = false;
}

std::vector<QByteArray> TerminalCapture::Feed(std::span<const uint8_t> bytes)
{
    buffer_.append(toBytes(bytes));
    return Run();
}

// Works as a two-state machine over buffer_. While off it looks for the marker and discards other
// bytes; while on it hands out text up to the next control byte and goes off again. One call can
// pass through both states several times, so several pieces may come back.
std::vector<QByteArray> TerminalCapture::Run()
{
    std::vector<QByteArray> out;
    constexpr char kSoh = 0x01, kEot = 0x04, kAck = 0x06, kNak = 0x15, kEsc = 0x1B;
    while (!buffer_.isEmpty()) {
        if (!on_) {
            const qsizetype eot = buffer_.indexOf(kEot);
            if (eot < 0) {
                // Without an EOT the marker cannot be complete. Bytes from the first SOH on may be
                // its beginning and wait for the next chunk; with no SOH nothing is worth keeping.
                const qsizetype soh = buffer_.indexOf(kSoh);
                if (soh < 0) {
                    buffer_.clear();
                } else {
                    buffer_.remove(0, soh);
                    if (size_t(buffer_.size()) > kPartialMarkerKeep)
                        buffer_.clear();
                }
                return out;
            }
            const qsizetype marker = buffer_.indexOf(kMarker);
            if (marker >= 0) {
                buffer_.remove(0, marker + kMarker.size());
                on_ = true;
                continue;
            }
            const qsizetype soh = buffer_.indexOf(kSoh);
            // No complete marker is in the buffer at this point, so only a tail can matter. If the
            // first SOH lies beyond the EOT, the tail starts there; otherwise everything through
            // the EOT goes, which also covers a missing SOH, where soh is -1.
            if (soh > eot)
                buffer_.remove(0, soh);
            else
                buffer_.remove(0, eot + 1);
            if (size_t(buffer_.size()) > kPartialMarkerKeep)
                buffer_.clear();
            // Returning without another pass loses nothing, since the remaining tail needs further
            // bytes to become a marker.
            return out;
        }
        qsizetype end = -1;
        for (qsizetype i = 0; i < buffer_.size(); ++i) {
            const char c = buffer_[i];
            if (c == kSoh || c == kEot || c == kAck || c == kNak || c == kEsc) {
                end = i;
                break;
            }
        }
        if (end < 0) {
            // Text with no closing control byte is held back so that it comes out whole. At
            // kHoldLimit it is released as it is and capture ends, which bounds the buffer.
            if (size_t(buffer_.size()) < kHoldLimit)
                return out;
            out.push_back(buffer_);
            buffer_.clear();
            on_ = false;
            return out;
        }
        if (end > 0)
            out.push_back(buffer_.left(end));
        // The control byte itself stays in the buffer: if it is an SOH, it may open the next
        // marker, which the off state then finds. With end at 0 there is no text and no piece is
        // pushed.
        buffer_.remove(0, end);
        on_ = false;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Received bytes

void DeviceLink::terminalEventLine(const QString& line)
{
    if (host_.terminalFlag(Flag::DisplayReceive))
        host_.terminalAppendLine(line);
}

void DeviceLink::com232TriggerAvail(Transport& port)
{
    // The bytes are read before the port is checked, so a port that is not in use is drained too
    // and its data dropped.
    const QByteArray chunk = port.readAvailable();
    if (chunk.isEmpty() || &port != &com232())
        return;  // the other kind's port carries no traffic of this link
    const std::span<const uint8_t> bytes = spanOf(chunk);
    serialRx_.insert(serialRx_.end(), bytes.begin(), bytes.end());
    // What is shown never carries a password in clear. The capture takes the
    // bytes as they came, since stars would spoil its marker; it keeps only
    // text after the marker and stops at a legacy answer's SOH or at the ESC
    // early in a packet's start marker, so no answer's data reaches the log.
    const std::vector<uint8_t> shown = rxRedactor_.Redact(bytes);

    // The checkbox in the wait window is applied before the display flag is read below, so a
    // change already counts for this chunk.
    if (const auto box = host_.waitEnableTerminal(); box && *box != host_.terminalFlag(Flag::DisplayTerminal))
        SetDisplayTerminal(*box);

    if (host_.terminalFlag(Flag::DisplayReceive)) {
        const QString text = ReceiveDisplayText(shown);
        // After a change of direction the heading and the text each get a line, even if the text
        // is empty. Later chunks continue that line unless the pause since the previous chunk
        // reached kReceiveLineGapMs.
        if (lastHeading_ != Heading::Receive) {
            host_.terminalAppendLine(kReceiveHeading);
            host_.terminalAppendLine(text);
            lastHeading_ = Heading::Receive;
        } else if (!text.isEmpty()) {
            if (lastChunkStamp_ == 0 || clock::elapsedMs(lastChunkStamp_) >= uint32_t(limits::kReceiveLineGapMs))
                host_.terminalAppendLine(text);
            else
                host_.terminalAppendText(text);
        }
    }
    if (!captureSuspended())
        for (const QByteArray& piece : capture_.Feed(bytes))
            writeCapture(piece);
    // Stamped even when nothing was displayed, so the gap measures arrival and not the last
    // output.
    lastChunkStamp_ = clock::stamp();
}

void DeviceLink::com_tcpTriggerAvail()
{
    // TCP bytes are only queued; neither the terminal view nor the capture sees them.
    const QByteArray chunk = tcp_.readAvailable();
    const std::span<const uint8_t> bytes = spanOf(chunk);
    tcpRx_.insert(tcpRx_.end(), bytes.begin(), bytes.end());
}

void DeviceLink::writeCapture(const QByteArray& text)
{
    if (host_.terminalFlag(Flag::ShowComRxLog))
        host_.rxLogAppend(QString::fromLatin1(text));
    if (receiveLogPath_.isEmpty())
        return;
    pendingCapture_ += text;
    if (captureWriting_)
        return;  // the write waiting for the file takes this text along
    captureWriting_ = true;
    // Held like every writer of the site's files holds them, so that another
    // program's capture or a CLEAR never cuts into this piece.
    while (!pendingCapture_.isEmpty()) {
        const FileLock lock(receiveLogPath_, kFileLockWaitMs);
        QFile f;
        if (!lock.held() ||
            !f.open(lock.fd(), QIODevice::WriteOnly | QIODevice::Append, QFileDevice::DontCloseHandle)) {
            qCDebug(lcLink) << "cannot append to" << receiveLogPath_ << lock.errorText();
            pendingCapture_.clear();
            break;
        }
        const QByteArray piece = std::exchange(pendingCapture_, {});
        if (f.write(piece) != piece.size() || !f.flush())
            qCWarning(lcLink) << "receive log write failed:" << f.errorString();
    }
    captureWriting_ = false;
}

// ---------------------------------------------------------------------------
// Terminal view

void DeviceLink::SetDisplayTerminal(bool on)
{
    host_.setTerminalFlag(Flag::DisplayTerminal, on);
    host_.setTerminalFlag(Flag::DisplayTransmit, on);
    host_.setTerminalFlag(Flag::DisplayReceive, on);
    host_.setWaitEnableTerminal(on);
}

void DeviceLink::SetDisplayTransmit(bool on)
{
    host_.setTerminalFlag(Flag::DisplayTransmit, on);
    // DisplayTerminal is kept as the OR of the two directions: switching transmit off leaves the
    // terminal on while receive is still shown.
    const bool any = on || host_.terminalFlag(Flag::DisplayReceive);
    host_.setTerminalFlag(Flag::DisplayTerminal, any);
    host_.setWaitEnableTerminal(any);
}

void DeviceLink::SetDisplayReceive(bool on)
{
    host_.setTerminalFlag(Flag::DisplayReceive, on);
    const bool any = on || host_.terminalFlag(Flag::DisplayTransmit);
    host_.setTerminalFlag(Flag::DisplayTerminal, any);
    host_.setWaitEnableTerminal(any);
}

void DeviceLink::TerminalTransmit(int startCode, const QByteArray& text, int endCode)
{
    QByteArray out;
    // Codes outside 1 to 255 mean no byte. Start 2, text AB and end 3 send 02 41 42 03, while
    // start 0 sends 41 42 03.
    if (startCode > 0 && startCode <= 255)
        out += char(startCode);
    out += text;
    if (endCode > 0 && endCode <= 255)
        out += char(endCode);
    if (!out.isEmpty())
        ExchangeLegacy(spanOf(out), 0, limits::kTerminalTransmitMs);
}

void DeviceLink::transmitHeading()
{
    // lastHeading_ is shared with the receive side, so consecutive transmissions stand under one
    // heading until received text has been shown.
    if (host_.terminalFlag(Flag::DisplayTransmit) && lastHeading_ != Heading::Transmit) {
        host_.terminalAppendLine(kTransmitHeading);
        lastHeading_ = Heading::Transmit;
    }
}

// ---------------------------------------------------------------------------
// Capture suspension

DeviceLink::CaptureSuspension::CaptureSuspension(DeviceLink* link) : link_(link)
{
    if (link_->captureSuspensions_++ == 0)
        link_->capture_.Clear();  // what was half captured belongs to nothing now
}

DeviceLink::CaptureSuspension::CaptureSuspension(CaptureSuspension&& other) noexcept : link_(other.link_)
{
    // The moved-from object gives up its share, so the count drops once for each suspension.
    // Suspensions nest, and only the outermost one ends the pause.
    other.link_ = nullptr;
}

DeviceLink::CaptureSuspension::~CaptureSuspension()
{
    if (link_ && --link_->captureSuspensions_ == 0)
        link_->capture_.Clear();
}

}  // namespace tempesta::link
