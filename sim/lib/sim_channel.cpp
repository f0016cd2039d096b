/*
 * Moves bytes between the simulator core and its lines: a TCP socket, a serial pseudo-terminal,
 * and a pseudo-terminal that speaks a Hayes modem's dialogue. Arriving bytes wait in the channel
 * until pacing releases them; the framer then cuts them into packets or SOH texts for the core's
 * handleFrame. Answers queue as pieces, and drain() sends them with their delays and pacing
 * through the transport's writeRaw(). Timers and socket notifiers resume whatever could not finish
 * at once. Calls into the core and the transport may destroy the channel, so the loops check a
 * QPointer before touching members again.
 */
#include "sim_channel.h"

#include "common/bytes.h"
#include "link/coms.h"

#include <QSocketNotifier>
#include <QTcpSocket>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tempesta::sim::detail {

namespace {

using namespace tempesta::link;

// SOH, the longest name, 4096 payload bytes as hex, the checksum pair, EOT.
constexpr size_t kMaxLegacyFrame = 1 + 32 + 2 * legacy::kMaxPayloadBytes + 2 + 1;

// Wraps modulo 2^32. The packet checks compare against its negation; the legacy text check uses
// its low byte alone.
uint32_t ByteSum(std::span<const uint8_t> b)
{
    uint32_t sum = 0;
    for (uint8_t x : b)
        sum += x;
    return sum;
}

// Lower-case digits give -1 as well, so a legacy text with a lower-case payload is not well
// formed.
int UpperHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct NamedCommand {
    std::string name;
    uint32_t command;
};

// Every legacy spelling the unit knows, from the one shared name table.
const std::vector<NamedCommand>& LegacyNames()
{
    // Built once, on the first call, since the table does not change while the program runs.
    static const std::vector<NamedCommand> names = [] {
        std::vector<NamedCommand> out;
        out.push_back({LegacyName(CommandId(0)), 0});
        for (unsigned group = 1; group <= 5; ++group)
            for (unsigned index = 1; index <= 0xFF; ++index) {
                const CommandId id = CommandId::Make(uint8_t(group), uint8_t(index));
                std::string name = LegacyName(id);
                // An id without a spelling must stay out: an empty name is a prefix of every text
                // and would match in parseLegacyText.
                if (!name.empty())
                    out.push_back({std::move(name), id.value});
            }
        return out;
    }();
    return names;
}

// Gives 0 for a speed outside the table, the same value lineRate() uses for a line that is not
// open.
int SpeedToBaud(speed_t s)
{
    switch (s) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return 0;
    }
}

