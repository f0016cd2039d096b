// DeviceLink: exchanges in the packet and the legacy form, over TCP and the
// serial line, and waiting for their replies.
#include "link/device_link.h"

#include "common/bytes.h"
#include "common/clock.h"
#include "common/logging.h"
#include "link/device_link_internal.h"

#include <algorithm>

namespace tempesta::link {

using namespace device_link_internal;

namespace {

// The first bytes of a frame for the debug trace, passwords already hidden.
QString hexTrace(std::span<const uint8_t> b)
{
    // At most 64 bytes are shown: a 100-byte frame gives 64 pairs of digits with 63 spaces, 191
    // characters.
    return QString::fromLatin1(toBytes(b.first(std::min<size_t>(b.size(), 64))).toHex(' '));
}

// Notes whether the main page control is enabled, disables it, and puts the
// noted state back on every path.
class PagesDisabled {
public:
    // Nesting works because each object restores what it found: an inner one notes "disabled" and
    // puts that back, so only the outermost enables the pages again.
    explicit PagesDisabled(link::OperatorHost& host) : host_(host), was_(host.pagesEnabled())
    {
        host_.setPagesEnabled(false);
    }
    ~PagesDisabled() { host_.setPagesEnabled(was_); }
    PagesDisabled(const PagesDisabled&) = delete;
    PagesDisabled& operator=(const PagesDisabled&) = delete;

private:
    link::OperatorHost& host_;
    bool was_;
};

// The receive redactor serves the exchange in progress and no longer: armed
// for its answer when the exchange starts, disarmed when it ends, on every
// path out (reply, refusal, time limit, cancel).
class ExchangeInProgress {
public:
    // The id is empty when a legacy text names no known command, and the sequence stays 0 for the
    // legacy form, which carries none.
    ExchangeInProgress(TraceRedactor& redactor, std::optional<CommandId> id, FrameForm form, uint32_t sequence = 0)
        : redactor_(redactor)
    {
        redactor_.BeginExchange(id, form, sequence);
        if (id)
            qCDebug(lcLink) << "send" << CommandIdText(*id).c_str();
    }
    ~ExchangeInProgress() { redactor_.EndExchange(); }
    ExchangeInProgress(const ExchangeInProgress&) = delete;
    ExchangeInProgress& operator=(const ExchangeInProgress&) = delete;

private:
    TraceRedactor& redactor_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Limits and legacy names

std::optional<int> EffectiveTimeLimitMs(int requestedMs, LinkKind kind)
{
    // Too long a limit is refused, not shortened; Exchange and ExchangeWithStatus then return
    // without sending.
    if (requestedMs > limits::kMaxExchangeMs)
        return std::nullopt;
    const bool tcp = kind == LinkKind::Tcp;
    // Zero and negative requests ask for the default of the line.
    if (requestedMs <= 0)
        return tcp ? limits::kDefaultTcpMs : limits::kDefaultSerialMs;
    // A short TCP request gets kShortTcpMs and not the threshold it was compared with, while a
    // short serial request gets the serial minimum itself.
    if (tcp && requestedMs < limits::kMinTcpMs)
        return limits::kShortTcpMs;
    if (!tcp && requestedMs < limits::kMinSerialMs)
        return limits::kMinSerialMs;
    return requestedMs;
}

std::optional<CommandId> LegacyCommandOf(std::span<const uint8_t> text)
{
    // A legacy text starts with SOH and needs at least one byte after it to hold a name.
    if (text.size() < 2 || text[0] != legacy::kSoh)
        return std::nullopt;
    const std::string_view body(reinterpret_cast<const char*>(text.data()) + 1, text.size() - 1);
    std::optional<CommandId> found;
    size_t foundLength = 0;
    for (const CommandInfo& c : kCommandRegistry) {
        const std::string name = LegacyName(c.id);
        // The longest matching name wins, whatever the order of the registry: with names AB and
        // ABC, a text starting ABCD gives ABC.
        if (!name.empty() && name.size() > foundLength && body.substr(0, name.size()) == name) {
            found = c.id;
            foundLength = name.size();
        }
    }
    return found;
}

// ---------------------------------------------------------------------------
// Exchanges

CommandFrame DeviceLink::BuildCommand(CommandId id, std::span<const uint8_t> payload, uint32_t parameter) const
{
    // Exchange reads the same flag when it sends, so a frame built before the form changes must
    // not be sent after it.
    return packetForm_ ? BuildPacket(id, payload, parameter, 0) : BuildLegacyFrame(id, payload);
}

// Sends one frame in the current form and returns the reply's payload. An empty result means no
// acceptable answer, and lastStatus_ then tells a reply with too low a status from no reply at
// all.
std::vector<uint8_t> DeviceLink::Exchange(const CommandFrame& frame, int extraAttempts, int timeLimitMs,
                                          int32_t leastStatus)
{
    // The status stays 0 when the time limit or the frame is refused before anything is sent.
    lastStatus_ = 0;
    const auto limit = EffectiveTimeLimitMs(timeLimitMs, kind_);
    if (!limit || frame.bytes.size() < 4)
        return {};
    if (packetForm_) {
        const auto reply = packetExchange(frame, extraAttempts, *limit);
        // Set after the exchange and not before it: a closed serial line makes packetExchange run
        // a whole connect, whose probes write lastStatus_ themselves.
        lastStatus_ = kStatusNoReply;
        if (!reply)
            return {};
        lastStatus_ = reply->Status();
        qCDebug(lcLink) << "reply to" << CommandIdText(frame.id).c_str() << "status" << lastStatus_ << "words"
                        << reply->PayloadWords();
        // With a least status of 1, a reply of status 0 gives an empty result, yet the caller can
        // still read the 0 in lastStatus_.
        if (lastStatus_ < leastStatus)
            return {};
        std::vector<uint8_t> payload = reply->Payload();
        // Callers such as Probe test for an empty result, so an accepted reply without payload
        // must return something.
        if (payload.empty())
            payload.push_back(legacy::kAck);
        return payload;
    }
    // The name in the text says what answers; a frame whose text names
    // nothing known still answers its own command.
    const std::optional<CommandId> named = LegacyCommandOf(frame.bytes);
    const std::vector<uint8_t> answer = exchangeLegacy(frame.bytes, named ? named : frame.id, extraAttempts, *limit);
    const LegacyAnswer decoded = DecodeLegacyAnswer(answer);
    lastStatus_ = decoded.status;
    qCDebug(lcLink) << "legacy answer to" << CommandIdText(frame.id).c_str() << "status" << lastStatus_;
    return decoded.result;
}

DeviceLink::StatusReply DeviceLink::ExchangeWithStatus(const CommandFrame& frame, int extraAttempts, int timeLimitMs)
{
    StatusReply out;
    const auto limit = EffectiveTimeLimitMs(timeLimitMs, kind_);
    if (!limit || frame.bytes.size() < 4)
        return out;
    // This takes the packet route whatever packetForm_ says. Without a reply the result keeps its
    // initial values, and a low status is handed on with its payload instead of being dropped.
    if (const auto reply = packetExchange(frame, extraAttempts, *limit)) {
        out.status = reply->Status();
        out.payload = reply->Payload();
    }
    return out;
}

bool DeviceLink::validPacketExchange(const CommandFrame& frame, int extraAttempts, int timeLimitMs) const
{
    if (timeLimitMs < limits::kMinPortWaitMs || timeLimitMs > limits::kMaxExchangeMs)
        return false;
    if (extraAttempts < 0 || extraAttempts > limits::kMaxExtraAttempts)
        return false;
    // The whole header must be present before the sequence is read from it.
    if (frame.bytes.size() < packet::kHeaderSize)
        return false;
    // The reply is told apart by the sequence it echoes; a request without
    // one could take any stray packet for its answer.
    return bytes::be32(frame.bytes, packet::kSequenceOffset) != 0;
}

std::optional<ReplyPacket> DeviceLink::packetExchange(const CommandFrame& frame, int extraAttempts, int timeLimitMs)
{
    if (kind_ == LinkKind::Tcp) {
        // Each TCP exchange renews the stamp, so idle time counts from the latest request.
        idleStamp_ = clock::stamp();
        if (!idleTimer_.isActive())
            idleTimer_.start();
        return tcpPacketExchange(frame, extraAttempts, timeLimitMs);
    }
    return serialPacketExchange(frame, extraAttempts, timeLimitMs);
}

std::optional<ReplyPacket> DeviceLink::awaitReply(uint32_t start, int timeLimitMs, bool tcp)
{
    std::vector<uint8_t>& rx = tcp ? tcpRx_ : serialRx_;
    const auto limit = uint32_t(timeLimitMs);
    for (;;) {
        if (!rx.empty()) {
            parser_.Feed(rx);
            rx.clear();
        }
        if (auto reply = parser_.Next())
            return reply;
        if (tcp && !tcp_.isOpen())
            return std::nullopt;
        const uint32_t spent = clock::elapsedMs(start);
        if (spent >= limit)
            return std::nullopt;
        pump([&] { return parser_.Buffered() + rx.size() >= parser_.NeededLength() || (tcp && !tcp_.isOpen()); },
             limit - spent);
    }
}

std::optional<ReplyPacket> DeviceLink::tcpPacketExchange(const CommandFrame& frame, int extraAttempts, int timeLimitMs)
{
    if (!validPacketExchange(frame, extraAttempts, timeLimitMs))
        return std::nullopt;
    PagesDisabled pages(host_);
    // The link is left as it was found: one opened for this exchange is closed after it.
    const bool wasOpen = tcp_.isOpen();
    if (!wasOpen) {
        cancelRequested_ = false;
        if (!OpenTcp(settings_.ipText, settings_.tcpPort, limits::kTcpOpenMs))
            return std::nullopt;
    }
    const uint32_t sequence = bytes::be32(frame.bytes, packet::kSequenceOffset);
    const ExchangeInProgress exchange(rxRedactor_, frame.id, FrameForm::Packet, sequence);
    const QByteArray bytes = toBytes(frame.bytes);
    qCDebug(lcLink) << "tcp tx" << hexTrace(RedactedForDisplay(frame));
    std::optional<ReplyPacket> reply;
    // Two extra attempts mean up to three sends. Each carries the same sequence, so a late answer
    // to an earlier send still counts.
    for (int attempt = 0; attempt <= extraAttempts && !reply; ++attempt) {
        // Events already waiting run first, so the old bytes they deliver are thrown away with the
        // buffers.
        pumpOnce();
        tcp_.discardBuffers();
        tcpRx_.clear();
        parser_.Reset(sequence);
        if (!tcp_.send(bytes))
            break;
        reply = awaitReply(clock::stamp(), timeLimitMs, true);
    }
    if (!wasOpen)
        CloseTcp(limits::kTcpCloseMs);
    return reply;
}

bool DeviceLink::sendSerial(const QByteArray& bytes)
{
    Transport& port = com232();
    if (port.send(bytes))
        return true;
    // A port that refuses to write is closed, rested and opened again.
    for (int i = 0; i < 2; ++i) {
        // The second round is reached only if the reopen failed. Once the port is open again the
        // bytes are sent one more time and that result is final.
        port.close();
        pump([] { return false; }, limits::kSendRetryPauseMs);
        if (port.open())
            return port.send(bytes);
    }
    return false;
}

std::optional<ReplyPacket> DeviceLink::serialPacketExchange(const CommandFrame& frame, int extraAttempts,
                                                            int timeLimitMs)
{
    if (!validPacketExchange(frame, extraAttempts, timeLimitMs))
        return std::nullopt;
    PagesDisabled pages(host_);
    const bool wasOpen = com232().isOpen();
    if (!wasOpen) {
        // Inside a connect the port is the connect's business.
        if (connecting_ > 0)
            return std::nullopt;
        // Brings the line up with the full connect, probe and identity read included, so an open
        // port alone is not enough to go on.
        ConnectClick();
        if (!connected_ || !com232().isOpen())
            return std::nullopt;
    }
    transmitHeading();
    // Cleared once and not for each attempt, as over TCP: a reply that comes in late stays in the
    // buffer and can answer the next attempt, which has the same sequence.
    com232().discardBuffers();
    serialRx_.clear();
    const uint32_t sequence = bytes::be32(frame.bytes, packet::kSequenceOffset);
    const ExchangeInProgress exchange(rxRedactor_, frame.id, FrameForm::Packet, sequence);
    const QByteArray bytes = toBytes(frame.bytes);
    qCDebug(lcLink) << "serial tx" << hexTrace(RedactedForDisplay(frame));
    std::optional<ReplyPacket> reply;
    for (int attempt = 0; attempt <= extraAttempts && !reply; ++attempt) {
        parser_.Reset(sequence);
        if (!sendSerial(bytes))
            break;
        const uint32_t start = clock::stamp();
        pumpOnce();
        // Waits for the output to leave the port. The start stamp was taken before this, so with a
        // limit of 2000 ms and 500 ms of sending, 1500 ms remain for the reply.
        pump([this] { return !com232().isOpen() || com232().pendingOutput() == 0; }, uint32_t(timeLimitMs));
        if (host_.terminalFlag(Flag::DisplayTransmit))
            host_.terminalAppendLine(QStringLiteral("  TX:  ") + ReceiveDisplayText(RedactedForDisplay(frame)));
        reply = awaitReply(start, timeLimitMs, false);
    }
    // This also clears connected_ and identityShown_, so the next exchange goes through the whole
    // connect again.
    if (!wasOpen)
        click_disconnect();
    return reply;
}

std::vector<uint8_t> DeviceLink::ExchangeLegacy(std::span<const uint8_t> text, int extraAttempts, int timeLimitMs)
{
    return exchangeLegacy(text, LegacyCommandOf(text), extraAttempts, timeLimitMs);
}

std::vector<uint8_t> DeviceLink::exchangeLegacy(std::span<const uint8_t> text, std::optional<CommandId> answering,
                                                int extraAttempts, int timeLimitMs)
{
    std::vector<uint8_t> answer;
    // Unlike the packet route this never opens the port: on a closed line the answer is simply
    // empty.
    if (!com232().isOpen() || text.empty() || extraAttempts < 0 || extraAttempts > limits::kMaxExtraAttempts ||
        timeLimitMs < limits::kMinPortWaitMs || timeLimitMs > limits::kMaxExchangeMs)
        return answer;
    transmitHeading();
    const ExchangeInProgress exchange(rxRedactor_, answering, FrameForm::Legacy);
    const QByteArray bytes = toBytes(text);
    const auto limit = uint32_t(timeLimitMs);
    // Searches from the back and returns an index from the front: in five bytes with the match at
    // index 3, rend() - it is 4, and less 1 gives 3.
    auto lastOf = [this](uint8_t b) -> std::optional<size_t> {
        const auto it = std::find(serialRx_.rbegin(), serialRx_.rend(), b);
        if (it == serialRx_.rend())
            return std::nullopt;
        return size_t(serialRx_.rend() - it - 1);
    };
    // Removes everything up to and including that index: with 3 of five bytes, four are taken and
    // one stays.
    auto takeUpTo = [this](size_t last) {
        std::vector<uint8_t> taken(serialRx_.begin(), serialRx_.begin() + qsizetype(last) + 1);
        serialRx_.erase(serialRx_.begin(), serialRx_.begin() + qsizetype(last) + 1);
        return taken;
    };
    for (int attempt = 0; attempt <= extraAttempts; ++attempt) {
        com232().discardBuffers();
        serialRx_.clear();
        if (!sendSerial(bytes))
            return answer;
        const uint32_t start = clock::stamp();
        if (host_.terminalFlag(Flag::DisplayTransmit))
            host_.terminalAppendLine(ReceiveDisplayText(RedactedForDisplay(text)));
        pump([this] { return !com232().isOpen() || com232().pendingOutput() == 0; }, limit);
        for (;;) {
            // ACK is looked for before NAK, so if both have arrived everything up to the ACK is
            // returned as one answer.
            if (const auto ack = lastOf(legacy::kAck))
                return takeUpTo(*ack);
            // Taking the NAK out of the buffer matters: left there, it would satisfy the wait
            // below at once and the loop would spin until the time limit.
            if (const auto nak = lastOf(legacy::kNak))
                answer = takeUpTo(*nak);  // refused so far; an ACK may still follow
            const uint32_t spent = clock::elapsedMs(start);
            // The time is up only past the limit, and the wait is one longer than what remains, so
            // at exactly the limit it is still 1 ms and not 0.
            if (spent > limit)
                break;
            pump(
                [this] {
                    return std::find_if(serialRx_.begin(), serialRx_.end(), [](uint8_t b) {
                               return b == legacy::kAck || b == legacy::kNak;
                           }) != serialRx_.end();
                },
                limit - spent + 1);
        }
    }
    // No attempt brought an ACK: this is the last refusal seen in any of them, or empty if the
    // unit stayed silent.
    return answer;
}

}  // namespace tempesta::link
