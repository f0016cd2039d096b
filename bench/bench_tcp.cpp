// One query over loopback TCP: DeviceLink::Exchange against the simulated
// unit in this process, and two floors for the same bytes: a blocking POSIX
// ping-pong with the answering side on its own thread, and a Qt socket pair
// on this thread driven by the event loop as the link is.
#include "bench_support.h"

#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/operator_host.h"
#include "sim_unit.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <thread>

namespace tempesta::bench {
namespace {

using namespace tempesta::link;

// Bounds both the connection attempt and each exchange, in milliseconds.
constexpr int kTimeLimitMs = 5000;

// The request every case sends: the query with no payload (32 bytes).
CommandFrame QueryFrame() { return BuildPacket(cmd::kQueryAudio, {}, 0, 0); }

// What Exchange returns for a reply with this payload.
bool ExpectedResult(const std::vector<uint8_t>& result, const std::vector<uint8_t>& payload)
{
    // A reply without payload comes back from Exchange as the single acknowledge byte, not as an
    // empty vector, so an empty result counts as a failure here.
    return payload.empty() ? result == std::vector<uint8_t>{legacy::kAck} : result == payload;
}

// Times whole exchanges between a link and a simulated unit that share this thread. Setup errors
// are reported before the timed loop starts, and every reply is compared in full inside it, so the
// comparison is part of the measured time.
void TcpExchange(benchmark::State& state)
{
    const std::vector<uint8_t> payload = PatternPayload(size_t(state.range(0)));
    sim::SimUnit unit;
    if (!unit.listenTcp()) {
        state.SkipWithError("the simulated unit cannot listen");
        return;
    }
    unit.sections()[cmd::kQueryAudio.value] = payload;
    link::ScriptedHost host;
    ComPortMap ports;
    // The host and port map are declared before the link, so they are destroyed after it.
    DeviceLink link(host, ports);
    link.ApplyDeviceText(kEthernetDeviceText);
    link.settings().ipText = QStringLiteral("127.0.0.1");
    link.settings().tcpPort = unit.tcpPort();
    // One exchange outside the timing shows that the connection works and that the unit answers
    // with the expected bytes. A setup mistake thus ends the case here instead of producing a
    // misleading time.
    if (!link.OpenTcp(QStringLiteral("127.0.0.1"), unit.tcpPort(), kTimeLimitMs) ||
        !ExpectedResult(link.Exchange(QueryFrame(), 0, kTimeLimitMs, 1), payload)) {
        state.SkipWithError("no connection to the simulated unit");
        return;
    }

    int64_t sinceClear = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> result = link.Exchange(QueryFrame(), 0, kTimeLimitMs, 1);
        if (!ExpectedResult(result, payload)) {
            state.SkipWithError(("wrong reply: " + std::to_string(result.size()) + " bytes, status " +
                                 std::to_string(link.lastStatus()))
                                    .c_str());
            // SkipWithError only marks the run as failed; it does not leave the loop, so the break
            // is needed.
            break;
        }
        // The unit logs every request; keep that from growing without end.
        if (++sinceClear == 4096) {
            unit.clearRequestLog();
            sinceClear = 0;
        }
    }
    link.CloseTcp(limits::kTcpCloseMs);
    // Counts both directions, two headers and the payload: with 32-byte headers and a 256-byte
    // payload that is 2 * 32 + 256 = 320 bytes an exchange.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * packet::kHeaderSize + payload.size()));
}

// --- Raw POSIX sockets ------------------------------------------------------

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    // A stream socket may take fewer bytes than offered, so the pointer and the remaining size
    // advance by what was really sent until nothing is left.
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE
        // and by default end the whole process; with it the call returns an error.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Succeeds only with exactly the requested number of bytes. A receive of 0 means the peer closed
// the connection and gives false, which is how the answering thread learns that the client is
// done. An interrupted call is simply repeated.
bool ReadAll(int fd, uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Owns one descriptor and closes it on scope exit, which covers the early returns too. Copying is
// deleted because two owners would close the same number twice, perhaps after it had been reused.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

void RawSocketPingPong(benchmark::State& state)
{
    const std::vector<uint8_t> payload = PatternPayload(size_t(state.range(0)));
    const CommandFrame request = QueryFrame();
    // Built once, outside the timing, so the floor measures socket traffic and not packet
    // building.
    const std::vector<uint8_t> reply = BuildReplyPacket(request.sequence, 1, payload);

    Fd listener(::socket(AF_INET, SOCK_STREAM, 0));
    // The zeroed address leaves the port at 0, so the system picks a free one. getsockname then
    // writes the real port back into addr, which the client uses to connect.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener.fd < 0 || ::bind(listener.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener.fd, 1) != 0 || ::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        state.SkipWithError("cannot listen on loopback");
        return;
    }

    // The answering side: reads one request, writes one reply, until the
    // client hangs up.
    std::thread server([&listener, &request, &reply] {
        Fd conn(::accept(listener.fd, nullptr, nullptr));
        if (conn.fd < 0)
            return;
        std::vector<uint8_t> in(request.bytes.size());
        while (ReadAll(conn.fd, in.data(), in.size()))
            if (!WriteAll(conn.fd, reply.data(), reply.size()))
                break;
    });

    bool ok = false;
    {
        // The inner scope closes the client before the join below. That close ends the server's
        // blocking read; if the client lived on until after the join, both sides would wait for
        // each other.
        Fd client(::socket(AF_INET, SOCK_STREAM, 0));
        if (client.fd >= 0 && ::connect(client.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            ok = true;
            std::vector<uint8_t> in(reply.size());
            for (auto _ : state) {
                if (!WriteAll(client.fd, request.bytes.data(), request.bytes.size()) ||
                    !ReadAll(client.fd, in.data(), in.size())) {
                    state.SkipWithError("the loopback connection broke");
                    break;
                }
            }
        }
        // If no client got through, the server thread is still blocked in accept and the join
        // would not return.
        if (!ok)
            ::shutdown(listener.fd, SHUT_RDWR);  // frees the accept
    }
    // The thread uses the listener, the request and the reply by reference, so it must have ended
    // before they go out of scope.
    server.join();
    if (!ok)
        state.SkipWithError("cannot connect on loopback");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(request.bytes.size() + reply.size()));
}

// --- Raw Qt sockets on this thread -----------------------------------------

void RawQtPingPong(benchmark::State& state)
{
    const std::vector<uint8_t> payload = PatternPayload(size_t(state.range(0)));
    const CommandFrame request = QueryFrame();
    const std::vector<uint8_t> replyBytes = BuildReplyPacket(request.sequence, 1, payload);
    const QByteArray requestData(reinterpret_cast<const char*>(request.bytes.data()), qsizetype(request.bytes.size()));
    const QByteArray reply(reinterpret_cast<const char*>(replyBytes.data()), qsizetype(replyBytes.size()));

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("cannot listen on loopback");
        return;
    }
    QTcpSocket* peer = nullptr;
    QByteArray peerIn;
    // Both handlers run inside processEvents on this same thread, so peer and peerIn need no lock,
    // but nothing is answered unless the loop is pumped.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] {
            peerIn += peer->readAll();
            // TCP keeps no message boundaries: a read may bring part of a request or several. Each
            // complete one gets a reply, and a remainder stays for the next read. With 32-byte
            // requests, 40 buffered bytes give one reply and leave 8.
            while (peerIn.size() >= requestData.size()) {
                peerIn.remove(0, requestData.size());
                peer->write(reply);
            }
        });
    });

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    // Both ends must be ready: the client can report a connection before the server has handed
    // over its socket. The round limit keeps a failed connection from looping for good.
    for (int i = 0; i < 100000 && (client.state() != QAbstractSocket::ConnectedState || !peer); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (!peer) {
        state.SkipWithError("cannot connect on loopback");
        return;
    }

    QByteArray in;
    for (auto _ : state) {
        client.write(requestData);
        in.clear();
        // Poll the loop as the link's wait does, without sleeping.
        while (in.size() < reply.size() && client.state() == QAbstractSocket::ConnectedState) {
            QCoreApplication::processEvents();
            if (client.bytesAvailable() > 0)
                in += client.readAll();
        }
        // The inner loop also ends when the connection drops, which leaves the reply short. Only
        // the length is compared here, not the contents.
        if (in.size() != reply.size()) {
            state.SkipWithError("the loopback connection broke");
            break;
        }
    }
    client.abort();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(requestData.size() + reply.size()));
}

// Wall time decides how many iterations run, since an exchange spends time in the kernel and, in
// the POSIX case, on another thread that this thread's CPU time does not include.
BENCHMARK(TcpExchange)->Apply(ExchangePayloads)->MinTime(0.3)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RawSocketPingPong)->Apply(ExchangePayloads)->MinTime(0.3)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RawQtPingPong)->Apply(ExchangePayloads)->MinTime(0.3)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tempesta::bench