// An unlisted rate falls back to 9600, which is also how 9600 itself is handled.
speed_t BaudToSpeed(int baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        return B9600;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Framing

std::optional<Frame> RequestFramer::next()
{
    // A pass returns a frame, returns nothing to wait for more bytes, or drops bytes from the
    // front and searches again. Since a repeat has shortened the buffer, the loop ends.
    for (;;) {
        const auto marker =
            std::search(buf_.begin(), buf_.end(), packet::kStartMarker.begin(), packet::kStartMarker.end());
        const auto soh = std::find(buf_.begin(), buf_.end(), legacy::kSoh);
        if (marker == buf_.end() && soh == buf_.end()) {
            // A start marker may be split across two arrivals.
            const size_t keep = packet::kStartMarker.size() - 1;
            // Bytes that start neither form are noise and go; the tail kept is one byte shorter
            // than a marker, so it can hold no whole one.
            if (buf_.size() > keep)
                buf_.erase(buf_.begin(), buf_.end() - ptrdiff_t(keep));
            return std::nullopt;
        }
        // Whichever form starts first is handled first. One that was not found sits at end() and
        // so compares as later.
        if (soh < marker) {
            buf_.erase(buf_.begin(), soh);
            // Stops at EOT, at the first byte outside printable ASCII, or at the end of what has
            // arrived.
            size_t i = 1;
            while (i < buf_.size() && buf_[i] != legacy::kEot && buf_[i] >= 32 && buf_[i] <= 126)
                ++i;
            if (i == buf_.size()) {
                // Past the longest possible frame, waiting for EOT is pointless. Only the SOH is
                // dropped then, so a real frame or packet among the bytes behind it is still
                // found.
                if (buf_.size() <= kMaxLegacyFrame)
                    return std::nullopt;  // the rest of the frame is still on its way
                buf_.erase(buf_.begin());
                continue;
            }
            if (buf_[i] != legacy::kEot) {
                // No legacy frame holds that byte: this SOH started nothing.
                buf_.erase(buf_.begin());
                continue;
            }
            Frame frame;
            frame.legacy = true;
            // The text excludes SOH and EOT, but the erase below takes both.
            frame.text.assign(buf_.begin() + 1, buf_.begin() + ptrdiff_t(i));
            buf_.erase(buf_.begin(), buf_.begin() + ptrdiff_t(i) + 1);
            return frame;
        }

        buf_.erase(buf_.begin(), marker);
        if (buf_.size() < packet::kHeaderSize)
            return std::nullopt;
        std::span<const uint8_t> header(buf_.data(), packet::kHeaderSize);
        // The header checksum is the negated sum of the bytes before it: if they add up to 0x150,
        // the field must hold 0xFFFFFEB0. Checking it before the length is read keeps chance bytes
        // from making the framer wait for a payload that never comes.
        if (uint32_t(0) - ByteSum(header.first(packet::kHeaderChecksumOffset)) !=
            bytes::be32(header, packet::kHeaderChecksumOffset)) {
            buf_.erase(buf_.begin());  // the marker may have been chance bytes
            continue;
        }
        const uint32_t words = bytes::be32(header, packet::kWordsOffset);
        const uint32_t payloadSum = bytes::be32(header, packet::kPayloadChecksumOffset);
        // The limit on words bounds how much the framer will buffer while waiting. A packet
        // without payload must carry a zero payload checksum.
        if (words > packet::kMaxWords || (words == 0 && payloadSum != 0)) {
            buf_.erase(buf_.begin(), buf_.begin() + packet::kHeaderSize);
            continue;
        }
        // The length counts 32-bit words, so 3 words mean 12 bytes behind the header.
        const size_t whole = packet::kHeaderSize + size_t(words) * 4;
        if (buf_.size() < whole)
            return std::nullopt;
        std::span<const uint8_t> bytesOfPacket(buf_.data(), whole);
        if (uint32_t(0) - ByteSum(bytesOfPacket.subspan(packet::kPayloadOffset)) != payloadSum) {
            // Only the header goes: a packet cut short leaves the next one
            // inside what looked like this payload.
            buf_.erase(buf_.begin(), buf_.begin() + packet::kHeaderSize);
            continue;
        }
        // A fresh parser gets exactly one complete packet, so nothing carries over from an earlier
        // one.
        RequestParser parser;
        parser.Feed(bytesOfPacket);
        auto request = parser.Next();
        if (!request) {  // a kind marker that does not fit the command
            buf_.erase(buf_.begin(), buf_.begin() + ptrdiff_t(whole));
            continue;
        }
        Frame frame;
        const auto b = request->Bytes();
        frame.packet.assign(b.begin(), b.end());
        buf_.erase(buf_.begin(), buf_.begin() + ptrdiff_t(whole));
        return frame;
    }
}

// Three outcomes: no known name (known stays false), a known name with bad trailing text
// (wellFormed stays false, payload empty), or a well-formed request.
LegacyRequest parseLegacyText(const std::string& text)
{
    LegacyRequest out;
    const NamedCommand* best = nullptr;
    // The longest matching name wins. Where one name begins another, taking the shorter would
    // leave the rest of the longer to be read as payload digits.
    for (const NamedCommand& n : LegacyNames())
        if (text.compare(0, n.name.size(), n.name) == 0 && (!best || n.name.size() > best->name.size()))
            best = &n;
    if (!best)
        return out;
    out.known = true;
    out.command = best->command;
    const std::string rest = text.substr(best->name.size());
    // A bare name is complete: without a payload there is no checksum either.
    if (rest.empty()) {
        out.wellFormed = true;
        return out;
    }
    // The baud text is sent with its code as one plain digit.
    if (best->command == cmd::kSetBaud.value && rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9') {
        // The digit is turned into its value, so '3' becomes the payload byte 3; this form carries
        // no checksum.
        out.payload = {uint8_t(rest[0] - '0')};
        out.wellFormed = true;
        return out;
    }
    // The least that can follow is one payload byte and the checksum, two digits each.
    if (rest.size() % 2 != 0 || rest.size() < 4)
        return out;
    std::vector<uint8_t> decoded;
    for (size_t i = 0; i < rest.size(); i += 2) {
        const int hi = UpperHexValue(rest[i]);
        const int lo = UpperHexValue(rest[i + 1]);
        if (hi < 0 || lo < 0)
            return out;
        decoded.push_back(uint8_t(hi * 16 + lo));
    }
    const uint8_t checksum = decoded.back();
    decoded.pop_back();
    // The checksum is 0xFF minus the low byte of the payload sum. Payload 12 34 sums to 0x46, so
    // the text behind the name must be "1234B9".
    if (uint8_t(0xFF - ByteSum(decoded)) != checksum)
        return out;
    out.payload = std::move(decoded);
    out.wellFormed = true;
    return out;
}

// A negative status gives NAK alone and discards the payload. Success without payload is a lone
// ACK; otherwise SOH, the hex digits and ACK, with no checksum: the byte 0x1F goes out as SOH,
// '1', 'F', ACK.
std::vector<uint8_t> legacyAnswer(int32_t status, std::span<const uint8_t> payload)
{
    if (status < 0)
        return {legacy::kNak};
    if (payload.empty())
        return {legacy::kAck};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::vector<uint8_t> out;
    out.reserve(2 + 2 * payload.size());
    out.push_back(legacy::kSoh);
    for (uint8_t b : payload) {
        out.push_back(uint8_t(kDigits[b >> 4]));
        out.push_back(uint8_t(kDigits[b & 0x0F]));
    }
    out.push_back(legacy::kAck);
    return out;
}

// ---------------------------------------------------------------------------
// Pacer

qint64 Pacer::allowance(int rate)
{
    const qint64 now = clock_.elapsed();
    // A negative start means idle. A changed rate also starts a new count, because bytes sent at
    // the old rate say nothing about what the new one allows.
    if (start_ < 0 || rate != rate_) {
        start_ = now;
        sent_ = 0;
        rate_ = rate;
    }
    // The rate is in bytes per second, and the extra 1 lets the first byte go at once. At 960, 100
    // ms after the start with 50 sent: 96 + 1 - 50 = 47 more.
    return std::max<qint64>(0, (now - start_) * rate / 1000 + 1 - sent_);
}

// Time until allowance() next grants a byte, rounded up so the timer does not fire too early:
// after 10 bytes at 960 the next is due at 11 ms. The result is at least 1, which keeps a timer
// from spinning.
int Pacer::waitMs(int rate) const
{
    if (start_ < 0 || rate <= 0)
        return 1;
    const qint64 due = start_ + (sent_ * 1000 + rate - 1) / rate;
    return int(std::max<qint64>(1, due - clock_.elapsed()));
}

// ---------------------------------------------------------------------------
// Channel

Channel::Channel(UnitCore& core, Link link, QObject* parent) : QObject(parent), core_(core), link_(link)
{
    clock_.start();
    inTimer_.setSingleShot(true);
    outTimer_.setSingleShot(true);
    // Pacing and byte delays are the point of these timers: no coarse slack.
    inTimer_.setTimerType(Qt::PreciseTimer);
    outTimer_.setTimerType(Qt::PreciseTimer);
    connect(&inTimer_, &QTimer::timeout, this, &Channel::releaseInput);
    connect(&outTimer_, &QTimer::timeout, this, &Channel::drain);
}

// Safe to reach from a piece's own callback: drain() returns at once when already active, and the
// outer loop picks up the new pieces.
void Channel::enqueue(std::vector<OutPiece> pieces)
{
    for (OutPiece& p : pieces)
        out_.push_back(std::move(p));
    drain();
}

void Channel::sendPlain(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    OutPiece piece;
    piece.data = bytes;
    std::vector<OutPiece> pieces;
    pieces.push_back(std::move(piece));
    enqueue(std::move(pieces));
}

void Channel::unitBytesArrived(const QByteArray& bytes, int lineRate)
{
    inPending_.append(bytes);
    // One rate is kept for all waiting bytes, that of the latest arrival.
    pendingInputRate_ = lineRate;
    releaseInput();
}

// Empties every stage of the input. Were the framer left alone, half a frame from before the reset
// would join with bytes that come after it.
void Channel::resetUnitInput()
{
    inPending_.clear();
    inTimer_.stop();
    inPacer_.idle();
    framer_.clear();
}

// The pause flag must go too, or the next delayed piece would be measured against the old piece's
// deadline. Callbacks of the discarded pieces do not run.
void Channel::clearOutput()
{
    out_.clear();
    outTimer_.stop();
    pauseStarted_ = false;
    outPacer_.idle();
}

void Channel::releaseInput()
{
    if (inPending_.isEmpty())
        return;
    // The rate is read anew on each release, so a change takes effect on bytes already waiting.
    // Zero or less means no pacing.
    const int rate = core_.linkRate();
    QByteArray take;
    if (rate <= 0) {
        take.swap(inPending_);
        inPacer_.idle();
    } else {
        const qint64 n = std::min<qint64>(inPacer_.allowance(rate), inPending_.size());
        take = inPending_.left(n);
        inPending_.remove(0, n);
        inPacer_.consumed(n);
        // Also reached when the allowance was 0 and nothing was taken; the timer then brings the
        // call back.
        if (!inPending_.isEmpty())
            inTimer_.start(inPacer_.waitMs(rate));
        else
            inPacer_.idle();
    }
    if (take.isEmpty())
        return;
    lastInputRate_ = pendingInputRate_;
    framer_.feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(take.constData()), size_t(take.size())));
    QPointer<Channel> self(this);
    // One release can complete several frames. The framer is a member, so the loop must not ask it
    // for another once handleFrame has destroyed the channel.
    while (auto frame = framer_.next()) {
        core_.handleFrame(*this, *frame);
        if (!self)
            return;
    }
}

