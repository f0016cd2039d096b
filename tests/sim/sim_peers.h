#pragma once
// The tool's end of a line to the simulated unit, kept deliberately simple:
// a TCP socket or a pseudo-terminal slave opened by hand, a buffer of what
// came back, and requests laid out byte by byte as the tests spell them.
#include "common/factory.h"
#include "common/simple_crypto.h"
#include "common/wait.h"
#include "link/coms.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace simtest {

inline constexpr uint32_t kLimitMs = 10000;

inline bool waitFor(const std::function<bool()>& condition, uint32_t limitMs = kLimitMs)
{
    return tempesta::waitUntil(condition, {limitMs, {}}) == tempesta::WaitResult::Done;
}

// A port P whose neighbour P + 1 was free a moment ago (both checked by binding).
inline quint16 portPair()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer a, b;
        if (a.listen(QHostAddress::LocalHost, 0) && a.serverPort() < 65535 &&
            b.listen(QHostAddress::LocalHost, quint16(a.serverPort() + 1)))
            return a.serverPort();
    }
    return 0;
}

inline void putBe32(QByteArray& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char(uint8_t(v >> shift)));
}

inline uint32_t sumOf(const QByteArray& b)
{
    uint32_t s = 0;
    for (char c : b)
        s += uint8_t(c);
    return s;
}

// A request packet: marker, kind marker (45 70 below group 9, 45 78 from
// there), sequence, command, parameter, words, payload checksum, header
// checksum, payload padded to whole words (scrambled under the sequence).
inline QByteArray packet(uint32_t command, uint32_t sequence, uint32_t parameter = 0, std::vector<uint8_t> payload = {},
                         bool scrambled = false)
{
    while (payload.size() % 4)
        payload.push_back(0);
    if (scrambled) {
        sequence |= 0x8000;
        if (!payload.empty())
            tempesta::crypto::simpleCrypto(payload, sequence);
    }
    const QByteArray body(reinterpret_cast<const char*>(payload.data()), qsizetype(payload.size()));
    QByteArray h("\x9A\x45\x7A\x1B\x11\x43\x45", 7);
    h.append(command < 0x00090000 ? '\x70' : '\x78');
    putBe32(h, sequence);
    putBe32(h, command);
    putBe32(h, parameter);
    putBe32(h, uint32_t(payload.size() / 4));
    putBe32(h, uint32_t(0) - sumOf(body));
    putBe32(h, uint32_t(0) - sumOf(h));
    return h + body;
}

// The logon block as the unit reads it: the row in byte 0, the password's
// characters at that row's positions, a 0 after them; `filler` elsewhere.
inline std::vector<uint8_t> passwordBlock(const std::string& password, unsigned row, uint8_t filler = 0x5A)
{
    std::vector<uint8_t> block(64, filler);
    block[0] = uint8_t(row);
    const auto& positions = tempesta::factory::kPasswordPlacement[row];
    for (size_t i = 0; i < password.size() && i < 32; ++i)
        block[positions[i]] = uint8_t(password[i]);
    if (password.size() < 32)
        block[positions[password.size()]] = 0;
    return block;
}

inline std::vector<uint8_t> be32Bytes(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

inline std::vector<uint8_t> toVector(const QByteArray& b) { return std::vector<uint8_t>(b.begin(), b.end()); }

// Finds the reply with `sequence` in what has arrived so far.
inline std::optional<tempesta::link::ReplyPacket> findReply(const QByteArray& got, uint32_t sequence)
{
    tempesta::link::ReplyParser parser(sequence);
    const auto bytes = toVector(got);
    return tempesta::link::ParseReply(parser, bytes);
}

class Peer {
public:
    virtual ~Peer() = default;
    virtual void send(const QByteArray& bytes) = 0;
    virtual void pump() {}
    QByteArray got;

    std::optional<tempesta::link::ReplyPacket> reply(uint32_t sequence, uint32_t limitMs = kLimitMs)
    {
        std::optional<tempesta::link::ReplyPacket> r;
        waitFor(
            [&] {
                pump();
                r = findReply(got, sequence);
                return r.has_value();
            },
            limitMs);
        return r;
    }
    // Waits until `n` bytes have come back.
    bool received(qsizetype n, uint32_t limitMs = kLimitMs)
    {
        return waitFor(
            [&] {
                pump();
                return got.size() >= n;
            },
            limitMs);
    }
    // Sends and returns the reply with the packet's own sequence.
    std::optional<tempesta::link::ReplyPacket> exchange(const QByteArray& request)
    {
        got.clear();
        send(request);
        const uint32_t sequence = uint32_t(uint8_t(request[8])) << 24 | uint32_t(uint8_t(request[9])) << 16 |
                                  uint32_t(uint8_t(request[10])) << 8 | uint32_t(uint8_t(request[11]));
        return reply(sequence);
    }
    // Sends a legacy frame and waits for the text up to ACK or NAK.
    QByteArray legacy(const QByteArray& frame)
    {
        got.clear();
        send(frame);
        waitFor([&] {
            pump();
            return got.contains('\x06') || got.contains('\x15');
        });
        return got;
    }
};

class TcpPeer : public Peer {
public:
    explicit TcpPeer(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            got += socket.readAll();
            ++arrivals;
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
        waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    bool connected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray& bytes) override
    {
        socket.write(bytes);
        socket.flush();
    }
    QTcpSocket socket;
    int arrivals = 0;
    bool closed = false;
};

// The slave side of a pseudo-terminal, as a serial port would hold it.
class PtyPeer : public Peer {
public:
    PtyPeer(const QString& path, speed_t speed)
    {
        fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0)
            setSpeed(speed);
    }
    ~PtyPeer() override { close(); }
    bool isOpen() const { return fd >= 0; }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void setSpeed(speed_t speed)
    {
        termios t{};
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    void send(const QByteArray& bytes) override
    {
        qsizetype at = 0;
        waitFor([&] {
            const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
            if (n > 0)
                at += n;
            return at == bytes.size();
        });
    }
    void pump() override
    {
        char buf[4096];
        ssize_t n;
        while (fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0)
            got.append(buf, qsizetype(n));
    }
    int fd = -1;
};

}  // namespace simtest