void Channel::scheduleDrain(int ms) { outTimer_.start(std::max(0, ms)); }

// Works on the front piece in a fixed order: its pause, a possible drop, its bytes, its callback.
// A piece stays in front until its last byte is accepted, so a partial write continues where it
// stopped. The early returns leave draining_ set because the object no longer exists.
void Channel::drain()
{
    if (draining_)
        return;
    draining_ = true;
    QPointer<Channel> self(this);
    while (!out_.empty()) {
        OutPiece& p = out_.front();
        if (p.delayMs >= 0) {
            const qint64 now = clock_.elapsed();
            // The delay counts from when the piece reaches the front, not from when it was queued.
            // The flag stays set until the piece is popped, so one sent in several portions pauses
            // just once.
            if (!pauseStarted_) {
                pauseStarted_ = true;
                pauseUntil_ = now + p.delayMs;
                scheduleDrain(p.delayMs);
                break;
            }
            if (now < pauseUntil_) {
                scheduleDrain(int(pauseUntil_ - now));
                break;
            }
        }
        if (p.drop) {
            // This destroys the piece p refers to, so p must not be used afterwards. Clearing
            // first also keeps the rest of the answer from following the drop.
            clearOutput();
            dropConnection();
            if (!self)
                return;
            continue;
        }
        if (!p.data.isEmpty()) {
            const int rate = core_.linkRate();
            qint64 n = p.data.size();
            if (rate > 0) {
                n = std::min(n, outPacer_.allowance(rate));
                if (n == 0) {
                    scheduleDrain(outPacer_.waitMs(rate));
                    break;
                }
            }
            const qint64 written = writeRaw(p.data.left(n));
            if (!self)
                return;
            // Negative means the connection is gone, so the remaining queue is abandoned; a line
            // that is merely full reports 0 or a short count.
            if (written < 0) {
                clearOutput();
                break;
            }
            // Counts what the line accepted, not what was offered, so a full line does not use up
            // the allowance.
            if (rate > 0)
                outPacer_.consumed(written);
            p.data.remove(0, written);
            if (!p.data.isEmpty()) {
                if (rate > 0 && written == n)
                    scheduleDrain(outPacer_.waitMs(rate));
                // otherwise the line is full: outputReady() resumes
                break;
            }
        }
        // Moved out before the pop destroys the piece, and run after it, so the callback sees a
        // consistent queue and may add to it or clear it.
        auto after = std::move(p.after);
        out_.pop_front();
        pauseStarted_ = false;
        if (after) {
            after();
            if (!self)
                return;
        }
    }
    // Otherwise the silence until the next answer would build up allowance and let that answer out
    // in a burst.
    if (out_.empty())
        outPacer_.idle();
    draining_ = false;
}

// ---------------------------------------------------------------------------
// TCP

TcpChannel::TcpChannel(UnitCore& core, QTcpSocket* socket, QObject* parent)
    : Channel(core, Link::Tcp, parent), socket_(socket)
{
    socket_->setParent(this);
    // Paced answers go out a few bytes at a time, as a line delivers them;
    // Nagle's algorithm would hold each piece back for the peer's delayed ACK.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket_, &QTcpSocket::readyRead, this, [this] { unitBytesArrived(socket_->readAll()); });
    connect(socket_, &QTcpSocket::disconnected, this, [this, &core] { core.channelClosed(this); });
}

// Keeps socket signals from reaching a channel that is already being torn down.
TcpChannel::~TcpChannel() { socket_->disconnect(this); }

qint64 TcpChannel::writeRaw(const QByteArray& bytes)
{
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return -1;
    const qint64 written = socket_->write(bytes);
    // Hands the bytes to the system now, not on the next turn of the event loop, which keeps the
    // pacing true.
    socket_->flush();
    return written;
}

// Qt writes out pending data before it closes, so what was sent before the drop still arrives.
void TcpChannel::dropConnection() { socket_->disconnectFromHost(); }

// ---------------------------------------------------------------------------
// Pseudo-terminals

PtyChannel::PtyChannel(UnitCore& core, Link link, QObject* parent) : Channel(core, link, parent), core_(core)
{
    hangUpPoll_.setInterval(20);
    connect(&hangUpPoll_, &QTimer::timeout, this, &PtyChannel::pollHangUp);
}

PtyChannel::~PtyChannel()
{
    // The notifiers go before the descriptor they watch is closed. Both are null if open() never
    // succeeded.
    delete readNotifier_;
    delete writeNotifier_;
    if (master_ >= 0)
        ::close(master_);
}

// Returns the slave's path, or an empty string on failure. Failures leave the members untouched,
// so a later call can try again; once open, further calls return the same path and ignore the
// baud.
QString PtyChannel::open(int baud)
{
    if (master_ >= 0)
        return path_;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return {};
    char name[128] = {};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return {};
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    // The slave must be raw before anything crosses it: a cooked slave would
    // echo the unit's own bytes back to it.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        return {};
    }
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&t, BaudToSpeed(baud));
    ::cfsetospeed(&t, BaudToSpeed(baud));
    const bool set = ::tcsetattr(slave, TCSANOW, &t) == 0;
    ::close(slave);
    if (!set) {
        ::close(master);
        return {};
    }
    master_ = master;
    path_ = QString::fromLocal8Bit(name);
    readNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Read);
    writeNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Write);
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    connect(readNotifier_, &QSocketNotifier::activated, this, &PtyChannel::readMaster);
    // One shot: a terminal with room is writable all the time and would keep firing. writeRaw()
    // enables it again when the line fills up.
    connect(writeNotifier_, &QSocketNotifier::activated, this, [this] {
        writeNotifier_->setEnabled(false);
        outputReady();
    });
    // Nobody has the slave open yet, so the line starts as hung up and pollHangUp() brings it to
    // life.
    hungUp_ = true;
    hangUpPoll_.start();
    return path_;
}

// On Linux, asking the master gives the slave's settings, hence the rate the program at the other
// end has chosen.
int PtyChannel::lineRate() const
{
    termios t{};
    if (master_ < 0 || ::tcgetattr(master_, &t) != 0)
        return 0;
    return SpeedToBaud(::cfgetospeed(&t));
}

void PtyChannel::readMaster()
{
    for (;;) {
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            lineBytes(QByteArray(buf, qsizetype(n)));
            // Handling the bytes can itself hang the line up, for instance through a failed write
            // of the answer.
            if (hungUp_)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        enterHangUp();  // EIO: the other end closed the line
        return;
    }
}

// The notifiers must be off while hung up, since a hung-up descriptor stays ready and would fire
// without end; the timer watches for the next opener instead. Queued output is left to
// lineHungUp().
void PtyChannel::enterHangUp()
{
    if (hungUp_)
        return;
    hungUp_ = true;
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    hangUpPoll_.start();
    resetUnitInput();
    lineHungUp();
}

void PtyChannel::pollHangUp()
{
    pollfd p{master_, POLLIN, 0};
    // POLLHUP stays set until a program opens the slave. The zero timeout keeps the event loop
    // from blocking.
    if (::poll(&p, 1, 0) < 0 || (p.revents & POLLHUP))
        return;
    hungUp_ = false;
    hangUpPoll_.stop();
    readNotifier_->setEnabled(true);
    outputReady();
}

qint64 PtyChannel::writeRaw(const QByteArray& bytes)
{
    // Claiming all bytes were written lets the queue move on and its callbacks run even with no
    // listener.
    if (hungUp_)
        return bytes.size();  // no one on the line: the bytes are lost
    const ssize_t n = ::write(master_, bytes.constData(), size_t(bytes.size()));
    if (n >= 0) {
        if (n < bytes.size())
            writeNotifier_->setEnabled(true);
        return n;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        writeNotifier_->setEnabled(true);
        // Zero, not negative: drain() keeps the piece and outputReady() resumes it.
        return 0;
    }
    enterHangUp();
    return bytes.size();
}

void PtyChannel::dropConnection()
{
    // A serial cable has nothing to drop: the rest of the answer never comes.
}

// ---------------------------------------------------------------------------
// Serial line

void SerialChannel::lineBytes(const QByteArray& bytes)
{
    const int rate = lineRate();
    // Bytes sent at the wrong rate are reported to the core and dropped here, before pacing and
    // framing.
    if (rate != core().unitSerialBaud()) {
        core().ignoredAtWrongRate(bytes.size());
        return;
    }
    unitBytesArrived(bytes, rate);
}

QByteArray SerialChannel::asDelivered(const QByteArray& bytes) const
{
    if (lineRate() == core().unitSerialBaud())
        return bytes;
    // At another rate the far end reads noise.
    QByteArray noise = bytes;
    // Setting the top bit keeps the length but spoils ASCII and control bytes: 'A' (0x41) arrives
    // as 0xC1.
    for (char& c : noise)
        c = char(uint8_t(c) | 0x80);
    return noise;
}

// ---------------------------------------------------------------------------
// Hayes modem

ModemChannel::ModemChannel(UnitCore& core, QObject* parent) : PtyChannel(core, Link::Modem, parent)
{
    sinceInput_.start();
    escapeTimer_.setSingleShot(true);
    dialTimer_.setSingleShot(true);
    connect(&escapeTimer_, &QTimer::timeout, this, [this] {
        // Fires once the line has stayed quiet for the guard time after "+++". The call is kept,
        // so ATO can return to it.
        if (state_ == State::Online && escape_ == "+++") {
            state_ = State::OnlineCommand;
            escape_.clear();
            // The plus signs were also passed on to the unit as data; this drops them from its
            // input.
            resetUnitInput();
            result("OK");
        }
    });
    connect(&dialTimer_, &QTimer::timeout, this, &ModemChannel::dialDone);
}

void ModemChannel::lineBytes(const QByteArray& bytes)
{
    switch (state_) {
    case State::Online: {
        const int guard = core().modemGuardMs();
        // Silence of at least the guard time starts a new candidate. Without it earlier text stays
        // in front: "AB" followed at once by "+++" gives "AB+++", which does not match.
        if (sinceInput_.restart() >= guard)
            escape_.clear();
        // Holding more than three bytes is enough to rule a match out, so long data does not pile
        // up here. The three signs may arrive one by one.
        if (escape_.size() <= 3)
            escape_.append(bytes.left(4));
        if (escape_ == "+++")
            escapeTimer_.start(guard);
        else
            escapeTimer_.stop();
        unitBytesArrived(bytes);
        return;
    }
    case State::Dialling:
        return;
    case State::Command:
    case State::OnlineCommand:
        for (char c : bytes) {
            if (c == '\r') {
                // Copied and cleared first, so the next command starts empty whatever this one
                // does.
                const QByteArray line = command_;
                command_.clear();
                commandLine(line);
                if (state_ != State::Command && state_ != State::OnlineCommand)
                    return;  // what followed the command belongs to no one
            } else if (c != '\n' && command_.size() < 256) {
                command_.append(c);
            }
        }
        return;
    }
}

// Case and spaces do not matter: "at dt 555" becomes "ATDT555" and dials 555. Only the first
// command after AT is acted on, and one not handled here is answered with OK.
void ModemChannel::commandLine(const QByteArray& line)
{
    QByteArray s = line.toUpper();
    s.replace(' ', QByteArray());
    // Whatever comes before the attention code is line noise to a modem.
    const qsizetype at = s.indexOf("AT");
    if (at < 0)
        return;
    const QByteArray rest = s.mid(at + 2).trimmed();
    if (rest.startsWith('D')) {
        QByteArray number = rest.mid(1);
        if (number.startsWith('T') || number.startsWith('P'))
            number = number.mid(1);
        core().dialled(QString::fromLatin1(number));
        resetUnitInput();
        state_ = State::Dialling;
        // No answer yet: dialDone() sends the result, and bytes that arrive while dialling are
        // ignored.
        dialTimer_.start(std::max(0, core().modemDialDelayMs()));
        return;
    }
    if (rest.startsWith('H')) {
        state_ = State::Command;
        resetUnitInput();
        result("OK");
        return;
    }
    if (rest.startsWith('O')) {
        // Only a call left through the escape can be resumed; it repeats the text its connection
        // was announced with.
        if (state_ == State::OnlineCommand) {
            state_ = State::Online;
            escape_.clear();
            sinceInput_.restart();
            result(connectText_);
        } else {
            result("NO CARRIER");
        }
        return;
    }
    result("OK");
}

void ModemChannel::dialDone()
{
    if (state_ != State::Dialling)
        return;
    const QByteArray text = core().dialResult().toLatin1();
    // The core's result text decides: whatever begins with CONNECT opens the call, and other text
    // is passed on with the modem back in command state.
    if (text.startsWith("CONNECT")) {
        connectText_ = text;
        state_ = State::Online;
        escape_.clear();
        sinceInput_.restart();
        resetUnitInput();
    } else {
        state_ = State::Command;
    }
    result(text);
}

void ModemChannel::result(const QByteArray& text) { writeDirect("\r\n" + text + "\r\n"); }

void ModemChannel::lineHungUp()
{
    // Closing the port drops DTR: the modem hangs up and forgets the call.
    state_ = State::Command;
    command_.clear();
    escape_.clear();
    dialTimer_.stop();
    escapeTimer_.stop();
    // Answers still queued belong to the ended call and must not reach whoever opens the port
    // next.
    clearOutput();
}

// Ends the call, not the port: the program stays connected to the modem, reads NO CARRIER and can
// dial again.
void ModemChannel::dropConnection()
{
    if (!callActive())
        return;
    state_ = State::Command;
    escape_.clear();
    escapeTimer_.stop();
    resetUnitInput();
    result("NO CARRIER");
}

}  // namespace tempesta::sim::detail
